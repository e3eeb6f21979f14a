// compose_final_video with the real ffmpeg: per-shot normalisation, joining, narration and background music.

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "video/compose.h"
#include "video_fixture.h"

using namespace video_testing;

namespace {

// A missing narration or title leaves its key out instead of sending null, so tests can see what
// the command does when the page sends none.
Json shot(int index, const fs::path& video, std::optional<fs::path> narration = std::nullopt,
          std::optional<std::string> title = std::nullopt) {
  Json s = {{"index", index}, {"video_path", video.string()}};
  if (narration) s["narration_path"] = narration->string();
  if (title) s["title"] = *title;
  return s;
}

// The argument that follows `flag` in an argument list.
std::string after(const std::vector<std::string>& args, const std::string& flag, int nth = 0) {
  // Writing i + 1 < size() keeps the read of the next argument in range and also holds for an
  // empty list. nth is counted down on matches alone, since && stops before it otherwise: with nth
  // = 1 the first match lowers it to 0 and the second one returns.
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == flag && nth-- == 0) return args[i + 1];
  // An absent flag gives an empty string, so the comparison in the test fails with a readable
  // message.
  return {};
}

}  // namespace

class Compose : public VideoTest {
 protected:
  // Parent of the working folders, one for each composition. A finished or failed run must leave
  // it empty.
  fs::path runs() const { return shop / "用户数据" / "video-compose"; }
  // A braced list of shots arrives as a JSON array because its elements are objects, not name and
  // value pairs.
  Json req(Json shots, Json extra = Json::object()) const {
    Json r = {{"root_path", shop.str()}, {"shots", std::move(shots)}, {"output_file_name", "成片"}};
    // Applied after the defaults, so extra can replace them as well as add keys; a test for the
    // default film name passes an empty output_file_name this way.
    r.update(extra);
    return {{"req", r}};
  }
};

TEST(ComposeFilters, MusicFilterAndNumberForms) {
  // Times have three decimals, so 12.3456 becomes 12.346, and the one-second fade starts at
  // 11.346. The volume must print as 0.22, not with the extra digits a float shows when widened to
  // double.
  EXPECT_EQ(video::bgm_filter(12.3456, 0.22f),
            "atrim=0:12.346,asetpts=PTS-STARTPTS,volume=0.22,afade=t=out:st=11.346:d=1.000");
  // A film shorter than a second fades over its whole length: the start stays at 0 instead of
  // going to -0.6, and the fade lasts 0.4 s.
  EXPECT_EQ(video::bgm_filter(0.4, 1.0f),
            "atrim=0:0.400,asetpts=PTS-STARTPTS,volume=1,afade=t=out:st=0.000:d=0.400");
  // A length of 0 is raised to 0.010 s, so neither the cut nor the fade has zero length.
  EXPECT_EQ(video::bgm_filter(0, 0.5f),
            "atrim=0:0.010,asetpts=PTS-STARTPTS,volume=0.5,afade=t=out:st=0.000:d=0.010");
}

TEST(ComposeFilters, DurationReadBackFromFfprobe) {
  // PATH is named here because the last part of the test replaces it.
  EnvGuard guard{{"PATH"}};
  Scratch tools;
  write_script(tools / "ffmpeg", "exit 0");
  struct Case {
    std::string probe_body, result;
  } cases[] = {
      {"echo N/A", "读取媒体时长失败: 时长无效 0"},
      {"echo '  -2.5 '", "读取媒体时长失败: 时长无效 -2.5"},
      {"echo 'bad file' >&2; exit 1", "读取媒体时长失败: bad file"},
  };
  // Each round overwrites the same ffprobe script. "N/A" does not parse and is reported as 0, the
  // blanks around -2.5 are dropped before the sign is judged, and a non-zero exit passes on stderr
  // without its line end.
  for (const auto& c : cases) {
    write_script(tools / "ffprobe", c.probe_body);
    auto r = video::media_duration((tools / "ffmpeg").string(), "/x.mp4");
    // ASSERT, because error_of below needs a result that holds an error.
    ASSERT_TRUE(video::failed(r));
    EXPECT_EQ(video::error_of(r), c.result);
  }
  write_script(tools / "ffprobe", "echo 12.345000");
  auto r = video::media_duration((tools / "ffmpeg").string(), "/x.mp4");
  ASSERT_FALSE(video::failed(r));
  EXPECT_DOUBLE_EQ(std::get<double>(r), 12.345);

  // With the sibling gone and PATH pointing to a folder without ffprobe, both places it is looked
  // for are empty and the start itself fails.
  fs::remove(tools / "ffprobe");
  ::setenv("PATH", tools.c_str(), 1);
  r = video::media_duration((tools / "ffmpeg").string(), "/x.mp4");
  EXPECT_EQ(video::error_of(r), "启动 ffprobe 读取媒体时长失败: No such file or directory (os error 2)");
}

TEST_F(Compose, OneSilentShotBecomesAFilmWithASoundTrack) {
  make_clip(shop / "s.mp4", {.seconds = 1.0, .sound = false});
  // A single shot with index 4 is accepted: indexes order the shots and need not start at 0 or 1.
  auto r = cmd.ok("compose_final_video", req({shot(4, shop / "s.mp4")}, {{"output_file_name", ""}}));
  EXPECT_EQ(r.dump(), ipc::OrderedJson({{"output_path", (gallery() / "图生视频-完整成片.mp4").string()},
                                        {"mode", "concat_only"},
                                        {"input_count", 1},
                                        {"has_narration", false},
                                        {"has_background_music", false}})
                          .dump());
  const auto p = probe(gallery() / "图生视频-完整成片.mp4");
  // The clip was made without sound, so the audio stream found here was generated. Every shot
  // needs one for the join by stream copy to work.
  EXPECT_EQ(p.stream_types(), (std::vector<std::string>{"video", "audio"}));
  EXPECT_EQ(p.codec("video"), "h264");
  EXPECT_EQ(p.codec("audio"), "aac");
  // ffprobe writes the sample rate as a JSON string, hence the quotes. Stream 1 is the audio, as
  // the order checked above shows.
  EXPECT_EQ(p.info["streams"][1]["sample_rate"], "44100");
  EXPECT_NEAR(p.duration(), 1.0, 0.1);
  EXPECT_TRUE(fs::is_empty(runs()));  // the run folder is gone
  EXPECT_EQ(gallery_names(), (std::vector<std::string>{"图生视频-完整成片.mp4"}));
}

TEST_F(Compose, EachNormalisedShotIsReportedToThePage) {
  make_clip(shop / "a.mp4", {.seconds = 0.3});
  make_clip(shop / "b.mp4", {.seconds = 0.3});
  make_clip(shop / "c.mp4", {.seconds = 0.3});
  std::mutex lock;
  std::vector<std::pair<std::string, Json>> events;
  ipc::CallContext context;
  // Shots are encoded side by side, so reports may come from different threads; the lock protects
  // the vector they share.
  context.notify = [&](const std::string& event, const Json& payload) {
    std::lock_guard<std::mutex> hold(lock);
    events.emplace_back(event, payload);
  };
  // The table is built here so that dispatch can be given a context with the test's own notify.
  ipc::CommandTable table;
  video::register_video_commands(table, cmd.env);
  auto r = table.dispatch(
      "compose_final_video",
      ipc::Payload{req({shot(1, shop / "a.mp4"), shot(2, shop / "b.mp4"), shot(3, shop / "c.mp4")})},
      context);
  // r is empty when no command has that name, so both the condition and the message test it before
  // reading the error.
  ASSERT_TRUE(r && !r->is_error()) << (r ? r->error : "not found");
  // Reports close together are folded: the count only rises and the last report says all are done.
  ASSERT_FALSE(events.empty());
  for (size_t k = 0; k < events.size(); ++k) {
    EXPECT_EQ(events[k].first, "video:compose-progress");
    EXPECT_EQ(events[k].second["total"], 3);
    if (k > 0) {
      // Strictly greater, so a count may be skipped but not repeated: 1, 2, 3 and 1, 3 both pass,
      // 1, 1, 3 does not.
      EXPECT_GT(events[k].second["done"], events[k - 1].second["done"]);
    }
  }
  EXPECT_EQ(events.back().second, (Json{{"done", 3}, {"total", 3}}));
}

TEST_F(Compose, ShotsAreNormalisedAndJoinedInIndexOrder) {
  RecordingFfmpeg ffmpeg;
  // Different sizes, frame rates and containers, with and without sound, one with its own narration.
  make_clip(shop / "c3.mp4", {.size = "160x120", .rate = 25, .seconds = 0.6});
  make_clip(shop / "c1.mkv",
            {.size = "96x64", .rate = 15, .seconds = 0.5, .sound = false, .vcodec = "mpeg4"});
  make_clip(shop / "c2a.mp4", {.size = "160x120", .rate = 30, .seconds = 0.4, .source = "color=c=blue"});
  make_clip(shop / "c2b.mov", {.size = "160x120", .rate = 24, .seconds = 0.5, .sound = false});
  make_tone(shop / "n.mp3", 0.3);

  // The request lists the indexes as 3, 2, 1, 2. The film must run c1, c2a, c2b, c3: sorted by
  // index, with the two shots numbered 2 kept in the order they were sent.
  auto r = cmd.ok("compose_final_video",
                  req({shot(3, shop / "c3.mp4"), shot(2, shop / "c2a.mp4", shop / "n.mp3"),
                       shot(1, shop / "c1.mkv"), shot(2, shop / "c2b.mov", std::nullopt, "第二镜")},
                      {{"global_narration_path", (shop / "missing.mp3").string()}, {"narration_volume", 5}}));
  // A shot's own narration makes the global one ignored, missing as it is.
  EXPECT_EQ(r["mode"], "concat_only");
  EXPECT_EQ(r["has_narration"], true);
  EXPECT_EQ(r["input_count"], 4);
  const auto p = probe(gallery() / "成片.mp4");
  EXPECT_EQ(p.stream_types(), (std::vector<std::string>{"video", "audio"}));
  // 0.5 + 0.4 + 0.5 + 0.6 = 2.0 s. The 0.3 s narration does not shorten its 0.4 s shot.
  EXPECT_NEAR(p.duration(), 2.0, 0.25);

  auto calls = ffmpeg.calls();
  ASSERT_EQ(calls.size(), 5u);  // four shots side by side, then the join
  // Parallel encoders are recorded in no fixed order, so the first four calls are sorted by output
  // path, their last argument. The join stays at index 4.
  std::sort(calls.begin(), calls.begin() + 4,
            [](const auto& a, const auto& b) { return a.back() < b.back(); });
  const fs::path run = fs::path(calls[0].back()).parent_path();
  // Four shots share every core but one: each encoder gets its part of them.
  const unsigned budget = std::max(1u, std::thread::hardware_concurrency() - 1);
  // With 16 cores the budget is 15 and each of four encoders gets 15 / 4 = 3 threads. With 4 cores
  // the budget is 3, so three encoders count and each gets one.
  const std::string threads = std::to_string(std::max(1u, budget / std::min(4u, budget)));
  EXPECT_EQ(run.parent_path(), runs());
  const std::string expected_clips[] = {"c1.mkv", "c2a.mp4", "c2b.mov", "c3.mp4"};
  // Ties each source clip to its number in the film: after the sort, position k must have written
  // shot k + 1.
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(after(calls[k], "-i"), fs::canonical(shop / expected_clips[k]).string());
    EXPECT_EQ(fs::path(calls[k].back()).filename(), "shot_00" + std::to_string(k + 1) + ".mp4");
  }
  // Silent clip: a generated stereo silence; own narration over the clip's sound, volume clamped to 3.
  EXPECT_EQ(after(calls[0], "-i", 1), "anullsrc=channel_layout=stereo:sample_rate=44100");
  // "duration=first" lets the clip's own sound set the length, so a short or long narration does
  // not change the shot.
  EXPECT_EQ(after(calls[1], "-filter_complex"),
            "[1:a:0]volume=3[narr];[0:a:0][narr]amix=inputs=2:duration=first:dropout_transition=0[a]");
  // Skips the four general options and the one input. A clip with sound needs no second input, so
  // mapping follows directly.
  EXPECT_EQ(std::vector<std::string>(calls[3].begin() + 6, calls[3].end()),
            (std::vector<std::string>{"-map", "0:v:0", "-map", "0:a:0", "-c:v", "libx264", "-pix_fmt",
                                      "yuv420p", "-c:a", "aac", "-threads", threads, "-movflags",
                                      "+faststart", (run / "shot_004.mp4").string()}));
  // The shots now share one format, so the join copies streams. Without a global narration or
  // music this is the last ffmpeg run, which is why five calls are enough.
  EXPECT_EQ(calls[4], (std::vector<std::string>{"-y", "-hide_banner", "-loglevel", "error", "-f", "concat",
                                                "-safe", "0", "-i", (run / "concat.txt").string(), "-c",
                                                "copy", (run / "base_concat.mp4").string()}));
  EXPECT_FALSE(fs::exists(run));
}

TEST_F(Compose, GlobalNarrationAndLoopingMusicAreMixedIn) {
  RecordingFfmpeg ffmpeg;
  make_clip(shop / "a.mp4", {.seconds = 1.0});
  make_clip(shop / "b.mp4", {.seconds = 1.0, .sound = false});
  make_tone(shop / "voice.wav", 1.5, 300);
  make_tone(shop / "music.ogg", 0.4, 500);  // shorter than the film: it loops

  // The music volume of 5 must come out as 1, the top of its range, and a null narration volume as
  // the default, also 1. The filter checks below show both.
  auto r = cmd.ok("compose_final_video", req({shot(0, shop / "a.mp4"), shot(1, shop / "b.mp4")},
                                             {{"global_narration_path", (shop / "voice.wav").string()},
                                              {"background_music_path", (shop / "music.ogg").string()},
                                              {"bgm_volume", 5},
                                              {"narration_volume", nullptr}}));
  EXPECT_EQ(r["mode"], "compose_with_bgm");
  EXPECT_EQ(r["has_narration"], true);
  EXPECT_EQ(r["has_background_music"], true);
  const auto p = probe(gallery() / "成片.mp4");
  EXPECT_EQ(p.stream_types(), (std::vector<std::string>{"video", "audio"}));
  EXPECT_NEAR(p.duration(), 2.0, 0.2);

  // The mix runs after the shots and the join, so it is the last call recorded. Its inputs are the
  // joined film, the voice and the music, in that order, and the filter's labels depend on it.
  const auto mix = ffmpeg.calls().back();
  EXPECT_EQ(after(mix, "-i", 1), fs::canonical(shop / "voice.wav").string());
  // -1 repeats the 0.4 s music without end; atrim in the filter then cuts it to the film's length.
  EXPECT_EQ(after(mix, "-stream_loop"), "-1");
  EXPECT_EQ(after(mix, "-i", 2), fs::canonical(shop / "music.ogg").string());
  const std::string filter = after(mix, "-filter_complex");
  // The text stops at "2." because the measured length of the joined film may differ from 2 s in
  // its decimals.
  EXPECT_EQ(filter.rfind("[1:a]volume=1[narr];[2:a]atrim=0:2.", 0), 0u) << filter;
  // The fade begins one second before the end of a film of about 2 s, hence "1." and open decimals
  // again.
  EXPECT_NE(filter.find(",volume=1,afade=t=out:st=1."), std::string::npos) << filter;
  // The film's sound comes first in amix, so "duration=first" ties the mix to the film and not to
  // the voice or the endless music.
  EXPECT_EQ(filter.substr(filter.find(";[0:a]")),
            ";[0:a][narr][bgm]amix=inputs=3:duration=first:dropout_transition=0[a]");
  // The last 14 arguments: the picture is copied from the joined film, and the mixed sound "[a]"
  // is the one stream encoded in this step.
  EXPECT_EQ(std::vector<std::string>(mix.end() - 14, mix.end()),
            (std::vector<std::string>{"-map", "0:v:0", "-map", "[a]", "-c:v", "copy", "-c:a", "aac",
                                      "-shortest", "-movflags", "+faststart", "-f", "mp4",
                                      (gallery() / ".成片.mp4.part").string()}));
  EXPECT_TRUE(fs::is_empty(runs()));
}

TEST_F(Compose, MusicAloneAndNarrationAlone) {
  RecordingFfmpeg ffmpeg;
  make_clip(shop / "a.mp4", {.seconds = 0.8});
  make_tone(shop / "m.flac", 2.0);
  // A narration path of blanks counts as none, so has_narration is false and no file is looked
  // for.
  auto r = cmd.ok("compose_final_video",
                  req({shot(0, shop / "a.mp4")}, {{"background_music_path", (shop / "m.flac").string()},
                                                  {"global_narration_path", "  "}}));
  EXPECT_EQ(r["mode"], "compose_with_bgm");
  EXPECT_EQ(r["has_narration"], false);
  std::string filter = after(ffmpeg.calls().back(), "-filter_complex");
  // Without a narration the music moves up to input 1. Its 2.0 s are cut to the film's 0.8 s.
  EXPECT_EQ(filter.rfind("[1:a]atrim=0:0.8", 0), 0u) << filter;
  // No bgm_volume was sent, so this is the default.
  EXPECT_NE(filter.find("volume=0.22,"), std::string::npos) << filter;
  EXPECT_EQ(filter.substr(filter.find(";")),
            ";[0:a][bgm]amix=inputs=2:duration=first:dropout_transition=0[a]");
  EXPECT_NEAR(probe(r["output_path"].get<std::string>()).duration(), 0.8, 0.12);

  r = cmd.ok("compose_final_video",
             req({shot(0, shop / "a.mp4")},
                 {{"global_narration_path", (shop / "m.flac").string()}, {"narration_volume", -1}}));
  EXPECT_EQ(r["mode"], "compose_with_narration");
  EXPECT_EQ(r["has_background_music"], false);
  // The first film already holds the name, so the second one gets a number, as assemble_videos
  // does.
  EXPECT_EQ(r["output_path"], (gallery() / "成片-001.mp4").string());
  filter = after(ffmpeg.calls().back(), "-filter_complex");
  // A volume of -1 is raised to 0. The narration is still mixed in, silent, and the mode still
  // reports it.
  EXPECT_EQ(filter, "[1:a]volume=0[narr];[0:a][narr]amix=inputs=2:duration=first:dropout_transition=0[a]");
}

TEST_F(Compose, AShotThatCannotBeDecodedNamesTheShotAndRemovesTheRun) {
  make_clip(shop / "good.mp4", {.seconds = 0.4});
  write_text(shop / "bad.mp4", "not a video");
  // The message carries the shot's index, 7, and not its place in the list, which is 2.
  std::string text =
      cmd.err("compose_final_video",
              req({shot(1, shop / "good.mp4"), shot(7, shop / "bad.mp4", std::nullopt, "开场")}));
  EXPECT_EQ(text.rfind("分镜 7（开场）合成失败: ", 0), 0u) << text;
  EXPECT_GT(text.size(), std::string("分镜 7（开场）合成失败: ").size());
  text = cmd.err("compose_final_video", req({shot(7, shop / "bad.mp4")}));
  // Without a title the word 分镜 fills the brackets.
  EXPECT_EQ(text.rfind("分镜 7（分镜）合成失败: ", 0), 0u) << text;
  // The good shot may already have been encoded, so its output has to go together with the run
  // folder.
  EXPECT_TRUE(fs::is_empty(runs()));
  EXPECT_TRUE(gallery_names().empty());
}

TEST_F(Compose, AFailedFinalMixLeavesNothingInTheGallery) {
  make_clip(shop / "a.mp4", {.seconds = 0.4});
  // The .mp3 name passes the checks, so the shots are normalised and joined before the last step
  // fails. That leaves the most files to clean up.
  write_text(shop / "music.mp3", "not music");
  const std::string text =
      cmd.err("compose_final_video",
              req({shot(0, shop / "a.mp4")}, {{"background_music_path", (shop / "music.mp3").string()}}));
  EXPECT_EQ(text.rfind("ffmpeg 合成完整视频失败: ", 0), 0u) << text;
  EXPECT_TRUE(gallery_names().empty());
  EXPECT_TRUE(fs::is_empty(runs()));
}

TEST_F(Compose, WithoutFfprobeTheCommandFailsInsteadOfSilencingEveryClip) {
  Scratch tools{"tools"};
  // A link to the real ffmpeg in a folder of its own: ffmpeg can run, but has no ffprobe as its
  // neighbour.
  fs::create_symlink("/usr/bin/ffmpeg", tools / "ffmpeg");
  ::setenv("AMBERMOOR_FFMPEG", (tools / "ffmpeg").c_str(), 1);
  ::setenv("PATH", tools.c_str(), 1);  // no ffprobe beside ffmpeg nor on PATH
  make_clip(shop / "a.mp4", {.seconds = 0.4});
  EXPECT_EQ(cmd.err("compose_final_video", req({shot(0, shop / "a.mp4")})),
            "启动 ffprobe 检测分镜声音失败，请确认 ffprobe 与 ffmpeg 在同一目录或在 PATH 中: No such file or "
            "directory "
            "(os error 2)");
  EXPECT_TRUE(gallery_names().empty());
}

TEST_F(Compose, ASecondCompositionOfTheSameFilmIsRefusedWhileTheFirstRuns) {
  // Clips of 1.5 s keep the first composition busy while the other presses arrive.
  for (int i = 0; i < 4; ++i) make_clip(shop / ("c" + std::to_string(i) + ".mp4"), {.seconds = 1.5});
  std::vector<Json> shots;
  for (int i = 0; i < 4; ++i) shots.push_back(shot(i + 1, shop / ("c" + std::to_string(i) + ".mp4")));
  const Json args = req(shots);
  // Sized in advance and written by index, one slot for each thread, so no lock is needed. i is
  // captured by value because the loop changes it.
  std::vector<std::string> errors(3);
  std::vector<std::string> outputs(3);
  std::vector<std::thread> presses;
  for (int i = 0; i < 3; ++i)
    presses.emplace_back([&, i] {
      // Each press has its own table, so the refusal cannot rest on state kept inside one table.
      ipc::CommandTable table;
      video::register_video_commands(table, cmd.env);
      auto r = table.dispatch("compose_final_video", ipc::Payload{args});
      if (r && r->is_error())
        errors[i] = r->error;
      else if (r)
        outputs[i] = r->value["output_path"].get<std::string>();
    });
  for (auto& t : presses) t.join();
  std::size_t refused = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    if (!errors[i].empty()) {
      EXPECT_EQ(errors[i], "该成片正在合成中，请等待当前合成完成后再试");
      ++refused;
    } else {
      // Every film reported is whole: ffprobe reads its video and its sound.
      EXPECT_EQ(probe(outputs[i]).stream_types(), (std::vector<std::string>{"video", "audio"})) << outputs[i];
    }
  }
  // A press that comes after the first film is done may succeed, so one or two refusals are
  // accepted and not exactly two.
  EXPECT_GE(refused, 1u);
  EXPECT_LT(refused, 3u);
  // No partial file stays behind.
  for (const auto& e : fs::directory_iterator(gallery()))
    EXPECT_NE(e.path().extension(), ".part") << e.path();
}

TEST_F(Compose, EveryFfmpegOfACompositionRunsAtLowerPriority) {
  RecordingFfmpeg ffmpeg;
  make_clip(shop / "a.mp4", {.seconds = 0.3});
  make_clip(shop / "b.mp4", {.seconds = 0.3});
  cmd.ok("compose_final_video", req({shot(1, shop / "a.mp4"), shot(2, shop / "b.mp4")}));
  const auto levels = ffmpeg.niceness();
  // Two shots and one join; with no narration or music there is no mix.
  ASSERT_EQ(levels.size(), 3u);
  // A higher nice value means a lower priority. At least 10 is asked, since the tests themselves
  // may have been started with a raised value.
  for (int n : levels) EXPECT_GE(n, 10);
}

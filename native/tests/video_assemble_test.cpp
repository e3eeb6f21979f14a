// assemble_videos and mix_video_audio with the real ffmpeg.

#include <gtest/gtest.h>

#include "video_fixture.h"

using namespace video_testing;

namespace {

// Clip order carries over unchanged into input_paths. The name is not checked here either, so a
// test can pass an empty one to reach the command's default file name.
Json assemble_req(const Scratch& shop, const std::vector<fs::path>& clips, const std::string& name) {
  std::vector<std::string> inputs;
  for (const auto& c : clips) inputs.push_back(c.string());
  return {{"req", {{"root_path", shop.str()}, {"input_paths", inputs}, {"output_file_name", name}}}};
}

// Neither path is looked at here, which lets a test hand in a video as the audio and reach the
// command's own refusal.
Json mix_req(const Scratch& shop, const fs::path& video, const fs::path& audio, const std::string& name) {
  return {{"req",
           {{"root_path", shop.str()},
            {"input_video_path", video.string()},
            {"input_audio_path", audio.string()},
            {"output_file_name", name}}}};
}

}  // namespace

class Assemble : public VideoTest {
 protected:
  // Holds the concat list that a join passes to ffmpeg. Tests look at what is left in it: nothing
  // after a successful copy, one file when both passes fail.
  fs::path list_folder() const { return shop / "用户数据" / "video-assemble"; }
};

TEST_F(Assemble, MatchingClipsAreJoinedByStreamCopy) {
  // Set up before the command so that its ffmpeg runs are recorded. The clips are made after this
  // line and yet calls() ends up with one entry, so making them is not counted.
  RecordingFfmpeg ffmpeg;
  make_clip(shop / "片段" / "a.mp4", {.seconds = 1.0});
  make_clip(shop / "片段" / "b.mp4", {.seconds = 0.6, .tone = 880});
  auto r = cmd.ok("assemble_videos",
                  assemble_req(shop, {shop / "片段" / "a.mp4", shop / "片段" / "b.mp4"}, "成片"));
  // Comparing the dumped text of an ordered object pins the order of the keys as well as their
  // values.
  EXPECT_EQ(r.dump(),
            ipc::OrderedJson(
                {{"output_path", (gallery() / "成片.mp4").string()}, {"mode", "copy"}, {"input_count", 2}})
                .dump());
  const auto p = probe(gallery() / "成片.mp4");
  EXPECT_EQ(p.stream_types(), (std::vector<std::string>{"video", "audio"}));
  // 1.0 s and 0.6 s give 1.6 s; the tolerance takes up the rounding to whole picture and sound
  // frames.
  EXPECT_NEAR(p.duration(), 1.6, 0.1);
  // One pass; the list file is gone and no partial file is left in the gallery.
  const auto calls = ffmpeg.calls();
  // Both size checks are ASSERTs because the lines below index into the list and build iterators
  // from it. The 15 arguments are 9 fixed ones, the list file and 5 for the output.
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].size(), 15u);
  // "-safe 0" matters here: without it ffmpeg's concat reader refuses list entries such as
  // absolute paths.
  const std::vector<std::string> head(calls[0].begin(), calls[0].begin() + 9);
  EXPECT_EQ(head, (std::vector<std::string>{"-y", "-hide_banner", "-loglevel", "error", "-f", "concat",
                                            "-safe", "0", "-i"}));
  EXPECT_EQ(fs::path(calls[0][9]).parent_path(), list_folder());
  // rfind with position 0 can match at the start alone, so a result of 0 means "begins with". The
  // rest of the name is left open.
  EXPECT_EQ(fs::path(calls[0][9]).filename().string().rfind("concat_", 0), 0u);
  const std::vector<std::string> tail(calls[0].begin() + 10, calls[0].end());
  // The output name ends in .part, which tells ffmpeg nothing about the container, so "-f mp4" has
  // to name it.
  EXPECT_EQ(tail,
            (std::vector<std::string>{"-c", "copy", "-f", "mp4", (gallery() / ".成片.mp4.part").string()}));
  EXPECT_TRUE(fs::is_empty(list_folder()));
  EXPECT_EQ(gallery_names(), (std::vector<std::string>{"成片.mp4"}));
}

TEST_F(Assemble, ClipsThatCannotBeCopiedIntoMp4AreReencoded) {
  // mpeg4 pictures with PCM sound, in different sizes and frame rates: mp4 cannot hold PCM as it is.
  make_clip(shop / "a.mkv",
            {.size = "128x96", .rate = 20, .seconds = 0.8, .vcodec = "mpeg4", .acodec = "pcm_s16le"});
  make_clip(shop / "b.mkv",
            {.size = "96x64", .rate = 12, .seconds = 0.6, .vcodec = "mpeg4", .acodec = "pcm_s16le"});
  // The requested name already ends in .MP4: no second extension is added and its upper case is
  // kept.
  auto r = cmd.ok("assemble_videos", assemble_req(shop, {shop / "a.mkv", shop / "b.mkv"}, "合并.MP4"));
  EXPECT_EQ(r["mode"], "reencode");
  EXPECT_EQ(r["output_path"], (gallery() / "合并.MP4").string());
  const auto p = probe(gallery() / "合并.MP4");
  EXPECT_EQ(p.codec("video"), "h264");
  EXPECT_EQ(p.codec("audio"), "aac");
  // 0.8 s and 0.6 s give 1.4 s. The margin is wider than for a copy because clips of 20 and 12
  // frames a second are brought together, and one frame at 12 lasts about 0.08 s.
  EXPECT_NEAR(p.duration(), 1.4, 0.25);
  EXPECT_EQ(gallery_names(), (std::vector<std::string>{"合并.MP4"}));
}

TEST_F(Assemble, WhenBothPassesFailTheListStaysAndNothingReachesTheGallery) {
  make_clip(shop / "good.mp4", {.seconds = 0.5});
  // The .mp4 name gets this text file past the checks on the inputs, so the failure comes from
  // ffmpeg itself.
  write_text(shop / "broken.mp4", "this is not a video");
  const std::string text =
      cmd.err("assemble_videos", assemble_req(shop, {shop / "broken.mp4", shop / "good.mp4"}, "x"));
  EXPECT_EQ(text.rfind("ffmpeg 拼接失败: ", 0), 0u) << text;
  // Something must follow the prefix: what ffmpeg reported, without which the user could not tell
  // which input is at fault.
  EXPECT_GT(text.size(), std::string("ffmpeg 拼接失败: ").size());
  // Counts the folder's entries. The one that remains is the list file, which the successful join
  // above removes.
  EXPECT_EQ(std::distance(fs::directory_iterator(list_folder()), fs::directory_iterator{}), 1);
  EXPECT_TRUE(gallery_names().empty());
}

TEST_F(Assemble, AFailedOrKilledEncodeLeavesNoPartialFile) {
  Scratch tools{"tools"};
  make_clip(shop / "a.mp4", {.seconds = 0.3});
  // Writes half a file to its output and is then killed (as when the encoder crashes mid-way).
  write_script(tools / "ffmpeg",
               "for last in \"$@\"; do :; done\nprintf 'half a film' > \"$last\"\nkill -KILL $$");
  ::setenv("AMBERMOOR_FFMPEG", (tools / "ffmpeg").c_str(), 1);
  // The shell loop leaves the last argument in $last, and that is the output path, so the
  // half-written file lands exactly where a real encode would put it.
  const std::string text =
      cmd.err("assemble_videos", assemble_req(shop, {shop / "a.mp4", shop / "a.mp4"}, "x"));
  // The script prints nothing to stderr, so the prefix stands alone. Death by a signal has to
  // count as a failure even without a message.
  EXPECT_EQ(text, "ffmpeg 拼接失败: ");
  EXPECT_TRUE(gallery_names().empty());
  // The mp4 given as audio is refused for its format before any mixing; the wav below passes that
  // check and reaches the killed encoder.
  EXPECT_EQ(cmd.err("mix_video_audio", mix_req(shop, shop / "a.mp4", shop / "a.mp4", "y"))
                .rfind("不支持的音频格式", 0),
            0u);
  make_tone(shop / "v.wav", 0.3);
  EXPECT_EQ(cmd.err("mix_video_audio", mix_req(shop, shop / "a.mp4", shop / "v.wav", "y")),
            "ffmpeg 混入口播失败: ");
  EXPECT_TRUE(gallery_names().empty());
}

TEST_F(Assemble, OutputsAreNeverOverwritten) {
  make_clip(shop / "a.mp4", {.seconds = 0.4});
  // An empty name selects the default one, and sending the same request twice makes the second run
  // meet the first film.
  const auto req = assemble_req(shop, {shop / "a.mp4", shop / "a.mp4"}, "");
  auto first = cmd.ok("assemble_videos", req);
  EXPECT_EQ(first["output_path"], (gallery() / "图生视频-拼接成片.mp4").string());
  // Size and time are taken before the second run; together they would show a rewrite even if the
  // new film had the same length.
  const auto size = fs::file_size(gallery() / "图生视频-拼接成片.mp4");
  const auto time = fs::last_write_time(gallery() / "图生视频-拼接成片.mp4");
  auto second = cmd.ok("assemble_videos", req);
  EXPECT_EQ(second["output_path"], (gallery() / "图生视频-拼接成片-001.mp4").string());
  EXPECT_EQ(fs::file_size(gallery() / "图生视频-拼接成片.mp4"), size);
  EXPECT_EQ(fs::last_write_time(gallery() / "图生视频-拼接成片.mp4"), time);
  // "-" sorts before "." in byte order, so the numbered film comes first in the list.
  EXPECT_EQ(gallery_names(),
            (std::vector<std::string>{"图生视频-拼接成片-001.mp4", "图生视频-拼接成片.mp4"}));
}

class Mix : public VideoTest {};

TEST_F(Mix, NarrationReplacesTheSoundAndTheShorterEnds) {
  RecordingFfmpeg ffmpeg;
  make_clip(shop / "film.mp4", {.size = "128x96", .seconds = 2.0});
  make_tone(shop / "short.m4a", 1.0);
  make_tone(shop / "long.wav", 3.0);

  auto r = cmd.ok("mix_video_audio", mix_req(shop, shop / "film.mp4", shop / "short.m4a", ""));
  // The empty name gives this command a default of its own, different from the one for joined
  // films.
  EXPECT_EQ(r.dump(), ipc::OrderedJson({{"output_path", (gallery() / "图生视频-带口播.mp4").string()},
                                        {"mode", "audio_mix"}})
                          .dump());
  auto p = probe(gallery() / "图生视频-带口播.mp4");
  EXPECT_EQ(p.stream_types(), (std::vector<std::string>{"video", "audio"}));
  // The shorter input decides: a 2.0 s film with 1.0 s of speech gives 1.0 s, and with 3.0 s of
  // speech below it gives 2.0 s.
  EXPECT_NEAR(p.duration(), 1.0, 0.15);

  r = cmd.ok("mix_video_audio", mix_req(shop, shop / "film.mp4", shop / "long.wav", "带口播"));
  p = probe(r["output_path"].get<std::string>());
  EXPECT_NEAR(p.duration(), 2.0, 0.15);
  EXPECT_EQ(p.codec("video"), "h264");
  EXPECT_EQ(p.info["streams"][0]["width"], 128);  // the picture is copied

  // ffmpeg is given the canonical paths that were checked.
  const auto calls = ffmpeg.calls();
  // Two mixes have run by now; the first one is compared in full.
  ASSERT_GE(calls.size(), 1u);
  // "0:v:0" takes the picture from the film and "1:a:0" the sound from the narration, so the
  // film's own sound is left out. "-shortest" produces the lengths checked above.
  EXPECT_EQ(calls[0],
            (std::vector<std::string>{"-y",         "-hide_banner",
                                      "-loglevel",  "error",
                                      "-i",         fs::canonical(shop / "film.mp4").string(),
                                      "-i",         fs::canonical(shop / "short.m4a").string(),
                                      "-map",       "0:v:0",
                                      "-map",       "1:a:0",
                                      "-c:v",       "copy",
                                      "-c:a",       "aac",
                                      "-shortest",  "-movflags",
                                      "+faststart", "-f",
                                      "mp4",        (gallery() / ".图生视频-带口播.mp4.part").string()}));
}

TEST_F(Mix, TheFileThatWasCheckedIsTheFileThatIsRead) {
  RecordingFfmpeg ffmpeg;
  // Reached through a folder link and ".." the text names a different file than the system opens; the checks
  // and ffmpeg both take the canonical path.
  make_clip(shop / "real" / "film.mp4", {.seconds = 0.5});
  make_tone(shop / "real" / "voice.mp3", 0.5);
  fs::create_directory_symlink(shop / "real", shop / "alias");
  cmd.ok("mix_video_audio", mix_req(shop, shop / "alias" / "film.mp4", shop / "alias" / "voice.mp3", "x"));
  const auto calls = ffmpeg.calls();
  ASSERT_EQ(calls.size(), 1u);
  // Four general options come first, then "-i" and a path twice, which puts the two inputs at
  // positions 5 and 7.
  EXPECT_EQ(calls[0][5], fs::canonical(shop / "real" / "film.mp4").string());
  EXPECT_EQ(calls[0][7], fs::canonical(shop / "real" / "voice.mp3").string());
}

// Input checks, output names and concat lists of the video commands.

#include <gtest/gtest.h>

#include "video/media_paths.h"
#include "video_fixture.h"

using namespace video_testing;

TEST(OutputNames, CleaningAndTheMp4Ending) {
  struct Case {
    std::string requested, fallback, name;
  } cases[] = {
      {"a/b:c?.mp4", "成片", "abc.mp4"},
      {" \\/:*?\"<>|\r\n ", "图生视频-拼接成片", "图生视频-拼接成片.mp4"},
      {"*?\n", "图生视频-带口播", "图生视频-带口播.mp4"},
      {"*.mp4", "x", ".mp4"},  // what is left after cleaning is not empty
      {"Clip", "x", "Clip.mp4"},
      {"Clip.MP4", "x", "Clip.MP4"},
      {"Clip.mov", "x", "Clip.mov.mp4"},
      {"  新品 主图  ", "x", "新品 主图.mp4"},
  };
  for (const auto& c : cases) EXPECT_EQ(video::output_name(c.requested, c.fallback), c.name) << c.requested;
}

// The rows show which digits count as a number: a group of three or more is raised in place and
// keeps its width (0099 gives 0100), wherever it stands in the stem. The two digits of "film-12"
// are too few, so "-001" is appended instead. The 11-digit group cannot be held as a number and
// restarts from zero, giving 1 padded to 11 places.
TEST(OutputNames, NumberingNeverReusesAName) {
  Scratch dir;
  struct Case {
    std::vector<std::string> present;
    std::string requested, chosen;
  } cases[] = {
      {{}, "成片.mp4", "成片.mp4"},
      {{"成片.mp4"}, "成片.mp4", "成片-001.mp4"},
      {{"成片.mp4", "成片-001.mp4"}, "成片.mp4", "成片-002.mp4"},
      {{"film-0099.mp4"}, "film-0099.mp4", "film-0100.mp4"},
      {{"film-12.mp4"}, "film-12.mp4", "film-12-001.mp4"},
      {{"ad.2024.final.mp4"}, "ad.2024.final.mp4", "ad.2025.final.mp4"},
      {{"take-007-b.mp4", "take-008-b.mp4"}, "take-007-b.mp4", "take-009-b.mp4"},
      {{"big-99999999999.mp4"}, "big-99999999999.mp4", "big-00000000001.mp4"},  // too large for 32 bits
      {{".mp4.mp4"}, ".mp4", ".mp4-001.mp4"},  // a leading dot alone makes the whole name the stem
  };
  // Each row works in a numbered folder of its own, so that files of one row cannot make a name
  // taken in another.
  int n = 0;
  for (const auto& c : cases) {
    const fs::path folder = dir / std::to_string(n++);
    fs::create_directories(folder);
    for (const auto& p : c.present) write_text(folder / p, "");
    EXPECT_EQ(video::unique_output_path(folder, c.requested), folder / c.chosen) << c.requested;
  }
  // A group at 9999 goes straight to the Unix-seconds name; a folder of that name counts as taken too.
  fs::create_directories(dir / "top" / "v-9999.mp4");
  // The clock cannot be fixed here, so only the form is compared: the number begins with 1 and has
  // ten digits, which holds for Unix seconds below 2000000000.
  const std::string name = video::unique_output_path(dir / "top", "v-9999.mp4").filename().string();
  EXPECT_EQ(name.rfind("v-1", 0), 0u) << name;
  EXPECT_EQ(name.size(), std::string("v-1700000000.mp4").size()) << name;
}

// A path is wrapped in single quotes, inside which a backslash has no special meaning. An inner
// quote is therefore written as '\'' : close, escaped quote, open again. Control characters give
// nullopt instead of an escape, because a line break would start a new directive in the list; the
// bytes C2 85 are the control character U+0085 in UTF-8, so testing bytes below 0x20 alone would
// not be enough.
TEST(ConcatList, QuotingTable) {
  struct Case {
    std::string path;
    std::optional<std::string> quoted;
  } cases[] = {
      {"/shop/a.mp4", "'/shop/a.mp4'"},
      {"/shop/it's.mp4", "'/shop/it'\\''s.mp4'"},
      {"/shop/a b/c d.mp4", "'/shop/a b/c d.mp4'"},
      {"/店铺/功能图/分镜 一.mp4", "'/店铺/功能图/分镜 一.mp4'"},
      {"/shop/back\\slash.mp4", "'/shop/back\\slash.mp4'"},  // a file-name character on Linux, kept as it is
      {"/shop/''.mp4", "'/shop/'\\'''\\''.mp4'"},
      {"/shop/a\nfile '/etc/passwd'.mp4", std::nullopt},
      {"/shop/a\rb.mp4", std::nullopt},
      {"/shop/tab\t.mp4", std::nullopt},
      {"/shop/c1\xC2\x85.mp4", std::nullopt},
  };
  // The comparison is between optionals, so a refused path must be nullopt; an empty string would
  // not match.
  for (const auto& c : cases) EXPECT_EQ(video::quote_concat_path(c.path), c.quoted) << c.path;
}

// Adds nothing to VideoTest; it gives the tests that run whole commands a suite name of their own.
class VideoInputs : public VideoTest {};

// The quoting table compares text only; here ffmpeg itself has to read the list back and find the
// files.
TEST_F(VideoInputs, FfmpegReadsListsWithQuotesBlanksChineseAndBackslashes) {
  const std::vector<std::string> names = {"it's a 片段.mp4", "back\\slash '' x.mp4"};
  ClipSpec clip_spec;
  clip_spec.seconds = 0.5;
  std::vector<std::string> inputs;
  for (const auto& n : names) {
    make_clip(shop / n, clip_spec);
    inputs.push_back((shop / n).string());
  }
  // The empty file name is allowed: assemble_videos then uses its fallback name.
  auto r = cmd.ok("assemble_videos",
                  {{"req", {{"root_path", shop.str()}, {"input_paths", inputs}, {"output_file_name", ""}}}});
  // Both clips are made from the same ClipSpec, so the stream copy must be enough; "reencode"
  // would mean that the first ffmpeg run had failed.
  EXPECT_EQ(r["mode"], "copy");
  // Two clips of 0.5 seconds give 1.0, and a film missing one of them would last about 0.5, far
  // outside the tolerance. The 0.15 leaves room for durations that do not end exactly on a frame
  // or sound packet.
  EXPECT_NEAR(probe(r["output_path"].get<std::string>()).duration(), 1.0, 0.15);
}

// Unescaped, the second path would add a "file" line of its own to the list and make ffmpeg open
// another file.
TEST_F(VideoInputs, ANameWithALineBreakNeverReachesAList) {
  write_text(shop / "a.mp4", "x");
  // One letter of content is enough, since the refusal comes while the list is being written,
  // before ffmpeg is started.
  write_text(shop / "evil\nfile '/etc/passwd'.mp4", "x");
  const std::string evil = (shop / "evil\nfile '/etc/passwd'.mp4").string();
  // Both paths have passed the input checks by then, so the temp folder already exists. The
  // emptiness test below relies on that, as fs::is_empty throws for a missing folder.
  EXPECT_EQ(cmd.err("assemble_videos", {{"req",
                                         {{"root_path", shop.str()},
                                          {"input_paths", {(shop / "a.mp4").string(), evil}},
                                          {"output_file_name", "x"}}}}),
            "路径含有换行或其他控制字符，不能写入 concat list: " + evil);
  // Nothing was written: no list file, no output.
  EXPECT_TRUE(fs::is_empty(shop / "用户数据" / "video-assemble"));
  EXPECT_TRUE(gallery_names().empty());
}

// Each bad path goes through the commands that take it, and the answer must be the check's text
// followed by the path exactly as sent, not its resolved form. The files hold no media, so an
// input that slipped through a check would fail later with a different text.
TEST_F(VideoInputs, EveryCheckWithItsText) {
  Scratch outside{"outside"};
  write_text(shop / "clip.mp4", "x");
  write_text(shop / "clip.avi", "x");
  write_text(shop / "voice.mp3", "x");
  write_text(shop / "voice.txt", "x");
  write_text(outside / "far.mp4", "x");
  write_text(outside / "far.mp3", "x");
  // A folder with a video's name must be reported as missing, which a plain existence test would
  // not do.
  fs::create_directories(shop / "folder.mp4");
  fs::create_symlink(outside / "far.mp4", shop / "link.mp4");  // inside by name, outside in fact
  const std::string clip = (shop / "clip.mp4").string();
  // The text begins with the shop folder, but the first ".." only cancels "sub" and the second
  // leaves the shop for the folder next to it. Comparing the unresolved text with the root would
  // let it pass.
  const std::string sneaky =
      (shop / "sub" / ".." / ".." / outside.path().filename().string() / "far.mp4").string();

  // assemble_videos words the first two checks for clips; the other two commands share one
  // wording, hence two texts for three commands.
  struct Case {
    std::string input, assemble_text, mix_text;
  } cases[] = {
      {(shop / "none.mp4").string(), "视频片段不存在: ", "视频文件不存在: "},
      {(shop / "folder.mp4").string(), "视频片段不存在: ", "视频文件不存在: "},
      {(outside / "far.mp4").string(), "视频片段不在项目目录内: ", "视频文件不在项目目录内: "},
      {(shop / "link.mp4").string(), "视频片段不在项目目录内: ", "视频文件不在项目目录内: "},
      {sneaky, "视频片段不在项目目录内: ", "视频文件不在项目目录内: "},
      {(shop / "clip.avi").string(), "不支持的视频格式: ", "不支持的视频格式: "},
  };
  for (const auto& c : cases) {
    // The good clip comes first, so the failure also shows that the check goes on past the first
    // input.
    EXPECT_EQ(
        cmd.err("assemble_videos",
                {{"req",
                  {{"root_path", shop.str()}, {"input_paths", {clip, c.input}}, {"output_file_name", ""}}}}),
        c.assemble_text + c.input);
    // The narration is valid here, which leaves the film as the only possible cause.
    EXPECT_EQ(cmd.err("mix_video_audio", {{"req",
                                           {{"root_path", shop.str()},
                                            {"input_video_path", c.input},
                                            {"input_audio_path", (shop / "voice.mp3").string()},
                                            {"output_file_name", ""}}}}),
              c.mix_text + c.input);
    EXPECT_EQ(cmd.err("compose_final_video", {{"req",
                                               {{"root_path", shop.str()},
                                                {"shots", {{{"index", 0}, {"video_path", c.input}}}},
                                                {"output_file_name", ""}}}}),
              c.mix_text + c.input);
  }

  struct AudioCase {
    std::string input, text;
  } audio[] = {
      {(shop / "none.mp3").string(), "音频文件不存在: "},
      {" " + (shop / "voice.mp3").string(), "音频文件不存在: "},  // tested as sent, blank included
      {(outside / "far.mp3").string(), "音频文件不在项目目录内: "},
      {(shop / "voice.txt").string(), "不支持的音频格式: "},
  };
  // The same narrations go to both commands that accept one, with a valid film each time.
  for (const auto& a : audio) {
    EXPECT_EQ(cmd.err("mix_video_audio", {{"req",
                                           {{"root_path", shop.str()},
                                            {"input_video_path", clip},
                                            {"input_audio_path", a.input},
                                            {"output_file_name", ""}}}}),
              a.text + a.input);
    // compose_final_video trims a narration path only to decide whether one was given. The path
    // with the leading blank counts as given and is then checked untrimmed, so it names a file
    // that does not exist.
    EXPECT_EQ(cmd.err("compose_final_video",
                      {{"req",
                        {{"root_path", shop.str()},
                         {"shots", {{{"index", 0}, {"video_path", clip}, {"narration_path", a.input}}}},
                         {"output_file_name", ""}}}}),
              a.text + a.input);
  }

  // mix_video_audio makes each test for the film and then the narration before the next test.
  EXPECT_EQ(cmd.err("mix_video_audio", {{"req",
                                         {{"root_path", shop.str()},
                                          {"input_video_path", (shop / "clip.avi").string()},
                                          {"input_audio_path", (outside / "far.mp3").string()},
                                          {"output_file_name", ""}}}}),
            "音频文件不在项目目录内: " + (outside / "far.mp3").string());
  // A video in capitals passes the type test (and fails later, in ffmpeg, since it holds no video).
  write_text(shop / "clip.MKV", "x");
  // Only the start of the text is compared, because what follows is ffmpeg's own output.
  EXPECT_EQ(cmd.err("mix_video_audio", {{"req",
                                         {{"root_path", shop.str()},
                                          {"input_video_path", (shop / "clip.MKV").string()},
                                          {"input_audio_path", (shop / "voice.mp3").string()},
                                          {"output_file_name", ""}}}})
                .rfind("ffmpeg 混入口播失败: ", 0),
            0u);
}

// The counts are tested just outside the limits of 2 to 50 clips and 1 to 50 shots.
TEST_F(VideoInputs, CountsAndTheProfileFolder) {
  write_text(shop / "a.mp4", "x");
  const std::string a = (shop / "a.mp4").string();
  EXPECT_EQ(cmd.err("assemble_videos",
                    {{"req", {{"root_path", shop.str()}, {"input_paths", {a}}, {"output_file_name", ""}}}}),
            "至少需要 2 个视频片段才能拼接");
  // One path repeated 51 times is enough: repeats are counted like different clips, and the count
  // is tested before a path is looked at.
  EXPECT_EQ(cmd.err("assemble_videos", {{"req",
                                         {{"root_path", shop.str()},
                                          {"input_paths", std::vector<std::string>(51, a)},
                                          {"output_file_name", ""}}}}),
            "单次最多拼接 50 个视频片段");
  EXPECT_EQ(
      cmd.err("compose_final_video",
              {{"req", {{"root_path", shop.str()}, {"shots", Json::array()}, {"output_file_name", ""}}}}),
      "至少需要 1 个已保存到本地的分镜视频才能合成");
  // The file is no real video, which does not matter, since the count is refused before the shots
  // are checked.
  Json shots = Json::array();
  for (int i = 0; i < 51; ++i) shots.push_back({{"index", i}, {"video_path", a}});
  EXPECT_EQ(cmd.err("compose_final_video",
                    {{"req", {{"root_path", shop.str()}, {"shots", shots}, {"output_file_name", ""}}}}),
            "单次最多合成 50 个视频片段");
  // Nothing was created for a refused count.
  EXPECT_FALSE(fs::exists(shop / "功能图"));

  // "~" stands for the profile folder, in the root and in the inputs.
  ::setenv("HOME", shop.c_str(), 1);
  // This part has to succeed, so it needs a real clip instead of a one-letter file.
  make_clip(shop / "店" / "x.mp4", ClipSpec{.seconds = 0.4});
  // The doubled "~~/" must resolve like "~/". Both entries may name one clip, because repeats are
  // allowed and make up the minimum of two.
  auto r = cmd.ok("assemble_videos", {{"req",
                                       {{"root_path", "~/店"},
                                        {"input_paths", {"~/店/x.mp4", "~~/店/x.mp4"}},
                                        {"output_file_name", "二连"}}}});
  // The root is expanded before the output folder is built from it, so the result holds the full
  // path and no "~".
  EXPECT_EQ(r["output_path"], (shop / "店" / "功能图" / "商品视频" / "二连.mp4").string());
}

// A request may come as an array of its fields in order; this one has two of the three. The
// decoder's own text follows a prefix naming the argument and the command.
TEST_F(VideoInputs, ARequestDecodingFailureUsesTheDispatcherText) {
  EXPECT_EQ(cmd.err("assemble_videos", {{"req", Json::array({shop.str(), Json::array()})}}),
            "invalid args `req` for command `assemble_videos`: invalid length 2, expected struct "
            "AssembleVideosRequest "
            "with 3 elements");
  // An argument that is absent altogether has a different text, naming the command and the key.
  EXPECT_EQ(
      cmd.err("set_ffmpeg_path", Json::object()),
      "invalid args `path` for command `set_ffmpeg_path`: command set_ffmpeg_path missing required key path");
}

// Which ffmpeg and ffprobe run, set_ffmpeg_path and the user's PATH entry file, and the child-process runner.

#include <gtest/gtest.h>

#include "platform/path_entry.h"
#include "platform/spawn.h"
#include "video/ffmpeg_location.h"
#include "video_fixture.h"

using namespace video_testing;

TEST(Spawn, PassesArgumentsUnchangedAndCapturesBothStreams) {
  Scratch dir;
  write_script(dir / "echoargs",
               "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\necho 'to stderr' >&2\nexit 3");
  // A shell would split, expand or run these strings. They must reach the program as they are, and
  // the empty last one must still count as an argument.
  auto r = platform::run_process((dir / "echoargs").string(),
                                 {"a b", "it's", "$HOME", "x;rm -rf y", "line\nbreak", ""});
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 3);
  // The program started, but an exit code other than 0 is not a success: started and success()
  // answer different questions.
  EXPECT_FALSE(r.success());
  EXPECT_EQ(r.out, "[a b]\n[it's]\n[$HOME]\n[x;rm -rf y]\n[line\nbreak]\n[]\n");
  EXPECT_EQ(r.err, "to stderr\n");
}

TEST(Spawn, LargeOutputOnBothStreamsDoesNotBlockAndSignalsCountAsFailure) {
  Scratch dir;
  // 3 MB is far more than a pipe holds. A runner that read one stream to its end before the other
  // would wait forever, as the script would be stuck writing to the stream nobody reads.
  write_script(dir / "noisy", "head -c 3000000 /dev/zero; head -c 3000000 /dev/zero >&2; kill -TERM $$");
  auto r = platform::run_process((dir / "noisy").string(), {});
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.out.size(), 3000000u);
  EXPECT_EQ(r.err.size(), 3000000u);
  // Death by a signal is reported as a shell does it, 128 plus the signal number: SIGTERM is 15,
  // so 143.
  EXPECT_EQ(r.exit_code, 128 + 15);
}

TEST(Spawn, AProgramThatCannotStartReportsTheSystemError) {
  auto r = platform::run_process("/nonexistent/ffmpeg", {"-version"});
  EXPECT_FALSE(r.started);
  EXPECT_EQ(r.start_error, "No such file or directory (os error 2)");
  // A name without a slash is searched for on PATH, a different route from the absolute path
  // above, and must fail in the same way.
  auto bare = platform::run_process("ambermoor-no-such-program", {});
  EXPECT_FALSE(bare.started);
}

class Location : public ::testing::Test {
 protected:
  // A value set in the developer's own shell would otherwise outrank every other place and decide
  // these tests.
  void SetUp() override { ::unsetenv("AMBERMOOR_FFMPEG"); }
  // As a member it is built before SetUp runs, that is, before the variable is cleared.
  EnvGuard guard{{"AMBERMOOR_FFMPEG", "PATH", "HOME"}};
  Scratch exe_dir{"exe"};
  Scratch elsewhere{"tools"};
};

TEST_F(Location, VariableThenBesideTheExecutableThenTheBareName) {
  video::VideoEnv env;
  env.executable_dir = exe_dir.path();
  // The executable's folder is known but holds no ffmpeg yet, so the bare name is left for PATH to
  // resolve.
  EXPECT_EQ(video::get_ffmpeg_path(env), "ffmpeg");

  write_script(exe_dir / "ffmpeg", "exit 0");
  EXPECT_EQ(video::get_ffmpeg_path(env), (exe_dir / "ffmpeg").string());

  // No file exists at this path: the variable's value is returned without a look at the disk.
  const std::string chosen = (elsewhere / "ffmpeg").string();
  ::setenv("AMBERMOOR_FFMPEG", chosen.c_str(), 1);
  EXPECT_EQ(video::get_ffmpeg_path(env), chosen);
  // Blanks around a value are kept; a value of blanks only (ideographic space included) is ignored.
  ::setenv("AMBERMOOR_FFMPEG", (" " + chosen + " ").c_str(), 1);
  EXPECT_EQ(video::get_ffmpeg_path(env), " " + chosen + " ");
  ::setenv("AMBERMOOR_FFMPEG", " \t\xE3\x80\x80", 1);
  EXPECT_EQ(video::get_ffmpeg_path(env), (exe_dir / "ffmpeg").string());

  // The variable still holds blanks, so with no executable folder both earlier choices drop out.
  env.executable_dir.reset();
  EXPECT_EQ(video::get_ffmpeg_path(env), "ffmpeg");
}

TEST_F(Location, TheVideoCommandsRunTheChosenProgram) {
  // Any two files of a video type pass the checks; the fake programs never read them.
  Scratch shop;
  write_text(shop / "a.mp4", "x");
  write_text(shop / "b.mp4", "x");
  const Json req = {{"req",
                     {{"root_path", shop.str()},
                      {"input_paths", {(shop / "a.mp4").string(), (shop / "b.mp4").string()}},
                      {"output_file_name", "x"}}}};
  VideoCommands cmd;
  cmd.env.executable_dir = exe_dir.path();

  // The bare name goes through PATH.
  Scratch path_dir{"path"};
  // Each fake ffmpeg says where it lives and fails, so the command's error text reveals which one
  // ran. The places are filled from the weakest to the strongest, and each new one must win over
  // those before it.
  write_script(path_dir / "ffmpeg", "echo 'from PATH' >&2; exit 1");
  ::setenv("PATH", path_dir.c_str(), 1);
  EXPECT_EQ(cmd.err("assemble_videos", req), "ffmpeg 拼接失败: from PATH");

  write_script(exe_dir / "ffmpeg", "echo 'beside the executable' >&2; exit 1");
  EXPECT_EQ(cmd.err("assemble_videos", req), "ffmpeg 拼接失败: beside the executable");

  write_script(elsewhere / "ffmpeg", "echo 'from the variable' >&2; exit 1");
  ::setenv("AMBERMOOR_FFMPEG", (elsewhere / "ffmpeg").c_str(), 1);
  EXPECT_EQ(cmd.err("assemble_videos", req), "ffmpeg 拼接失败: from the variable");

  ::setenv("AMBERMOOR_FFMPEG", (elsewhere / "missing" / "ffmpeg").c_str(), 1);
  // A variable that points nowhere still wins. The command reports the failed start and does not
  // fall back to the working copy beside the executable.
  EXPECT_EQ(cmd.err("assemble_videos", req),
            "启动 ffmpeg 失败，请确认已安装 ffmpeg 或把 ffmpeg 放到客户端同目录: No such file or directory "
            "(os error 2)");
  EXPECT_EQ(cmd.ok("get_ffmpeg_path", Json::object()), (elsewhere / "missing" / "ffmpeg").string());
}

TEST_F(Location, FfprobeBesideTheChosenFfmpeg) {
  const fs::path d = elsewhere.path();
  write_script(d / "ffmpeg", "exit 0");
  // The neighbour is named only if it exists; otherwise the bare name leaves the search to PATH.
  EXPECT_EQ(video::ffprobe_path((d / "ffmpeg").string()), "ffprobe");  // no sibling yet
  write_script(d / "ffprobe", "exit 0");
  write_script(d / "ffprobe.exe", "exit 0");
  struct Case {
    std::string ffmpeg;
    std::string probe;
  } cases[] = {
      {(d / "ffmpeg").string(), (d / "ffprobe").string()},
      {(d / "ffmpeg-6").string(), (d / "ffprobe").string()},  // the name only has to start with ffmpeg
      {(d / "ffmpeg.exe").string(), (d / "ffprobe.exe").string()},
      {(d / "FFMPEG").string(), "ffprobe"},  // that test is exact lower case
      {(d / "ff").string(), "ffprobe"},
      {"ffmpeg", "ffprobe"},
  };
  // The ffmpeg paths need not exist, as ffmpeg-6 and ffmpeg.exe do not. The answer depends on the
  // file name and on a matching ffprobe in the same folder, with .exe carried over.
  for (const auto& c : cases) EXPECT_EQ(video::ffprobe_path(c.ffmpeg), c.probe) << c.ffmpeg;
}

class SetFfmpegPath : public Location {
 protected:
  void SetUp() override {
    // The base version clears AMBERMOOR_FFMPEG and has to be called by hand, since this override
    // replaces it.
    Location::SetUp();
    // Points into a scratch folder so that the tests do not touch the user's real file. The
    // environment.d folder is not there yet, and the command has to make it.
    cmd.env.path_entry_file = config.path() / "environment.d" / "ambermoor-ffmpeg.conf";
  }
  std::string entry_file() const { return read_text(cmd.env.path_entry_file); }
  Scratch config{"config"};
  VideoCommands cmd;
};

TEST_F(SetFfmpegPath, RefusesWhatIsNotAnExecutableFfmpeg) {
  const fs::path d = elsewhere.path();
  write_script(d / "ffprobe", "exit 0");
  // A folder with the right name: existing is not enough, it must be a file.
  fs::create_directories(d / "dir" / "ffmpeg");
  write_text(d / "plain" / "ffmpeg", "not a program");
  ::chmod((d / "plain" / "ffmpeg").c_str(), 0644);
  struct Case {
    std::string input;
    std::string text;
  } cases[] = {
      {"  " + (d / "none" / "ffmpeg").string() + " ",
       "ffmpeg 文件不存在: " + (d / "none" / "ffmpeg").string()},
      {(d / "dir" / "ffmpeg").string(), "ffmpeg 文件不存在: " + (d / "dir" / "ffmpeg").string()},
      {(d / "ffprobe").string(), "Linux 版请指定 ffmpeg 文件路径"},
  };
  // The first case is reported without the blanks around it, so trimming comes before the check.
  // The third file exists and can run, but has the wrong name.
  for (const auto& c : cases) EXPECT_EQ(cmd.err("set_ffmpeg_path", {{"path", c.input}}), c.text) << c.input;
  if (::geteuid() != 0) {  // root may run any file
    EXPECT_EQ(cmd.err("set_ffmpeg_path", {{"path", (d / "plain" / "ffmpeg").string()}}),
              "ffmpeg 文件不可执行: " + (d / "plain" / "ffmpeg").string());
  }
  // A refused path must leave no trace, so the checks come before the variable and the entry file
  // are changed.
  EXPECT_EQ(std::getenv("AMBERMOOR_FFMPEG"), nullptr);
  EXPECT_FALSE(fs::exists(cmd.env.path_entry_file));
}

TEST_F(SetFfmpegPath, SetsTheVariableAndWritesEachFolderOnce) {
  const fs::path a = elsewhere / "a";
  const fs::path b = elsewhere / "b";
  write_script(a / "ffmpeg", "exit 0");
  write_script(b / "FFmpeg", "exit 0");  // the name test ignores letter case

  // Blanks and the line break around the path are dropped, and the cleaned path is what comes
  // back.
  EXPECT_EQ(cmd.ok("set_ffmpeg_path", {{"path", " " + (a / "ffmpeg").string() + "\n"}}),
            (a / "ffmpeg").string());
  // The variable is changed in the running process, so the choice counts at once; the entry file
  // takes effect at the next login.
  EXPECT_STREQ(std::getenv("AMBERMOOR_FFMPEG"), (a / "ffmpeg").c_str());
  EXPECT_EQ(cmd.ok("get_ffmpeg_path", Json::object()), (a / "ffmpeg").string());
  const std::string header = "# Folder of the ffmpeg chosen in the client, added to PATH at login.\n";
  EXPECT_EQ(entry_file(), header + "PATH=" + a.string() + ":$PATH\n");

  // An unchanged time shows that the second call, for a folder already listed, did not write the
  // file at all.
  const auto before = fs::last_write_time(cmd.env.path_entry_file);
  cmd.ok("set_ffmpeg_path", {{"path", (a / "ffmpeg").string()}});
  EXPECT_EQ(fs::last_write_time(cmd.env.path_entry_file), before);  // already present: not written again

  EXPECT_EQ(cmd.ok("set_ffmpeg_path", {{"path", (b / "FFmpeg").string()}}), (b / "FFmpeg").string());
  cmd.ok("set_ffmpeg_path", {{"path", (a / "ffmpeg").string()}});
  // A new folder goes after those already listed and before $PATH. Choosing a again neither
  // repeats it nor moves it, so the order stays a, b.
  EXPECT_EQ(entry_file(), header + "PATH=" + a.string() + ":" + b.string() + ":$PATH\n");
  // The $PATH at the end of the line is not returned as an entry.
  EXPECT_EQ(platform::read_path_entries(cmd.env.path_entry_file),
            (std::vector<std::string>{a.string(), b.string()}));
  // Only the file itself is left in the folder: the temporary file was renamed over it.
  EXPECT_EQ(
      std::distance(fs::directory_iterator(cmd.env.path_entry_file.parent_path()), fs::directory_iterator{}),
      1);

  // Blank input removes the variable and answers the lookup; the file stays as it is.
  EXPECT_EQ(cmd.ok("set_ffmpeg_path", {{"path", "  "}}), "ffmpeg");
  EXPECT_EQ(std::getenv("AMBERMOOR_FFMPEG"), nullptr);
  EXPECT_EQ(entry_file(), header + "PATH=" + a.string() + ":" + b.string() + ":$PATH\n");
}

TEST_F(SetFfmpegPath, KeepsOtherLinesAndExpandsTheProfileFolder) {
  ::setenv("HOME", elsewhere.c_str(), 1);
  write_script(elsewhere / "bin" / "ffmpeg", "exit 0");
  write_text(cmd.env.path_entry_file, "EDITOR=vi\nPATH=/opt/tools/:${PATH}\n");
  // "~" stands for HOME, which is the scratch folder here; the full path is returned and its
  // folder written.
  EXPECT_EQ(cmd.ok("set_ffmpeg_path", {{"path", "~/bin/ffmpeg"}}), (elsewhere / "bin" / "ffmpeg").string());
  // The header is put in front because the file had none. EDITOR stays, /opt/tools/ keeps its
  // slash, and ${PATH} comes back as $PATH at the end.
  EXPECT_EQ(
      entry_file(),
      "# Folder of the ffmpeg chosen in the client, added to PATH at login.\nEDITOR=vi\nPATH=/opt/tools/:" +
          (elsewhere / "bin").string() + ":$PATH\n");
}

TEST_F(SetFfmpegPath, AFolderThatCannotBeWrittenSafelyIsRefusedButTheVariableStays) {
  // A line break would add a variable of its own to the user's session, a ":" a second PATH entry.
  for (const std::string name : {"a:b", "line\nbreak", "dollar$HOME"}) {
    const fs::path f = elsewhere / name / "ffmpeg";
    write_script(f, "exit 0");
    // The command reports an error although the variable is already set: the choice holds for this
    // session, and just the entry for later logins is refused.
    EXPECT_EQ(cmd.err("set_ffmpeg_path", {{"path", f.string()}}),
              "ffmpeg 所在目录含有不能写入 PATH 的字符: " + (elsewhere / name).string());
    EXPECT_STREQ(std::getenv("AMBERMOOR_FFMPEG"), f.c_str());
  }
  EXPECT_FALSE(fs::exists(cmd.env.path_entry_file));

  // The entry folder cannot be made: the error is reported, the new ffmpeg is still in effect.
  write_script(elsewhere / "ok" / "ffmpeg", "exit 0");
  // A plain file where a folder is needed makes creation fail even for root, which missing write
  // permission would not.
  write_text(config / "blocker", "a file where a folder should be");
  cmd.env.path_entry_file = config / "blocker" / "environment.d" / "x.conf";
  const std::string text = cmd.err("set_ffmpeg_path", {{"path", (elsewhere / "ok" / "ffmpeg").string()}});
  EXPECT_EQ(text.rfind("无法打开用户环境配置 environment.d: ", 0), 0u) << text;
  EXPECT_EQ(cmd.ok("get_ffmpeg_path", Json::object()), (elsewhere / "ok" / "ffmpeg").string());
}

TEST(PathEntry, MembershipIgnoresTrailingSlashesOnly) {
  struct Case {
    std::string list, folder;
    bool present;
  } cases[] = {
      {"/opt/ffmpeg/:/usr/bin", "/opt/ffmpeg", true},
      {"/opt/ffmpeg", "/opt/ffmpeg//", true},
      {"/opt/FFmpeg", "/opt/ffmpeg", false},  // Linux paths are case-sensitive
      {" /opt/ffmpeg", "/opt/ffmpeg", false},
      {"", "/opt/ffmpeg", false},
      {"/a::/b", "/b", true},
  };
  // Slashes at the end are ignored on both sides, but a leading blank makes a different entry. An
  // empty list contains nothing, and the empty entry in "/a::/b" does not stop the search.
  for (const auto& c : cases) EXPECT_EQ(platform::path_list_contains(c.list, c.folder), c.present) << c.list;
}

/*
 * Finds the ffmpeg and ffprobe to run and lets a caller change the choice. The lookup asks the
 * process environment first, then the folder of the running executable, and last leaves a bare
 * name to the program search. Setting a path writes the same variable the lookup reads, so later
 * lookups in this process follow it, and then records the folder in the PATH entry file.
 */
#include "video/ffmpeg_location.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/environment.h"
#include "platform/path_entry.h"
#include "platform/text.h"
#include "shop/shop_folder.h"
#include "video/text.h"

namespace video {

namespace fs = std::filesystem;

namespace {

constexpr const char* kEnvVar = "AMBERMOOR_FFMPEG";

// The link itself is examined, not its target, so a dangling link counts as present. A failed
// query counts as absent.
bool entry_exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

}  // namespace

VideoEnv default_video_env() {
  VideoEnv env;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // When the link cannot be read the folder stays unset, and get_ffmpeg_path skips its look beside
  // the executable.
  if (!ec && exe.has_parent_path()) env.executable_dir = exe.parent_path();
  env.path_entry_file = platform::default_path_entry_file();
  return env;
}

std::string get_ffmpeg_path(const VideoEnv& env) {
  if (auto value = platform::environment_value(kEnvVar)) {
    // Trimming only decides whether the value is blank; the value itself is returned untrimmed.
    if (!trim_unicode(*value).empty()) return *value;
  }
  if (env.executable_dir && !env.executable_dir->empty()) {
    fs::path beside = *env.executable_dir / "ffmpeg";
    if (entry_exists(beside)) return platform::utf8_lossy(beside.string());
  }
  return "ffmpeg";
}

std::string ffprobe_path(const std::string& ffmpeg) {
  fs::path location(ffmpeg);
  std::string name = location.filename().string();
  if (name.size() >= 6 && name.rfind("ffmpeg", 0) == 0) {
    // Whatever follows "ffmpeg" in the name is dropped except a final ".exe": "ffmpeg-7" leads to
    // "ffprobe", "ffmpeg.exe" to "ffprobe.exe".
    const bool exe = name.size() >= 4 && name.compare(name.size() - 4, 4, ".exe") == 0;
    fs::path sibling = location;
    sibling.replace_filename(exe ? "ffprobe.exe" : "ffprobe");
    if (entry_exists(sibling)) return platform::utf8_lossy(sibling.string());
  }
  return "ffprobe";
}

Result<std::string> set_ffmpeg_path(const std::string& path, const VideoEnv& env) {
  const std::string trimmed = trim_unicode(path);
  if (trimmed.empty()) {
    platform::set_environment_value(kEnvVar, std::nullopt);
    return get_ffmpeg_path(env);
  }
  const fs::path expanded(shop::expand_home(trimmed));

  std::error_code ec;
  if (!fs::is_regular_file(expanded, ec)) return Error{"ffmpeg 文件不存在: " + trimmed};
  if (lower_ascii(expanded.filename().string()) != "ffmpeg") return Error{"Linux 版请指定 ffmpeg 文件路径"};
  if (access(expanded.c_str(), X_OK) != 0) return Error{"ffmpeg 文件不可执行: " + trimmed};
  const fs::path parent = expanded.parent_path();
  // A bare "ffmpeg" has no parent part and is refused here, even if the working folder holds such
  // a file.
  if (parent.empty()) return Error{"无法获取 ffmpeg 所在目录路径"};

  const std::string value = platform::utf8_lossy(expanded.string());
  // From here the choice holds for this process, even when a PATH step below answers with an
  // error.
  platform::set_environment_value(kEnvVar, value);

  // PATH entries are absolute: a relative entry would follow the working folder of whatever program reads it.
  fs::path folder = fs::absolute(parent, ec).lexically_normal();
  if (ec) return Error{"无法获取 ffmpeg 所在目录路径"};
  // Normalising keeps a trailing slash, so it is stripped below; the size test keeps the root "/"
  // from becoming empty.
  std::string folder_text = folder.string();
  while (folder_text.size() > 1 && folder_text.back() == '/') folder_text.pop_back();

  auto outcome = platform::add_path_entry(env.path_entry_file, folder_text);
  using S = platform::PathEntryOutcome::Status;
  switch (outcome.status) {
    case S::Present:
    case S::Added:
      return value;
    case S::Refused:
      return Error{"ffmpeg 所在目录含有不能写入 PATH 的字符: " + platform::utf8_lossy(folder_text)};
    case S::OpenFailed:
      return Error{"无法打开用户环境配置 environment.d: " + outcome.error};
    case S::WriteFailed:
      return Error{"无法写入 PATH 环境文件: " + outcome.error};
  }
  return value;
}

}  // namespace video

/*
 * Works out per-user folders by trying sources in order: an environment variable first, then a
 * configured or conventional location. Downloads and Desktop also consult user-dirs.dirs, found
 * through config_dir, which itself falls back on profile_dir. Results are not cached here, so a
 * new call goes through the sources again.
 */
#include "platform/known_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/environment.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// An empty path stands for both an unset and an empty variable, so callers test empty() to move on
// to their fallback.
fs::path env_path(const char* name) {
  const auto v = environment_value(name);
  if (!v || v->empty()) return {};
  return fs::path(*v);
}

// Reads one entry of ~/.config/user-dirs.dirs, e.g. XDG_DOWNLOAD_DIR="$HOME/Downloads".
fs::path user_dir(const char* key, const char* fallback) {
  const fs::path home = profile_dir();
  if (auto v = env_path(key); !v.empty()) return v;
  std::ifstream in(config_dir() / "user-dirs.dirs");
  std::string line;
  const std::string prefix = std::string(key) + "=";
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) != 0) continue;
    std::string value = line.substr(prefix.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    // For "$HOME/Downloads" the cut is at 6, giving home / "Downloads"; with the slash kept, the
    // right side would be absolute and replace home.
    if (value.rfind("$HOME", 0) == 0) return home / value.substr(value.size() > 5 && value[5] == '/' ? 6 : 5);
    if (!value.empty() && value.front() == '/') return fs::path(value);
  }
  return home / fallback;
}

}  // namespace

fs::path profile_dir() {
  if (auto h = env_path("HOME"); !h.empty()) return h;
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr)
    return fs::path(pw->pw_dir);
  return fs::path("/");
}

fs::path downloads_dir() { return user_dir("XDG_DOWNLOAD_DIR", "Downloads"); }

fs::path desktop_dir() { return user_dir("XDG_DESKTOP_DIR", "Desktop"); }

fs::path runtime_dir() {
  if (auto r = env_path("XDG_RUNTIME_DIR"); !r.empty()) return r;
  // The user id keeps users apart in the shared temporary folder, e.g. "ambermoor-1000" for id
  // 1000.
  fs::path dir = fs::temp_directory_path() / ("ambermoor-" + std::to_string(getuid()));
  ::mkdir(dir.c_str(), 0700);
  return dir;
}

fs::path data_dir() {
  if (auto d = env_path("XDG_DATA_HOME"); !d.empty()) return d;
  return profile_dir() / ".local" / "share";
}

fs::path config_dir() {
  if (auto d = env_path("XDG_CONFIG_HOME"); !d.empty()) return d;
  return profile_dir() / ".config";
}

}  // namespace platform

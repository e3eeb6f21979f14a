#pragma once
// The user's persistent PATH addition: a systemd environment file under ~/.config/environment.d/ that the
// user's session manager reads at login. It holds one line "PATH=<folder>:<folder>:...:$PATH" with the
// folders this program registered, in the order they were added. Other lines of the file are kept as they
// are.

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// ~/.config/environment.d/ambermoor-ffmpeg.conf (below $XDG_CONFIG_HOME when that is set).
std::filesystem::path default_path_entry_file();

// Whether the ":"-separated `list` already holds `folder`. Trailing "/" are ignored on both sides; the
// comparison is exact otherwise (Linux paths are case-sensitive; no variables are expanded).
bool path_list_contains(const std::string& list, const std::string& folder);

// Whether `folder` can be written into the file as a PATH entry: no control character and none of the
// characters that the file's syntax or PATH itself treat specially (":", "$", "\", quotes).
bool is_path_entry_writable(const std::string& folder);

// The folders the file currently adds (empty when the file does not exist).
std::vector<std::string> read_path_entries(const std::filesystem::path& file);

struct PathEntryOutcome {
  enum class Status { Present, Added, OpenFailed, WriteFailed, Refused };
  Status status = Status::Present;
  std::string error;  // system message for OpenFailed / WriteFailed
  bool ok() const { return status == Status::Present || status == Status::Added; }
};

// Adds `folder` to the file unless it is already there. The file is replaced atomically (a temporary
// file in the same folder renamed over it), so a failed write leaves the previous file intact.
PathEntryOutcome add_path_entry(const std::filesystem::path& file, const std::string& folder);

}  // namespace platform

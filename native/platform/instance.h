#pragma once
// The PID-file test that keeps a second copy of the program from starting: the file names the process id of
// the last copy that started; a start is refused only while that id belongs to a running copy of this same
// program.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The PID file: "ambermoor-tower.pid" in the per-user runtime folder.
std::filesystem::path pid_file_path();

// The recorded id of the PID file's text: trimmed of white space, decimal digits with at most one leading
// "+", at most 4294967295. Nothing for anything else.
std::optional<std::uint32_t> parse_recorded_id(std::string_view text);

// Asks the system about a process id. Tests replace it.
class ProcessQuery {
 public:
  virtual ~ProcessQuery() = default;
  // True when a process with that id runs and is a copy of this program.
  virtual bool is_running_copy(std::uint32_t pid) = 0;
};

// /proc: the process exists and its executable is the same file as this process's.
ProcessQuery& system_process_query();

// True when the PID file names a running copy of this program (other than this process). Any failure on
// the way (no file, unreadable, not UTF-8, no recorded id) answers false.
bool another_copy_runs(const std::filesystem::path& pid_file, ProcessQuery& query);

// Writes this process's id into the PID file (created or truncated; decimal digits only). Failures are
// ignored.
void record_own_id(const std::filesystem::path& pid_file);

// Asks the running copy registered on the session bus as `app_id` to show its window (the application's
// activation), waiting at most `timeout_ms` for its answer. A copy that is stopped or hangs does not answer.
enum class HandOver { Answered, NoAnswer, NoRunningCopy };
HandOver hand_over_to_running_copy(const std::string& app_id, int timeout_ms);

}  // namespace platform

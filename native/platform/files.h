#pragma once
// Module platform: operating-system services without a window (Linux), file writing, text helpers.
//
// Low-level file writing shared by the commands and the platform services.

#include <cstddef>
#include <filesystem>
#include <string>

namespace platform {

// The system's message for an error number, followed by " (os error N)".
std::string os_error_text(int code);

// Writes all of `data` to `fd`, retrying interrupted writes. False with `err` set to errno on failure.
bool write_all(int fd, const void* data, std::size_t size, int& err);

// Writes `data` to a new temporary file beside `target` and renames it over the target, so a failed write
// leaves an existing file whole. An existing target keeps its permission bits, a new one gets 0666 less the
// umask. False with `error` set to the system error text on failure; no temporary file is left behind.
bool write_file_atomic(const std::filesystem::path& target, const void* data, std::size_t size,
                       std::string& error);

}  // namespace platform

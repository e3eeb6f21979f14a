#pragma once
// File-system helpers shared by the shop-folder, file, folder and download commands.

#include <filesystem>
#include <optional>
#include <string>

#include "ipc/json_values.h"
#include "platform/files.h"
#include "platform/text.h"

namespace shop {

using ipc::Bytes;

// The system's message for an error number followed by " (os error N)".
using platform::os_error_text;
std::string os_error_text(const std::error_code& ec);

// UTF-8 checking and repair (see platform/text.h).
using platform::is_valid_utf8;
using platform::utf8_lossy;

// Joins by the platform's path rules: an absolute right part replaces the left part.
std::filesystem::path join_path(const std::filesystem::path& left, const std::string& right);

// Reads a whole file; nullopt with `error` set to the system error text on failure.
std::optional<Bytes> read_whole_file(const std::filesystem::path& path, std::string& error);

// Writes beside the target and renames it over (see platform/files.h).
using platform::write_file_atomic;

// Creates `target` only when nothing of that name exists, and writes `data` to it. False with `exists` set
// when the name is taken, or with `error` set when creating or writing failed (a partial file is removed).
bool write_new_file(const std::filesystem::path& target, const Bytes& data, bool& exists, std::string& error);

// Whether `path` begins with `root` component by component (/a/bc does not begin with /a/b).
bool starts_with_components(const std::filesystem::path& path, const std::filesystem::path& root);

// The resolved path of an open file or folder, as the system names it; empty when it cannot be read.
std::filesystem::path resolved_path_of(int fd);

// Whether a listed name may be shown: a name that is not UTF-8 cannot be carried to the page and back
// unchanged (its repaired text would name another file, or none), so it is left out of the listing with
// a log line under `tag`.
bool listable_name(const char* tag, const std::string& name);

// Whether the path's metadata can be read (links followed).
bool metadata_readable(const std::filesystem::path& p);
// Whether anything of that name exists, a dangling link included.
bool entry_exists(const std::filesystem::path& p);

}  // namespace shop

/*
 * Keeps a list of folders in one PATH line of an environment file. add_path_entry checks the
 * folder, makes the parent directory, loads the file into an EntryFile, and stops there if the
 * folder is already listed. Otherwise it appends the folder and renders the whole file anew for an
 * atomic replacement. load and render must agree on the header and on "$PATH", which load drops
 * and render puts back, so repeated additions do not pile them up.
 */
#include "platform/path_entry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/spawn.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// load recognises this line by exact comparison; changing the text would leave the old header in
// existing files as an ordinary line.
constexpr const char* kHeader = "# Folder of the ffmpeg chosen in the client, added to PATH at login.";
constexpr const char* kSelf = "$PATH";

// Stops at one character so that the root "/" stays "/".
std::string strip_trailing_slashes(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::vector<std::string> split(const std::string& s, char sep) {
  // Empty pieces are kept: "a::b" gives "a", "", "b", and an empty text gives one empty piece.
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

bool is_path_line(const std::string& line) { return line.rfind("PATH=", 0) == 0; }

struct EntryFile {
  std::vector<std::string> other_lines;  // lines that are neither our header nor the PATH line
  std::vector<std::string> folders;
};

// Reads the file; false with errno set when it exists but cannot be read.
bool load(const fs::path& file, EntryFile& out) {
  std::error_code ec;
  // A file that does not exist is a success with nothing in it; an error from the check itself is
  // passed on through errno.
  if (!fs::exists(file, ec)) {
    errno = ec.value();
    return !ec;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (errno == 0) errno = EACCES;
    return false;
  }
  std::string line;
  bool seen_path = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == kHeader) continue;
    // The first PATH line is taken apart; a later one is kept as an ordinary line.
    if (!seen_path && is_path_line(line)) {
      seen_path = true;
      for (auto& piece : split(line.substr(5), ':')) {
        if (piece.empty() || piece == "$PATH" || piece == "${PATH}") continue;
        out.folders.push_back(piece);
      }
      continue;
    }
    out.other_lines.push_back(line);
  }
  if (in.bad()) return false;
  return true;
}

std::string render(const EntryFile& f) {
  std::string text = std::string(kHeader) + "\n";
  for (const auto& l : f.other_lines) text += l + "\n";
  text += "PATH=";
  // Folders "/a" and "/b" give "PATH=/a:/b:$PATH", so they are searched before the inherited PATH.
  for (const auto& folder : f.folders) text += folder + ":";
  text += kSelf;
  text += "\n";
  return text;
}

}  // namespace

fs::path default_path_entry_file() { return config_dir() / "environment.d" / "ambermoor-ffmpeg.conf"; }

bool path_list_contains(const std::string& list, const std::string& folder) {
  const std::string wanted = strip_trailing_slashes(folder);
  for (const auto& piece : split(list, ':')) {
    if (strip_trailing_slashes(piece) == wanted) return true;
  }
  return false;
}

bool is_path_entry_writable(const std::string& folder) {
  if (folder.empty()) return false;
  // The unsigned type matters: bytes of non-ASCII names, 0x80 and up, would be negative as signed
  // char and fail the control-character test.
  for (unsigned char c : folder) {
    if (c < 0x20 || c == 0x7f) return false;
    if (c == ':' || c == '$' || c == '\\' || c == '"' || c == '\'') return false;
  }
  return true;
}

std::vector<std::string> read_path_entries(const fs::path& file) {
  EntryFile f;
  // The result of load is ignored, so a file that cannot be opened reads as no folders.
  load(file, f);
  return f.folders;
}

PathEntryOutcome add_path_entry(const fs::path& file, const std::string& folder) {
  PathEntryOutcome outcome;
  if (!is_path_entry_writable(folder)) {
    outcome.status = PathEntryOutcome::Status::Refused;
    return outcome;
  }
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) {
    outcome.status = PathEntryOutcome::Status::OpenFailed;
    outcome.error = os_error_text(ec.value());
    return outcome;
  }
  EntryFile f;
  if (!load(file, f)) {
    outcome.status = PathEntryOutcome::Status::OpenFailed;
    // EIO stands in when the failed load left no error number.
    outcome.error = os_error_text(errno ? errno : EIO);
    return outcome;
  }
  std::string list;
  for (const auto& d : f.folders) list += (list.empty() ? "" : ":") + d;
  // Splitting an empty list yields one empty piece, so a list without folders skips the search.
  if (!f.folders.empty() && path_list_contains(list, folder)) {
    outcome.status = PathEntryOutcome::Status::Present;
    return outcome;
  }
  f.folders.push_back(folder);
  const std::string text = render(f);
  std::string err;
  write_file_atomic(file, text.data(), text.size(), err);
  if (!err.empty()) {
    outcome.status = PathEntryOutcome::Status::WriteFailed;
    outcome.error = err;
    return outcome;
  }
  outcome.status = PathEntryOutcome::Status::Added;
  return outcome;
}

}  // namespace platform

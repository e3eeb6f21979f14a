/*
 * Finds out whether another copy of this program is running and asks it to come forward.
 * another_copy_runs reads the process id left by record_own_id and lets a ProcessQuery decide
 * whether that process runs the same program. It has to run before record_own_id, which overwrites
 * the earlier id with our own. hand_over_to_running_copy does not use the file: it calls the
 * application by its id on the session bus.
 */
#include "platform/instance.h"

#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/known_folders.h"
#include "platform/text.h"

namespace platform {

namespace fs = std::filesystem;

fs::path pid_file_path() { return runtime_dir() / "ambermoor-tower.pid"; }

namespace {

// Length of a UTF-8 encoded Unicode white-space character at the front of `s` (0 if none).
std::size_t space_prefix(std::string_view s) {
  if (s.empty()) return 0;
  const unsigned char c = static_cast<unsigned char>(s[0]);
  if (c == ' ' || (c >= 0x09 && c <= 0x0d)) return 1;
  static constexpr std::string_view kWide[] = {"\xc2\x85",     "\xc2\xa0",     "\xe1\x9a\x80", "\xe2\x80\x80",
                                               "\xe2\x80\x81", "\xe2\x80\x82", "\xe2\x80\x83", "\xe2\x80\x84",
                                               "\xe2\x80\x85", "\xe2\x80\x86", "\xe2\x80\x87", "\xe2\x80\x88",
                                               "\xe2\x80\x89", "\xe2\x80\x8a", "\xe2\x80\xa8", "\xe2\x80\xa9",
                                               "\xe2\x80\xaf", "\xe2\x81\x9f", "\xe3\x80\x80"};
  for (std::string_view w : kWide)
    if (s.starts_with(w)) return w.size();
  return 0;
}

// Tries the last two and then the last three bytes as one wide character. The match must fill the
// whole tail: a tail that merely begins with a plain space yields length 1 and is not taken.
std::size_t space_suffix(std::string_view s) {
  if (s.empty()) return 0;
  const unsigned char c = static_cast<unsigned char>(s.back());
  if (c == ' ' || (c >= 0x09 && c <= 0x0d)) return 1;
  for (std::size_t n : {2u, 3u}) {
    if (s.size() >= n && space_prefix(s.substr(s.size() - n)) == n) return n;
  }
  return 0;
}

class ProcQuery final : public ProcessQuery {
 public:
  bool is_running_copy(std::uint32_t pid) override {
    const std::string proc = "/proc/" + std::to_string(pid);
    struct stat theirs {};
    struct stat ours {};
    if (::stat((proc + "/exe").c_str(), &theirs) == 0 && ::stat("/proc/self/exe", &ours) == 0) {
      // Device and inode together identify a file, so this holds even when the two copies were
      // started through different paths.
      if (theirs.st_dev == ours.st_dev && theirs.st_ino == ours.st_ino) return true;
    }
    // A rebuilt or updated program leaves the running copy on the old (deleted) file: compare the paths.
    std::error_code ec;
    std::string a = fs::read_symlink(proc + "/exe", ec).string();
    // The link cannot be read when the process is gone or belongs to someone we may not inspect;
    // either counts as not a copy.
    if (ec) return false;
    std::string b = fs::read_symlink("/proc/self/exe", ec).string();
    if (ec) return false;
    // Linux appends this mark to the link of a removed program file. Without the cut, a running
    // copy whose file was replaced would not equal the new one at the same path.
    constexpr std::string_view deleted = " (deleted)";
    if (a.ends_with(deleted)) a.resize(a.size() - deleted.size());
    if (b.ends_with(deleted)) b.resize(b.size() - deleted.size());
    return a == b;
  }
};

}  // namespace

// Accepts decimal digits with an optional plus sign and surrounding white space: " +42" with a
// line end gives 42, while "-1", "+", "4 2" and empty text give nullopt.
std::optional<std::uint32_t> parse_recorded_id(std::string_view text) {
  while (std::size_t n = space_prefix(text)) text.remove_prefix(n);
  while (std::size_t n = space_suffix(text)) text.remove_suffix(n);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + std::uint64_t(c - '0');
    // Checked after each digit, so v is at most 4294967295 before the next step and the
    // multiplication cannot overflow 64 bits. 4294967296 is refused.
    if (v > 0xffffffffull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

ProcessQuery& system_process_query() {
  static ProcQuery q;
  return q;
}

// A file that is absent, unreadable or holds no valid id counts as no other copy, so a damaged
// file does not report one.
bool another_copy_runs(const fs::path& pid_file, ProcessQuery& query) {
  std::error_code ec;
  if (!fs::exists(pid_file, ec)) return false;
  std::ifstream in(pid_file, std::ios::binary);
  if (!in) return false;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || !is_valid_utf8(text)) return false;
  const auto pid = parse_recorded_id(text);
  if (!pid) return false;
  // This process is never "another copy" (the file may hold our own id after a restart reused it).
  if (*pid == static_cast<std::uint32_t>(::getpid())) return false;
  return query.is_running_copy(*pid);
}

// Blocks until the running copy answers or timeout_ms has passed for the call.
HandOver hand_over_to_running_copy(const std::string& app_id, int timeout_ms) {
  // Only an already running session bus: none is started for the question.
  if (g_getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) return HandOver::NoRunningCopy;
  GError* err = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err);
  if (bus == nullptr) {
    g_clear_error(&err);
    return HandOver::NoRunningCopy;
  }
  // The application's object path: its id with "." as "/" and "-" as "_".
  std::string object = "/" + app_id;
  // An id such as "org.a-b.C" becomes "/org/a_b/C".
  for (char& c : object) {
    if (c == '.') c = '/';
    if (c == '-') c = '_';
  }
  GVariantBuilder platform_data;
  g_variant_builder_init(&platform_data, G_VARIANT_TYPE("a{sv}"));
  // NO_AUTO_START: a name nobody owns is not started by the bus, it fails at once.
  GVariant* reply = g_dbus_connection_call_sync(bus, app_id.c_str(), object.c_str(), "org.gtk.Application",
                                                "Activate", g_variant_new("(a{sv})", &platform_data), nullptr,
                                                G_DBUS_CALL_FLAGS_NO_AUTO_START, timeout_ms, nullptr, &err);
  HandOver out = HandOver::Answered;
  if (reply != nullptr) {
    g_variant_unref(reply);
  } else {
    // Only a time-out means that a copy may exist but did not answer; other errors, such as a name
    // without an owner, count as no running copy.
    out =
        g_error_matches(err, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ? HandOver::NoAnswer : HandOver::NoRunningCopy;
    g_clear_error(&err);
  }
  g_object_unref(bus);
  return out;
}

// Truncation removes the earlier id, so a shorter new one leaves no old digits behind.
void record_own_id(const fs::path& pid_file) {
  std::ofstream out(pid_file, std::ios::binary | std::ios::trunc);
  out << ::getpid();
}

}  // namespace platform

/*
 * Turns received bytes into a parsed request head and works out the head of the answer; it only
 * opens and closes files, while reading and writing sockets is left to the caller.
 * parse_request_head finds the blank line with find_head_end and fills a RequestHead, which
 * judge_call sorts into a keyed call, a preflight, a refusal or neither. answer_request maps a
 * target to an open file, and the other builders answer calls; all of them write their header text
 * through finish_head. No state is kept between calls: everything passes through RequestHead,
 * Answer and the settings.
 */
#include "fileserver/http_request.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "fileserver/file_server.h"

namespace fileserver {

namespace {

// Bounds the number of lines apart from the byte limit: at three bytes for a line such as "a:" and
// its newline, 32768 bytes could hold over ten thousand of them.
constexpr int kMaxHeaderLines = 100;

// ASCII only and independent of the locale; bytes from 0x80 up stay as they are and so must match
// exactly.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// A token character of HTTP (method and header names).
bool is_tchar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // strchr also finds the terminating NUL of its string, so '\0' has to be ruled out separately.
  return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

bool is_token(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!is_tchar(c)) return false;
  return true;
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The next line of `input` from `pos` without its line end ("\r\n" or "\n"); `pos` moves past the line end.
std::string_view next_line(std::string_view input, std::size_t& pos) {
  // There must be a '\n' at or after `pos`. parse_request_head ensures it by calling find_head_end
  // first and stopping at the blank line.
  const std::size_t nl = input.find('\n', pos);
  std::string_view line = input.substr(pos, nl - pos);
  pos = nl + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::size_t skip_leading_line_ends(std::string_view input) {
  std::size_t i = 0;
  while (i < input.size() && (input[i] == '\r' || input[i] == '\n')) ++i;
  return i;
}

// Splits at the first two spaces and takes the rest as the version, so "GET /a b HTTP/1.1" fails:
// its version would be "b HTTP/1.1". May leave `out` partly filled when it returns false.
bool parse_request_line(std::string_view line, RequestHead& out) {
  const auto sp1 = line.find(' ');
  if (sp1 == std::string_view::npos) return false;
  const auto sp2 = line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos) return false;
  out.method = line.substr(0, sp1);
  out.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  const std::string_view version = line.substr(sp2 + 1);
  if (!is_token(out.method) || out.target.empty()) return false;
  // Control characters and DEL are refused in the target; bytes from 0x80 up pass.
  for (char c : out.target) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f) return false;
  }
  if (version == "HTTP/1.1") {
    out.minor_version = 1;
  } else if (version == "HTTP/1.0") {
    out.minor_version = 0;
  } else {
    return false;
  }
  return true;
}

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The decimal number, or the largest one when it does not fit.
std::uint64_t saturated_number(std::string_view digits) {
  std::uint64_t n = 0;
  for (char c : digits) {
    const auto d = static_cast<std::uint64_t>(c - '0');
    // Tests n * 10 + d against the maximum without overflowing. With n = 1844674407370955161, d =
    // 5 gives exactly UINT64_MAX and passes, while d = 6 lowers the bound to ...160 and saturates.
    if (n > (UINT64_MAX - d) / 10) return UINT64_MAX;
    n = n * 10 + d;
  }
  return n;
}

// The first value stays and a later one only sets `repeated`, even when both are equal. The call
// headers and Content-Type share one flag, which makes judge_call refuse a POST.
void keep_first(std::optional<std::string_view>& slot, std::string_view value, bool& repeated) {
  if (slot) {
    repeated = true;
    return;
  }
  slot = value;
}

// Compares without stopping at the first difference, so the time taken tells nothing about the key.
bool same_key(std::string_view given, std::string_view key) {
  // Also keeps given[i] within range in the loop below.
  if (given.size() != key.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < key.size(); ++i) diff |= static_cast<unsigned char>(given[i] ^ key[i]);
  return diff == 0;
}

// A status without a case of its own is sent with the 500 line.
std::string_view status_line(int status) {
  switch (status) {
    case 200:
      return "HTTP/1.1 200 OK\r\n";
    case 400:
      return "HTTP/1.1 400 Bad Request\r\n";
    case 403:
      return "HTTP/1.1 403 Forbidden\r\n";
    case 413:
      return "HTTP/1.1 413 Content Too Large\r\n";
    case 404:
      return "HTTP/1.1 404 Not Found\r\n";
    default:
      return "HTTP/1.1 500 Internal Server Error\r\n";
  }
}

// Set a.status and a.close before calling, since both shape the text. `extra` must be empty or
// whole header lines, each ending in "\r\n", because it is inserted as it stands.
void finish_head(Answer& a, const AnswerSettings& s, bool http10, std::uint64_t length,
                 std::string_view content_type, bool allow_origin, std::string_view extra = {}) {
  a.head.assign(status_line(a.status));
  if (allow_origin) {
    a.head += "Access-Control-Allow-Origin: ";
    a.head += s.interface_origin;
    a.head += "\r\n";
  }
  a.head += extra;
  a.head += "Content-Length: " + std::to_string(length) + "\r\n";
  if (!content_type.empty()) {
    a.head += "Content-Type: ";
    a.head += content_type;
    a.head += "\r\n";
  }
  if (a.close) {
    a.head += "Connection: close\r\n";
  } else {
    // An HTTP/1.0 client expects the connection to close unless told otherwise; in HTTP/1.1
    // staying open is the default.
    if (http10) a.head += "Connection: keep-alive\r\n";
    a.head += "Keep-Alive: timeout=" + std::to_string(s.keep_alive_seconds) + "\r\n";
  }
  a.head += "\r\n";
}

// The port is required: with port 47531, "LOCALHOST:47531" passes and plain "localhost" does not.
// Another name that merely resolves to the loopback address is refused too.
bool host_allowed(const RequestHead& head, std::uint16_t port) {
  if (!head.host || head.host_repeated) return false;
  const std::string port_text = ":" + std::to_string(port);
  return equals_ignoring_case(*head.host, "127.0.0.1" + port_text) ||
         equals_ignoring_case(*head.host, "localhost" + port_text);
}

// Does not close `fd` itself; whoever receives the struct must close it or pass it on.
struct OpenedFile {
  int fd = -1;
  std::uint64_t size = 0;
  std::string content_type;
};

// Opens the served file that `path` names. The kind is judged on the resolved path, the file that is opened:
// a link "x.png" to a text file is not served. The resolved path is opened without following a last link, so
// a link swapped in after the resolution is not followed either.
std::optional<OpenedFile> open_served_file(const std::string& path) {
  // With a null buffer realpath allocates the result with malloc, hence free as the deleter. It
  // yields null when the path does not exist.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  auto type = served_content_type(resolved.get());
  if (!type) return std::nullopt;
  // O_NONBLOCK keeps a FIFO from blocking the open; O_NOCTTY keeps a terminal from becoming ours.
  const int fd = ::open(resolved.get(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  // Checks the open descriptor, not the path, so type and size belong to the very file that will
  // be sent. A directory named "x.png" can be opened for reading but is turned away here.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  return OpenedFile{fd, static_cast<std::uint64_t>(st.st_size), std::move(*type)};
}

}  // namespace

// Returns the offset just past the blank line, or npos while it has not arrived. `from` is the
// length already searched: if 20 bytes ended in "\n\r", the search resumes at 18, sees that '\n'
// again, and a new '\n' gives 21. Leading line ends are skipped so that they do not pass for the
// blank line.
std::size_t find_head_end(std::string_view input, std::size_t from) {
  const std::size_t start = skip_leading_line_ends(input);
  // A blank line ends the head: "\n\n" or "\n\r\n", looked for from just before the previous end.
  std::size_t pos = std::max(start, from >= 2 ? from - 2 : 0);
  for (;;) {
    const std::size_t nl = input.find('\n', pos);
    if (nl == std::string_view::npos) return std::string_view::npos;
    if (nl + 1 < input.size() && input[nl + 1] == '\n') return nl + 2;
    if (nl + 2 < input.size() && input[nl + 1] == '\r' && input[nl + 2] == '\n') return nl + 3;
    // The bytes after this '\n' have not arrived yet, so it may still turn out to begin the blank
    // line.
    if (nl + 1 >= input.size() || (nl + 2 >= input.size() && input[nl + 1] == '\r'))
      return std::string_view::npos;
    pos = nl + 1;
  }
}

// The optional call fields of `out` are views into `input`, so that buffer must stay in place and
// unchanged while they are used. Only after Complete is `out` fully filled.
HeadStatus parse_request_head(std::string_view input, std::size_t max_bytes, RequestHead& out) {
  out = RequestHead{};
  const std::size_t end = find_head_end(input);
  // With max_bytes 32768, an unfinished head of exactly 32768 bytes is still Incomplete; one byte
  // more is TooLarge.
  if (end == std::string_view::npos)
    return input.size() > max_bytes ? HeadStatus::TooLarge : HeadStatus::Incomplete;
  if (end > max_bytes) return HeadStatus::TooLarge;
  // Counts from the start of `input`, skipped leading line ends included, so whatever follows the
  // head begins at this offset.
  out.length = end;
  std::size_t pos = skip_leading_line_ends(input);
  if (!parse_request_line(next_line(input, pos), out)) return HeadStatus::Malformed;
  bool keep_alive = false;
  bool seen_length = false;
  int lines = 0;
  for (;;) {
    const std::string_view line = next_line(input, pos);
    if (line.empty()) break;
    if (++lines > kMaxHeaderLines) return HeadStatus::TooLarge;
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return HeadStatus::Malformed;
    const std::string_view name = line.substr(0, colon);
    if (!is_token(name)) return HeadStatus::Malformed;  // also a folded line, which begins with a blank
    const std::string_view value = trim_blanks(line.substr(colon + 1));
    // Refuses stray control characters, among them a '\r' inside the value; next_line removes only
    // the one before '\n'.
    for (char c : value) {
      const auto u = static_cast<unsigned char>(c);
      if ((u < 0x20 && u != '\t') || u == 0x7f) return HeadStatus::Malformed;
    }
    if (equals_ignoring_case(name, "host")) {
      // A later Host replaces the earlier one, but the flag makes host_allowed refuse the request
      // whichever value is kept.
      if (out.host) out.host_repeated = true;
      out.host = value;
    } else if (equals_ignoring_case(name, "origin")) {
      if (!out.origin) out.origin = value;
    } else if (equals_ignoring_case(name, "connection")) {
      std::string_view rest = value;
      // Walks the comma-separated options: "keep-alive, close" sets both flags, and close then
      // wins because keep_alive is only consulted for HTTP/1.0.
      while (!rest.empty()) {
        const auto comma = rest.find(',');
        const std::string_view option = trim_blanks(rest.substr(0, comma));
        if (equals_ignoring_case(option, "close")) out.close = true;
        if (equals_ignoring_case(option, "keep-alive")) keep_alive = true;
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      }
    } else if (equals_ignoring_case(name, "content-length")) {
      if (!all_digits(value)) return HeadStatus::Malformed;
      if (seen_length) out.content_length_repeated = true;
      seen_length = true;
      // "0" and "000" announce no body. The flag is never taken back, so a second header of "0"
      // cannot hide an earlier nonzero length.
      if (value.find_first_not_of('0') != std::string_view::npos) out.has_body = true;
      out.content_length = saturated_number(value);
    } else if (equals_ignoring_case(name, "transfer-encoding")) {
      out.has_body = true;
      out.chunked = true;
    } else if (equals_ignoring_case(name, kCallKeyHeader)) {
      keep_first(out.call_key, value, out.call_header_repeated);
    } else if (equals_ignoring_case(name, kCallCommandHeader)) {
      keep_first(out.call_command, value, out.call_header_repeated);
    } else if (equals_ignoring_case(name, kCallArgsHeader)) {
      keep_first(out.call_args, value, out.call_header_repeated);
    } else if (equals_ignoring_case(name, kCallBytesAtHeader)) {
      keep_first(out.call_bytes_at, value, out.call_header_repeated);
    } else if (equals_ignoring_case(name, "content-type")) {
      keep_first(out.content_type, value, out.call_header_repeated);
    }
  }
  // HTTP/1.0 closes by default and stays open only on an explicit keep-alive.
  if (out.minor_version == 0 && !keep_alive) out.close = true;
  return HeadStatus::Complete;
}

// Every failure gives the same empty 404, without telling whether the host, the path, the kind or
// the file was the reason. On success a.file may hold an open descriptor, which the caller must
// close.
Answer answer_request(const RequestHead& head, const AnswerSettings& settings) {
  Answer a;
  a.close = head.close;
  const bool http10 = head.minor_version == 0;
  const auto not_found = [&] {
    a.status = 404;
    finish_head(a, settings, http10, 0, {}, false);
    return std::move(a);
  };
  if (!host_allowed(head, settings.port)) return not_found();
  const std::string path = file_path_of_target(head.target);
  // The path's own leading slash must arrive encoded: "/%2Ftmp%2Fa.png" becomes "/tmp/a.png", but
  // "/tmp/a.png" becomes "tmp/a.png" and is refused. A decoded NUL would cut the path short at
  // c_str(), so the name checked would differ from the one opened.
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) return not_found();
  // Rejects by name before the file system is touched; open_served_file judges again on the
  // resolved path, so a link and its target must both be of a served kind.
  if (!served_content_type(path)) return not_found();
  auto file = open_served_file(path);
  if (!file) return not_found();

  a.status = 200;
  const bool allow_origin = head.origin && *head.origin == settings.interface_origin;
  finish_head(a, settings, http10, file->size, file->content_type, allow_origin);
  // No body follows, so the descriptor is closed here; for HEAD the Content-Length still gives the
  // file's size.
  if (head.method == "HEAD" || file->size == 0) {
    ::close(file->fd);
  } else {
    a.file = file->fd;
    a.file_size = file->size;
  }
  return a;
}

// An empty key switches calls off. Once the path matches, each failed check gives Refused rather
// than NotACall.
CallVerdict judge_call(const RequestHead& head, const AnswerSettings& settings, const CallRules& rules) {
  if (rules.key.empty()) return CallVerdict::NotACall;
  // The path alone, without a query: nothing of a call travels in its address.
  if (head.target != kCallPath) return CallVerdict::NotACall;
  if (!host_allowed(head, settings.port)) return CallVerdict::Refused;
  if (!head.origin || *head.origin != settings.interface_origin) return CallVerdict::Refused;
  // A browser's preflight names the custom headers but does not carry their values, so the key
  // cannot be asked for here; Host and Origin decide.
  if (head.method == "OPTIONS") return head.has_body ? CallVerdict::Refused : CallVerdict::Preflight;
  if (head.method != "POST" || head.call_header_repeated || !head.call_key ||
      !same_key(*head.call_key, rules.key) || !head.call_command || head.call_command->empty())
    return CallVerdict::Refused;
  // The limit is checked against the declared length before any body is read, which needs one
  // unambiguous Content-Length; a chunked body declares none. An oversized number was saturated in
  // parsing and so stays above the limit.
  if (head.chunked || head.content_length_repeated || head.content_length > rules.max_body_bytes)
    return CallVerdict::Refused;
  return CallVerdict::Call;
}

// Allows the interface origin without looking at head.origin, so use it only after judge_call
// returned Preflight.
Answer preflight_answer(const RequestHead& head, const AnswerSettings& settings) {
  Answer a;
  a.status = 200;  // not 204, which may carry no Content-Length
  a.close = head.close;
  finish_head(a, settings, head.minor_version == 0, 0, {}, true,
              std::string("Access-Control-Allow-Methods: POST\r\n"
                          "Access-Control-Allow-Headers: Content-Type, ") +
                  kCallKeyHeader + ", " + kCallCommandHeader + ", " + kCallArgsHeader + ", " +
                  kCallBytesAtHeader +
                  "\r\n"
                  "Access-Control-Max-Age: 600\r\n");
  return a;
}

// Builds the head only; the caller sends the body, which must be exactly `length` bytes or the
// next answer on a kept connection would be misread. The origin is allowed unconditionally,
// relying on judge_call having returned Call.
Answer call_reply_head(const RequestHead& head, const AnswerSettings& settings, int status,
                       std::string_view content_type, std::uint64_t length) {
  Answer a;
  a.status = status;
  a.close = head.close;
  finish_head(a, settings, head.minor_version == 0, length, content_type, true,
              "Cache-Control: no-store\r\n");
  return a;
}

// Takes no request head, so it also suits input that did not parse. Closing means that unread body
// bytes are not taken for a next request.
Answer refusal(const AnswerSettings& settings) {
  Answer a;
  a.close = true;
  finish_head(a, settings, false, 0, {}, false);
  return a;
}

}  // namespace fileserver

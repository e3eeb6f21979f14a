#pragma once
// The file server's request handling without sockets: reading a request head from the bytes a connection
// has received, and the answer to it (status line, headers, and the open file to send after them).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fileserver {

// What the server reads of a request head. The views point into the parsed input.
struct RequestHead {
  std::size_t length = 0;  // bytes of the head, blank line included
  std::string_view method;
  std::string_view target;
  int minor_version = 1;  // HTTP/1.0 or HTTP/1.1
  std::optional<std::string_view> host;
  bool host_repeated = false;
  std::optional<std::string_view> origin;
  bool close = false;     // the connection ends after the answer
  bool has_body = false;  // the request announces a body (taken only by a keyed call)
  // Of a keyed call: the body's length (saturated), whether it was given more than once or the body is
  // chunked, and the call headers.
  std::uint64_t content_length = 0;
  bool content_length_repeated = false;
  bool chunked = false;
  std::optional<std::string_view> call_key;
  std::optional<std::string_view> call_command;
  std::optional<std::string_view> call_args;
  std::optional<std::string_view> call_bytes_at;
  std::optional<std::string_view> content_type;
  bool call_header_repeated = false;  // one of those headers came twice
};

enum class HeadStatus { Incomplete, Complete, Malformed, TooLarge };

// Where the head that begins `input` ends (just after its blank line), or npos while it is incomplete. The
// search may start at `from`, the size of the input at the previous call (0 the first time).
std::size_t find_head_end(std::string_view input, std::size_t from = 0);

// Reads the request head at the start of `input`. Heads longer than `max_bytes`, or of more than a hundred
// header lines, are TooLarge; a request line or header line that is not HTTP/1.x is Malformed.
HeadStatus parse_request_head(std::string_view input, std::size_t max_bytes, RequestHead& out);

struct AnswerSettings {
  std::string_view interface_origin;
  std::uint16_t port = 0;
  int keep_alive_seconds = 5;
};

// The answer to one request: its head text, and for a 200 to anything but HEAD the open file whose first
// `file_size` bytes follow it. The caller owns `file` (closes it when sent).
struct Answer {
  int status = 404;
  std::string head;
  int file = -1;
  std::uint64_t file_size = 0;
  bool close = false;  // the connection ends after the answer
};

// The answer to a parsed request: the file when the Host is ours and the path is an absolute path of a
// served kind whose opened file is of a served kind too (the kind is judged on the resolved path, and a last
// link is never followed to a file of another kind); else an empty 404.
Answer answer_request(const RequestHead& head, const AnswerSettings& settings);

// The server's rules for keyed calls: the key (empty: calls are not taken) and the largest body.
struct CallRules {
  std::string_view key;
  std::size_t max_body_bytes = 0;
};

// What a request to the call path is. NotACall: any other path, or calls are not taken (answered as
// today). Preflight: the browser's CORS question from the interface origin, answered without the key.
// Call: a POST from the interface origin, to our Host, with the key and a body of a known length within
// the limit. Refused: anything else on the call path (an empty 404 that ends the connection).
enum class CallVerdict { NotACall, Preflight, Call, Refused };
CallVerdict judge_call(const RequestHead& head, const AnswerSettings& settings, const CallRules& rules);

// The answer to a preflight of the call path: the method and headers a call may use.
Answer preflight_answer(const RequestHead& head, const AnswerSettings& settings);

// The head of a call's reply of `length` bytes (the caller sends the body after it), never stored.
Answer call_reply_head(const RequestHead& head, const AnswerSettings& settings, int status,
                       std::string_view content_type, std::uint64_t length);

// The empty 404 that ends the connection: the answer to a malformed or too large head, or to a request that
// announces a body.
Answer refusal(const AnswerSettings& settings);

}  // namespace fileserver

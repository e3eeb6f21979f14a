#pragma once
// The shell's routing and access decisions, display-free so that tests reach them without a window: which
// calls come from the program's own top frame, how a call's body is decoded and bounded, where a call goes
// (framework command under the access table, or the program's own command handler), and which addresses
// the web view may show.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "shell/acl.h"
#include "shell/shell.h"

namespace shell {

// The header that carries the per-run call key. Only the host's script in the top frame of the program's
// own page knows the key; a request from any other frame cannot carry it (a no-cors request cannot set
// the header at all).
inline constexpr const char* kCallKeyHeader = "X-Ambermoor-Key";
// A raw call that has named arguments besides its bytes: the argument object as percent-encoded JSON, and
// the JSON pointer of the member that the bytes fill.
inline constexpr const char* kCallArgsHeader = "X-Ambermoor-Args";
inline constexpr const char* kCallBytesAtHeader = "X-Ambermoor-Bytes-At";
// On the program's loopback call endpoint, the command's name (percent-encoded).
inline constexpr const char* kCallCommandHeader = "X-Ambermoor-Command";

// The deepest nesting of arrays and objects a JSON call body may have. The program's records nest a few
// levels; the bound keeps every later walk over the value (copying, printing) shallow.
inline constexpr std::size_t kMaxCallDepth = 256;

// The page origin followed by "/": the start of every address of the program's own pages.
std::string page_origin_prefix();

// Whether `uri` is one of the program's own pages: the page origin itself or an address under it.
bool is_own_page(std::string_view uri);

// Whether `uri` names the IPC path of the page origin (with or without a command after it).
bool is_ipc_address(std::string_view uri);

// A fresh call key for one run: 32 random bytes from the system, as 64 hexadecimal digits.
std::string new_call_key();

// What a call request shows of its sender.
struct CallSender {
  std::string_view method;     // the request method
  std::string_view shown_uri;  // the address the calling view shows; empty when it shows nothing
  std::string_view origin;     // the Origin header; empty when the request has none
  std::string_view key;        // the call-key header; empty when the request has none
};

// Whether a call comes from the program's own top frame: a POST, from a view that shows one of the
// program's own pages, with no Origin other than the page origin (WebKit sends none on a same-origin call;
// an opaque frame sends "null"), carrying this run's call key. Anything else is refused unrun.
bool is_own_top_frame_call(const CallSender& sender, std::string_view run_key);

// Whether the JSON text nests arrays and objects at most `limit` deep (brackets inside strings do not
// count). Runs in one pass without recursion, so it is safe on any input.
bool json_depth_within(std::string_view text, std::size_t limit);

// Failure texts of a call body.
std::string body_too_large_text(std::size_t limit);
std::string body_too_deep_text(std::size_t limit);
std::string body_not_json_text();

// Decodes a call's body into `call`: raw bytes are kept as they are, a JSON body (empty: an empty object)
// becomes the argument value. A raw body with `args` (the percent-encoded argument object) becomes that
// object with the bytes, as a JSON binary value, at the JSON pointer `bytes_at` (whose parent must be an
// object). A body over `max_bytes`, JSON nested deeper than kMaxCallDepth (tested before the text is
// parsed), text that is not JSON or a pointer with no object to hold the bytes gives the failure text and
// leaves `call` unchanged.
std::optional<std::string> decode_call_body(Invoke& call, Bytes body, bool raw,
                                            std::size_t max_bytes = kMaxCallBodyBytes,
                                            std::string_view args = {}, std::string_view bytes_at = {});

// The HTTP form of an answer: raw bytes as application/octet-stream and a value as JSON with 200, an
// error value as JSON with 400.
EncodedReply encode_answer(Answer answer);

// The reply to a call refused before it ran: its error value as JSON with `status`.
EncodedReply encode_failure(int status, const std::string& text);

// Where a call goes.
struct Route {
  enum class Kind { Framework, Program, Refused };
  Kind kind = Kind::Refused;
  std::string refusal;  // the failure text of a refused call
};

// Framework commands ("plugin:" + facility + "|" + command) go to the framework when the access table lets
// the caller call them; every other name is the program's own and is taken only from a local call.
Route route_call(const AllowedCommands& table, const std::string& command, const Caller& caller);

// What the web view does with a request to show `uri`.
enum class Navigation { Allow, Ignore, OpenExternally };

// The view never leaves its own origin: its own pages and the in-page addresses (about:blank,
// about:srcdoc, blob:, data:) load in place; a link to the outside that the user followed, or that asks
// for a new window, opens in the system's handler when the shell facility's rule allows the address; the
// rest is ignored. The IPC path is never shown: it answers calls, not navigations.
Navigation navigation_decision(std::string_view uri, bool new_window, bool user_gesture);

}  // namespace shell

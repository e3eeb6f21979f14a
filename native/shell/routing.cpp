/*
 * Decides whether a page call is accepted, turns its body into arguments, picks its handler and
 * encodes the reply. The functions hold no shared state: each works from its arguments and the
 * shell's constants. Failures of decoding or routing come back as text or a refusal for the caller
 * to encode, while failing to get random bytes throws. The same address tests serve both the
 * sender check and the navigation decision.
 */
#include "shell/routing.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>

#include "shell/framework.h"

namespace shell {

std::string page_origin_prefix() { return std::string(kPageOrigin) + "/"; }

bool is_own_page(std::string_view uri) { return uri == kPageOrigin || uri.starts_with(page_origin_prefix()); }

// A plain prefix test: without the closing "/" it also matches longer names that begin with the
// same path.
bool is_ipc_address(std::string_view uri) {
  std::string_view path(kIpcPath);
  path.remove_suffix(1);  // the path without its closing "/"
  return uri.starts_with(std::string(kPageOrigin) + std::string(path));
}

std::string new_call_key() {
  std::uint8_t bytes[32];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
    // continues from `got` until all 32 are filled.
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("no random bytes for the call key");
    }
    got += std::size_t(n);
  }
  static const char* hex = "0123456789abcdef";
  std::string key;
  for (std::uint8_t b : bytes) {
    // High half first, so byte 0xa7 gives "a7". The digits are lowercase because page_script
    // accepts no others.
    key.push_back(hex[b >> 4]);
    key.push_back(hex[b & 15]);
  }
  return key;
}

namespace {

// Compares without stopping at the first difference, so the time taken tells nothing about the key.
bool same_key(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // XOR leaves a nonzero bit wherever two bytes differ and OR keeps it, so `diff` is 0 at the end
  // only if all bytes match.
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

bool is_own_top_frame_call(const CallSender& sender, std::string_view run_key) {
  // The test for an empty run key matters because same_key finds two empty keys equal: without it,
  // a request with no key would match an unset one.
  return sender.method == "POST" && is_own_page(sender.shown_uri) &&
         (sender.origin.empty() || sender.origin == kPageOrigin) && !run_key.empty() &&
         same_key(sender.key, run_key);
}

bool json_depth_within(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // With limit 1, "[[1]]" fails at its second bracket. A limit of 0 still admits plain values
      // such as a number.
      if (++depth > limit) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // Unmatched closing brackets are ignored, which keeps the unsigned depth from wrapping;
      // rejecting such text is left to the parser.
      --depth;
    }
  }
  return true;
}

std::string body_too_large_text(std::size_t limit) {
  // Whole multiples of 1 MiB print in MiB: 268435456 gives "256 MiB", while 1000 is printed in
  // bytes.
  const std::string amount = limit % (std::size_t(1) << 20) == 0 ? std::to_string(limit >> 20) + " MiB"
                                                                 : std::to_string(limit) + " 字节";
  return "调用数据过大: 超过 " + amount + " 的上限";
}

std::string body_too_deep_text(std::size_t limit) {
  return "调用数据嵌套过深: 超过 " + std::to_string(limit) + " 层的上限";
}

std::string body_not_json_text() { return "调用数据不是有效的 JSON"; }

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decoded(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Malformed or cut-off escapes stay as they are. "%7B" becomes 7 * 16 + 11 = 123, the
    // character "{".
    if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::optional<std::string> parse_args(std::string_view text, nlohmann::json& out) {
  if (!json_depth_within(text, kMaxCallDepth)) return body_too_deep_text(kMaxCallDepth);
  // With exceptions turned off, bad text yields a discarded value, which the next line turns into
  // a failure text.
  out = nlohmann::json::parse(text, nullptr, false);
  if (out.is_discarded()) return body_not_json_text();
  return std::nullopt;
}

}  // namespace

// Each path builds its result in locals and assigns to `call` only after the last check, which is
// what keeps a failed call unchanged. Exactly one of the two forms is set on success: `raw_body`
// is reset whenever the arguments are JSON.
std::optional<std::string> decode_call_body(Invoke& call, Bytes body, bool raw, std::size_t max_bytes,
                                            std::string_view args, std::string_view bytes_at) {
  if (body.size() > max_bytes) return body_too_large_text(max_bytes);
  if (raw && !args.empty()) {
    nlohmann::json value;
    if (auto failure = parse_args(percent_decoded(args), value)) return failure;
    // The bytes go where the pointer says, into an object of the arguments.
    nlohmann::json::json_pointer at;
    try {
      at = nlohmann::json::json_pointer(percent_decoded(bytes_at));
    } catch (const nlohmann::json::exception&) {
      return std::string("调用数据无效: 字节参数的位置无效");
    }
    // An empty pointer names the whole value and has no last token, so there would be no member to
    // fill.
    if (at.empty() || !value.is_object()) return std::string("调用数据无效: 字节参数的位置无效");
    nlohmann::json* parent = &value;
    // For "/image/data" the parent is "/image" and the last token "data". For "/data" the parent
    // pointer is empty and the top object itself receives the bytes.
    const nlohmann::json::json_pointer up = at.parent_pointer();
    if (!up.empty()) {
      // Tested first because at() throws on a path that does not exist.
      if (!value.contains(up)) return std::string("调用数据无效: 字节参数的位置无效");
      parent = &value.at(up);
    }
    // The assignment below overwrites the member if present, such as the null the page script
    // leaves there, and adds it otherwise.
    if (!parent->is_object()) return std::string("调用数据无效: 字节参数的位置无效");
    (*parent)[at.back()] = nlohmann::json::binary(std::move(body));
    call.args = std::move(value);
    call.raw_body.reset();
    return std::nullopt;
  }
  if (raw) {
    call.args = nullptr;
    call.raw_body = std::move(body);
    return std::nullopt;
  }
  // Empty text is not valid JSON, so it must be handled before parsing.
  if (body.empty()) {
    call.args = nlohmann::json::object();
    call.raw_body.reset();
    return std::nullopt;
  }
  nlohmann::json value;
  if (auto failure =
          parse_args(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()), value))
    return failure;
  call.args = std::move(value);
  call.raw_body.reset();
  return std::nullopt;
}

EncodedReply encode_answer(Answer answer) {
  if (answer.kind == Answer::Kind::Bytes) return {200, "application/octet-stream", std::move(answer.bytes)};
  // The replace handler substitutes invalid UTF-8; the default one would throw and leave the call
  // without this reply.
  const std::string text = answer.value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return {answer.kind == Answer::Kind::Value ? 200 : 400, "application/json",
          Bytes(text.begin(), text.end())};
}

// The text is encoded as a JSON string because the page script parses every reply that is not raw
// bytes, then throws the parsed value when the status is not a success.
EncodedReply encode_failure(int status, const std::string& text) {
  const std::string body =
      nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return {status, "application/json", Bytes(body.begin(), body.end())};
}

Route route_call(const AllowedCommands& table, const std::string& command, const Caller& caller) {
  if (command.starts_with("plugin:")) {
    // access_test gives a refusal text or nothing; nothing means the caller may proceed.
    if (auto refusal = access_test(table, command, caller)) return {Route::Kind::Refused, *refusal};
    return {Route::Kind::Framework, {}};
  }
  // The program's own commands come only from its own pages.
  if (!caller.local) return {Route::Kind::Refused, refusal_text(command)};
  return {Route::Kind::Program, {}};
}

Navigation navigation_decision(std::string_view uri, bool new_window, bool user_gesture) {
  // Must come first: the IPC path lies under the page origin, so the next test would let it load.
  if (is_ipc_address(uri)) return Navigation::Ignore;
  if (!new_window && (is_own_page(uri) || uri == "about:blank" || uri == "about:srcdoc" ||
                      uri.starts_with("blob:") || uri.starts_with("data:"))) {
    return Navigation::Allow;
  }
  // A new-window request for an own page also ends up here, since only in-place requests are
  // allowed above.
  if (shell_open_allowed(std::string(uri)) && (new_window || user_gesture)) return Navigation::OpenExternally;
  return Navigation::Ignore;
}

}  // namespace shell

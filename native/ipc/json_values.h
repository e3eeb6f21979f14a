#pragma once
// Value rules shared by the dispatcher's argument decoding and the request records: each rule either
// converts a JSON value or gives the reader's failure reason ("invalid type: ..., expected ...").

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ipc {

using Json = nlohmann::json;                 // calls arrive as maps sorted by key
using OrderedJson = nlohmann::ordered_json;  // replies keep their members in declaration order
using Bytes = std::vector<std::uint8_t>;

// A decoding failure with the reader's reason.
struct Failure {
  std::string reason;
};

template <typename T>
using Decoded = std::variant<T, Failure>;  // the value, or the failure

// How a found JSON value is named in a failure reason, e.g. "integer `5`", "string \"a\"", "sequence".
std::string describe_json(const Json& value);

Failure invalid_type(const Json& found, const std::string& expected);
Failure invalid_value(const std::string& found, const std::string& expected);

// A text: a JSON string without NUL characters (names, paths, addresses and every other text argument).
Decoded<std::string> decode_text(const Json& v);
// A file's content as text: any JSON string, NUL characters included.
Decoded<std::string> decode_content_text(const Json& v);
inline constexpr const char* kTextWithoutNul = "a string without NUL characters";
Decoded<std::vector<std::string>> decode_text_list(const Json& v);
Decoded<Bytes> decode_bytes(const Json& v);
// Unsigned 64-bit integer; `expected` names the target type in reasons ("u64" or "usize").
Decoded<std::uint64_t> decode_u64(const Json& v, const char* expected);
Decoded<float> decode_f32(const Json& v);

template <typename T>
bool failed(const Decoded<T>& d) {
  return std::holds_alternative<Failure>(d);
}
template <typename T>
const std::string& reason(const Decoded<T>& d) {
  return std::get<Failure>(d).reason;
}
template <typename T>
T& value(Decoded<T>& d) {
  return std::get<T>(d);
}

}  // namespace ipc

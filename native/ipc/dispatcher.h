#pragma once
// The program's command handler: a table of named commands, each with its argument keys and types and a
// plain function. The dispatcher only decodes the call's arguments and hands back the command's reply.

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ipc/json_values.h"

namespace ipc {

// What the page sent: a JSON value (normally an object of named arguments) or a raw byte body.
using Payload = std::variant<Json, Bytes>;

// What a command answers: a JSON value, raw bytes, or an error text.
struct Reply {
  enum class Kind { Value, Bytes, Error };
  Kind kind = Kind::Value;
  OrderedJson value;
  Bytes bytes;
  std::string error;

  static Reply ok(OrderedJson v = nullptr);
  static Reply raw(Bytes b);
  static Reply fail(std::string text);
  bool is_error() const { return kind == Kind::Error; }
};

enum class ArgType { Text, TextList, OptionalU64, Record };

using RecordDecoder = std::function<Decoded<std::any>(const Json&)>;

template <typename T>
RecordDecoder record_decoder(Decoded<T> (*decode)(const Json&)) {
  return [decode](const Json& v) -> Decoded<std::any> {
    auto d = decode(v);
    if (failed(d)) return Failure{reason(d)};
    return std::any(std::move(value(d)));
  };
}

struct ArgSpec {
  std::string key;
  ArgType type = ArgType::Text;
  RecordDecoder decode_record{};  // only for ArgType::Record
};

ArgSpec text_arg(std::string key);
ArgSpec text_list_arg(std::string key);
ArgSpec optional_u64_arg(std::string key);
template <typename T>
ArgSpec record_arg(std::string key, Decoded<T> (*decode)(const Json&)) {
  return {std::move(key), ArgType::Record, record_decoder(decode)};
}

// The decoded arguments of one call, read by key with the type the command declared.
class Args {
 public:
  const std::string& text(const std::string& key) const;
  const std::vector<std::string>& text_list(const std::string& key) const;
  std::optional<std::uint64_t> u64(const std::string& key) const;
  template <typename T>
  const T& record(const std::string& key) const {
    return std::any_cast<const T&>(values_.at(key));
  }
  void set(const std::string& key, std::any v) { values_[key] = std::move(v); }

 private:
  std::map<std::string, std::any> values_;
};

struct Command {
  std::string name;
  std::vector<ArgSpec> args;
  std::function<Reply(const Args&)> run;
};

class CommandTable {
 public:
  void add(Command c);
  // Runs the named command. nullopt when the name is not in the table; the caller then answers the call
  // with "Command <name> not found".
  std::optional<Reply> dispatch(std::string_view name, const Payload& payload) const;
  std::vector<std::string> names() const;
  bool contains(std::string_view name) const;

 private:
  std::vector<Command> commands_;
};

// The failure text of an argument that could not be decoded.
std::string invalid_args_text(const std::string& key, const std::string& command, const std::string& reason);

}  // namespace ipc

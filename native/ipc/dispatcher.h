#pragma once
// Module ipc: the command table and its dispatcher, argument and record decoding, JSON values, results.
//
// A command is a plain function; the table names each argument (key and type) once, decodes the call's
// arguments in that order, passes them to the function, and encodes the function's result as the reply.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "ipc/json_values.h"
#include "ipc/result.h"

namespace shell {
class App;
class Window;
}  // namespace shell

namespace ipc {

// What the page sent: a JSON value (normally an object of named arguments) or a raw byte body.
using Payload = std::variant<Json, Bytes>;

// What the host hands a command besides the page's arguments.
struct CallContext {
  shell::App* app = nullptr;        // the application (`quit_app`)
  shell::Window* window = nullptr;  // the calling window (`toggle_devtools`)
  std::uint16_t file_server_port = 0;
  // Sends an event to the calling page from any thread (a long command's progress); unset in tests.
  std::function<void(const std::string& event, const Json& payload)> notify;
};

// The answer to a call: a JSON value, raw bytes, or an error text.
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

// One argument taken from the page: its key and how its value decodes. An optional argument that is absent
// or null decodes to its empty value.
template <typename T>
struct Arg {
  std::string key;
  bool optional = false;
  std::function<Decoded<T>(const Json&)> decode;
};

Arg<std::string> text_arg(std::string key);
Arg<std::vector<std::string>> text_list_arg(std::string key);
Arg<std::optional<std::uint64_t>> optional_u64_arg(std::string key);
template <typename R>
Arg<R> record_arg(std::string key, Decoded<R> (*decode)(const Json&)) {
  return {std::move(key), false, decode};
}

// The failure text of an argument that could not be decoded.
std::string invalid_args_text(const std::string& key, const std::string& command, const std::string& reason);

// A command's value as the JSON of its reply.
template <typename T>
OrderedJson to_value(const T& v) {
  return OrderedJson(v);
}
inline OrderedJson to_value(const Null&) { return nullptr; }
template <typename T>
OrderedJson to_value(const std::optional<T>& v) {
  return v ? to_value(*v) : OrderedJson(nullptr);
}

template <typename T>
Reply to_reply(Result<T> r) {
  if (failed(r)) return Reply::fail(std::move(std::get<Error>(r).text));
  if constexpr (std::is_same_v<T, RawBytes>) {
    return Reply::raw(std::move(std::get<T>(r).bytes));
  } else {
    return Reply::ok(to_value(std::get<T>(r)));
  }
}

namespace detail {

template <typename T>
struct is_result : std::false_type {};
template <typename T>
struct is_result<Result<T>> : std::true_type {};

// The payload member that argument `key` names (nullptr when absent), or the failure reason.
Decoded<const Json*> find_argument(const std::string& command, const std::string& key,
                                   const Payload& payload);
std::string missing_key_text(const std::string& command, const std::string& key);

template <typename T>
bool decode_argument(const std::string& command, const Arg<T>& arg, const Payload& payload,
                     std::optional<T>& out, std::string& failure) {
  Decoded<const Json*> member = find_argument(command, arg.key, payload);
  if (failed(member)) {
    failure = invalid_args_text(arg.key, command, reason(member));
    return false;
  }
  const Json* json = value(member);
  if (json == nullptr || (arg.optional && json->is_null())) {
    if (arg.optional) {
      out.emplace();
      return true;
    }
    failure = invalid_args_text(arg.key, command, missing_key_text(command, arg.key));
    return false;
  }
  Decoded<T> d = arg.decode(*json);
  if (failed(d)) {
    failure = invalid_args_text(arg.key, command, reason(d));
    return false;
  }
  out.emplace(std::move(value(d)));
  return true;
}

// Decodes the arguments in order into `values`; the first failure's text, or nullopt when all decode.
template <typename... T, std::size_t... I>
std::optional<std::string> decode_arguments(const std::string& command, const std::tuple<Arg<T>...>& args,
                                            [[maybe_unused]] const Payload& payload,
                                            [[maybe_unused]] std::tuple<std::optional<T>...>& values,
                                            std::index_sequence<I...>) {
  std::string failure;
  if (!(decode_argument(command, std::get<I>(args), payload, std::get<I>(values), failure) && ...)) {
    return failure;
  }
  return std::nullopt;
}

// Decodes the arguments in order (the first failure ends the call unrun), runs the command with them (after
// the call context when it takes one) and encodes its result.
template <typename F, typename... T, std::size_t... I>
Reply run_command(const std::string& command, const F& run, const std::tuple<Arg<T>...>& args,
                  const Payload& payload, [[maybe_unused]] const CallContext& context,
                  std::index_sequence<I...> order) {
  [[maybe_unused]] std::tuple<std::optional<T>...> values;
  if (auto failure = decode_arguments(command, args, payload, values, order)) {
    return Reply::fail(std::move(*failure));
  }
  if constexpr (std::is_invocable_v<const F&, const CallContext&, const T&...>) {
    using R = std::invoke_result_t<const F&, const CallContext&, const T&...>;
    static_assert(is_result<R>::value, "a command returns an ipc::Result");
    return to_reply(std::invoke(run, context, *std::get<I>(values)...));
  } else {
    using R = std::invoke_result_t<const F&, const T&...>;
    static_assert(is_result<R>::value, "a command returns an ipc::Result");
    return to_reply(std::invoke(run, *std::get<I>(values)...));
  }
}

}  // namespace detail

class CommandTable {
 public:
  // Adds the command `name` with its page arguments in decoding order; `run` takes their values in that
  // order, optionally after the call context, and returns a Result. A name may be added only once.
  template <typename F, typename... T>
  void add(std::string name, F run, Arg<T>... args) {
    auto shared = std::make_shared<const std::tuple<Arg<T>...>>(std::move(args)...);
    auto call = [name, run = std::move(run), shared](const Payload& payload, const CallContext& context) {
      return detail::run_command(name, run, *shared, payload, context, std::index_sequence_for<T...>{});
    };
    auto decode = [name, shared](const Payload& payload) {
      std::tuple<std::optional<T>...> values;
      return detail::decode_arguments(name, *shared, payload, values, std::index_sequence_for<T...>{});
    };
    insert(std::move(name), std::move(call), std::move(decode));
  }

  // Runs the named command. nullopt when the name is not in the table; the caller then answers the call
  // with "Command <name> not found".
  std::optional<Reply> dispatch(std::string_view name, const Payload& payload,
                                const CallContext& context = {}) const;
  // Decodes the named command's arguments as dispatch does and runs nothing: the reply dispatch would
  // give for arguments that do not decode, else a null value. nullopt when the name is not in the table.
  // For harnesses that feed every command of the real table without its effects.
  std::optional<Reply> decode_only(std::string_view name, const Payload& payload) const;
  std::vector<std::string> names() const;
  bool contains(std::string_view name) const;

 private:
  using Decode = std::function<std::optional<std::string>(const Payload&)>;
  struct Command {
    std::string name;
    std::function<Reply(const Payload&, const CallContext&)> run;
    Decode decode;
  };
  void insert(std::string name, std::function<Reply(const Payload&, const CallContext&)> run, Decode decode);

  std::vector<Command> commands_;
};

}  // namespace ipc

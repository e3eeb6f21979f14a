/*
 * Builds replies, makes argument decoders and looks commands up by name. Each table entry holds
 * two closures made by `CommandTable::add`, one that decodes and runs and one that only decodes.
 * Both fetch arguments through `find_argument`, so a call with bad arguments gets the same error
 * text from either.
 */
#include "ipc/dispatcher.h"

#include <stdexcept>

namespace ipc {

Reply Reply::ok(OrderedJson v) {
  Reply r;
  r.kind = Kind::Value;
  r.value = std::move(v);
  return r;
}

Reply Reply::raw(Bytes b) {
  Reply r;
  r.kind = Kind::Bytes;
  r.bytes = std::move(b);
  return r;
}

Reply Reply::fail(std::string text) {
  Reply r;
  r.kind = Kind::Error;
  r.error = std::move(text);
  return r;
}

Arg<std::string> text_arg(std::string key) { return {std::move(key), false, decode_text}; }

Arg<std::vector<std::string>> text_list_arg(std::string key) {
  return {std::move(key), false, decode_text_list};
}

// Being optional, an absent or null member becomes an empty value before this decoder is called; a
// present value that `decode_u64` rejects still fails the call.
Arg<std::optional<std::uint64_t>> optional_u64_arg(std::string key) {
  return {std::move(key), true, [](const Json& v) -> Decoded<std::optional<std::uint64_t>> {
            auto d = decode_u64(v, "u64");
            if (failed(d)) return Failure{reason(d)};
            return std::optional<std::uint64_t>(value(d));
          }};
}

// A missing `path` for `read_file` reads: invalid args `path` for command `read_file`: command
// read_file missing required key path.
std::string invalid_args_text(const std::string& key, const std::string& command, const std::string& reason) {
  return "invalid args `" + key + "` for command `" + command + "`: " + reason;
}

namespace detail {

Decoded<const Json*> find_argument(const std::string& command, const std::string& key,
                                   const Payload& payload) {
  // This fails optional arguments too; a command without arguments never gets here, so it accepts
  // bytes.
  if (std::holds_alternative<Bytes>(payload)) {
    return Failure{"command " + command + " expected a value for key " + key +
                   " but the IPC call used a bytes payload"};
  }
  const Json& obj = std::get<Json>(payload);
  // Stays nullptr only when absent; a JSON null yields a real pointer. The pointer refers into
  // `payload`, which must outlive it.
  const Json* member = nullptr;
  if (obj.is_object()) {  // a payload that is not an object has no members
    auto it = obj.find(key);
    if (it != obj.end()) member = &*it;
  }
  return member;
}

std::string missing_key_text(const std::string& command, const std::string& key) {
  return "command " + command + " missing required key " + key;
}

}  // namespace detail

void CommandTable::insert(std::string name, std::function<Reply(const Payload&, const CallContext&)> run,
                          Decode decode) {
  // Lookups stop at the first match, so a second entry of the same name could never run.
  if (contains(name)) throw std::logic_error("duplicate command " + name);
  commands_.push_back({std::move(name), std::move(run), std::move(decode)});
}

std::optional<Reply> CommandTable::dispatch(std::string_view name, const Payload& payload,
                                            const CallContext& context) const {
  for (const auto& c : commands_) {
    if (c.name == name) return c.run(payload, context);
  }
  // Distinguishes an unknown name from a command that failed, which gives an Error reply.
  return std::nullopt;
}

std::optional<Reply> CommandTable::decode_only(std::string_view name, const Payload& payload) const {
  for (const auto& c : commands_) {
    if (c.name != name) continue;
    if (auto failure = c.decode(payload)) return Reply::fail(std::move(*failure));
    return Reply::ok();
  }
  return std::nullopt;
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  for (const auto& c : commands_) out.push_back(c.name);
  return out;
}

bool CommandTable::contains(std::string_view name) const {
  for (const auto& c : commands_)
    if (c.name == name) return true;
  return false;
}

}  // namespace ipc

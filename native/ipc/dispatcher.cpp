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

ArgSpec text_arg(std::string key) { return {std::move(key), ArgType::Text, {}}; }
ArgSpec text_list_arg(std::string key) { return {std::move(key), ArgType::TextList, {}}; }
ArgSpec optional_u64_arg(std::string key) { return {std::move(key), ArgType::OptionalU64, {}}; }

const std::string& Args::text(const std::string& key) const {
  return std::any_cast<const std::string&>(values_.at(key));
}

const std::vector<std::string>& Args::text_list(const std::string& key) const {
  return std::any_cast<const std::vector<std::string>&>(values_.at(key));
}

std::optional<std::uint64_t> Args::u64(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return std::any_cast<std::optional<std::uint64_t>>(it->second);
}

void CommandTable::add(Command c) {
  if (contains(c.name)) throw std::logic_error("duplicate command " + c.name);
  commands_.push_back(std::move(c));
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

std::string invalid_args_text(const std::string& key, const std::string& command, const std::string& reason) {
  return "invalid args `" + key + "` for command `" + command + "`: " + reason;
}

namespace {

// Decodes one argument; the failure reason when it cannot be decoded.
std::optional<std::string> decode_arg(const Command& cmd, const ArgSpec& arg, const Payload& payload,
                                      Args& args) {
  if (std::holds_alternative<Bytes>(payload)) {
    return "command " + cmd.name + " expected a value for key " + arg.key +
           " but the IPC call used a bytes payload";
  }
  const Json& obj = std::get<Json>(payload);
  const Json* member = nullptr;
  if (obj.is_object()) {
    auto it = obj.find(arg.key);
    if (it != obj.end()) member = &*it;
  }
  if (member == nullptr) {
    if (arg.type == ArgType::OptionalU64) {
      args.set(arg.key, std::optional<std::uint64_t>{});
      return std::nullopt;
    }
    return "command " + cmd.name + " missing required key " + arg.key;
  }
  switch (arg.type) {
    case ArgType::Text: {
      auto d = decode_text(*member);
      if (failed(d)) return reason(d);
      args.set(arg.key, std::move(value(d)));
      return std::nullopt;
    }
    case ArgType::TextList: {
      auto d = decode_text_list(*member);
      if (failed(d)) return reason(d);
      args.set(arg.key, std::move(value(d)));
      return std::nullopt;
    }
    case ArgType::OptionalU64: {
      if (member->is_null()) {
        args.set(arg.key, std::optional<std::uint64_t>{});
        return std::nullopt;
      }
      auto d = decode_u64(*member, "u64");
      if (failed(d)) return reason(d);
      args.set(arg.key, std::optional<std::uint64_t>(value(d)));
      return std::nullopt;
    }
    case ArgType::Record: {
      auto d = arg.decode_record(*member);
      if (failed(d)) return reason(d);
      args.set(arg.key, std::move(value(d)));
      return std::nullopt;
    }
  }
  return "unsupported argument type";
}

}  // namespace

std::optional<Reply> CommandTable::dispatch(std::string_view name, const Payload& payload) const {
  const Command* cmd = nullptr;
  for (const auto& c : commands_) {
    if (c.name == name) {
      cmd = &c;
      break;
    }
  }
  if (cmd == nullptr) return std::nullopt;

  Args args;
  for (const auto& arg : cmd->args) {
    if (auto why = decode_arg(*cmd, arg, payload, args)) {
      return Reply::fail(invalid_args_text(arg.key, cmd->name, *why));
    }
  }
  return cmd->run(args);
}

}  // namespace ipc

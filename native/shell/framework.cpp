#include "shell/framework.h"

#include <algorithm>
#include <filesystem>
#include <regex>

namespace shell {

namespace fs = std::filesystem;
using nlohmann::json;

bool shell_open_allowed(const std::string& target) {
  static const std::regex rule(R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)");
  // The answer depends only on the scheme, one word character and the character after it. Matching the
  // whole text would recurse once per character in the regex engine and overflow the stack on a long address.
  return std::regex_search(target.substr(0, 32), rule);
}

std::string not_found_text(const std::string& command) { return "Command " + command + " not found"; }

namespace {

// Walks with an explicit stack: call bodies are bounded in depth, but this needs no such promise.
bool holds_nul_text(const nlohmann::json& root) {
  std::vector<const nlohmann::json*> todo{&root};
  while (!todo.empty()) {
    const nlohmann::json* v = todo.back();
    todo.pop_back();
    if (v->is_string()) {
      if (v->get_ref<const std::string&>().find('\0') != std::string::npos) return true;
    } else if (v->is_structured()) {
      for (const auto& e : *v) todo.push_back(&e);
    }
  }
  return false;
}

}  // namespace

std::optional<Answer> refuse_nul_texts(const std::string& command, const nlohmann::json& args) {
  if (!holds_nul_text(args)) return std::nullopt;
  return Answer::fail("command " + command + ": a text argument holds a NUL character");
}

namespace {

std::optional<std::string> text_member(const json& args, const char* key) {
  if (!args.is_object()) return std::nullopt;
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

Answer missing(const std::string& command, const char* key) {
  return Answer::fail("command " + command + " missing required key " + key);
}

// Lexical normalisation without a trailing separator (except for the root).
std::string normal(const fs::path& p) {
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s.empty() ? "." : s;
}

std::optional<std::vector<std::string>> text_list(const json& args, const char* key) {
  if (!args.is_object()) return std::nullopt;
  auto it = args.find(key);
  if (it == args.end() || !it->is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& v : *it) {
    if (!v.is_string()) return std::nullopt;
    out.push_back(v.get<std::string>());
  }
  return out;
}

}  // namespace

std::optional<Answer> path_command(const std::string& command, const json& args,
                                   const BaseDirResolver& base_dirs) {
  const std::string name = command.substr(command.find('|') + 1);
  if (name == "join" || name == "resolve") {
    auto parts = text_list(args, "paths");
    if (!parts) return missing(command, "paths");
    fs::path p = name == "resolve" ? fs::current_path() : fs::path();
    for (const auto& part : *parts) p /= part;
    return Answer::ok(normal(p));
  }
  if (name == "resolve_directory") {
    auto dir = text_member(args, "directory");
    if (!dir) return missing(command, "directory");
    auto base = base_dirs ? base_dirs(*dir) : std::nullopt;
    if (!base) return Answer::fail("unknown base directory: " + *dir);
    fs::path p(*base);
    if (auto rest = text_member(args, "path"); rest && !rest->empty()) p /= *rest;
    return Answer::ok(normal(p));
  }
  if (name != "basename" && name != "dirname" && name != "extname" && name != "is_absolute" &&
      name != "normalize") {
    return std::nullopt;
  }
  auto path = text_member(args, "path");
  if (!path) return missing(command, "path");
  fs::path p(*path);
  if (name == "is_absolute") return Answer::ok(p.is_absolute());
  if (name == "normalize") return Answer::ok(path->empty() ? "." : normal(p));
  fs::path trimmed = fs::path(normal(p));
  if (name == "dirname") {
    if (!trimmed.has_parent_path() || trimmed == trimmed.root_path())
      return Answer::fail("path " + *path + " has no parent");
    return Answer::ok(trimmed.parent_path().string());
  }
  if (name == "extname") {
    std::string ext = trimmed.extension().string();
    if (ext.empty()) return Answer::fail("path " + *path + " has no extension");
    return Answer::ok(ext.substr(1));
  }
  // basename, optionally without a given extension
  std::string base = trimmed.filename().string();
  if (base.empty() || base == "/") return Answer::fail("path " + *path + " has no file name");
  if (auto ext = text_member(args, "ext"); ext && !ext->empty()) {
    std::string e = (*ext)[0] == '.' ? *ext : "." + *ext;
    if (base.size() > e.size() && base.ends_with(e)) base.resize(base.size() - e.size());
  }
  return Answer::ok(base);
}

bool EventRegistry::valid_event_name(const std::string& event) {
  if (event.empty()) return false;
  return std::all_of(event.begin(), event.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

std::uint32_t EventRegistry::listen(const std::string& event, const std::string& target,
                                    std::uint32_t handler) {
  std::uint32_t id = next_id_++;
  listeners_.push_back({id, event, target, handler});
  return id;
}

void EventRegistry::unlisten(const std::string& event, std::uint32_t id) {
  std::erase_if(listeners_, [&](const Listener& l) { return l.id == id && l.event == event; });
}

std::vector<EventRegistry::Listener> EventRegistry::reached(const std::string& event,
                                                            const std::string& target) const {
  std::vector<Listener> out;
  for (const auto& l : listeners_) {
    if (l.event != event) continue;
    if (!target.empty() && !l.target.empty() && l.target != target) continue;
    out.push_back(l);
  }
  return out;
}

bool EventRegistry::has_listener(const std::string& event) const {
  return std::any_of(listeners_.begin(), listeners_.end(),
                     [&](const Listener& l) { return l.event == event; });
}

json event_message(const EventRegistry::Listener& l, const json& payload) {
  return json{{"event", l.event}, {"id", l.id}, {"payload", payload}};
}

namespace {

// A listener's or an emit's target: {kind, label} or a bare label; "Any" (or none) reaches everyone.
std::string target_label(const json& args) {
  if (!args.is_object()) return "";
  auto it = args.find("target");
  if (it == args.end()) return "";
  if (it->is_string()) return it->get<std::string>();
  if (it->is_object()) {
    if (it->value("kind", "") == "Any") return "";
    return it->value("label", "");
  }
  return "";
}

bool is_id(const json& v) {
  return v.is_number_integer() && v.get<std::int64_t>() >= 0 && v.get<std::int64_t>() <= 0xffffffffll;
}

}  // namespace

std::optional<Answer> event_command(
    EventRegistry& events, const std::string& command, const json& args,
    const std::function<void(const EventRegistry::Listener&, const json&)>& deliver) {
  const std::string name = command.substr(command.find('|') + 1);
  if (name != "listen" && name != "unlisten" && name != "emit" && name != "emit_to") return std::nullopt;
  auto event = text_member(args, "event");
  if (!event) return missing(command, "event");
  if (!EventRegistry::valid_event_name(*event)) {
    return Answer::fail("Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
  }
  if (name == "listen") {
    auto handler = args.find("handler");
    if (handler == args.end() || !is_id(*handler)) return missing(command, "handler");
    return Answer::ok(events.listen(*event, target_label(args), handler->get<std::uint32_t>()));
  }
  if (name == "unlisten") {
    auto id = args.find("eventId");
    if (id == args.end() || !is_id(*id)) return missing(command, "eventId");
    events.unlisten(*event, id->get<std::uint32_t>());
    return Answer::ok();
  }
  const json payload = args.contains("payload") ? args["payload"] : json(nullptr);
  const std::string target = name == "emit_to" ? target_label(args) : "";
  for (const auto& l : events.reached(*event, target)) deliver(l, payload);
  return Answer::ok();
}

}  // namespace shell

/*
 * Answers framework commands that need no window: events, paths, opening addresses and facts about
 * the application. window_free_command splits the name into facility and command, refuses NUL
 * characters where texts become paths or addresses, and passes the call on to event_command,
 * path_command or its own branches. An empty optional from the two helpers means an unknown
 * command, which it turns into a failure; its own empty optional means the facility is not handled
 * here. Listeners live in the EventRegistry the caller passes in, and the dialog functions just
 * translate options and results.
 */
#include "shell/framework.h"

#include <glib.h>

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
  // The pointers refer into root, which must stay unchanged during the walk.
  std::vector<const nlohmann::json*> todo{&root};
  while (!todo.empty()) {
    const nlohmann::json* v = todo.back();
    todo.pop_back();
    if (v->is_string()) {
      if (v->get_ref<const std::string&>().find('\0') != std::string::npos) return true;
    } else if (v->is_structured()) {
      // For an object this visits the member values, not the keys.
      for (const auto& e : *v) todo.push_back(&e);
    }
  }
  return false;
}

}  // namespace

std::optional<Answer> refuse_nul_texts(const std::string& command, const nlohmann::json& args) {
  // C functions end a text at its first NUL, so such an argument would be used cut short.
  if (!holds_nul_text(args)) return std::nullopt;
  return Answer::fail("command " + command + ": a text argument holds a NUL character");
}

namespace {

// A missing key and a value of another type look the same to the caller: both give nullopt.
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
  // Purely textual, with no look at the disk: "a/b/../c/" becomes "a/c", even if b is a symbolic
  // link.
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
    // One element of another type spoils the whole list, rather than being skipped and shifting
    // the parts.
    if (!v.is_string()) return std::nullopt;
    out.push_back(v.get<std::string>());
  }
  return out;
}

}  // namespace

std::optional<Answer> path_command(const std::string& command, const json& args,
                                   const BaseDirResolver& base_dirs) {
  // Without a "|", find gives npos, and npos + 1 wraps to 0, so the whole command is the name.
  const std::string name = command.substr(command.find('|') + 1);
  if (name == "join" || name == "resolve") {
    auto parts = text_list(args, "paths");
    if (!parts) return missing(command, "paths");
    // resolve starts from the current directory and join from nothing, so join can return a
    // relative path.
    fs::path p = name == "resolve" ? fs::current_path() : fs::path();
    // An absolute part replaces what came before it: "a" and "/b" give "/b".
    for (const auto& part : *parts) p /= part;
    return Answer::ok(normal(p));
  }
  if (name == "resolve_directory") {
    auto dir = text_member(args, "directory");
    if (!dir) return missing(command, "directory");
    // An empty resolver is treated like a name it does not know.
    auto base = base_dirs ? base_dirs(*dir) : std::nullopt;
    if (!base) return Answer::fail("unknown base directory: " + *dir);
    fs::path p(*base);
    if (auto rest = text_member(args, "path"); rest && !rest->empty()) p /= *rest;
    return Answer::ok(normal(p));
  }
  if (name != "basename" && name != "dirname" && name != "extname" && name != "is_absolute" &&
      name != "normalize") {
    // Returned before the arguments are looked at, so an unknown command is not reported as a
    // missing key.
    return std::nullopt;
  }
  auto path = text_member(args, "path");
  if (!path) return missing(command, "path");
  fs::path p(*path);
  if (name == "is_absolute") return Answer::ok(p.is_absolute());
  if (name == "normalize") return Answer::ok(path->empty() ? "." : normal(p));
  // Removing the trailing slash first makes "/a/b/" behave like "/a/b": dirname "/a", basename
  // "b".
  fs::path trimmed = fs::path(normal(p));
  if (name == "dirname") {
    // A bare name such as "file" has no parent and fails here, as does the root.
    if (!trimmed.has_parent_path() || trimmed == trimmed.root_path())
      return Answer::fail("path " + *path + " has no parent");
    return Answer::ok(trimmed.parent_path().string());
  }
  if (name == "extname") {
    std::string ext = trimmed.extension().string();
    if (ext.empty()) return Answer::fail("path " + *path + " has no extension");
    // extension() includes the dot, which is cut off: "a.tar.gz" gives "gz". A name like
    // ".profile" counts as having no extension.
    return Answer::ok(ext.substr(1));
  }
  // basename, optionally without a given extension
  std::string base = trimmed.filename().string();
  if (base.empty() || base == "/") return Answer::fail("path " + *path + " has no file name");
  if (auto ext = text_member(args, "ext"); ext && !ext->empty()) {
    // The extension may come with or without its dot: "txt" and ".txt" both turn "a.txt" into "a".
    std::string e = (*ext)[0] == '.' ? *ext : "." + *ext;
    // The strict size test keeps a name that consists of the extension alone, so ".txt" is not
    // reduced to nothing.
    if (base.size() > e.size() && base.ends_with(e)) base.resize(base.size() - e.size());
  }
  return Answer::ok(base);
}

bool EventRegistry::valid_event_name(const std::string& event) {
  if (event.empty()) return false;
  // isalnum needs a non-negative value, hence the unsigned char parameter.
  return std::all_of(event.begin(), event.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

std::uint32_t EventRegistry::listen(const std::string& event, const std::string& target,
                                    std::uint32_t handler) {
  // The id is the handle that unlisten later needs, together with the same event name.
  std::uint32_t id = next_id_++;
  listeners_.push_back({id, event, target, handler});
  return id;
}

void EventRegistry::unlisten(const std::string& event, std::uint32_t id) {
  // Both must match; an unknown id, or one given with another event's name, removes nothing.
  std::erase_if(listeners_, [&](const Listener& l) { return l.id == id && l.event == event; });
}

std::vector<EventRegistry::Listener> EventRegistry::reached(const std::string& event,
                                                            const std::string& target) const {
  // Returns copies, so a delivery that adds or removes listeners does not disturb a loop over the
  // result.
  std::vector<Listener> out;
  for (const auto& l : listeners_) {
    if (l.event != event) continue;
    // An empty target on either side matches all; a listener for "main" is skipped only when the
    // emit names a different label.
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
    // {"kind": "Any"} gives the empty label even if a label is present; {"kind": "Window",
    // "label": "main"} gives "main".
    if (it->value("kind", "") == "Any") return "";
    return it->value("label", "");
  }
  return "";
}

bool is_id(const json& v) {
  // The range is that of uint32_t, so the later conversion loses nothing. An unsigned number too
  // large for int64_t turns negative in the conversion and is refused.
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
    // args is known to be an object here, because text_member found the event name in it.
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
  // A plain emit ignores any target in its arguments and reaches all listeners of the event.
  const std::string target = name == "emit_to" ? target_label(args) : "";
  // Delivery runs within this call, in the order the listeners were added.
  for (const auto& l : events.reached(*event, target)) deliver(l, payload);
  return Answer::ok();
}

BaseDirResolver user_base_dirs(std::string identifier) {
  // The resolver keeps its own copy of the identifier and so can outlive this call.
  return [identifier = std::move(identifier)](const std::string& name) -> std::optional<std::string> {
    auto special = [](GUserDirectory d) -> std::optional<std::string> {
      const char* p = g_get_user_special_dir(d);
      // GLib returns null for a folder that is not configured; path_command then reports it as an
      // unknown base directory.
      if (p == nullptr) return std::nullopt;
      return std::string(p);
    };
    if (name == "home") return std::string(g_get_home_dir());
    if (name == "download") return special(G_USER_DIRECTORY_DOWNLOAD);
    if (name == "desktop") return special(G_USER_DIRECTORY_DESKTOP);
    if (name == "document") return special(G_USER_DIRECTORY_DOCUMENTS);
    if (name == "picture") return special(G_USER_DIRECTORY_PICTURES);
    if (name == "video") return special(G_USER_DIRECTORY_VIDEOS);
    if (name == "audio") return special(G_USER_DIRECTORY_MUSIC);
    if (name == "data") return std::string(g_get_user_data_dir());
    if (name == "config") return std::string(g_get_user_config_dir());
    if (name == "cache") return std::string(g_get_user_cache_dir());
    if (name == "temp") return std::string(g_get_tmp_dir());
    if (name == "runtime") return std::string(g_get_user_runtime_dir());
    if (name == "appData" || name == "appLocalData")
      return std::string(g_get_user_data_dir()) + "/" + identifier;
    if (name == "appConfig") return std::string(g_get_user_config_dir()) + "/" + identifier;
    if (name == "appCache") return std::string(g_get_user_cache_dir()) + "/" + identifier;
    if (name == "appLog") return std::string(g_get_user_state_dir()) + "/" + identifier + "/logs";
    return std::nullopt;
  };
}

FrameworkName framework_name(const std::string& command) {
  // "plugin:" is 7 characters; a name without "|" has no command.
  const std::size_t bar = command.find('|');
  // "plugin:path|join" has its bar at 11, so 4 characters from 7 give "path", and the rest is
  // "join". Without a bar the count is huge and substr stops at the end. The command must have at
  // least 7 characters, or substr throws.
  return {command.substr(7, bar - 7), bar == std::string::npos ? "" : command.substr(bar + 1)};
}

std::string not_provided_text(const std::string& command) {
  return "Command " + command + " is not provided by this host";
}

FileDialogOptions file_dialog_options(const json& o) {
  FileDialogOptions opts;
  // value() supplies the default for an absent key but throws when the key holds an incompatible
  // type or o is not an object.
  opts.title = o.value("title", "");
  opts.directory = o.value("directory", false);
  opts.multiple = o.value("multiple", false);
  opts.default_path = o.value("defaultPath", "");
  for (const auto& f : o.value("filters", json::array())) {
    std::vector<std::string> exts;
    for (const auto& e : f.value("extensions", json::array()))
      if (e.is_string()) exts.push_back(e.get<std::string>());
    // A filter without a name or usable extensions is still kept, with empty fields.
    opts.filters.emplace_back(f.value("name", ""), exts);
  }
  return opts;
}

Answer file_dialog_answer(const FileDialogOptions& options,
                          const std::optional<std::vector<std::string>>& chosen) {
  // A cancelled dialog is a successful answer without paths, not a failure.
  if (!chosen) return Answer::ok();
  if (options.multiple) return Answer::ok(*chosen);
  // A single choice is returned as bare text rather than a list of one; an empty list becomes
  // null.
  return Answer::ok(chosen->empty() ? json(nullptr) : json(chosen->front()));
}

std::optional<Answer> window_free_command(const WindowFreeContext& context, const std::string& command,
                                          const json& args) {
  const auto [facility, name] = framework_name(command);
  auto not_provided = [&] { return Answer::fail(not_provided_text(command)); };
  if (facility == "event") {
    auto a = event_command(context.events, command, args, context.deliver);
    return a ? std::move(*a) : not_provided();
  }
  if (facility == "path" || facility == "shell" || facility == "dialog") {
    // Dialog arguments are checked here too, although a dialog command that passes then leaves
    // through the final nullopt.
    if (auto refused = refuse_nul_texts(command, args)) return refused;
  }
  if (facility == "path") {
    auto a = path_command(command, args, context.base_dirs);
    return a ? std::move(*a) : not_provided();
  }
  if (facility == "shell") {
    // With the facility switched off, open gets the same answer as a command that does not exist.
    if (!context.shell_facility || name != "open") return not_provided();
    const std::string target = args.value("path", "");
    // The address rule is applied before the opener is called, so a refused address does not reach
    // it.
    if (!shell_open_allowed(target)) return Answer::fail("the address " + target + " may not be opened");
    std::string err;
    // open_uri may be unset, which counts as a failure with an empty reason.
    if (!context.config.open_uri || !context.config.open_uri(target, err))
      return Answer::fail("failed to open " + target + ": " + err);
    return Answer::ok();
  }
  if (facility == "app") {
    const AppConfig& c = context.config;
    if (name == "version") return Answer::ok(c.version);
    if (name == "name") return Answer::ok(c.product_name);
    if (name == "identifier") return Answer::ok(c.identifier);
    if (name == "framework_version") return Answer::ok("0.1.0");
    if (name == "supports_multiple_windows") return Answer::ok(true);
    if (name == "bundle_type") return Answer::ok(nullptr);
    return not_provided();
  }
  return std::nullopt;
}

}  // namespace shell

#pragma once
// The framework commands that need no window: the shell facility's target rule, the path facility with the
// user's base folders, the event registry behind plugin:event|*, the app facility, the dialog facility's
// options and reply, and the one entry that answers all of them. Plain C++ (and GLib for the base folders)
// so they are tested without a display.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/shell.h"

namespace shell {

// The shell facility's rule for plugin:shell|open: "^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+".
bool shell_open_allowed(const std::string& target);

// A failure when any text in `args` holds a NUL character: the system would end a path or an address
// there and act on what comes before it. For the facilities that take paths and addresses (path, shell,
// dialog); event payloads are data and keep theirs.
std::optional<Answer> refuse_nul_texts(const std::string& command, const nlohmann::json& args);

// Base folders by name ("home", "download", "desktop", "document", "picture", "video", "audio", "data",
// "config", "cache", "temp", "runtime", "appData", "appConfig", "appCache", "appLocalData", "appLog").
using BaseDirResolver = std::function<std::optional<std::string>(const std::string& name)>;

// plugin:path|<command>; nullopt when `command` is not one of the path facility's.
std::optional<Answer> path_command(const std::string& command, const nlohmann::json& args,
                                   const BaseDirResolver& base_dirs);

// The user's base folders (GLib's user and special folders); the app* names are the application's own
// folder, named `identifier`, under them.
BaseDirResolver user_base_dirs(std::string identifier);

// Listeners registered by the page with plugin:event|listen.
class EventRegistry {
 public:
  struct Listener {
    std::uint32_t id;
    std::string event;
    std::string target;     // a window label, or "" for any target
    std::uint32_t handler;  // the page callback id
  };
  // A valid event name: letters, digits, '-', '/', ':' and '_'.
  static bool valid_event_name(const std::string& event);
  std::uint32_t listen(const std::string& event, const std::string& target, std::uint32_t handler);
  void unlisten(const std::string& event, std::uint32_t id);
  // Listeners that an event sent to `target` ("" = to everyone) reaches.
  std::vector<Listener> reached(const std::string& event, const std::string& target) const;
  bool has_listener(const std::string& event) const;
  void clear() { listeners_.clear(); }

 private:
  std::uint32_t next_id_ = 1;
  std::vector<Listener> listeners_;
};

// The page callback a host event runs: {event, id, payload} for listener `l`.
nlohmann::json event_message(const EventRegistry::Listener& l, const nlohmann::json& payload);

// Answers plugin:event|listen/unlisten/emit/emit_to; `deliver` runs one listener's callback in the page.
// nullopt when `command` is not one of the event facility's.
std::optional<Answer> event_command(
    EventRegistry& events, const std::string& command, const nlohmann::json& args,
    const std::function<void(const EventRegistry::Listener&, const nlohmann::json& payload)>& deliver);

// The page script the host adds to the top frame of its own pages: the calling interface, which sends
// `call_key` (64 hexadecimal digits) with every call, and for the facilities that are registered, the
// alert/confirm routing and the _blank link handling. With `endpoint` (an http address on 127.0.0.1) and
// its `endpoint_key`, calls with byte arguments or marked as answering bytes go there.
std::string page_script(bool shell_facility, bool dialog_facility, const std::string& call_key,
                        const std::string& endpoint = {}, const std::string& endpoint_key = {});

// "Command <name> not found" for a name that no handler takes.
std::string not_found_text(const std::string& command);

// A framework command's facility and command: "plugin:window|hide" is {"window", "hide"}.
struct FrameworkName {
  std::string facility;
  std::string command;
};
FrameworkName framework_name(const std::string& command);

// "Command <name> is not provided by this host": a framework command the access table allows and no
// facility answers.
std::string not_provided_text(const std::string& command);

// plugin:dialog|open: the chooser's options from the call's "options" object, and the reply to what the
// user chose (null when cancelled; one path or null, or with `multiple` the list).
FileDialogOptions file_dialog_options(const nlohmann::json& options);
Answer file_dialog_answer(const FileDialogOptions& options,
                          const std::optional<std::vector<std::string>>& chosen);

// What the window-free facilities read of the application and the calling window.
struct WindowFreeContext {
  const AppConfig& config;
  bool shell_facility = false;
  EventRegistry& events;  // the calling window's listeners
  // Runs one listener's callback in the calling page.
  std::function<void(const EventRegistry::Listener&, const nlohmann::json& payload)> deliver;
  BaseDirResolver base_dirs;
};

// Answers a framework command of the facilities that need no window (event, path, shell, app) and refuses
// a NUL text for each facility that takes paths and addresses (path, shell, dialog). nullopt for the
// facilities the backend answers with its windows and dialogs (window, webview, dialog) and for any other;
// the backend answers "not provided" for those it does not know either.
std::optional<Answer> window_free_command(const WindowFreeContext& context, const std::string& command,
                                          const nlohmann::json& args);

}  // namespace shell

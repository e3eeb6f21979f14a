/*
 * Gathers the program's commands in one table and answers the shell's calls from it. A call is
 * looked up by name, checked against the calling window, given a payload and a context, and
 * dispatched; the reply is then turned into the shell's own answer type. The commands registered
 * here reach the application and the window only through that context.
 */
#include "app/command_table.h"

#include "app/context.h"
#include "shell/folder_picker.h"
#include "shop/shop_commands.h"
#include "video/video_commands.h"

namespace app {

ipc::CommandTable build_command_table() {
  ipc::CommandTable table;
  register_app_commands(table);
  shop::ShopCommandEnv shop_env;
  // The shop commands get their folder chooser through this hook, so it is filled in before they
  // are registered.
  shop_env.pick_folder = [](const std::string& title) { return shell::pick_folder_dialog(title); };
  shop::register_shop_commands(table, shop_env);
  video::register_video_commands(table, video::default_video_env());
  return table;
}

void register_app_commands(ipc::CommandTable& table) {
  using ipc::CallContext;
  using ipc::Null;
  using ipc::Result;
  table.add("quit_app", [](const CallContext& call) -> Result<> {
    // The context holds plain pointers that may be null; without an application the command does
    // nothing and still succeeds.
    if (call.app != nullptr) quit_app(*call.app);
    return Null{};
  });
  table.add("toggle_devtools", [](const CallContext& call) -> Result<> {
    if (call.window != nullptr) toggle_devtools(*call.window);
    return Null{};
  });
  // Whether the tray can bring a hidden window back (the close dialog offers hiding only then).
  table.add("tray_available", [](const CallContext& call) -> Result<bool> {
    return call.app != nullptr && call.app->tray_shown();
  });
  table.add("app_version", []() -> Result<std::string> { return std::string(kVersion); });
  table.add("get_file_server_port",
            [](const CallContext& call) -> Result<std::uint16_t> { return call.file_server_port; });
}

// Matches by exact name, so a renamed command must be changed here as well, or it moves to a
// worker thread.
bool runs_on_main_loop(const std::string& command) {
  return command == "quit_app" || command == "toggle_devtools" || command == "pick_folder";
}

std::optional<shell::Answer> dispatch_command(const ipc::CommandTable& table, const HostState& host,
                                              shell::App& app, shell::Window& caller,
                                              const shell::Invoke& call) {
  // The lookup comes before the window check, so an unknown name yields nullopt from any window,
  // while a known one called from another window is refused.
  if (!table.contains(call.command)) return std::nullopt;
  // The program takes its own commands only from its main window.
  if (caller.label() != kMainWindow) return shell::Answer::fail(shell::refusal_text(call.command));
  // A raw body takes precedence: when there is one, the call's JSON arguments are not passed on.
  const ipc::Payload payload = call.raw_body ? ipc::Payload{*call.raw_body} : ipc::Payload{call.args};
  shell::Window* window = &caller;  // windows live as long as the application
  // The event callback captures the window pointer by value, so a copy kept by a command does not
  // refer to this function's locals.
  const ipc::CallContext context{
      &app, &caller, host.file_server_port,
      [window](const std::string& event, const ipc::Json& payload) { window->post_emit(event, payload); }};
  std::optional<ipc::Reply> reply = table.dispatch(call.command, payload, context);
  if (!reply) return std::nullopt;
  switch (reply->kind) {
    case ipc::Reply::Kind::Bytes:
      return shell::Answer::raw(std::move(reply->bytes));
    case ipc::Reply::Kind::Error:
      return shell::Answer::fail(reply->error);
    case ipc::Reply::Kind::Value:
      break;
  }
  return shell::Answer::ok(std::move(reply->value));
}

}  // namespace app

#include "app/command_table.h"

#include "app/context.h"
#include "app/setup.h"
#include "shell/folder_picker.h"
#include "shop/shop_commands.h"
#include "video/video_commands.h"

namespace app {

ipc::CommandTable build_command_table(CallScope& scope) {
  ipc::CommandTable table;
  table.add({"quit_app", {}, [&scope](const ipc::Args&) {
               if (scope.app != nullptr) quit_app(*scope.app);
               return ipc::Reply::ok();
             }});
  table.add({"toggle_devtools", {}, [&scope](const ipc::Args&) {
               if (scope.caller != nullptr) toggle_devtools(*scope.caller);
               return ipc::Reply::ok();
             }});
  table.add({"app_version", {}, [](const ipc::Args&) { return ipc::Reply::ok(kVersion); }});
  table.add(
      {"get_file_server_port", {}, [](const ipc::Args&) { return ipc::Reply::ok(file_server_port()); }});

  shop::ShopCommandEnv shop_env;
  shop_env.pick_folder = [](const std::string& title) { return shell::pick_folder_dialog(title); };
  shop::register_shop_commands(table, shop_env);
  video::register_video_commands(table, video::default_video_env());
  return table;
}

std::optional<shell::Answer> handle_command(const ipc::CommandTable& table, CallScope& scope, shell::App& app,
                                            shell::Window& caller, const shell::Invoke& call) {
  if (!table.contains(call.command)) return std::nullopt;
  // The program takes its own commands only from its main window.
  if (caller.label() != kMainWindow) return shell::Answer::fail(shell::refusal_text(call.command));
  const ipc::Payload payload = call.raw_body ? ipc::Payload{*call.raw_body} : ipc::Payload{call.args};
  scope = CallScope{&app, &caller};
  std::optional<ipc::Reply> reply = table.dispatch(call.command, payload);
  scope = CallScope{};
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

#include "app/command_table.h"

#include "app/context.h"
#include "app/setup.h"
#include "commands/shop_commands.h"
#include "shell/folder_picker.h"
#include "video/video_commands.h"

namespace app {

commands::CommandTable build_command_table(CallScope& scope) {
  commands::CommandTable table;
  table.add({"quit_app", {}, [&scope](const commands::Args&) {
               if (scope.app != nullptr) quit_app(*scope.app);
               return commands::Reply::ok();
             }});
  table.add({"toggle_devtools", {}, [&scope](const commands::Args&) {
               if (scope.caller != nullptr) toggle_devtools(*scope.caller);
               return commands::Reply::ok();
             }});
  table.add({"app_version", {}, [](const commands::Args&) { return commands::Reply::ok(kVersion); }});
  table.add({"get_file_server_port", {}, [](const commands::Args&) {
               return commands::Reply::ok(file_server_port());
             }});

  commands::ShopCommandEnv shop_env;
  shop_env.pick_folder = [](const std::string& title) { return shell::pick_folder_dialog(title); };
  commands::register_shop_commands(table, shop_env);
  video::register_video_commands(table, video::default_video_env());
  return table;
}

std::optional<shell::Answer> handle_command(const commands::CommandTable& table, CallScope& scope,
                                            shell::App& app, shell::Window& caller,
                                            const shell::Invoke& call) {
  if (!table.contains(call.command)) return std::nullopt;
  // The program takes its own commands only from its main window.
  if (caller.label() != kMainWindow) return shell::Answer::fail(shell::refusal_text(call.command));
  const commands::Payload payload =
      call.raw_body ? commands::Payload{*call.raw_body} : commands::Payload{call.args};
  scope = CallScope{&app, &caller};
  std::optional<commands::Reply> reply = table.dispatch(call.command, payload);
  scope = CallScope{};
  if (!reply) return std::nullopt;
  switch (reply->kind) {
    case commands::Reply::Kind::Bytes:
      return shell::Answer::raw(std::move(reply->bytes));
    case commands::Reply::Kind::Error:
      return shell::Answer::fail(reply->error);
    case commands::Reply::Kind::Value:
      break;
  }
  return shell::Answer::ok(std::move(reply->value));
}

}  // namespace app

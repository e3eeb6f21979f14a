#pragma once
// The program's command table and `dispatch_command`, the handler the shell calls for every command without
// "plugin:": shell -> dispatch_command -> dispatcher -> command, with the call context.

#include <cstddef>
#include <optional>
#include <string>

#include "app/setup.h"
#include "ipc/dispatcher.h"
#include "shell/shell.h"

namespace app {

// Every native command of the program: the application's own (below), the shop's and the video's.
ipc::CommandTable build_command_table();
// The application's own commands: quitting, the devtools, the tray's presence, the version and the file
// server's port.
void register_app_commands(ipc::CommandTable& table);

// The worker threads that run the program's commands, and the commands that stay on the main loop instead
// because they touch the application or a window: quitting, the devtools and the folder chooser.
inline constexpr std::size_t kCommandThreads = 4;
bool runs_on_main_loop(const std::string& command);

// Runs one of the program's own commands for the shell, with the call context: the application, the
// calling window and the file server's port. Only window "main" may call them; nullopt when the name is not
// in the table (the shell then answers "Command <name> not found").
std::optional<shell::Answer> dispatch_command(const ipc::CommandTable& table, const HostState& host,
                                              shell::App& app, shell::Window& caller,
                                              const shell::Invoke& call);

}  // namespace app

#pragma once
// The program's command table and the handler the shell calls for every command without "plugin:".

#include <optional>

#include "ipc/dispatcher.h"
#include "shell/shell.h"

namespace app {

// The application and calling window of the call being dispatched; set by handle_command.
struct CallScope {
  shell::App* app = nullptr;
  shell::Window* caller = nullptr;
};

// Every native command of the program. The table keeps a reference to `scope`.
ipc::CommandTable build_command_table(CallScope& scope);

// Runs one of the program's own commands for the shell. Only window "main" may call them; nullopt when the
// name is not in the table (the shell then answers "Command <name> not found").
std::optional<shell::Answer> handle_command(const ipc::CommandTable& table, CallScope& scope, shell::App& app,
                                            shell::Window& caller, const shell::Invoke& call);

}  // namespace app

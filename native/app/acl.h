#pragma once
// The framework commands the page may call: the grant of window "main" resolved into the table of 95
// allowed commands (115 grant entries: the app and tray commands are reached twice).

#include "shell/acl.h"

namespace app {

shell::AllowedCommands allowed_commands();

}  // namespace app

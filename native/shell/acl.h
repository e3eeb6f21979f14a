#pragma once
// Access control for the framework's own commands ("plugin:" + facility + "|" + command): a table of allowed
// commands, each with its grants, and the one test every such call passes.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

enum class ExecutionContext { Local, Remote };

// One grant of a command: to windows whose label matches one of the glob patterns, from pages of that kind.
struct CommandGrant {
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  ExecutionContext context = ExecutionContext::Local;
};

using AllowedCommands = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

// Who makes a call: the calling window's label and whether the page is one of the host's own.
struct Caller {
  std::string window;
  bool local = false;
};

// The refusal text of a framework command, e.g. "Command plugin:window|close not allowed by ACL".
std::string refusal_text(std::string_view command);

// nullopt when the call may go ahead, else the refusal text. Names without "plugin:" are the program's own
// and always pass.
std::optional<std::string> access_test(const AllowedCommands& table, std::string_view command,
                                       const Caller& caller);

// Glob match of a window label ("*" any run, "?" one character).
bool label_matches(const std::string& pattern, const std::string& label);

}  // namespace shell

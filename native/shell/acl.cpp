/*
 * Tests a framework command against its grants: one grant must fit both the page's kind and the
 * window's label, and a command without such a grant is refused.
 */
#include "shell/acl.h"

#include <fnmatch.h>

namespace shell {

std::string refusal_text(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

bool label_matches(const std::string& pattern, const std::string& label) {
  // With no flags set, "*" also matches "/" and a leading dot.
  return fnmatch(pattern.c_str(), label.c_str(), 0) == 0;
}

std::optional<std::string> access_test(const AllowedCommands& table, std::string_view command,
                                       const Caller& caller) {
  if (!command.starts_with("plugin:")) return std::nullopt;
  auto it = table.find(command);
  if (it != table.end()) {
    for (const CommandGrant& grant : it->second) {
      // A Remote grant does not exclude local pages.
      if (grant.context == ExecutionContext::Local && !caller.local) continue;
      for (const std::string& pattern : grant.windows) {
        if (label_matches(pattern, caller.window)) return std::nullopt;
      }
    }
  }
  return refusal_text(command);
}

}  // namespace shell

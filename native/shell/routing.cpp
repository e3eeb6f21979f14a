#include "shell/routing.h"

#include "shell/framework.h"
#include "shell/shell.h"

namespace shell {

std::string page_origin_prefix() { return std::string(kPageOrigin) + "/"; }

bool is_own_page(std::string_view uri) { return uri == kPageOrigin || uri.starts_with(page_origin_prefix()); }

bool is_local_call(std::string_view shown_uri, std::string_view origin) {
  return is_own_page(shown_uri) && (origin.empty() || origin == kPageOrigin);
}

Route route_call(const AllowedCommands& table, const std::string& command, const Caller& caller) {
  if (command.starts_with("plugin:")) {
    if (auto refusal = access_test(table, command, caller)) return {Route::Kind::Refused, *refusal};
    return {Route::Kind::Framework, {}};
  }
  // The program's own commands come only from its own pages.
  if (!caller.local) return {Route::Kind::Refused, refusal_text(command)};
  return {Route::Kind::Program, {}};
}

Navigation navigation_decision(std::string_view uri, bool new_window, bool user_gesture) {
  if (!new_window && (is_own_page(uri) || uri == "about:blank" || uri == "about:srcdoc" ||
                      uri.starts_with("blob:") || uri.starts_with("data:"))) {
    return Navigation::Allow;
  }
  if (shell_open_allowed(std::string(uri)) && (new_window || user_gesture)) return Navigation::OpenExternally;
  return Navigation::Ignore;
}

}  // namespace shell

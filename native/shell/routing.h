#pragma once
// The shell's routing and access decisions, display-free so that tests reach them without a window: which
// calls count as local, where a call goes (framework command under the access table, or the program's own
// command handler), and which addresses the web view may show.

#include <string>
#include <string_view>

#include "shell/acl.h"

namespace shell {

// The page origin followed by "/": the start of every address of the program's own pages.
std::string page_origin_prefix();

// Whether `uri` is one of the program's own pages: the page origin itself or an address under it.
bool is_own_page(std::string_view uri);

// Whether a call is local: the calling view shows one of the program's own pages (`shown_uri`, empty when
// it shows nothing) and the request's Origin header, when it has one, is the page origin.
bool is_local_call(std::string_view shown_uri, std::string_view origin);

// Where a call goes.
struct Route {
  enum class Kind { Framework, Program, Refused };
  Kind kind = Kind::Refused;
  std::string refusal;  // the failure text of a refused call
};

// Framework commands ("plugin:" + facility + "|" + command) go to the framework when the access table lets
// the caller call them; every other name is the program's own and is taken only from a local call.
Route route_call(const AllowedCommands& table, const std::string& command, const Caller& caller);

// What the web view does with a request to show `uri`.
enum class Navigation { Allow, Ignore, OpenExternally };

// The view never leaves its own origin: its own pages and the in-page addresses (about:blank,
// about:srcdoc, blob:, data:) load in place; a link to the outside that the user followed, or that asks
// for a new window, opens in the system's handler when the shell facility's rule allows the address; the
// rest is ignored.
Navigation navigation_decision(std::string_view uri, bool new_window, bool user_gesture);

}  // namespace shell

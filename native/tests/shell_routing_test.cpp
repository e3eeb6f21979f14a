// The shell's routing and access decisions, without a window.
#include <gtest/gtest.h>

#include "shell/routing.h"

namespace {

using shell::Navigation;
using shell::Route;

TEST(Routing, OwnPagesAndLocalCalls) {
  for (const char* own : {"ambermoor://localhost", "ambermoor://localhost/",
                          "ambermoor://localhost/index.html", "ambermoor://localhost/login?next=%2F"}) {
    EXPECT_TRUE(shell::is_own_page(own)) << own;
  }
  for (const char* other : {"", "ambermoor://localhost.evil.example/", "ambermoor://localhostx",
                            "ambermoor://127.0.0.1/", "http://localhost/", "about:blank"}) {
    EXPECT_FALSE(shell::is_own_page(other)) << other;
  }
  EXPECT_TRUE(shell::is_local_call("ambermoor://localhost/index.html", ""));
  EXPECT_TRUE(shell::is_local_call("ambermoor://localhost/index.html", "ambermoor://localhost"));
  EXPECT_FALSE(shell::is_local_call("ambermoor://localhost/index.html", "https://evil.example"));
  EXPECT_FALSE(shell::is_local_call("https://example.com/", ""));
  EXPECT_FALSE(shell::is_local_call("", ""));
}

TEST(Routing, FrameworkCommandsPassTheAccessTableAndOwnCommandsNeedALocalCaller) {
  shell::AllowedCommands table;
  table["plugin:window|title"] = {shell::CommandGrant{{"main"}, {}, shell::ExecutionContext::Local}};
  struct Case {
    std::string command;
    shell::Caller caller;
    Route::Kind kind;
    std::string refusal;
  };
  const Case cases[] = {
      {"plugin:window|title", {"main", true}, Route::Kind::Framework, ""},
      {"plugin:window|title",
       {"main", false},
       Route::Kind::Refused,
       "Command plugin:window|title not allowed by ACL"},
      {"plugin:window|title",
       {"settings", true},
       Route::Kind::Refused,
       "Command plugin:window|title not allowed by ACL"},
      {"plugin:window|close",
       {"main", true},
       Route::Kind::Refused,
       "Command plugin:window|close not allowed by ACL"},
      {"list_files", {"main", true}, Route::Kind::Program, ""},
      // The window rule of the program's own commands is the command handler's; the shell checks locality.
      {"list_files", {"settings", true}, Route::Kind::Program, ""},
      {"list_files", {"main", false}, Route::Kind::Refused, "Command list_files not allowed by ACL"},
      {"plugin|window", {"main", true}, Route::Kind::Program, ""},
  };
  for (const Case& c : cases) {
    const Route r = shell::route_call(table, c.command, c.caller);
    EXPECT_EQ(r.kind, c.kind) << c.command << " from " << c.caller.window;
    EXPECT_EQ(r.refusal, c.refusal) << c.command << " from " << c.caller.window;
  }
}

TEST(Routing, TheViewNeverLeavesItsOrigin) {
  struct Case {
    std::string uri;
    bool new_window;
    bool gesture;
    Navigation verdict;
  };
  const Case cases[] = {
      {"ambermoor://localhost/index.html", false, false, Navigation::Allow},
      {"about:blank", false, false, Navigation::Allow},
      {"about:srcdoc", false, false, Navigation::Allow},
      {"blob:ambermoor://localhost/1234", false, false, Navigation::Allow},
      {"data:text/html,x", false, false, Navigation::Allow},
      // A new window is never opened in place, not even for the own pages.
      {"ambermoor://localhost/index.html", true, true, Navigation::Ignore},
      {"https://example.com/help", false, true, Navigation::OpenExternally},
      {"https://example.com/help", true, false, Navigation::OpenExternally},
      {"https://example.com/help", false, false, Navigation::Ignore},
      {"mailto:someone@example.com", false, true, Navigation::OpenExternally},
      {"file:///etc/passwd", false, true, Navigation::Ignore},
      {"javascript:alert(1)", true, true, Navigation::Ignore},
      {"ambermoor://localhost.evil.example/", false, true, Navigation::Ignore},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shell::navigation_decision(c.uri, c.new_window, c.gesture), c.verdict)
        << c.uri << " new_window=" << c.new_window << " gesture=" << c.gesture;
  }
}

}  // namespace

// The table of framework commands the page may call, and the access test every such call passes.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/acl.h"
#include "shell/acl.h"

namespace {

// Checks the table of plugin commands granted to the page, and the access test that reads it, in
// three steps. The real table from `app::allowed_commands` is built once, on first use, and shared
// read-only by the first two tests: one counts its keys and grants, the other runs calls from
// different windows and origins through `shell::access_test`. The last test uses a small table of
// its own to try window patterns and grant contexts that the real one does not hold.
const shell::AllowedCommands& table() {
  static const shell::AllowedCommands t = app::allowed_commands();
  return t;
}

TEST(AllowedCommands, HoldsTheResolvedGrantOfMain) {
  std::size_t entries = 0;
  std::map<std::string, int> per_facility;
  for (const auto& [key, grants] : table()) {
    ASSERT_TRUE(key.starts_with("plugin:")) << key;
    // Keys read "plugin:", facility, "|", command. The prefix is 7 characters, so in
    // "plugin:window|hide" the bar is at 13 and the 6 characters from 7 on give "window".
    const std::string facility = key.substr(7, key.find('|') - 7);
    ++per_facility[facility];
    entries += grants.size();
    for (const auto& g : grants) {
      EXPECT_EQ(g.windows, std::vector<std::string>{"main"}) << key;
      EXPECT_TRUE(g.webviews.empty()) << key;
      EXPECT_EQ(g.context, shell::ExecutionContext::Local) << key;
    }
    // The app and tray default sets are reached twice; everything else once.
    EXPECT_EQ(grants.size(), facility == "app" || facility == "tray" ? 2u : 1u) << key;
  }
  EXPECT_EQ(table().size(), 95u);
  // The counts depend on each other: the facilities below add up to 95 keys, and the 8 app and 12
  // tray keys carry a second grant, so 95 + 20 = 115. A newly granted command changes several of
  // these numbers.
  EXPECT_EQ(entries, 115u);
  const std::map<std::string, int> expected{{"app", 8},   {"dialog", 1},  {"event", 4},     {"image", 5},
                                            {"menu", 22}, {"path", 8},    {"resources", 1}, {"shell", 1},
                                            {"tray", 12}, {"webview", 4}, {"window", 29}};
  EXPECT_EQ(per_facility, expected);
}

TEST(AccessTest, AllowsGrantedCommandsOnlyToMainFromLocalPages) {
  struct Case {
    const char* command;
    const char* window;
    bool local;
    bool allowed;
  };
  const Case cases[] = {
      {"plugin:window|hide", "main", true, true},
      {"plugin:shell|open", "main", true, true},
      {"plugin:dialog|open", "main", true, true},
      {"plugin:event|listen", "main", true, true},
      {"plugin:webview|internal_toggle_devtools", "main", true, true},
      {"plugin:app|version", "main", true, true},
      {"plugin:window|close", "main", true, false},
      {"plugin:window|destroy", "main", true, false},
      {"plugin:window|show", "main", true, false},
      {"plugin:window|set_title", "main", true, false},
      {"plugin:dialog|message", "main", true, false},
      {"plugin:dialog|confirm", "main", true, false},
      {"plugin:dialog|save", "main", true, false},
      {"plugin:fs|read_dir", "main", true, false},  // a facility the host does not have
      {"plugin:updater|check", "main", true, false},
      {"plugin:window|hide", "main", false, false},  // a remote page gets nothing
      {"plugin:shell|open", "main", false, false},
      {"plugin:window|hide", "settings", true, false},  // another window
      {"plugin:window|hide", "mainx", true, false},
      {"plugin:Window|hide", "main", true, false},  // names match byte for byte
      {"toggle_devtools", "other", false, true},    // the program's own commands always pass
      {"quit_app", "main", true, true},
      {"list_file", "main", true, true},
  };
  for (const Case& c : cases) {
    // The result is the refusal text, so an empty optional means the call may go ahead.
    auto refusal = shell::access_test(table(), c.command, shell::Caller{c.window, c.local});
    if (c.allowed) {
      EXPECT_FALSE(refusal.has_value()) << c.command << " from " << c.window;
    } else {
      // Fatal, unlike the check above, because the next line dereferences the refusal.
      ASSERT_TRUE(refusal.has_value()) << c.command << " from " << c.window;
      EXPECT_EQ(*refusal, std::string("Command ") + c.command + " not allowed by ACL");
    }
  }
}

TEST(AccessTest, WindowPatternsAreGlobs) {
  shell::AllowedCommands t;
  t["plugin:window|hide"] = {shell::CommandGrant{{"tool-*"}, {}, shell::ExecutionContext::Local}};
  t["plugin:window|title"] = {shell::CommandGrant{{"main"}, {}, shell::ExecutionContext::Remote}};
  // "tool-*" matches "tool-1" but not "main", so the same grant allows this call and refuses the
  // next one.
  EXPECT_FALSE(shell::access_test(t, "plugin:window|hide", {"tool-1", true}));
  EXPECT_TRUE(shell::access_test(t, "plugin:window|hide", {"main", true}));
  // A grant for remote pages also covers the host's own.
  EXPECT_FALSE(shell::access_test(t, "plugin:window|title", {"main", false}));
  EXPECT_FALSE(shell::access_test(t, "plugin:window|title", {"main", true}));
}

}  // namespace

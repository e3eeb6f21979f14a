// The framework commands that need no window: the shell facility's target rule, the path facility with
// the user's base folders, the event registry, the dialog facility's options and reply, and the entry
// that answers the window-free facilities.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/framework.h"

namespace {

using nlohmann::json;

TEST(ShellOpenRule, OpensOnlyMailTelAndWebAddresses) {
  struct Case {
    std::string target;
    bool allowed;
  };
  const Case cases[] = {
      {"https://example.com/help", true},
      {"https://example.com/?q=" + std::string(1 << 20, 'a'), true},  // a long address is judged, not a crash
      {"https://a\nb", false},  // the character after the word must not end the line
      {"http://127.0.0.1:47600/pay", true},
      {"mailto:someone@example.com", true},
      {"tel:10086", true},
      {"HTTPS://example.com", false},  // the rule is case-sensitive
      {"https://", false},
      {"https://x", false},  // a word character and at least one more character
      {"https://ab", true},
      {"https:///etc/passwd", false},
      {"file:///etc/passwd", false},
      {"/home/user/a.png", false},
      {"javascript:alert(1)", false},
      {"mailto:", false},
      {"ftp://example.com", false},
      {" https://example.com", false},
  };
  for (const Case& c : cases) EXPECT_EQ(shell::shell_open_allowed(c.target), c.allowed) << c.target;
}

// Runs one path function with a resolver that knows only "home", so results don't depend on the
// machine's real folders. Callers give the bare function name and the prefix is added here.
shell::Answer path(const std::string& cmd, const json& args) {
  auto a = shell::path_command("plugin:path|" + cmd, args,
                               [](const std::string& name) -> std::optional<std::string> {
                                 if (name == "home") return "/home/seller";
                                 return std::nullopt;
                               });
  EXPECT_TRUE(a.has_value()) << cmd;
  // EXPECT_TRUE above does not stop the test, so an empty result becomes an error answer instead
  // of being dereferenced.
  return a.value_or(shell::Answer::fail("not a path command"));
}

TEST(PathFacility, AnswersThePathFunctions) {
  struct Case {
    const char* cmd;
    json args;
    json value;
  };
  // In the join case ".." removes 功能图 before 素材库 is added. In the first normalize case ".", the
  // doubled slash, "c/.." and the trailing slash all vanish, leaving /a/b/d, while an empty path
  // becomes ".". The ext given to basename includes its dot, but extname answers without one and
  // takes only the last part, so "tar.gz" gives "gz".
  const Case cases[] = {
      {"join", {{"paths", {"/店铺", "功能图", "../素材库", "a.png"}}}, "/店铺/素材库/a.png"},
      {"normalize", {{"path", "/a/./b//c/../d/"}}, "/a/b/d"},
      {"normalize", {{"path", ""}}, "."},
      {"basename", {{"path", "/店铺/主图.png"}}, "主图.png"},
      {"basename", {{"path", "/店铺/主图.png"}, {"ext", ".png"}}, "主图"},
      {"basename", {{"path", "/店铺/功能图/"}}, "功能图"},
      {"dirname", {{"path", "/店铺/主图.png"}}, "/店铺"},
      {"extname", {{"path", "/店铺/主图.tar.gz"}}, "gz"},
      {"is_absolute", {{"path", "/a"}}, true},
      {"is_absolute", {{"path", "a/b"}}, false},
      {"resolve_directory", {{"directory", "home"}, {"path", "下载"}}, "/home/seller/下载"},
  };
  for (const Case& c : cases) {
    shell::Answer a = path(c.cmd, c.args);
    EXPECT_EQ(a.kind, shell::Answer::Kind::Value) << c.cmd << " " << c.args.dump() << ": " << a.value.dump();
    // The expected value is converted to ordered_json so that both sides of the comparison have
    // the answer's type.
    EXPECT_EQ(a.value, nlohmann::ordered_json(c.value)) << c.cmd << " " << c.args.dump();
  }
}

TEST(PathFacility, FailsWithATextOnBadArguments) {
  // A name without a dot is an error, not an empty extension; likewise the root has no parent to
  // answer with.
  EXPECT_EQ(path("extname", {{"path", "/店铺/README"}}).kind, shell::Answer::Kind::Error);
  EXPECT_EQ(path("dirname", {{"path", "/"}}).kind, shell::Answer::Kind::Error);
  EXPECT_EQ(path("basename", json::object()).value, "command plugin:path|basename missing required key path");
  EXPECT_EQ(path("resolve_directory", {{"directory", "nowhere"}}).value, "unknown base directory: nowhere");
  // No resolver is given here, so an unknown function has to be turned away without looking up a
  // base folder. The empty optional leaves the wording of the refusal to the caller.
  EXPECT_FALSE(shell::path_command("plugin:path|bogus", json::object(), nullptr).has_value());
}

TEST(FrameworkTexts, ANulInAnyTextIsRefused) {
  // The length is explicit because building from "\0" alone would stop at the NUL and give an
  // empty string, and nothing below would then be refused.
  const std::string nul("\0", 1);
  // The NUL sits in a top-level text, in a list element and deep inside the dialog filters, so the
  // check has to walk the whole value. Code reading the first one as a C string would see only
  // "/店铺/a.png".
  const json refused[] = {
      {{"path", "/店铺/a.png" + nul + ".txt"}},
      {{"paths", {"/a", "b" + nul}}},
      {{"options", {{"defaultPath", "/tmp" + nul}, {"filters", {{{"extensions", {"png" + nul}}}}}}}},
  };
  for (const auto& args : refused)
    EXPECT_EQ(shell::refuse_nul_texts("plugin:path|basename", args)->value,
              "command plugin:path|basename: a text argument holds a NUL character")
        << args.dump();
  // An empty optional means the call may go on. Spaces and the number 0 are no reason to refuse.
  EXPECT_FALSE(shell::refuse_nul_texts("plugin:shell|open", {{"path", "https://example.com/a b"}, {"n", 0}}));
}

// One delivery as the emit callback saw it: the listener's handler number and the message built
// for that listener.
struct Delivered {
  std::uint32_t handler;
  json message;
};

// Runs one event command against `reg` and appends each delivery to `out`. It does not empty `out`
// first, so a test clears it between emits when it wants to count only the latest ones.
shell::Answer event(shell::EventRegistry& reg, std::vector<Delivered>& out, const std::string& cmd,
                    const json& args) {
  auto a = shell::event_command(reg, "plugin:event|" + cmd, args, [&](const auto& l, const json& payload) {
    out.push_back({l.handler, shell::event_message(l, payload)});
  });
  EXPECT_TRUE(a.has_value());
  return a.value_or(shell::Answer::fail("not an event command"));
}

TEST(EventFacility, DeliversEmitsToTheListenersTheyReach) {
  shell::EventRegistry reg;
  std::vector<Delivered> got;
  const json main_target = {{"kind", "WebviewWindow"}, {"label", "main"}};
  // The handler numbers 7, 8 and 9 are picked by the caller, while the answer's value is the id
  // the registry gives the listener. Unlisten takes that id, not the handler.
  auto a = event(reg, got, "listen",
                 {{"event", "window:close-requested"}, {"target", main_target}, {"handler", 7}});
  auto b = event(reg, got, "listen",
                 {{"event", "ambermoor:gallery-updated"}, {"target", {{"kind", "Any"}}}, {"handler", 8}});
  auto c = event(reg, got, "listen",
                 {{"event", "ambermoor:gallery-updated"},
                  {"target", {{"kind", "WebviewWindow"}, {"label", "other"}}},
                  {"handler", 9}});
  ASSERT_EQ(a.kind, shell::Answer::Kind::Value);
  EXPECT_NE(a.value, b.value);
  EXPECT_TRUE(reg.has_listener("window:close-requested"));

  // emit reaches every listener of the event; emit_to only those of that target (and "Any").
  event(reg, got, "emit", {{"event", "ambermoor:gallery-updated"}, {"payload", {{"rootPath", "/店铺"}}}});
  // Handlers 8 and 9 listen for this event and 7 listens for another, so an emit without a target
  // makes two deliveries although 9 is bound to the window "other".
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].handler, 8u);
  // The message carries the listener's own id from listen, so two listeners of one emit get
  // messages that differ in `id`.
  EXPECT_EQ(
      got[0].message,
      (json{{"event", "ambermoor:gallery-updated"}, {"id", b.value}, {"payload", {{"rootPath", "/店铺"}}}}));
  got.clear();
  event(reg, got, "emit_to",
        {{"event", "ambermoor:gallery-updated"}, {"target", main_target}, {"payload", 1}});
  // Handler 8 is reached through its "Any" target. Handler 9 is bound to another label, and 7 has
  // the right target but the wrong event.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].handler, 8u);

  // unlisten drops exactly that listener.
  got.clear();
  // Only b's id is given, so handler 9 must go on receiving the same event.
  event(reg, got, "unlisten", {{"event", "ambermoor:gallery-updated"}, {"eventId", b.value}});
  event(reg, got, "emit", {{"event", "ambermoor:gallery-updated"}});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].handler, 9u);
  // An emit without a payload is accepted, and the payload then reads as null.
  EXPECT_EQ(got[0].message["payload"], nullptr);
  event(reg, got, "unlisten", {{"event", "window:close-requested"}, {"eventId", a.value}});
  // The name had a single listener, so removing it must make has_listener false again.
  EXPECT_FALSE(reg.has_listener("window:close-requested"));
  (void)c;
}

TEST(EventFacility, RefusesBadEventNamesAndMissingKeys) {
  shell::EventRegistry reg;
  std::vector<Delivered> got;
  // The space makes the event name invalid; the handler is present, so the name alone is at fault.
  EXPECT_EQ(event(reg, got, "listen", {{"event", "a b"}, {"handler", 1}}).kind, shell::Answer::Kind::Error);
  EXPECT_EQ(event(reg, got, "listen", {{"event", "ok"}}).value,
            "command plugin:event|listen missing required key handler");
  EXPECT_EQ(event(reg, got, "emit", json::object()).value,
            "command plugin:event|emit missing required key event");
  // The listen that failed for want of a handler must not leave a registration behind.
  EXPECT_FALSE(reg.has_listener("ok"));
}

TEST(PathFacility, BaseFoldersAreTheUsersFoldersAndTheApplicationsOwn) {
  // GLib reads these once, at its first call in this process.
  ::setenv("XDG_DATA_HOME", "/srv/xdg/data", 1);
  ::setenv("XDG_CONFIG_HOME", "/srv/xdg/config", 1);
  ::setenv("XDG_CACHE_HOME", "/srv/xdg/cache", 1);
  ::setenv("XDG_STATE_HOME", "/srv/xdg/state", 1);
  // Must come after the setenv calls. If anything in the process asked GLib for these folders
  // earlier, the old values would stay in use and the table below would not match.
  const shell::BaseDirResolver dirs = shell::user_base_dirs("com.example.client");
  // Names starting with "app" add the identifier to the matching base folder. appData and
  // appLocalData share one folder, and appLog lies under the state folder with a further "logs".
  const std::pair<const char*, const char*> cases[] = {
      {"data", "/srv/xdg/data"},
      {"config", "/srv/xdg/config"},
      {"cache", "/srv/xdg/cache"},
      {"appData", "/srv/xdg/data/com.example.client"},
      {"appLocalData", "/srv/xdg/data/com.example.client"},
      {"appConfig", "/srv/xdg/config/com.example.client"},
      {"appCache", "/srv/xdg/cache/com.example.client"},
      {"appLog", "/srv/xdg/state/com.example.client/logs"},
  };
  for (const auto& [name, path] : cases) EXPECT_EQ(dirs(name), std::optional<std::string>(path)) << name;
  // Only presence is checked, since the home folder differs between machines.
  EXPECT_TRUE(dirs("home").has_value());
  EXPECT_FALSE(dirs("nowhere").has_value());
}

TEST(DialogFacility, ReadsTheOptionsAndAnswersWhatWasChosen) {
  // `directory` is left out to show that it defaults to false, and the number 3 among the
  // extensions is skipped without failing the filter around it.
  const shell::FileDialogOptions o =
      shell::file_dialog_options({{"title", "选择图片"},
                                  {"multiple", true},
                                  {"defaultPath", "/店铺"},
                                  {"filters", {{{"name", "图片"}, {"extensions", {"png", 3, "jpg"}}}}}});
  EXPECT_EQ(o.title, "选择图片");
  EXPECT_FALSE(o.directory);
  EXPECT_TRUE(o.multiple);
  EXPECT_EQ(o.default_path, "/店铺");
  ASSERT_EQ(o.filters.size(), 1u);
  EXPECT_EQ(o.filters[0].first, "图片");
  EXPECT_EQ(o.filters[0].second, (std::vector<std::string>{"png", "jpg"}));  // texts only

  const std::vector<std::string> two = {"/店铺/a.png", "/店铺/b.png"};
  EXPECT_EQ(shell::file_dialog_answer(o, std::nullopt).value, nullptr);  // cancelled
  // With `multiple` set the reply is a list of paths; without it, the bare text of the first path,
  // even when two were chosen.
  EXPECT_EQ(shell::file_dialog_answer(o, two).value, nlohmann::ordered_json(two));
  shell::FileDialogOptions single = o;
  single.multiple = false;
  EXPECT_EQ(shell::file_dialog_answer(single, two).value, "/店铺/a.png");
  // An empty choice in single mode answers null just as a cancelled dialog does, so there must be
  // no access to a first element that isn't there.
  EXPECT_EQ(shell::file_dialog_answer(single, std::vector<std::string>{}).value, nullptr);
}

// The window-free facilities as the backend reaches them, with an application config of its own.
struct WindowFree : ::testing::Test {
  shell::AppConfig config;
  shell::EventRegistry events;
  std::vector<Delivered> delivered;
  std::vector<std::string> opened;
  // Read anew on each call, so a test can switch the shell facility off halfway through.
  bool shell_facility = true;

  WindowFree() {
    config.product_name = "KESTRO";
    config.version = "1.2.3";
    config.identifier = "com.example.client";
    // Stands in for the system opener: an address containing "fails" reports an error, and others
    // are only recorded in `opened`. It captures `this`, which is sound because config is a member
    // of the same fixture.
    config.open_uri = [this](const std::string& uri, std::string& error) {
      if (uri.find("fails") != std::string::npos) {
        error = "no handler";
        return false;
      }
      opened.push_back(uri);
      return true;
    };
  }

  // Builds a new context for each call while events, delivered and opened stay in the fixture, so
  // a listen in one call is seen by an emit in the next. An empty result means the command is left
  // to the backend.
  std::optional<shell::Answer> call(const std::string& command, const json& args = json::object()) {
    const shell::WindowFreeContext context{
        config, shell_facility, events,
        [this](const shell::EventRegistry::Listener& l, const json& payload) {
          delivered.push_back({l.handler, shell::event_message(l, payload)});
        },
        [](const std::string& name) -> std::optional<std::string> {
          if (name == "home") return "/home/seller";
          return std::nullopt;
        }};
    return shell::window_free_command(context, command, args);
  }
};

TEST_F(WindowFree, AnswersTheAppFacilityFromTheConfig) {
  const std::pair<const char*, nlohmann::ordered_json> cases[] = {
      {"plugin:app|version", "1.2.3"},
      {"plugin:app|name", "KESTRO"},
      {"plugin:app|identifier", "com.example.client"},
      {"plugin:app|framework_version", "0.1.0"},
      {"plugin:app|supports_multiple_windows", true},
      {"plugin:app|bundle_type", nullptr},
  };
  // The version, name and identifier come from the fixture's config; the other three answers don't
  // appear in what the constructor sets. A null bundle type is still a Value answer, not an error.
  for (const auto& [command, value] : cases) {
    auto a = call(command);
    ASSERT_TRUE(a) << command;
    EXPECT_EQ(a->kind, shell::Answer::Kind::Value) << command;
    EXPECT_EQ(a->value, value) << command;
  }
  // An unknown command of the app facility gets an error answer rather than an empty optional, so
  // it is not passed on to the backend.
  EXPECT_EQ(call("plugin:app|register_listener")->value,
            "Command plugin:app|register_listener is not provided by this host");
}

TEST_F(WindowFree, OpensOnlyWhatTheShellRuleAllowsAndOnlyWithTheFacility) {
  EXPECT_EQ(call("plugin:shell|open", {{"path", "https://example.com/help"}})->kind,
            shell::Answer::Kind::Value);
  // The rule refuses this address before the opener is asked, which the check of `opened` below
  // confirms.
  EXPECT_EQ(call("plugin:shell|open", {{"path", "file:///etc/passwd"}})->value,
            "the address file:///etc/passwd may not be opened");
  // This address passes the rule and fails in the opener, whose own text is appended after the
  // colon.
  EXPECT_EQ(call("plugin:shell|open", {{"path", "https://fails.example.com"}})->value,
            "failed to open https://fails.example.com: no handler");
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/help"});
  // With the facility off, even an address that was opened a moment ago is answered as a command
  // the host lacks, and the opener is not reached.
  shell_facility = false;
  EXPECT_EQ(call("plugin:shell|open", {{"path", "https://example.com/help"}})->value,
            "Command plugin:shell|open is not provided by this host");
  EXPECT_EQ(opened.size(), 1u);
}

TEST_F(WindowFree, RunsPathAndEventCallsAndLeavesTheWindowFacilitiesToTheBackend) {
  EXPECT_EQ(call("plugin:path|resolve_directory", {{"directory", "home"}, {"path", "下载"}})->value,
            "/home/seller/下载");
  // path_command alone gives an empty optional for this name; the window-free entry turns that
  // into an error answer.
  EXPECT_EQ(call("plugin:path|bogus")->value, "Command plugin:path|bogus is not provided by this host");
  ASSERT_EQ(call("plugin:event|listen", {{"event", "ambermoor:x"}, {"handler", 5}})->kind,
            shell::Answer::Kind::Value);
  call("plugin:event|emit", {{"event", "ambermoor:x"}, {"payload", 1}});
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].handler, 5u);
  // A NUL text is refused for the dialog too, before the backend would show one.
  const std::string nul("\0", 1);
  // The dialog itself belongs to the backend, yet this call is answered here, so the NUL check has
  // to come before the decision to leave a command to the backend.
  EXPECT_EQ(call("plugin:dialog|open", {{"options", {{"defaultPath", "/tmp" + nul}}}})->value,
            "command plugin:dialog|open: a text argument holds a NUL character");
  // Empty results hand these commands to the backend. The last name has no "|" and must be passed
  // over in the same way.
  for (const char* command : {"plugin:dialog|open", "plugin:window|hide", "plugin:webview|webview_size",
                              "plugin:menu|new", "plugin:window"})
    EXPECT_FALSE(call(command).has_value()) << command;
}

}  // namespace

// The two keys use different letters, 'a' for the page and 'b' for the endpoint, so a search for
// the 'b' key cannot be satisfied by the page key.
TEST(PageScript, TheCallEndpointGoesIntoTheScriptOnlyAsALoopbackAddressWithAHexKey) {
  const std::string key(64, 'a');
  const std::string endpoint = "http://127.0.0.1:47531/__ambermoor_call__";
  const std::string with = shell::page_script(false, false, key, endpoint, std::string(64, 'b'));
  // Searching with the quotes included shows that the address stands in the script as a complete
  // single-quoted literal.
  EXPECT_NE(with.find("'" + endpoint + "'"), std::string::npos);
  EXPECT_NE(with.find("'" + std::string(64, 'b') + "'"), std::string::npos);
  // Without an endpoint the script has none, and no key for it.
  const std::string without = shell::page_script(false, false, key);
  EXPECT_EQ(without.find("127.0.0.1"), std::string::npos);
  EXPECT_EQ(without.find(std::string(64, 'b')), std::string::npos);
  // Nothing that could close the script's literal gets in.
  const std::pair<std::string, std::string> refused[] = {
      {"http://evil.example/__ambermoor_call__", std::string(64, 'b')},
      {"http://127.0.0.1:1/x';alert(1);'", std::string(64, 'b')},
      {"http://127.0.0.1:1/x\\", std::string(64, 'b')},
      {endpoint, "b'+x+'"},
      {endpoint, ""},
  };
  // The cases are a host other than loopback, a quote that would end the literal, a backslash that
  // would escape its closing quote, a key with characters outside hex, and an empty key beside a
  // valid address. Each must throw instead of returning a script without the endpoint.
  for (const auto& [url, endpoint_key] : refused) {
    // Names the pair at fault in a failure message, since all the cases share one check.
    SCOPED_TRACE(url + " " + endpoint_key);
    EXPECT_THROW(shell::page_script(false, false, key, url, endpoint_key), std::invalid_argument);
  }
}

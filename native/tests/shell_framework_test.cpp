// The framework commands that need no window: the shell facility's target rule, the path facility and
// the event registry.
#include <gtest/gtest.h>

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

shell::Answer path(const std::string& cmd, const json& args) {
  auto a = shell::path_command("plugin:path|" + cmd, args,
                               [](const std::string& name) -> std::optional<std::string> {
                                 if (name == "home") return "/home/seller";
                                 return std::nullopt;
                               });
  EXPECT_TRUE(a.has_value()) << cmd;
  return a.value_or(shell::Answer::fail("not a path command"));
}

TEST(PathFacility, AnswersThePathFunctions) {
  struct Case {
    const char* cmd;
    json args;
    json value;
  };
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
    EXPECT_EQ(a.value, nlohmann::ordered_json(c.value)) << c.cmd << " " << c.args.dump();
  }
}

TEST(PathFacility, FailsWithATextOnBadArguments) {
  EXPECT_EQ(path("extname", {{"path", "/店铺/README"}}).kind, shell::Answer::Kind::Error);
  EXPECT_EQ(path("dirname", {{"path", "/"}}).kind, shell::Answer::Kind::Error);
  EXPECT_EQ(path("basename", json::object()).value, "command plugin:path|basename missing required key path");
  EXPECT_EQ(path("resolve_directory", {{"directory", "nowhere"}}).value, "unknown base directory: nowhere");
  EXPECT_FALSE(shell::path_command("plugin:path|bogus", json::object(), nullptr).has_value());
}

TEST(FrameworkTexts, ANulInAnyTextIsRefused) {
  const std::string nul("\0", 1);
  const json refused[] = {
      {{"path", "/店铺/a.png" + nul + ".txt"}},
      {{"paths", {"/a", "b" + nul}}},
      {{"options", {{"defaultPath", "/tmp" + nul}, {"filters", {{{"extensions", {"png" + nul}}}}}}}},
  };
  for (const auto& args : refused)
    EXPECT_EQ(shell::refuse_nul_texts("plugin:path|basename", args)->value,
              "command plugin:path|basename: a text argument holds a NUL character")
        << args.dump();
  EXPECT_FALSE(shell::refuse_nul_texts("plugin:shell|open", {{"path", "https://example.com/a b"}, {"n", 0}}));
}

struct Delivered {
  std::uint32_t handler;
  json message;
};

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
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].handler, 8u);
  EXPECT_EQ(
      got[0].message,
      (json{{"event", "ambermoor:gallery-updated"}, {"id", b.value}, {"payload", {{"rootPath", "/店铺"}}}}));
  got.clear();
  event(reg, got, "emit_to",
        {{"event", "ambermoor:gallery-updated"}, {"target", main_target}, {"payload", 1}});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].handler, 8u);

  // unlisten drops exactly that listener.
  got.clear();
  event(reg, got, "unlisten", {{"event", "ambermoor:gallery-updated"}, {"eventId", b.value}});
  event(reg, got, "emit", {{"event", "ambermoor:gallery-updated"}});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].handler, 9u);
  EXPECT_EQ(got[0].message["payload"], nullptr);
  event(reg, got, "unlisten", {{"event", "window:close-requested"}, {"eventId", a.value}});
  EXPECT_FALSE(reg.has_listener("window:close-requested"));
  (void)c;
}

TEST(EventFacility, RefusesBadEventNamesAndMissingKeys) {
  shell::EventRegistry reg;
  std::vector<Delivered> got;
  EXPECT_EQ(event(reg, got, "listen", {{"event", "a b"}, {"handler", 1}}).kind, shell::Answer::Kind::Error);
  EXPECT_EQ(event(reg, got, "listen", {{"event", "ok"}}).value,
            "command plugin:event|listen missing required key handler");
  EXPECT_EQ(event(reg, got, "emit", json::object()).value,
            "command plugin:event|emit missing required key event");
  EXPECT_FALSE(reg.has_listener("ok"));
}

}  // namespace

// The shell's routing and access decisions, without a window.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell/routing.h"

namespace {

using shell::Navigation;
using shell::Route;

TEST(Routing, OwnPagesAndLocalCalls) {
  // The bare origin, a path and a query all count as an own page.
  for (const char* own : {"ambermoor://localhost", "ambermoor://localhost/",
                          "ambermoor://localhost/index.html", "ambermoor://localhost/login?next=%2F"}) {
    EXPECT_TRUE(shell::is_own_page(own)) << own;
  }
  for (const char* other : {"", "ambermoor://localhost.evil.example/", "ambermoor://localhostx",
                            "ambermoor://127.0.0.1/", "http://localhost/", "about:blank"}) {
    EXPECT_FALSE(shell::is_own_page(other)) << other;
  }
}

TEST(Routing, OnlyPostsOfTheOwnTopFrameWithTheRunKeyAreCalls) {
  const std::string key = shell::new_call_key();
  // At four bits per hex digit, 64 digits carry 256 bits. The "key prefix" row below sends the
  // first 32 digits.
  ASSERT_EQ(key.size(), 64u);
  EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
  // Each call must make a new key; a constant would make the "key of another run" row meaningless.
  EXPECT_NE(shell::new_call_key(), key);
  const std::string page = "ambermoor://localhost/index.html";
  const std::string other_key = shell::new_call_key();
  // The sender's values are, in order, the request method, the address the view shows, the Origin
  // header and the key header.
  struct Case {
    const char* what;
    shell::CallSender sender;
    bool own;
  };
  // Method, shown address, origin and key must all fit. Several refused rows change one part of an
  // accepted call, such as GET for POST with the right key, so a failing row points to the check
  // that was lost.
  const Case cases[] = {
      // WebKit sends no Origin on the top frame's same-origin call.
      {"the page's call", {"POST", page, "", key}, true},
      {"the page's call with its Origin", {"POST", page, "ambermoor://localhost", key}, true},
      // A no-cors call from a data: or sandboxed frame: no Origin and no key header.
      {"no-cors from an opaque frame", {"POST", page, "", ""}, false},
      {"cors from an opaque frame", {"POST", page, "null", ""}, false},
      {"an opaque frame with a guessed key", {"POST", page, "null", other_key}, false},
      {"another origin with the key", {"POST", page, "https://evil.example", key}, false},
      {"a plain GET (an <img> or a top navigation)", {"GET", page, "", ""}, false},
      {"a GET with the key", {"GET", page, "", key}, false},
      {"a view away from the own pages", {"POST", "https://example.com/", "", key}, false},
      {"a view that shows nothing", {"POST", "", "", key}, false},
      {"a key of another run", {"POST", page, "", other_key}, false},
      {"a key prefix", {"POST", page, "", key.substr(0, 32)}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(shell::is_own_top_frame_call(c.sender, key), c.own) << c.what;
  EXPECT_FALSE(shell::is_own_top_frame_call({"POST", page, "", ""}, "")) << "no run key, no call";
}

// Copies by length, so NUL bytes and values above 127 in the test bodies survive.
shell::Bytes bytes_of(const std::string& s) { return shell::Bytes(s.begin(), s.end()); }

// Puts depth arrays inside one object, so the total is depth + 1 levels: nested(2) is {"x":[[]]},
// three levels deep.
std::string nested(std::size_t depth) {
  return "{\"x\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

// Checks the order of the decoder's steps as well as their results. The body of 300 opening braces
// is not valid JSON, yet the expected failure is the nesting one, so depth has to be judged before
// the parser runs.
TEST(Routing, CallBodiesAreBoundedInSizeAndNestingBeforeTheyAreParsed) {
  struct Case {
    const char* what;
    std::string body;
    bool raw;
    // No value means the body is accepted.
    std::optional<std::string> failure;
  };
  const std::string too_deep = "调用数据嵌套过深: 超过 256 层的上限";
  // The limit is 256 levels: nested(255) has exactly 256 and passes, nested(256) has 257 and
  // fails. The raw row needs its explicit length 5 because the text starts with a NUL, and its
  // brackets are not counted. In the string row, a scanner that took the escaped quote for the
  // string's end would count the 1000 braces after it.
  const Case cases[] = {
      {"an argument object", R"({"path":"/a","n":[1,{"b":null}]})", false, std::nullopt},
      {"no body", "", false, std::nullopt},
      {"raw bytes", std::string("\0\xff[[[", 5), true, std::nullopt},
      // The reproduction that crashed the host: 300,000 levels deep.
      {"300,000 levels", nested(300000), false, too_deep},
      {"one level over the limit", nested(256), false, too_deep},
      {"exactly the limit", nested(255), false, std::nullopt},
      {"objects count too", std::string(300, '{'), false, too_deep},
      // Brackets inside strings, escaped quotes included, are text.
      {"brackets in a string", "{\"x\":\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"}",
       false, std::nullopt},
      {"not JSON", "{\"x\":", false, "调用数据不是有效的 JSON"},
  };
  for (const Case& c : cases) {
    shell::Invoke call;
    call.command = "save_text_file";
    EXPECT_EQ(shell::decode_call_body(call, bytes_of(c.body), c.raw), c.failure) << c.what;
    if (c.failure) {
      // A refused call must not carry half-decoded data that a handler could act on.
      EXPECT_TRUE(call.args.is_null() && !call.raw_body) << c.what << ": the call is left unchanged";
    } else if (c.raw) {
      EXPECT_EQ(call.raw_body, bytes_of(c.body)) << c.what;
    } else {
      // A call without a body gets an empty object rather than null, so arguments can be looked up
      // in it as usual.
      EXPECT_EQ(call.args, c.body.empty() ? nlohmann::json::object() : nlohmann::json::parse(c.body))
          << c.what;
    }
  }
  // The size bound holds for raw bodies as well as JSON ones.
  for (bool raw : {false, true}) {
    shell::Invoke call;
    // 1022 letters and two quotes make exactly 1024 bytes, and the result is a valid JSON string,
    // so it passes in both modes.
    const shell::Bytes at_limit = bytes_of("\"" + std::string(1022, 'a') + "\"");
    EXPECT_EQ(shell::decode_call_body(call, at_limit, raw, 1024), std::nullopt) << raw;
    // One byte over the bound. The message gives this small limit in bytes, while the larger ones
    // are given in MiB.
    EXPECT_EQ(shell::decode_call_body(call, shell::Bytes(1025, '1'), raw, 1024),
              std::optional<std::string>("调用数据过大: 超过 1024 字节 的上限"))
        << raw;
  }
  EXPECT_EQ(shell::body_too_large_text(shell::kMaxCallBodyBytes), "调用数据过大: 超过 256 MiB 的上限");
}

TEST(Routing, RawBytesWithNamedArgumentsFillTheMemberThePointerNames) {
  const shell::Bytes bytes = {0, 255, 16};
  // The arguments percent-encoded, as the page's calling interface sends them.
  const std::string args = "%7B%22req%22%3A%7B%22root_path%22%3A%22%2F%E5%BA%97%22%2C%22data%22%3Anull%7D%7D";
  // The arguments above decode to {"req":{"root_path":"/店","data":null}}.
  shell::Invoke call;
  // The last argument is a JSON Pointer to the place for the bytes: /req/data replaces the null
  // there.
  ASSERT_EQ(shell::decode_call_body(call, bytes, true, 1024, args, "/req/data"), std::nullopt);
  // The bytes end up in one place: once they are in args, raw_body stays unset.
  EXPECT_FALSE(call.raw_body);
  EXPECT_EQ(call.args["req"]["root_path"], "/店");
  // The bytes become a JSON binary value, not an array of numbers, so a reader of this member has
  // to accept the binary type.
  ASSERT_TRUE(call.args["req"]["data"].is_binary());
  EXPECT_EQ(call.args["req"]["data"].get_binary(), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  // A new member of an existing object is fine; a pointer without an object to hold the bytes is refused.
  ASSERT_EQ(shell::decode_call_body(call, bytes, true, 1024, "%7B%7D", "/data"), std::nullopt);
  // The same Invoke is used again, so its args now hold the new object with data added.
  EXPECT_TRUE(call.args["data"].is_binary());
  // The bytes may go only into a member of an object that exists. "data" lacks the pointer's
  // leading slash, "/req/data" finds no req in {}, and "/req/0" and "/0" lead into arrays. The
  // last two rows show that the arguments pass the same syntax and depth checks as a JSON body.
  struct Case {
    std::string args, at;
    std::string failure;
  } refused[] = {
      {"%7B%7D", "", "调用数据无效: 字节参数的位置无效"},
      {"%7B%7D", "data", "调用数据无效: 字节参数的位置无效"},
      {"%7B%7D", "/req/data", "调用数据无效: 字节参数的位置无效"},
      {"%7B%22req%22%3A%5B%5D%7D", "/req/0", "调用数据无效: 字节参数的位置无效"},
      {"%5B%5D", "/0", "调用数据无效: 字节参数的位置无效"},
      {"%7Bx", "/data", shell::body_not_json_text()},
      {std::string(300, '[') + std::string(300, ']'), "/0", shell::body_too_deep_text(shell::kMaxCallDepth)},
  };
  for (const auto& k : refused) {
    // A fresh Invoke for each row; values left from an earlier call would hide whether a refusal
    // wrote anything.
    shell::Invoke untouched;
    EXPECT_EQ(shell::decode_call_body(untouched, bytes, true, 1024, k.args, k.at), k.failure)
        << k.args << k.at;
    EXPECT_TRUE(untouched.args.is_null() && !untouched.raw_body) << k.args;
  }
}

TEST(Routing, FrameworkCommandsPassTheAccessTableAndOwnCommandsNeedALocalCaller) {
  shell::AllowedCommands table;
  // The grant names one window and the local context, so a call has to meet both. The rows below
  // break each in turn.
  table["plugin:window|title"] = {shell::CommandGrant{{"main"}, {}, shell::ExecutionContext::Local}};
  struct Case {
    std::string command;
    shell::Caller caller;
    Route::Kind kind;
    std::string refusal;
  };
  // The "plugin:" prefix, colon included, selects the access table; "plugin|window" lacks it and
  // is routed as a program command. A framework command without an entry, such as
  // plugin:window|close, is refused even for the main window.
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
  // An outside https address opens externally after a user gesture or as a new window; a page that
  // moves itself there without either is ignored. For file: and javascript: addresses neither
  // helps. The call path lies on the own origin, so it has to be ruled out before own pages are
  // allowed.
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
      // The IPC path answers calls only: a frame that sends the window there (GET or form POST) is ignored.
      {"ambermoor://localhost/__ambermoor_ipc__/quit_app", false, false, Navigation::Ignore},
      {"ambermoor://localhost/__ambermoor_ipc__/plugin%3Awindow%7Chide", false, true, Navigation::Ignore},
      {"ambermoor://localhost/__ambermoor_ipc__", false, false, Navigation::Ignore},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shell::navigation_decision(c.uri, c.new_window, c.gesture), c.verdict)
        << c.uri << " new_window=" << c.new_window << " gesture=" << c.gesture;
  }
}

}  // namespace

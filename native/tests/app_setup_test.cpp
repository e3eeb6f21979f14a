/*
 * Runs the program's event handlers, command dispatch and setup step against `FakeApp` and
 * `FakeWindow`, which write down what they are asked to do instead of doing it. A test calls a
 * function of `app`, then compares the recorded calls, exit codes, tray options and endpoint with
 * what it expects. The order within `calls` counts, since whole vectors are compared. The setup
 * test also opens real loopback sockets to reach the file server that setup starts. The last test
 * needs no fake and reads the built context directly.
 */
#include <algorithm>
// The setup step, the tray and second-instance handlers, the program's window commands and its context,
// against a recording application.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/command_table.h"
#include "app/context.h"
#include "app/setup.h"
#include "platform/known_folders.h"
#include "shop/shop_commands.h"
#include "support/temp_dir.h"
#include "video/video_commands.h"
#include "video/video_env.h"

namespace {

// A window that keeps one ordered list of requests for all its methods. Only the inspector calls
// change state; `show` and `hide` leave `visible` alone, so a test that needs a hidden window must
// set the field itself.
class FakeWindow : public shell::Window {
 public:
  explicit FakeWindow(std::string label) : label_(std::move(label)) {}
  std::vector<std::string> calls;
  // Makes requests report failure although they are still recorded, which shows whether a handler
  // goes on to its next request after one fails.
  bool requests_fail = false;
  bool visible = true;
  bool devtools = false;

  const std::string& label() const override { return label_; }
  bool show() override { return record("show"); }
  bool hide() override { return record("hide"); }
  bool unminimize() override { return record("unminimize"); }
  bool set_focus() override { return record("focus"); }
  bool is_visible() const override { return visible; }
  void request_close() override { calls.push_back("close"); }
  bool is_devtools_open() const override { return devtools; }
  void open_devtools() override {
    calls.push_back("open_devtools");
    // The flag has to follow the call, because a toggle asks `is_devtools_open` to choose between
    // opening and closing.
    devtools = true;
  }
  void close_devtools() override {
    calls.push_back("close_devtools");
    devtools = false;
  }
  void emit(const std::string&, const nlohmann::json&) override {}
  std::string current_url() const override { return "ambermoor://localhost/index.html"; }

 private:
  bool record(const char* what) {
    // Recorded before the result is chosen, so a failed request shows up in `calls` too.
    calls.push_back(what);
    return !requests_fail;
  }
  std::string label_;
};

// An application with at most one window, owned as a member. `window` and the endpoint caller hand
// out pointers into this object, so it must outlive whatever `setup_app` or a handler keeps from
// it.
class FakeApp : public shell::App {
 public:
  shell::AppConfig cfg;
  FakeWindow main{"main"};
  bool has_main = true;
  std::vector<int> exits;
  std::vector<shell::TrayOptions> trays;

  const shell::AppConfig& config() const override { return cfg; }
  shell::Window* window(const std::string& label) override {
    // Other labels, and "main" itself once `has_main` is false, give null, which is how the tests
    // play a window that is gone.
    return label == "main" && has_main ? &main : nullptr;
  }
  // Returns to the caller, so code after an exit request still runs and a second request would
  // show as a second entry.
  void exit(int code) override { exits.push_back(code); }
  bool create_tray(const shell::TrayOptions& options, std::string&) override {
    // The options are kept as a copy, which lets a test invoke the menu callback after setup has
    // returned.
    trays.push_back(options);
    return true;
  }
  bool tray_shown() const override { return tray_host; }
  bool tray_host = false;
  // The call endpoint offered, and the calls that came by it (answered at once with their command).
  std::string endpoint_label, endpoint, endpoint_key;
  std::vector<std::pair<std::string, shell::EndpointCall>> endpoint_calls;
  shell::EndpointCaller offer_call_endpoint(const std::string& label, const std::string& url,
                                            const std::string& key) override {
    endpoint_label = label;
    endpoint = url;
    endpoint_key = key;
    return [this, label](shell::EndpointCall call, std::function<void(shell::EncodedReply)> done) {
      // Must be built before the call is moved into the list on the next line. The inner quotes
      // make the body a JSON string, for example "ran read_file".
      const std::string text = "\"ran " + call.command + "\"";
      endpoint_calls.emplace_back(label, std::move(call));
      done({200, "application/json", shell::Bytes(text.begin(), text.end())});
    };
  }
};

using Ev = shell::TrayIconEvent;

TEST(TrayIconEvent, OnlyAReleasedLeftClickShowsTheWindow) {
  struct Case {
    Ev event;
    bool shows;
  };
  const Case cases[] = {
      {{Ev::Kind::Click, Ev::Button::Left, Ev::State::Up}, true},
      {{Ev::Kind::Click, Ev::Button::Left, Ev::State::Down}, false},
      {{Ev::Kind::DoubleClick, Ev::Button::Left, Ev::State::Up}, false},
      {{Ev::Kind::Click, Ev::Button::Right, Ev::State::Up}, false},
      {{Ev::Kind::Click, Ev::Button::Middle, Ev::State::Up}, false},
      {{Ev::Kind::Enter, Ev::Button::Left, Ev::State::Up}, false},
      {{Ev::Kind::Move, Ev::Button::Left, Ev::State::Up}, false},
      {{Ev::Kind::Leave, Ev::Button::Left, Ev::State::Up}, false},
  };
  for (const Case& c : cases) {
    // A fresh application for each case, so no recorded call carries over. Each refused event
    // differs from the accepted one in a single field: kind, button or state.
    FakeApp app;
    app::on_tray_icon_event(app, c.event);
    // Shown and focused, never un-minimised by the tray.
    const std::vector<std::string> expected =
        c.shows ? std::vector<std::string>{"show", "focus"} : std::vector<std::string>{};
    EXPECT_EQ(app.main.calls, expected);
    EXPECT_TRUE(app.exits.empty());
  }
}

TEST(TrayMenuEvent, ShowQuitAndUnknownItems) {
  FakeApp app;
  app::on_tray_menu_event(app, "show");
  EXPECT_EQ(app.main.calls, (std::vector<std::string>{"show", "focus"}));
  app::on_tray_menu_event(app, "other");
  // Still the two calls from "show": an unknown item id does nothing.
  EXPECT_EQ(app.main.calls.size(), 2u);
  EXPECT_TRUE(app.exits.empty());
  app::on_tray_menu_event(app, "quit");
  EXPECT_EQ(app.exits, std::vector<int>{0});

  FakeApp gone;
  // `window` now returns null, so both handlers must cope without a window to show.
  gone.has_main = false;
  app::on_tray_menu_event(gone, "show");
  app::on_tray_icon_event(gone, {Ev::Kind::Click, Ev::Button::Left, Ev::State::Up});
  EXPECT_TRUE(gone.main.calls.empty());
}

TEST(SecondInstance, ShowsUnminimisesAndFocusesEvenWhenRequestsFail) {
  FakeApp app;
  app.main.requests_fail = true;
  app::on_second_instance(app);
  EXPECT_EQ(app.main.calls, (std::vector<std::string>{"show", "unminimize", "focus"}));
  FakeApp gone;
  gone.has_main = false;
  app::on_second_instance(gone);
  EXPECT_TRUE(gone.main.calls.empty());
}

// Sends calls through the full command table as a window would. The framework builds a new fixture
// for each test, so the recorded calls and exits start empty every time.
class CommandTableTest : public ::testing::Test {
 protected:
  app::HostState host{4242};
  ipc::CommandTable table = app::build_command_table();
  FakeApp app;

  std::optional<shell::Answer> call(const std::string& name, shell::Window& caller,
                                    nlohmann::json args = nlohmann::json::object()) {
    // The result is empty when the table has no such command; a refused call is an answer of kind
    // Error instead.
    return app::dispatch_command(table, host, app, caller,
                                 shell::Invoke{name, std::move(args), std::nullopt});
  }
};

TEST_F(CommandTableTest, WindowCommandsAndQueries) {
  auto version = call("app_version", app.main);
  ASSERT_TRUE(version);
  EXPECT_EQ(version->value, "0.1.0");
  // toggle_devtools opens, then closes, the calling window's inspector; payloads are ignored.
  EXPECT_EQ(call("toggle_devtools", app.main, {{"x", 1}})->value, nullptr);
  // The first call left the inspector flag set, so this one takes the closing branch.
  EXPECT_EQ(call("toggle_devtools", app.main)->value, nullptr);
  EXPECT_EQ(app.main.calls, (std::vector<std::string>{"open_devtools", "close_devtools"}));
  EXPECT_TRUE(app.exits.empty());
  EXPECT_EQ(call("quit_app", app.main)->kind, shell::Answer::Kind::Value);
  EXPECT_EQ(app.exits, std::vector<int>{0});
  // The tray is offered only while a tray host shows the icon.
  EXPECT_EQ(call("tray_available", app.main)->value, false);
  app.tray_host = true;
  EXPECT_EQ(call("tray_available", app.main)->value, true);
  // The port comes with the call context.
  const auto port = call("get_file_server_port", app.main)->value;
  // Checked apart from the value, because JSON numbers compare equal across signed and unsigned
  // types.
  EXPECT_TRUE(port.is_number_unsigned());
  EXPECT_EQ(port, 4242);
}

TEST_F(CommandTableTest, HoldsTheApplicationsCommandsAndEveryShopAndVideoCommand) {
  // The shop's and the video's own suites check their lists, and WindowCommandsAndQueries calls each of
  // the application's; here the table must hold exactly those three registrations.
  ipc::CommandTable app_table;
  app::register_app_commands(app_table);
  ipc::CommandTable shop_table;
  shop::register_shop_commands(shop_table, shop::ShopCommandEnv{});
  ipc::CommandTable video_table;
  video::register_video_commands(video_table, video::default_video_env());
  std::vector<std::string> expected;
  for (const auto* module : {&app_table, &shop_table, &video_table})
    for (const auto& name : module->names()) expected.push_back(name);
  // Both lists are sorted because vectors compare by position and the order of registration is of
  // no interest here.
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> names = table.names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, expected);
  // The expected list comes from the same registration functions, so a command dropped from one of
  // them would vanish from both sides. The fixed total catches that, and must be changed along
  // with the commands.
  EXPECT_EQ(names.size(), 33u);
}

TEST_F(CommandTableTest, RepliesKeepTheRecordsMemberOrder) {
  testing_support::TempDir shop;
  testing_support::write_text(shop / "a.png", "png");
  auto listed = call("list_files", app.main, {{"root_path", shop.str()}, {"category", ""}});
  ASSERT_TRUE(listed);
  // Compared as text, since comparing parsed objects could hide a change in member order. The size
  // 3 is the length of "png".
  EXPECT_EQ(listed->value.dump(), R"([{"name":"a.png","size":3,"is_dir":false}])");
}

TEST_F(CommandTableTest, UnknownNamesAndOtherWindows) {
  // `access_test` lets this name through, as it is no plugin command, but the table does not hold
  // it, so the result is empty rather than an error.
  EXPECT_FALSE(call("list_file", app.main).has_value());
  FakeWindow other("settings");
  auto refused = call("quit_app", other);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->kind, shell::Answer::Kind::Error);
  EXPECT_EQ(refused->value, "Command quit_app not allowed by ACL");
  // The refusal must come before the command runs: no exit was requested.
  EXPECT_TRUE(app.exits.empty());
}

TEST(SetupApp, FallsBackToAFreePortAndBuildsTheTray) {
  // Hold 47531 ourselves; if something else already holds it, it is taken all the same.
  const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
  // A connection of an earlier run may linger in TIME_WAIT on that port; take it over all the same.
  const int reuse = 1;
  ::setsockopt(holder, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  // Used three times: to hold the preferred port, then, with only the port changed, for both
  // client connections.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(47531);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(holder, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) ::listen(holder, 1);

  FakeApp app;
  app.cfg.default_icon = app::default_icon();
  app::HostState host;
  EXPECT_EQ(host.file_server_port, 0);
  std::string error;
  testing::internal::CaptureStderr();
  const bool ok = app::setup_app(app, host, error);
  // Capture ends before the assertion below, which may leave the test early and would otherwise
  // leave stderr redirected.
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(ok) << error;
  const std::uint16_t port = host.file_server_port;
  EXPECT_NE(port, 0);
  EXPECT_NE(port, 47531);
  // The whole output is compared, so setup may print nothing else on stderr when it succeeds.
  EXPECT_EQ(err, "[file-server] 启动于 127.0.0.1:" + std::to_string(port) + "\n");

  // The server answers on that port (an empty 404 for a path that is not a served file).
  const int client = ::socket(AF_INET, SOCK_STREAM, 0);
  addr.sin_port = htons(port);
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const std::string req =
      "GET /nothing HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n";
  ASSERT_EQ(::send(client, req.data(), req.size(), 0), ssize_t(req.size()));
  // Zero-filled and read one byte short, so the text is always terminated for the string built
  // from it.
  char buf[64] = {};
  ASSERT_GT(::recv(client, buf, sizeof buf - 1, 0), 0);
  // `rfind` with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(std::string(buf).rfind("HTTP/1.1 404", 0), 0u) << buf;
  ::close(client);
  ::close(holder);

  // Window "main" is offered the server's call endpoint with a fresh key, and a keyed call reaches the
  // application as a call of that window.
  EXPECT_EQ(app.endpoint_label, "main");
  EXPECT_EQ(app.endpoint, "http://127.0.0.1:" + std::to_string(port) + "/__ambermoor_call__");
  ASSERT_EQ(app.endpoint_key.size(), 64u);
  const int caller = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(::connect(caller, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // The content length of 2 covers the body "{}" and must change with it. The key is the one setup
  // offered to the application.
  const std::string call = "POST /__ambermoor_call__ HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                           "\r\nOrigin: ambermoor://localhost\r\nX-Ambermoor-Key: " + app.endpoint_key +
                           "\r\nX-Ambermoor-Command: read_file\r\nContent-Type: application/json\r\n"
                           "Content-Length: 2\r\nConnection: close\r\n\r\n{}";
  ASSERT_EQ(::send(caller, call.data(), call.size(), 0), ssize_t(call.size()));
  std::string answer;
  // The reply may arrive in pieces, so reading goes on until the expected body text is there. A
  // closed connection or an error gives 0 or less and fails the test instead of looping.
  for (char chunk[4096]; answer.find("\"ran read_file\"") == std::string::npos;) {
    const ssize_t n = ::recv(caller, chunk, sizeof chunk, 0);
    ASSERT_GT(n, 0) << answer;
    answer.append(chunk, std::size_t(n));
  }
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
  ::close(caller);
  // Exactly one: the earlier GET for an unknown path must not have reached the application. The
  // fake records a call before it answers, so the entry exists once the reply has been read.
  ASSERT_EQ(app.endpoint_calls.size(), 1u);
  EXPECT_EQ(app.endpoint_calls[0].first, "main");
  EXPECT_EQ(std::string(app.endpoint_calls[0].second.body.begin(), app.endpoint_calls[0].second.body.end()),
            "{}");

  ASSERT_EQ(app.trays.size(), 1u);
  const shell::TrayOptions& tray = app.trays[0];
  EXPECT_EQ(tray.tooltip, "霁翎楼图创");
  ASSERT_EQ(tray.menu.size(), 2u);
  EXPECT_EQ(tray.menu[0].id, "show");
  EXPECT_EQ(tray.menu[0].text, "显示窗口");
  EXPECT_EQ(tray.menu[1].id, "quit");
  EXPECT_EQ(tray.menu[1].text, "退出");
  // The tray reuses the configured default icon, which is why the test sets it before running
  // setup.
  EXPECT_EQ(tray.icon.rgba, app.cfg.default_icon.rgba);
  // Runs the callback stored in the options, showing that the menu is wired to the quit action and
  // not merely labelled so.
  tray.on_menu(app, "quit");
  EXPECT_EQ(app.exits, std::vector<int>{0});
}

TEST(SetupApp, FailsWithoutADefaultIcon) {
  FakeApp app;
  std::string error;
  testing::internal::CaptureStderr();
  app::HostState host;
  // `cfg.default_icon` was left unset here. Setup must report this through its result and the
  // error text, without creating a tray.
  EXPECT_FALSE(app::setup_app(app, host, error));
  // Called only to end the capture; what was printed does not matter here.
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(app.trays.empty());
}

TEST(AppContext, CarriesTheProgramsIdentityAndWindow) {
  // A bundle without files is enough, as the identity and window settings do not come from it. It
  // also explains the last check, where even the entry page is not found.
  const bundle::PageBundle empty({}, {}, {});
  const app::AppContext ctx = app::build_app_context(empty);
  const shell::AppConfig& c = ctx.shell;
  EXPECT_EQ(c.product_name, "KESTRO");
  EXPECT_EQ(c.version, "0.1.0");
  // Two dots mean an identifier of three parts.
  EXPECT_EQ(std::count(c.identifier.begin(), c.identifier.end(), '.'), 2) << c.identifier;
  EXPECT_EQ(ctx.package.description, "KESTRO - AI电商美工制图客户端");
  EXPECT_EQ(ctx.package.package_name, "ambermoor-client");
  ASSERT_EQ(c.windows.size(), 1u);
  const shell::WindowConfig& w = c.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "quelvo - 电商图创工作台");
  EXPECT_EQ(std::vector<int>({w.width, w.height, w.min_width, w.min_height}),
            std::vector<int>({1280, 800, 960, 600}));
  EXPECT_EQ(c.default_icon.width, 16);
  EXPECT_EQ(c.default_icon.height, 16);
  // 16 × 16 pixels with 4 bytes each make 1024.
  EXPECT_EQ(c.default_icon.rgba.size(), 1024u);
  // The same total as the access table's own test expects, so both change together when a command
  // is granted or withdrawn.
  EXPECT_EQ(c.allowed_commands.size(), 95u);
  // The web view's profile stays in the user's data folder.
  EXPECT_EQ(std::filesystem::path(c.profile_dir).parent_path().parent_path(), platform::data_dir());
  EXPECT_FALSE(c.pages("/index.html").has_value());
}

}  // namespace

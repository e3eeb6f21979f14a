/*
 * Starts the process's loopback file server and tray, and answers tray, second-launch and window
 * commands. setup_app binds the server, publishes its port, connects keyed page calls to the shell
 * and only then starts the server thread, because the event loops copy the port and call key when
 * they are built. A page call travels from the server through the shell's caller, and its reply
 * returns through the callback the server supplied. The handlers look up the window "main" on each
 * event instead of keeping a pointer to it.
 */
#include "app/setup.h"

#include <iostream>
#include <system_error>
#include <thread>

#include "app/context.h"
#include "fileserver/file_server.h"
#include "shell/routing.h"

namespace app {

namespace {

// Compares the characters, not the addresses, and does so at compile time, so header names that
// drift apart stop the build.
constexpr bool same_text(std::string_view a, std::string_view b) { return a == b; }
// The page script names the headers the file server reads.
static_assert(same_text(fileserver::kCallKeyHeader, shell::kCallKeyHeader));
static_assert(same_text(fileserver::kCallCommandHeader, shell::kCallCommandHeader));
static_assert(same_text(fileserver::kCallArgsHeader, shell::kCallArgsHeader));
static_assert(same_text(fileserver::kCallBytesAtHeader, shell::kCallBytesAtHeader));

// Calls with bytes come to the file server, keyed, and run as calls of window "main".
void take_page_calls(shell::App& app, fileserver::FileServer& server) {
  // A fresh random key is made on each start and given to both sides: the shell's endpoint and the
  // server's check.
  const std::string key = fileserver::new_call_key();
  shell::EndpointCaller run = app.offer_call_endpoint(
      kMainWindow, "http://127.0.0.1:" + std::to_string(server.port()) + fileserver::kCallPath, key);
  // `run` is captured by copy because the handler is used long after this function has returned.
  // The reply may come from another thread: the server posts it to the mailbox of the loop that
  // owns the connection.
  server.take_calls(key, app.config().max_call_body_bytes,
                    [run](fileserver::Call call, std::function<void(fileserver::CallReply)> reply) {
                      run({std::move(call.command), std::move(call.content_type), std::move(call.args),
                           std::move(call.bytes_at), std::move(call.body)},
                          [reply = std::move(reply)](shell::EncodedReply r) {
                            reply({r.status, std::move(r.content_type), std::move(r.body)});
                          });
                    });
}

void show_and_focus(shell::App& app) {
  if (shell::Window* w = app.window(kMainWindow)) {
    w->show();
    w->set_focus();
  }
}

}  // namespace

bool setup_app(shell::App& app, HostState& host, std::string& error) {
  // The server lives for the whole process, like its thread.
  auto* server = new fileserver::FileServer(shell::kPageOrigin);
  // Port 0 lets the system pick a free port. The second attempt works on the same object because a
  // failed bind leaves its port at 0.
  if (!server->bind("127.0.0.1:47531") && !server->bind("127.0.0.1:0")) {
    error = "无法启动文件服务器";
    // No thread knows the server yet, so it can still be deleted here.
    delete server;
    return false;
  }
  // Written once, before the server thread starts and before the page can ask for it.
  host.file_server_port = server->port();
  std::cerr << "[file-server] 启动于 127.0.0.1:" << host.file_server_port << "\n";
  take_page_calls(app, *server);
  try {
    // The detached thread uses the raw pointer until the process ends, so the server must not be
    // deleted from here on.
    std::thread([server] { fileserver::run_file_server(*server); }).detach();
  } catch (const std::system_error&) {
    error = "failed to spawn thread";
    return false;
  }

  shell::TrayOptions tray;
  tray.id = "ambermoor-kestro";
  tray.icon = app.config().default_icon;
  if (tray.icon.rgba.empty()) {
    error = "the application context has no default window icon";
    return false;
  }
  tray.tooltip = "霁翎楼图创";
  // The first text of each pair is the id that on_tray_menu_event compares, so change both
  // together; the second is the label.
  tray.menu = {{"show", "显示窗口"}, {"quit", "退出"}};
  tray.on_menu = on_tray_menu_event;
  tray.on_icon = on_tray_icon_event;
  return app.create_tray(tray, error);
}

void on_tray_icon_event(shell::App& app, const shell::TrayIconEvent& event) {
  if (event.kind == shell::TrayIconEvent::Kind::Click && event.button == shell::TrayIconEvent::Button::Left &&
      event.state == shell::TrayIconEvent::State::Up) {
    show_and_focus(app);
  }
}

void on_tray_menu_event(shell::App& app, const std::string& item_id) {
  if (item_id == "show") {
    show_and_focus(app);
  } else if (item_id == "quit") {
    app.exit(0);
  }
}

void on_second_instance(shell::App& app) {
  shell::Window* w = app.window(kMainWindow);
  if (w == nullptr) return;
  w->show();
  // show_and_focus leaves out this step; here it comes before focus is requested.
  w->unminimize();
  w->set_focus();
}

void quit_app(shell::App& app) { app.exit(0); }

void toggle_devtools(shell::Window& caller) {
  // The state is read from the window each time, so there is no flag that could go stale.
  if (caller.is_devtools_open()) {
    caller.close_devtools();
  } else {
    caller.open_devtools();
  }
}

}  // namespace app

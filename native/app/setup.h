#pragma once
// The setup step (loopback file server and tray), the tray and second-instance handlers, and the window
// commands of the program.

#include <cstdint>
#include <string>

#include "shell/shell.h"

namespace app {

// What the setup step leaves for the commands.
struct HostState {
  // The loopback file server's port: 0 until setup_app stores the bound port, never changed after.
  std::uint16_t file_server_port = 0;
};

// Runs once after the window "main" exists: binds the file server to 127.0.0.1:47531, else any free port,
// stores the port in `host`, starts the server's thread and builds the tray. False with `error` set when
// start-up must stop.
bool setup_app(shell::App& app, HostState& host, std::string& error);

// Tray icon: a left click that was released shows and focuses the window "main"; everything else is ignored.
void on_tray_icon_event(shell::App& app, const shell::TrayIconEvent& event);
// Tray menu: "show" shows and focuses the window "main", "quit" ends the application with code 0.
void on_tray_menu_event(shell::App& app, const std::string& item_id);
// A later launch handed over: show, un-minimise and focus the window "main" (each failure ignored).
void on_second_instance(shell::App& app);

// quit_app: the application exits with code 0.
void quit_app(shell::App& app);
// toggle_devtools: opens the calling window's inspector when it is closed, else closes it.
void toggle_devtools(shell::Window& caller);

}  // namespace app

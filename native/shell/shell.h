#pragma once
// Module shell: our desktop web-view framework; this header is its API, the GTK backend is in gtk/.
//
// Our thin desktop web-view framework: one application with its event loop, windows by label, each with one
// web view on the program's own pages, page-to-host calls by command name, events to the page, devtools,
// native dialogs and a tray icon. This header is all the rest of the host sees; the GTK/WebKitGTK backend
// lives in shell/gtk/.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "shell/acl.h"

namespace shell {

using Bytes = std::vector<std::uint8_t>;

// The scheme and origin of the program's own pages. Page-to-host calls are POSTs to kIpcPath of it.
inline constexpr const char* kPageScheme = "ambermoor";
inline constexpr const char* kPageOrigin = "ambermoor://localhost";
inline constexpr const char* kIpcPath = "/__ambermoor_ipc__/";
// The largest call body the host reads by default, raw bytes included (a 64 MiB image sent as a list of
// numbers fits).
inline constexpr std::size_t kMaxCallBodyBytes = std::size_t(256) << 20;
// Local files for the page: asset://localhost/<URL-encoded absolute path>.
inline constexpr const char* kAssetScheme = "asset";

// One page file: its bytes and content type.
struct PageFile {
  Bytes body;
  std::string content_type;
};
// Serves a request path of the page origin ("/", "/index.html", "/login"); nullopt answers 404.
using PageServer = std::function<std::optional<PageFile>(const std::string& request_path)>;

// A 16 x 16 (or any size) image of 8-bit RGBA pixels.
struct Icon {
  int width = 0;
  int height = 0;
  Bytes rgba;
};

struct WindowConfig {
  std::string label;
  std::string url;  // a path of the page origin, e.g. "index.html"
  std::string title;
  int width = 800;
  int height = 600;
  int min_width = 0;  // 0: no minimum
  int min_height = 0;
  bool resizable = true;
  bool visible = true;
  bool focus = true;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;   // reverse-DNS application id; also the single-instance key
  std::string profile_dir;  // where the web view keeps its storage between runs
  std::vector<WindowConfig> windows;
  Icon default_icon;
  AllowedCommands allowed_commands;
  PageServer pages;
  // Opens an http/https/mailto/tel address with the system's handler (shell facility, external links).
  std::function<bool(const std::string& uri, std::string& error)> open_uri;
  // Lets WebKitWebDriver drive the window (see automation_requested()).
  bool allow_automation = false;
  // The largest call body read; a longer one fails with its text and runs nothing.
  std::size_t max_call_body_bytes = kMaxCallBodyBytes;
};

// Environment switch that lets the host be driven by WebKitWebDriver: AMBERMOOR_AUTOMATION=1.
bool automation_requested();

class App;

class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;
  // Each request may fail (the window is going away); false then.
  virtual bool show() = 0;
  virtual bool hide() = 0;
  virtual bool unminimize() = 0;
  virtual bool set_focus() = 0;
  virtual bool is_visible() const = 0;
  // Asks the window to close as its title bar's close button does: offered to the page's
  // "window:close-requested" listener when there is one, else the application ends.
  virtual void request_close() = 0;
  virtual bool is_devtools_open() const = 0;
  virtual void open_devtools() = 0;
  virtual void close_devtools() = 0;
  // Sends an event to the page's listeners of that event name (main loop only).
  virtual void emit(const std::string& event, const nlohmann::json& payload) = 0;
  // The same from any thread: the event is delivered from the main loop.
  virtual void post_emit(const std::string& event, const nlohmann::json& payload) { emit(event, payload); }
  // The address the web view shows now.
  virtual std::string current_url() const = 0;
};

// One call from the page.
struct Invoke {
  std::string command;
  nlohmann::json args;            // the JSON argument object (null with a raw body)
  std::optional<Bytes> raw_body;  // set when the page sent raw bytes
};

// The answer to one call.
struct Answer {
  enum class Kind { Value, Bytes, Error };
  Kind kind = Kind::Value;
  nlohmann::ordered_json value;  // the value (members in the order given), or for an error its text
  Bytes bytes;

  static Answer ok(nlohmann::ordered_json v = nullptr) { return {Kind::Value, std::move(v), {}}; }
  static Answer raw(Bytes b) { return {Kind::Bytes, nullptr, std::move(b)}; }
  static Answer fail(std::string text) { return {Kind::Error, std::move(text), {}}; }
};

// The program's handler of its own commands (names without "plugin:"). nullopt: not one of its commands;
// the page's call then fails with "Command <name> not found". With command threads (AppBuilder) it runs on
// a worker thread for every command but those kept on the main loop: there it may read the caller's label
// and nothing else of the application or the window.
using CommandHandler = std::function<std::optional<Answer>(App&, Window& caller, const Invoke&)>;

// A call that came by the program's own loopback endpoint instead of the page scheme, already checked
// there (its sender holds the key the window's page script was given), as received: the command name
// percent-encoded, the body's content type, the argument and byte-position headers, the body.
struct EndpointCall {
  std::string command;
  std::string content_type;
  std::string args;
  std::string bytes_at;
  Bytes body;
};

// The reply to a call as it goes back over HTTP: the status, content type and body the page scheme
// would answer.
struct EncodedReply {
  int status = 200;
  std::string content_type;
  Bytes body;
};

// Runs a call that came by the endpoint: the same decoding, routing, threads, replies and error texts as
// by the page scheme. `done` gets the reply once, from the main loop or a command thread. Callable from
// any thread, also after the application has ended (the call is then refused).
using EndpointCaller = std::function<void(EndpointCall call, std::function<void(EncodedReply)> done)>;

struct TrayMenuItem {
  std::string id;
  std::string text;
};

struct TrayIconEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave };
  enum class Button { Left, Right, Middle };
  enum class State { Up, Down };
  Kind kind = Kind::Click;
  Button button = Button::Left;
  State state = State::Up;
};

struct TrayOptions {
  std::string id;
  Icon icon;
  std::string tooltip;
  std::vector<TrayMenuItem> menu;
  std::function<void(App&, const std::string& item_id)> on_menu;
  std::function<void(App&, const TrayIconEvent&)> on_icon;
};

struct FileDialogOptions {
  std::string title;
  bool directory = false;
  bool multiple = false;
  std::string default_path;
  // Name and extensions (without dots) of each filter.
  std::vector<std::pair<std::string, std::vector<std::string>>> filters;
};

class App {
 public:
  virtual ~App() = default;
  virtual const AppConfig& config() const = 0;
  // The window of that label, or nullptr.
  virtual Window* window(const std::string& label) = 0;
  // Ends the event loop; run() then returns `code`.
  virtual void exit(int code) = 0;
  // Builds the tray icon; a missing tray host is not an error (the icon then just does not show).
  virtual bool create_tray(const TrayOptions& options, std::string& error) = 0;
  // Whether a tray host shows that icon, so that a hidden window can be brought back through it. False
  // before create_tray and while the desktop has no tray host. Callable from any thread.
  virtual bool tray_shown() const = 0;
  // Offers the pages of window `label` a second road for calls with bytes: POSTs to `endpoint` (an http
  // address of the program's own on loopback) with `key` in the call-key header. Takes effect for the
  // pages the window loads after it; call it in the setup step, before the first page loads. Answers the
  // function that runs a call that came by that road as a call of that window by the page scheme.
  virtual EndpointCaller offer_call_endpoint(const std::string& label, const std::string& endpoint,
                                             const std::string& key) = 0;
};

// A modal chooser on the main thread. The chosen paths, or nullopt when the user cancels.
std::optional<std::vector<std::string>> choose_files(const FileDialogOptions& options);

// Registration of the application, in the order the program needs.
class AppBuilder {
 public:
  // Hand-over: a later launch with the same identifier ends with code 0 and this runs in the running copy.
  AppBuilder& single_instance(std::function<void(App&)> on_second_instance);
  // The shell facility (plugin:shell|open and the _blank link script).
  AppBuilder& shell_facility();
  // The dialog facility (plugin:dialog|* and the alert/confirm script).
  AppBuilder& dialog_facility();
  // Runs once after the windows with create=true exist; an error stops start-up.
  AppBuilder& setup(std::function<bool(App&, std::string& error)> hook);
  AppBuilder& command_handler(CommandHandler handler);
  // The program's own commands run on `threads` worker threads, so that a long one (a download, a film)
  // leaves the window and the other calls running; the commands `on_main_loop` names (those that touch the
  // application or a window) and every framework command stay on the main loop. Each reply is finished from
  // the main loop. Without this every command runs on the main loop.
  AppBuilder& command_threads(std::size_t threads,
                              std::function<bool(const std::string& command)> on_main_loop);

  // Runs the application until it exits; its exit code. -1 with `error` set when it cannot run. When a
  // command still runs on a worker thread two seconds after the loop ended, the process ends right there
  // with the code (a command cannot be stopped halfway, and it may use what the program frees on its way
  // out).
  int run(AppConfig config, std::string& error);

 private:
  std::function<void(App&)> on_second_instance_;
  bool shell_ = false;
  bool dialog_ = false;
  std::function<bool(App&, std::string&)> setup_;
  CommandHandler handler_;
  std::size_t command_threads_ = 0;
  std::function<bool(const std::string&)> on_main_loop_;
};

}  // namespace shell

// GTK 3 + WebKitGTK 4.1 backend of the shell: the application, its windows and web views, the page and
// asset schemes, page-to-host calls, the framework commands that need a window, dialogs and the tray.
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>

#include "shell/framework.h"
#include "shell/routing.h"
#include "shell/shell.h"
#include "shell/worker_pool.h"

namespace shell {

using nlohmann::json;
// Replies of the framework commands keep their members in the order written here.
using ordered = nlohmann::ordered_json;

bool automation_requested() {
  const char* v = std::getenv("AMBERMOOR_AUTOMATION");
  return v != nullptr && std::strcmp(v, "1") == 0;
}

namespace {

// Calls, their replies and posted events run at the loop's default priority. At the idle priority they
// wait behind every redraw, and while the page animates (a busy machine, software rendering) they can
// wait without end.
constexpr gint kLoopPriority = G_PRIORITY_DEFAULT;

GdkPixbuf* pixbuf_from_icon(const Icon& icon) {
  if (icon.width <= 0 || icon.height <= 0 || icon.rgba.size() != std::size_t(icon.width) * icon.height * 4) {
    return nullptr;
  }
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pb =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4);
  g_bytes_unref(bytes);
  return pb;
}

// Answers a scheme request with a status, content type, body and optional extra headers.
void finish(WebKitURISchemeRequest* request, int status, const std::string& content_type, const Bytes& body,
            const std::vector<std::pair<std::string, std::string>>& headers = {}) {
  GBytes* bytes = g_bytes_new(body.data(), body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(body.size()));
  webkit_uri_scheme_response_set_status(response, guint(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The headers replace the response's own, so they carry the content type too.
  soup_message_headers_append(h, "Content-Type", content_type.c_str());
  soup_message_headers_append(h, "Cache-Control", "no-store");
  for (const auto& [k, v] : headers) soup_message_headers_append(h, k.c_str(), v.c_str());
  webkit_uri_scheme_response_set_http_headers(response, h);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void finish_text(WebKitURISchemeRequest* request, int status, const std::string& text) {
  finish(request, status, "text/plain; charset=utf-8", Bytes(text.begin(), text.end()));
}

// Reads the request body into `out`, at most `limit` bytes; false (and nothing kept) when it is longer.
bool read_body(WebKitURISchemeRequest* request, std::size_t limit, Bytes& out) {
  out.clear();
  GInputStream* in = webkit_uri_scheme_request_get_http_body(request);
  if (in == nullptr) return true;
  std::uint8_t buf[65536];
  bool within = true;
  for (;;) {
    gssize n = g_input_stream_read(in, buf, sizeof buf, nullptr, nullptr);
    if (n <= 0) break;
    if (out.size() + std::size_t(n) > limit) {
      within = false;
      break;
    }
    out.insert(out.end(), buf, buf + n);
  }
  g_object_unref(in);
  if (!within) Bytes().swap(out);
  return within;
}

void finish_error(WebKitURISchemeRequest* request, int status, const std::string& text) {
  const std::string body = json(text).dump(-1, ' ', false, json::error_handler_t::replace);
  finish(request, status, "application/json", Bytes(body.begin(), body.end()));
}

// Answers a call: raw bytes or a JSON value with 200, an error value with 400.
void finish_answer(WebKitURISchemeRequest* request, const Answer& a) {
  switch (a.kind) {
    case Answer::Kind::Bytes:
      finish(request, 200, "application/octet-stream", a.bytes);
      break;
    case Answer::Kind::Value:
    case Answer::Kind::Error: {
      const std::string text = a.value.dump(-1, ' ', false, json::error_handler_t::replace);
      finish(request, a.kind == Answer::Kind::Value ? 200 : 400, "application/json",
             Bytes(text.begin(), text.end()));
      break;
    }
  }
}

// Runs a command; an exception (an argument of an unexpected type) fails this call only, it must not end
// the program.
template <typename F>
Answer guarded(const std::string& command, F&& run) {
  try {
    return run();
  } catch (const std::exception& e) {
    return Answer::fail("command " + command + " failed: " + e.what());
  }
}

std::string header(WebKitURISchemeRequest* request, const char* name) {
  SoupMessageHeaders* h = webkit_uri_scheme_request_get_http_headers(request);
  if (h == nullptr) return "";
  const char* v = soup_message_headers_get_one(h, name);
  return v != nullptr ? v : "";
}

std::string content_type_of(const std::string& path) {
  gboolean uncertain = FALSE;
  gchar* type = g_content_type_guess(path.c_str(), nullptr, 0, &uncertain);
  gchar* mime = type != nullptr ? g_content_type_get_mime_type(type) : nullptr;
  std::string out = mime != nullptr ? mime : "application/octet-stream";
  g_free(mime);
  g_free(type);
  return out;
}

std::optional<std::string> base_dir(const std::string& name, const std::string& identifier) {
  auto special = [](GUserDirectory d) -> std::optional<std::string> {
    const char* p = g_get_user_special_dir(d);
    if (p == nullptr) return std::nullopt;
    return std::string(p);
  };
  const std::string home = g_get_home_dir();
  if (name == "home") return home;
  if (name == "download") return special(G_USER_DIRECTORY_DOWNLOAD);
  if (name == "desktop") return special(G_USER_DIRECTORY_DESKTOP);
  if (name == "document") return special(G_USER_DIRECTORY_DOCUMENTS);
  if (name == "picture") return special(G_USER_DIRECTORY_PICTURES);
  if (name == "video") return special(G_USER_DIRECTORY_VIDEOS);
  if (name == "audio") return special(G_USER_DIRECTORY_MUSIC);
  if (name == "data") return std::string(g_get_user_data_dir());
  if (name == "config") return std::string(g_get_user_config_dir());
  if (name == "cache") return std::string(g_get_user_cache_dir());
  if (name == "temp") return std::string(g_get_tmp_dir());
  if (name == "runtime") return std::string(g_get_user_runtime_dir());
  if (name == "appData" || name == "appLocalData")
    return std::string(g_get_user_data_dir()) + "/" + identifier;
  if (name == "appConfig") return std::string(g_get_user_config_dir()) + "/" + identifier;
  if (name == "appCache") return std::string(g_get_user_cache_dir()) + "/" + identifier;
  if (name == "appLog") return std::string(g_get_user_state_dir()) + "/" + identifier + "/logs";
  return std::nullopt;
}

class GtkShellApp;

class GtkShellWindow final : public Window {
 public:
  GtkShellWindow(GtkShellApp& app, const WindowConfig& cfg);
  ~GtkShellWindow() override = default;

  const std::string& label() const override { return cfg_.label; }
  bool show() override {
    if (!alive()) return false;
    gtk_widget_show_all(window_);
    gtk_window_present(GTK_WINDOW(window_));
    return true;
  }
  bool hide() override {
    if (!alive()) return false;
    gtk_widget_hide(window_);
    return true;
  }
  bool unminimize() override {
    if (!alive()) return false;
    gtk_window_deiconify(GTK_WINDOW(window_));
    return true;
  }
  bool set_focus() override {
    if (!alive()) return false;
    gtk_window_present_with_time(GTK_WINDOW(window_), GDK_CURRENT_TIME);
    gtk_widget_grab_focus(GTK_WIDGET(view_));
    return true;
  }
  bool is_visible() const override { return alive() && gtk_widget_get_visible(window_); }
  void request_close() override {
    if (alive()) gtk_window_close(GTK_WINDOW(window_));
  }
  bool is_devtools_open() const override { return devtools_open_; }
  void open_devtools() override {
    if (!alive()) return;
    webkit_web_inspector_show(webkit_web_view_get_inspector(view_));
    devtools_open_ = true;
  }
  void close_devtools() override {
    if (!alive()) return;
    webkit_web_inspector_close(webkit_web_view_get_inspector(view_));
    devtools_open_ = false;
  }
  void emit(const std::string& event, const json& payload) override {
    for (const auto& l : events_.reached(event, cfg_.label))
      run_callback(l.handler, event_message(l, payload));
  }
  void post_emit(const std::string& event, const json& payload) override {
    struct Event {
      GtkShellWindow* window;
      std::string name;
      json payload;
    };
    g_idle_add_full(
        kLoopPriority,
        [](gpointer data) -> gboolean {
          std::unique_ptr<Event> e(static_cast<Event*>(data));
          e->window->emit(e->name, e->payload);
          return G_SOURCE_REMOVE;
        },
        new Event{this, event, payload}, nullptr);
  }
  std::string current_url() const override {
    const char* uri = alive() ? webkit_web_view_get_uri(view_) : nullptr;
    return uri != nullptr ? uri : "";
  }

  void run_callback(std::uint32_t handler, const json& message) {
    if (!alive()) return;
    std::string js = "window.__AMBERMOOR_IPC_RUN__&&window.__AMBERMOOR_IPC_RUN__(" + std::to_string(handler) +
                     "," + message.dump(-1, ' ', false, json::error_handler_t::replace) + ")";
    webkit_web_view_evaluate_javascript(view_, js.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }

  bool alive() const { return window_ != nullptr; }
  GtkWidget* gtk_window() const { return window_; }
  WebKitWebView* view() const { return view_; }
  EventRegistry& events() { return events_; }

  std::optional<Answer> window_command(const std::string& name, const json& args);
  ordered size_json(bool inner) const;
  ordered position_json(bool inner) const;

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                   gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
  static gboolean on_inspector_closed(WebKitWebInspector*, gpointer self);
  static void on_view_close(WebKitWebView*, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                        gpointer self);

  GtkShellApp& app_;
  WindowConfig cfg_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  EventRegistry events_;
  bool devtools_open_ = false;
  GtkWidget* crash_notice_ = nullptr;  // the open "page reloaded" message, at most one
};

class GtkShellApp final : public App {
 public:
  GtkShellApp(AppConfig config, std::function<void(App&)> on_second,
              std::function<bool(App&, std::string&)> setup, CommandHandler handler, bool shell, bool dialog,
              std::size_t command_threads, std::function<bool(const std::string&)> on_main_loop)
      : config_(std::move(config)),
        on_second_(std::move(on_second)),
        setup_(std::move(setup)),
        handler_(std::move(handler)),
        shell_(shell),
        dialog_(dialog),
        call_key_(new_call_key()),
        on_main_loop_(std::move(on_main_loop)) {
    if (command_threads > 0) workers_ = std::make_unique<WorkerPool>(command_threads);
  }

  ~GtkShellApp() override {
    if (tray_watch_ != 0) g_bus_unwatch_name(tray_watch_);
    if (indicator_ != nullptr) g_object_unref(indicator_);
    if (ucm_ != nullptr) g_object_unref(ucm_);
    if (context_ != nullptr) g_object_unref(context_);
    if (gapp_ != nullptr) g_object_unref(gapp_);
  }

  const AppConfig& config() const override { return config_; }

  Window* window(const std::string& label) override {
    auto it = windows_.find(label);
    if (it == windows_.end() || !it->second->alive()) return nullptr;
    return it->second.get();
  }

  void exit(int code) override {
    exit_code_ = code;
    exiting_ = true;
    if (gapp_ != nullptr) g_application_quit(G_APPLICATION(gapp_));
  }

  bool create_tray(const TrayOptions& options, std::string& error) override;
  bool tray_shown() const override { return tray_watcher_ && tray_connected_ != 0; }

  int run(std::string& error);

  GtkApplication* gapp() const { return gapp_; }
  WebKitWebContext* context() const { return context_; }
  WebKitUserContentManager* ucm() const { return ucm_; }
  bool automation() const { return config_.allow_automation; }
  GtkShellWindow* window_for_view(WebKitWebView* view) {
    for (auto& [label, w] : windows_)
      if (w->alive() && w->view() == view) return w.get();
    return nullptr;
  }
  void open_external(const std::string& uri) {
    std::string err;
    if (!config_.open_uri || !config_.open_uri(uri, err)) {
      std::cerr << "[shell] 无法打开链接: " << uri << (err.empty() ? "" : " (" + err + ")") << "\n";
    }
  }
  bool on_close_requested(GtkShellWindow& w) {
    // The page decides (it may hide the window or quit); without a listener closing the window quits.
    if (w.events().has_listener("window:close-requested")) {
      w.emit("window:close-requested", json::object());
      return true;
    }
    exit(0);
    return true;
  }

 private:
  static void on_activate(GApplication*, gpointer self);
  static void on_page_request(WebKitURISchemeRequest* request, gpointer self);
  static void on_asset_request(WebKitURISchemeRequest* request, gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
  static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer self);
  static void on_tray_item(GtkMenuItem* item, gpointer self);

  void first_activation();
  void create_context();
  void handle_ipc(WebKitURISchemeRequest* request);
  Answer dispatch(GtkShellWindow& caller, const Invoke& call);
  Answer program_command(GtkShellWindow& caller, const Invoke& call);
  Answer framework_command(GtkShellWindow& caller, const Invoke& call);
  bool runs_on_worker(GtkShellWindow& caller, const Invoke& call) const;
  struct PendingCall;
  void answer_on_worker(GtkShellWindow& caller, std::unique_ptr<PendingCall> pending);

  AppConfig config_;
  std::function<void(App&)> on_second_;
  std::function<bool(App&, std::string&)> setup_;
  CommandHandler handler_;
  bool shell_;
  bool dialog_;
  // This run's call key: the page script of the top frame sends it with every call.
  const std::string call_key_;
  // Which of the program's commands stay on the main loop, and the threads that run the others.
  std::function<bool(const std::string&)> on_main_loop_;
  std::unique_ptr<WorkerPool> workers_;
  GtkApplication* gapp_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  WebKitUserContentManager* ucm_ = nullptr;
  AppIndicator* indicator_ = nullptr;
  TrayOptions tray_;
  // The desktop's tray host (the status-notifier watcher on the session bus) and the indicator's
  // registration with it (-1 not reported yet, 0 refused or lost, 1 registered).
  std::atomic<bool> tray_watcher_{false};
  std::atomic<int> tray_connected_{-1};
  guint tray_watch_ = 0;
  std::map<std::string, std::unique_ptr<GtkShellWindow>> windows_;
  bool activated_ = false;
  bool exiting_ = false;
  int exit_code_ = 0;
};

GtkShellWindow::GtkShellWindow(GtkShellApp& app, const WindowConfig& cfg) : app_(app), cfg_(cfg) {
  window_ = gtk_application_window_new(app.gapp());
  GtkWindow* w = GTK_WINDOW(window_);
  gtk_window_set_title(w, cfg_.title.c_str());
  gtk_window_set_default_size(w, cfg_.width, cfg_.height);
  gtk_window_set_resizable(w, cfg_.resizable);
  if (cfg_.min_width > 0 || cfg_.min_height > 0) {
    GdkGeometry hints{};
    hints.min_width = cfg_.min_width;
    hints.min_height = cfg_.min_height;
    gtk_window_set_geometry_hints(w, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  if (GdkPixbuf* pb = pixbuf_from_icon(app.config().default_icon)) {
    gtk_window_set_icon(w, pb);
    g_object_unref(pb);
  }
  view_ =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.context(), "user-content-manager",
                                   app.ucm(), "is-controlled-by-automation", app.automation(), nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(settings, TRUE);
  // Diagnostics: AMBERMOOR_WEB_CONSOLE=1 copies the page's console to standard output.
  if (const char* v = std::getenv("AMBERMOOR_WEB_CONSOLE"); v != nullptr && std::strcmp(v, "1") == 0) {
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  }
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "close", G_CALLBACK(on_view_close), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  g_signal_connect(webkit_web_view_get_inspector(view_), "closed", G_CALLBACK(on_inspector_closed), this);

  std::string url = cfg_.url;
  while (!url.empty() && url.front() == '/') url.erase(0, 1);
  webkit_web_view_load_uri(view_, (page_origin_prefix() + url).c_str());
  if (cfg_.visible) {
    gtk_widget_show_all(window_);
    if (cfg_.focus) gtk_window_present(w);
  } else {
    gtk_widget_realize(window_);
  }
}

gboolean GtkShellWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* w = static_cast<GtkShellWindow*>(self);
  return w->app_.on_close_requested(*w) ? TRUE : FALSE;
}

void GtkShellWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* w = static_cast<GtkShellWindow*>(self);
  w->window_ = nullptr;
  w->view_ = nullptr;
}

gboolean GtkShellWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                          WebKitPolicyDecisionType type, gpointer self) {
  auto* w = static_cast<GtkShellWindow*>(self);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string uri = raw != nullptr ? raw : "";
  const Navigation verdict = navigation_decision(uri, type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION,
                                                 webkit_navigation_action_is_user_gesture(action));
  if (verdict == Navigation::Allow) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // The web view never leaves its own origin: a user's link to the outside opens in the system browser.
  webkit_policy_decision_ignore(decision);
  if (verdict == Navigation::OpenExternally) w->app_.open_external(uri);
  return TRUE;
}

void GtkShellWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  // A new document has none of the old page's callbacks.
  if (event == WEBKIT_LOAD_STARTED) static_cast<GtkShellWindow*>(self)->events_.clear();
}

void GtkShellWindow::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                               gpointer self) {
  auto* w = static_cast<GtkShellWindow*>(self);
  if (!w->alive()) return;
  const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "crashed"
                    : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded the memory limit"
                                                                         : "was ended";
  // The page's callbacks died with its process; the view would otherwise keep showing its last frame.
  w->events_.clear();
  const char* uri = webkit_web_view_get_uri(view);
  const std::string current = uri != nullptr ? uri : "";
  std::string start = w->cfg_.url;
  while (!start.empty() && start.front() == '/') start.erase(0, 1);
  const std::string target =
      current.rfind(page_origin_prefix(), 0) == 0 ? current : page_origin_prefix() + start;
  std::cerr << "[shell] 页面进程已结束 (" << why << "), 重新加载 " << target << std::endl;
  webkit_web_view_load_uri(view, target.c_str());
  // One message for the seller; a further end while it is open adds none.
  if (w->crash_notice_ != nullptr) return;
  w->crash_notice_ =
      gtk_message_dialog_new(GTK_WINDOW(w->window_), GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_WARNING,
                             GTK_BUTTONS_OK, "%s", "页面意外结束，已重新加载。未保存的输入可能已丢失。");
  gtk_window_set_title(GTK_WINDOW(w->crash_notice_), w->app_.config().product_name.c_str());
  g_signal_connect(w->crash_notice_, "response", G_CALLBACK(+[](GtkDialog* d, gint, gpointer self) {
                     static_cast<GtkShellWindow*>(self)->crash_notice_ = nullptr;
                     gtk_widget_destroy(GTK_WIDGET(d));
                   }),
                   w);
  gtk_widget_show(w->crash_notice_);
}

void GtkShellWindow::on_view_close(WebKitWebView*, gpointer self) {
  // The view itself asks to close (an automation session ending): the application ends in order.
  static_cast<GtkShellWindow*>(self)->app_.exit(0);
}

gboolean GtkShellWindow::on_inspector_closed(WebKitWebInspector*, gpointer self) {
  static_cast<GtkShellWindow*>(self)->devtools_open_ = false;
  return FALSE;
}

ordered GtkShellWindow::size_json(bool inner) const {
  int scale = gtk_widget_get_scale_factor(window_);
  int width = 0, height = 0;
  if (inner) {
    width = gtk_widget_get_allocated_width(GTK_WIDGET(view_));
    height = gtk_widget_get_allocated_height(GTK_WIDGET(view_));
  } else if (GdkWindow* g = gtk_widget_get_window(window_)) {
    GdkRectangle r{};
    gdk_window_get_frame_extents(g, &r);
    width = r.width;
    height = r.height;
  }
  return ordered{{"width", width * scale}, {"height", height * scale}};
}

ordered GtkShellWindow::position_json(bool inner) const {
  int scale = gtk_widget_get_scale_factor(window_);
  int x = 0, y = 0;
  if (GdkWindow* g = gtk_widget_get_window(window_)) {
    if (inner) {
      gdk_window_get_origin(g, &x, &y);
    } else {
      GdkRectangle r{};
      gdk_window_get_frame_extents(g, &r);
      x = r.x;
      y = r.y;
    }
  }
  return ordered{{"x", x * scale}, {"y", y * scale}};
}

ordered monitor_json(GdkMonitor* m) {
  if (m == nullptr) return nullptr;
  GdkRectangle g{}, wa{};
  gdk_monitor_get_geometry(m, &g);
  gdk_monitor_get_workarea(m, &wa);
  int s = gdk_monitor_get_scale_factor(m);
  const char* model = gdk_monitor_get_model(m);
  return ordered{{"name", model != nullptr ? ordered(model) : ordered(nullptr)},
                 {"size", {{"width", g.width * s}, {"height", g.height * s}}},
                 {"position", {{"x", g.x * s}, {"y", g.y * s}}},
                 {"workArea",
                  {{"position", {{"x", wa.x * s}, {"y", wa.y * s}}},
                   {"size", {{"width", wa.width * s}, {"height", wa.height * s}}}}},
                 {"scaleFactor", double(s)}};
}

std::optional<Answer> GtkShellWindow::window_command(const std::string& name, const json&) {
  GtkWindow* w = GTK_WINDOW(window_);
  GdkWindow* g = gtk_widget_get_window(window_);
  const GdkWindowState state = g != nullptr ? gdk_window_get_state(g) : GdkWindowState(0);
  GdkDisplay* display = gtk_widget_get_display(window_);
  if (name == "title") return Answer::ok(gtk_window_get_title(w) != nullptr ? gtk_window_get_title(w) : "");
  if (name == "is_visible") return Answer::ok(bool(gtk_widget_get_visible(window_)));
  if (name == "is_focused") return Answer::ok(bool(gtk_window_is_active(w)));
  if (name == "is_minimized") return Answer::ok((state & GDK_WINDOW_STATE_ICONIFIED) != 0);
  if (name == "is_maximized") return Answer::ok(bool(gtk_window_is_maximized(w)));
  if (name == "is_fullscreen") return Answer::ok((state & GDK_WINDOW_STATE_FULLSCREEN) != 0);
  if (name == "is_always_on_top") return Answer::ok((state & GDK_WINDOW_STATE_ABOVE) != 0);
  if (name == "is_resizable" || name == "is_maximizable")
    return Answer::ok(bool(gtk_window_get_resizable(w)));
  if (name == "is_minimizable") return Answer::ok(true);
  if (name == "is_decorated") return Answer::ok(bool(gtk_window_get_decorated(w)));
  if (name == "is_closable") return Answer::ok(bool(gtk_window_get_deletable(w)));
  if (name == "is_enabled") return Answer::ok(bool(gtk_widget_is_sensitive(window_)));
  if (name == "scale_factor") return Answer::ok(double(gtk_widget_get_scale_factor(window_)));
  if (name == "inner_size") return Answer::ok(size_json(true));
  if (name == "outer_size") return Answer::ok(size_json(false));
  if (name == "inner_position") return Answer::ok(position_json(true));
  if (name == "outer_position") return Answer::ok(position_json(false));
  if (name == "theme") {
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return Answer::ok(dark ? "dark" : "light");
  }
  if (name == "hide") {
    hide();
    return Answer::ok();
  }
  if (name == "internal_toggle_maximize") {
    if (gtk_window_get_resizable(w)) {
      if (gtk_window_is_maximized(w))
        gtk_window_unmaximize(w);
      else
        gtk_window_maximize(w);
    }
    return Answer::ok();
  }
  if (name == "current_monitor")
    return Answer::ok(g != nullptr ? monitor_json(gdk_display_get_monitor_at_window(display, g))
                                   : ordered(nullptr));
  if (name == "primary_monitor") return Answer::ok(monitor_json(gdk_display_get_primary_monitor(display)));
  if (name == "available_monitors") {
    ordered list = ordered::array();
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
      list.push_back(monitor_json(gdk_display_get_monitor(display, i)));
    return Answer::ok(list);
  }
  if (name == "cursor_position") {
    int x = 0, y = 0;
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    gdk_device_get_position(pointer, nullptr, &x, &y);
    int s = gtk_widget_get_scale_factor(window_);
    return Answer::ok(ordered{{"x", x * s}, {"y", y * s}});
  }
  return std::nullopt;
}

// ---- the application ----

void GtkShellApp::create_context() {
  const std::string profile = config_.profile_dir;
  WebKitWebsiteDataManager* manager =
      webkit_website_data_manager_new("base-data-directory", (profile + "/data").c_str(),
                                      "base-cache-directory", (profile + "/cache").c_str(), nullptr);
  context_ = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  webkit_web_context_register_uri_scheme(context_, kPageScheme, on_page_request, this, nullptr);
  webkit_web_context_register_uri_scheme(context_, kAssetScheme, on_asset_request, this, nullptr);
  WebKitSecurityManager* sm = webkit_web_context_get_security_manager(context_);
  for (const char* scheme : {kPageScheme, kAssetScheme}) {
    webkit_security_manager_register_uri_scheme_as_secure(sm, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(sm, scheme);
  }
  ucm_ = webkit_user_content_manager_new();
  // The calling interface, with the call key, goes into the top frame of the program's own pages only.
  const std::string own_pages = page_origin_prefix() + "*";
  const gchar* allowed[] = {own_pages.c_str(), nullptr};
  WebKitUserScript* script = webkit_user_script_new(
      page_script(shell_, dialog_, call_key_).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr);
  webkit_user_content_manager_add_script(ucm_, script);
  webkit_user_script_unref(script);
  if (config_.allow_automation) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started), this);
  }
}

int GtkShellApp::run(std::string& error) {
  GApplicationFlags flags = on_second_ ? G_APPLICATION_DEFAULT_FLAGS : G_APPLICATION_NON_UNIQUE;
  gapp_ = gtk_application_new(config_.identifier.c_str(), flags);
  GError* err = nullptr;
  if (!g_application_register(G_APPLICATION(gapp_), nullptr, &err)) {
    // No session bus: run without the hand-over rather than not at all.
    std::cerr << "[shell] 单实例检测不可用: " << (err != nullptr ? err->message : "") << "\n";
    g_clear_error(&err);
    g_object_unref(gapp_);
    gapp_ = gtk_application_new(config_.identifier.c_str(), G_APPLICATION_NON_UNIQUE);
    if (!g_application_register(G_APPLICATION(gapp_), nullptr, &err)) {
      error = std::string("cannot register the application: ") + (err != nullptr ? err->message : "");
      g_clear_error(&err);
      return -1;
    }
  }
  if (g_application_get_is_remote(G_APPLICATION(gapp_))) {
    // Another copy with this identifier runs: hand over to it and end.
    g_application_activate(G_APPLICATION(gapp_));
    return 0;
  }
  g_signal_connect(gapp_, "activate", G_CALLBACK(on_activate), this);
  int status = g_application_run(G_APPLICATION(gapp_), 0, nullptr);
  const int code = exiting_ ? exit_code_ : status;
  if (workers_ && !workers_->finish(std::chrono::seconds(2))) {
    std::cerr << "[shell] 仍有 " << workers_->running() << " 个命令在运行, 直接结束进程" << std::endl;
    std::fflush(nullptr);
    ::_exit(code);
  }
  return code;
}

void GtkShellApp::on_activate(GApplication*, gpointer self) {
  auto* app = static_cast<GtkShellApp*>(self);
  if (!app->activated_) {
    app->activated_ = true;
    app->first_activation();
  } else if (app->on_second_) {
    app->on_second_(*app);
  }
}

void GtkShellApp::first_activation() {
  create_context();
  for (const WindowConfig& w : config_.windows)
    windows_[w.label] = std::make_unique<GtkShellWindow>(*this, w);
  if (setup_) {
    std::string err;
    if (!setup_(*this, err)) {
      std::cerr << "[setup] " << err << "\n";
      exit(101);
    }
  }
}

void GtkShellApp::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  auto* app = static_cast<GtkShellApp*>(self);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, app->config_.product_name.c_str());
  webkit_application_info_set_version(info, 0, 1, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), self);
}

WebKitWebView* GtkShellApp::on_automation_create_view(WebKitAutomationSession*, gpointer self) {
  // The session drives the program's own view of its first window.
  auto* app = static_cast<GtkShellApp*>(self);
  if (app->config_.windows.empty()) return nullptr;
  auto* w = static_cast<GtkShellWindow*>(app->window(app->config_.windows.front().label));
  return w != nullptr ? w->view() : nullptr;
}

void GtkShellApp::on_page_request(WebKitURISchemeRequest* request, gpointer self) {
  auto* app = static_cast<GtkShellApp*>(self);
  const char* p = webkit_uri_scheme_request_get_path(request);
  const std::string path = p != nullptr && *p != '\0' ? p : "/";
  if (path.rfind(kIpcPath, 0) == 0) {
    app->handle_ipc(request);
    return;
  }
  std::optional<PageFile> file = app->config_.pages ? app->config_.pages(path) : std::nullopt;
  if (!file) {
    finish_text(request, 404, "");
    return;
  }
  finish(request, 200, file->content_type, file->body);
}

void GtkShellApp::on_asset_request(WebKitURISchemeRequest* request, gpointer) {
  // asset://localhost/<URL-encoded absolute path>: any local file the page names.
  const char* p = webkit_uri_scheme_request_get_path(request);
  std::string encoded = p != nullptr ? p : "";
  if (!encoded.empty() && encoded.front() == '/') encoded.erase(0, 1);
  gchar* decoded = g_uri_unescape_string(encoded.c_str(), nullptr);
  const std::string path = decoded != nullptr ? decoded : "";
  g_free(decoded);
  const std::vector<std::pair<std::string, std::string>> cors{{"Access-Control-Allow-Origin", kPageOrigin}};
  std::error_code ec;
  if (path.empty() || path.front() != '/' || !std::filesystem::is_regular_file(path, ec)) {
    finish(request, 404, "text/plain", {}, cors);
    return;
  }
  std::ifstream in(path, std::ios::binary);
  const auto size = std::filesystem::file_size(path, ec);
  Bytes body(ec ? 0 : size);
  if (!in || !in.read(reinterpret_cast<char*>(body.data()), std::streamsize(body.size()))) {
    finish(request, 404, "text/plain", {}, cors);
    return;
  }
  finish(request, 200, content_type_of(path), body, cors);
}

struct GtkShellApp::PendingCall {
  GtkShellApp* app;
  WebKitURISchemeRequest* request;  // held until the reply is finished
  WebKitWebView* view;
  Invoke call;
};

void GtkShellApp::handle_ipc(WebKitURISchemeRequest* request) {
  gchar* name =
      g_uri_unescape_string(webkit_uri_scheme_request_get_path(request) + std::strlen(kIpcPath), nullptr);
  Invoke call;
  call.command = name != nullptr ? name : "";
  g_free(name);
  // Only a POST from the top frame of the program's own page, with this run's key, runs anything.
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const char* shown = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const std::string origin = header(request, "Origin");
  const std::string key = header(request, kCallKeyHeader);
  const CallSender sender{method != nullptr ? method : "", shown != nullptr ? shown : "", origin, key};
  if (!is_own_top_frame_call(sender, call_key_)) {
    finish_error(request, sender.method == "POST" ? 403 : 405, refusal_text(call.command));
    return;
  }
  Bytes body;
  if (!read_body(request, config_.max_call_body_bytes, body)) {
    finish_error(request, 413, body_too_large_text(config_.max_call_body_bytes));
    return;
  }
  const bool raw = header(request, "Content-Type").rfind("application/octet-stream", 0) == 0;
  if (auto failure =
          decode_call_body(call, std::move(body), raw, config_.max_call_body_bytes,
                           header(request, kCallArgsHeader), header(request, kCallBytesAtHeader))) {
    finish_error(request, 400, *failure);
    return;
  }
  // Commands run from the loop, not inside WebKit's scheme callback: a modal dialog may run its own loop.
  auto* pending =
      new PendingCall{this, WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)), view, std::move(call)};
  g_idle_add_full(
      kLoopPriority,
      [](gpointer data) -> gboolean {
        std::unique_ptr<PendingCall> p(static_cast<PendingCall*>(data));
        GtkShellApp* app = p->app;
        GtkShellWindow* caller = app->window_for_view(p->view);
        if (caller != nullptr && app->runs_on_worker(*caller, p->call)) {
          app->answer_on_worker(*caller, std::move(p));
          return G_SOURCE_REMOVE;
        }
        const Answer a = guarded(p->call.command, [&] {
          return caller != nullptr ? app->dispatch(*caller, p->call)
                                   : Answer::fail(refusal_text(p->call.command));
        });
        finish_answer(p->request, a);
        g_object_unref(p->request);
        return G_SOURCE_REMOVE;
      },
      pending, nullptr);
}

bool GtkShellApp::runs_on_worker(GtkShellWindow& caller, const Invoke& call) const {
  if (!workers_ || (on_main_loop_ && on_main_loop_(call.command))) return false;
  return route_call(config_.allowed_commands, call.command, Caller{caller.label(), true}).kind ==
         Route::Kind::Program;
}

void GtkShellApp::answer_on_worker(GtkShellWindow& caller, std::unique_ptr<PendingCall> pending) {
  // The window lives until the application ends, and the pool has ended (or the process with it) by then.
  std::shared_ptr<PendingCall> p(std::move(pending));
  GtkShellWindow* window = &caller;
  const bool queued = workers_->post([p, window] {
    struct Reply {
      WebKitURISchemeRequest* request;
      Answer answer;
    };
    auto* reply = new Reply{
        p->request, guarded(p->call.command, [&] { return p->app->program_command(*window, p->call); })};
    // WebKit's objects belong to the main loop: the reply is finished there.
    g_idle_add_full(
        kLoopPriority,
        [](gpointer data) -> gboolean {
          std::unique_ptr<Reply> r(static_cast<Reply*>(data));
          finish_answer(r->request, r->answer);
          g_object_unref(r->request);
          return G_SOURCE_REMOVE;
        },
        reply, nullptr);
  });
  if (!queued) g_object_unref(p->request);  // the application is ending
}

Answer GtkShellApp::dispatch(GtkShellWindow& caller, const Invoke& call) {
  // Only calls from the program's own top frame get this far: the caller is local.
  const Route route = route_call(config_.allowed_commands, call.command, Caller{caller.label(), true});
  switch (route.kind) {
    case Route::Kind::Refused:
      return Answer::fail(route.refusal);
    case Route::Kind::Framework:
      return framework_command(caller, call);
    case Route::Kind::Program:
      break;
  }
  return program_command(caller, call);
}

Answer GtkShellApp::program_command(GtkShellWindow& caller, const Invoke& call) {
  if (handler_) {
    if (auto a = handler_(*this, caller, call)) return std::move(*a);
  }
  return Answer::fail(not_found_text(call.command));
}

Answer GtkShellApp::framework_command(GtkShellWindow& caller, const Invoke& call) {
  const std::string& cmd = call.command;
  const std::string facility = cmd.substr(7, cmd.find('|') - 7);
  const std::string name = cmd.find('|') == std::string::npos ? "" : cmd.substr(cmd.find('|') + 1);
  const json args = call.args.is_object() ? call.args : json::object();
  auto not_provided = [&] { return Answer::fail("Command " + cmd + " is not provided by this host"); };

  if (facility == "event") {
    auto a =
        event_command(caller.events(), cmd, args, [&](const EventRegistry::Listener& l, const json& payload) {
          caller.run_callback(l.handler, event_message(l, payload));
        });
    return a ? std::move(*a) : not_provided();
  }
  if (facility == "path" || facility == "shell" || facility == "dialog") {
    if (auto refused = refuse_nul_texts(cmd, args)) return std::move(*refused);
  }
  if (facility == "path") {
    auto a =
        path_command(cmd, args, [this](const std::string& n) { return base_dir(n, config_.identifier); });
    return a ? std::move(*a) : not_provided();
  }
  if (facility == "shell" && shell_ && name == "open") {
    const std::string target = args.value("path", "");
    if (!shell_open_allowed(target)) return Answer::fail("the address " + target + " may not be opened");
    std::string err;
    if (!config_.open_uri || !config_.open_uri(target, err))
      return Answer::fail("failed to open " + target + ": " + err);
    return Answer::ok();
  }
  if (facility == "dialog" && dialog_ && name == "open") {
    const json o = args.value("options", json::object());
    FileDialogOptions opts;
    opts.title = o.value("title", "");
    opts.directory = o.value("directory", false);
    opts.multiple = o.value("multiple", false);
    opts.default_path = o.value("defaultPath", "");
    for (const auto& f : o.value("filters", json::array())) {
      std::vector<std::string> exts;
      for (const auto& e : f.value("extensions", json::array()))
        if (e.is_string()) exts.push_back(e.get<std::string>());
      opts.filters.emplace_back(f.value("name", ""), exts);
    }
    auto chosen = choose_files(opts);
    if (!chosen) return Answer::ok();
    if (opts.multiple) return Answer::ok(*chosen);
    return Answer::ok(chosen->empty() ? json(nullptr) : json(chosen->front()));
  }
  if (facility == "webview") {
    if (name == "internal_toggle_devtools") {
      if (caller.is_devtools_open())
        caller.close_devtools();
      else
        caller.open_devtools();
      return Answer::ok();
    }
    if (name == "get_all_webviews") {
      ordered list = ordered::array();
      for (auto& [label, w] : windows_)
        if (w->alive()) list.push_back(ordered{{"label", label}, {"windowLabel", label}});
      return Answer::ok(list);
    }
    if (name == "webview_size") return Answer::ok(caller.size_json(true));
    if (name == "webview_position") return Answer::ok(ordered{{"x", 0}, {"y", 0}});
    return not_provided();
  }
  if (facility == "window") {
    GtkShellWindow* target = &caller;
    if (args.contains("label") && args["label"].is_string()) {
      target = static_cast<GtkShellWindow*>(window(args["label"].get<std::string>()));
      if (target == nullptr) return Answer::fail("window not found");
    }
    if (name == "get_all_windows") {
      json list = json::array();
      for (auto& [label, w] : windows_)
        if (w->alive()) list.push_back(label);
      return Answer::ok(list);
    }
    if (name == "monitor_from_point") {
      GdkDisplay* d = gtk_widget_get_display(target->gtk_window());
      int s = gtk_widget_get_scale_factor(target->gtk_window());
      GdkMonitor* m =
          gdk_display_get_monitor_at_point(d, int(args.value("x", 0.0) / s), int(args.value("y", 0.0) / s));
      return Answer::ok(monitor_json(m));
    }
    if (auto a = target->window_command(name, args)) return std::move(*a);
    return not_provided();
  }
  if (facility == "app") {
    if (name == "version") return Answer::ok(config_.version);
    if (name == "name") return Answer::ok(config_.product_name);
    if (name == "identifier") return Answer::ok(config_.identifier);
    if (name == "framework_version") return Answer::ok("0.1.0");
    if (name == "supports_multiple_windows") return Answer::ok(true);
    if (name == "bundle_type") return Answer::ok(nullptr);
    return not_provided();
  }
  return not_provided();
}

bool GtkShellApp::create_tray(const TrayOptions& options, std::string& error) {
  GdkPixbuf* pb = pixbuf_from_icon(options.icon);
  if (pb == nullptr) {
    error = "the tray icon has no image";
    return false;
  }
  // The indicator takes its icon by name from a folder: write the image there.
  const std::string dir = std::string(g_get_user_runtime_dir()) + "/" + config_.identifier + "-tray";
  g_mkdir_with_parents(dir.c_str(), 0700);
  const std::string icon_name = options.id + "-icon";
  GError* err = nullptr;
  const bool saved = gdk_pixbuf_save(pb, (dir + "/" + icon_name + ".png").c_str(), "png", &err, nullptr);
  g_object_unref(pb);
  if (!saved) {
    error = std::string("cannot write the tray icon: ") + (err != nullptr ? err->message : "");
    g_clear_error(&err);
    return false;
  }
  // The status-notifier indicator reports no clicks on the icon itself (any click opens the menu), so
  // options.on_icon is kept for backends that do.
  tray_ = options;
  indicator_ = app_indicator_new_with_path(options.id.c_str(), icon_name.c_str(),
                                           APP_INDICATOR_CATEGORY_APPLICATION_STATUS, dir.c_str());
  app_indicator_set_title(indicator_, options.tooltip.c_str());
  app_indicator_set_icon_full(indicator_, icon_name.c_str(), options.tooltip.c_str());
  GtkWidget* menu = gtk_menu_new();
  for (const TrayMenuItem& item : options.menu) {
    GtkWidget* mi = gtk_menu_item_new_with_label(item.text.c_str());
    g_object_set_data_full(G_OBJECT(mi), "ambermoor-item-id", g_strdup(item.id.c_str()), g_free);
    g_signal_connect(mi, "activate", G_CALLBACK(on_tray_item), this);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), mi);
  }
  gtk_widget_show_all(menu);
  app_indicator_set_menu(indicator_, GTK_MENU(menu));
  app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
  // Without a tray host the icon shows nowhere (an XEmbed-only tray counts as none): the page then offers
  // no hiding to the tray, which would leave the seller no way back to the window.
  g_signal_connect(indicator_, APP_INDICATOR_SIGNAL_CONNECTION_CHANGED,
                   G_CALLBACK(+[](AppIndicator*, gboolean connected, gpointer self) {
                     static_cast<GtkShellApp*>(self)->tray_connected_ = connected ? 1 : 0;
                   }),
                   this);
  tray_watch_ = g_bus_watch_name(
      G_BUS_TYPE_SESSION, "org.kde.StatusNotifierWatcher", G_BUS_NAME_WATCHER_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, const gchar*, gpointer self) {
        static_cast<GtkShellApp*>(self)->tray_watcher_ = true;
      },
      +[](GDBusConnection*, const gchar*, gpointer self) {
        auto* app = static_cast<GtkShellApp*>(self);
        app->tray_watcher_ = false;
        app->tray_connected_ = -1;
      },
      this, nullptr);
  return true;
}

void GtkShellApp::on_tray_item(GtkMenuItem* item, gpointer self) {
  auto* app = static_cast<GtkShellApp*>(self);
  const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "ambermoor-item-id"));
  if (app->tray_.on_menu && id != nullptr) app->tray_.on_menu(*app, id);
}

}  // namespace

std::optional<std::vector<std::string>> choose_files(const FileDialogOptions& options) {
  const GtkFileChooserAction action =
      options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkWidget* dialog =
      gtk_file_chooser_dialog_new(options.title.c_str(), nullptr, action, "取消", GTK_RESPONSE_CANCEL,
                                  options.directory ? "选择" : "打开", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_file_chooser_set_select_multiple(chooser, options.multiple);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  if (!options.default_path.empty()) {
    std::error_code ec;
    if (std::filesystem::is_directory(options.default_path, ec))
      gtk_file_chooser_set_current_folder(chooser, options.default_path.c_str());
    else
      gtk_file_chooser_set_filename(chooser, options.default_path.c_str());
  }
  for (const auto& [name, exts] : options.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, name.c_str());
    for (const auto& e : exts) gtk_file_filter_add_pattern(filter, ("*." + e).c_str());
    gtk_file_chooser_add_filter(chooser, filter);
  }
  std::optional<std::vector<std::string>> out;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    out.emplace();
    GSList* files = gtk_file_chooser_get_filenames(chooser);
    for (GSList* f = files; f != nullptr; f = f->next) {
      out->push_back(static_cast<char*>(f->data));
      g_free(f->data);
    }
    g_slist_free(files);
  }
  gtk_widget_destroy(dialog);
  return out;
}

AppBuilder& AppBuilder::single_instance(std::function<void(App&)> on_second_instance) {
  on_second_instance_ = std::move(on_second_instance);
  return *this;
}
AppBuilder& AppBuilder::shell_facility() {
  shell_ = true;
  return *this;
}
AppBuilder& AppBuilder::dialog_facility() {
  dialog_ = true;
  return *this;
}
AppBuilder& AppBuilder::setup(std::function<bool(App&, std::string&)> hook) {
  setup_ = std::move(hook);
  return *this;
}
AppBuilder& AppBuilder::command_handler(CommandHandler handler) {
  handler_ = std::move(handler);
  return *this;
}
AppBuilder& AppBuilder::command_threads(std::size_t threads,
                                        std::function<bool(const std::string& command)> on_main_loop) {
  command_threads_ = threads;
  on_main_loop_ = std::move(on_main_loop);
  return *this;
}

int AppBuilder::run(AppConfig config, std::string& error) {
  if (!gtk_init_check(nullptr, nullptr)) {
    error = "cannot open the display";
    return -1;
  }
  GtkShellApp app(std::move(config), on_second_instance_, setup_, handler_, shell_, dialog_, command_threads_,
                  on_main_loop_);
  return app.run(error);
}

}  // namespace shell

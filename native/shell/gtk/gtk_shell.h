#pragma once
// The GTK 3 + WebKitGTK 4.1 backend's own classes, shared by its files: the application (gtk_shell.cpp), its
// windows and the window facilities (gtk_window.cpp), the page and asset schemes with the page-to-host calls
// (gtk_schemes.cpp), the tray (gtk_tray.cpp) and the native dialogs (gtk_dialogs.cpp). Only this folder
// includes it.
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "shell/framework.h"
#include "shell/routing.h"
#include "shell/shell.h"
#include "shell/worker_pool.h"

namespace shell::gtk {

using nlohmann::json;
// Replies of the framework commands keep their members in the order written here.
using ordered = nlohmann::ordered_json;

// Calls, their replies and posted events run at the loop's default priority. At the idle priority they
// wait behind every redraw, and while the page animates (a busy machine, software rendering) they can
// wait without end.
inline constexpr gint kLoopPriority = G_PRIORITY_DEFAULT;

// The icon as a pixbuf (the caller owns it), or nullptr when its pixels do not match its size.
GdkPixbuf* pixbuf_from_icon(const Icon& icon);

// A monitor as the window facility reports it (null without one).
ordered monitor_json(GdkMonitor* m);

class GtkShellApp;

class GtkShellWindow final : public Window {
 public:
  GtkShellWindow(GtkShellApp& app, const WindowConfig& cfg);
  ~GtkShellWindow() override {
    if (ucm_ != nullptr) g_object_unref(ucm_);
  }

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

  // Adds the page script and loads the first page (after the setup step).
  void start();

  bool alive() const { return window_ != nullptr; }
  GtkWidget* gtk_window() const { return window_; }
  WebKitWebView* view() const { return view_; }
  EventRegistry& events() { return events_; }

  // plugin:window|<name> on this window; nullopt when it is not one of the window facility's.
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
  WebKitUserContentManager* ucm_ = nullptr;  // this window's own: its page script is its own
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
        on_main_loop_(std::move(on_main_loop)),
        base_dirs_(user_base_dirs(config_.identifier)) {
    endpoint_gate_->app = this;
    if (command_threads > 0) workers_ = std::make_unique<WorkerPool>(command_threads);
  }

  ~GtkShellApp() override {
    {
      // Endpoint calls that arrive from now on are refused.
      std::lock_guard<std::mutex> lock(endpoint_gate_->mutex);
      endpoint_gate_->app = nullptr;
    }
    if (tray_watch_ != 0) g_bus_unwatch_name(tray_watch_);
    if (indicator_ != nullptr) g_object_unref(indicator_);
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
  EndpointCaller offer_call_endpoint(const std::string& label, const std::string& endpoint,
                                     const std::string& key) override;
  // The page script of window `label`'s pages: the calling interface, with the call endpoint when one
  // was offered to that window.
  std::string page_script_for(const std::string& label) const;

  int run(std::string& error);

  GtkApplication* gapp() const { return gapp_; }
  WebKitWebContext* context() const { return context_; }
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
  // The window and webview facilities (gtk_window.cpp).
  Answer window_facility(GtkShellWindow& caller, const std::string& command, const json& args);
  Answer webview_facility(GtkShellWindow& caller, const std::string& command);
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
  // The call endpoints offered, by window label.
  struct CallEndpoint {
    std::string url;
    std::string key;
  };
  std::map<std::string, CallEndpoint> endpoints_;
  // What the endpoint callers reach: this application while it lives.
  struct EndpointGate {
    std::mutex mutex;
    GtkShellApp* app = nullptr;
  };
  std::shared_ptr<EndpointGate> endpoint_gate_ = std::make_shared<EndpointGate>();
  void run_endpoint_call(const std::string& label, EndpointCall call, std::function<void(EncodedReply)> done);
  // Which of the program's commands stay on the main loop, and the threads that run the others.
  std::function<bool(const std::string&)> on_main_loop_;
  // The path facility's base folders.
  BaseDirResolver base_dirs_;
  std::unique_ptr<WorkerPool> workers_;
  GtkApplication* gapp_ = nullptr;
  WebKitWebContext* context_ = nullptr;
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

}  // namespace shell::gtk

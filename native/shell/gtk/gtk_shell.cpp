// GTK 3 + WebKitGTK 4.1 backend of the shell: the application, its web context and start-up, and where a
// call goes. The windows, the schemes with the page-to-host calls, the tray and the dialogs each have
// their file beside this one; the framework commands that need no window are answered by framework.h.
#include "shell/gtk/gtk_shell.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace shell {

// Takes the program from builder options to a running main loop, then decides who answers a page's
// call. AppBuilder::run puts the collected options into a GtkShellApp on its own stack, and that
// object's run registers with GApplication before it enters the loop. The first activation makes
// the web context, the windows, the setup step and the page loads, in an order where each relies
// on the one before. From then on dispatch passes a call to the framework commands or to the
// program's handler. The exit code comes back through exiting_ and exit_code_ once the loop has
// ended.
bool automation_requested() {
  const char* v = std::getenv("AMBERMOOR_AUTOMATION");
  return v != nullptr && std::strcmp(v, "1") == 0;
}

namespace gtk {

// Runs once, before any window is built: the window constructor hands context() to its view, and a
// view cannot change its context later.
void GtkShellApp::create_context() {
  const std::string profile = config_.profile_dir;
  WebKitWebsiteDataManager* manager =
      webkit_website_data_manager_new("base-data-directory", (profile + "/data").c_str(),
                                      "base-cache-directory", (profile + "/cache").c_str(), nullptr);
  context_ = webkit_web_context_new_with_website_data_manager(manager);
  // The context holds its own reference to the manager; the context itself is released in the
  // destructor.
  g_object_unref(manager);
  webkit_web_context_register_uri_scheme(context_, kPageScheme, on_page_request, this, nullptr);
  webkit_web_context_register_uri_scheme(context_, kAssetScheme, on_asset_request, this, nullptr);
  WebKitSecurityManager* sm = webkit_web_context_get_security_manager(context_);
  // Without the secure mark WebKit would treat content of these schemes as insecure. The CORS mark
  // permits cross-origin requests to them, such as from a page to an asset.
  for (const char* scheme : {kPageScheme, kAssetScheme}) {
    webkit_security_manager_register_uri_scheme_as_secure(sm, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(sm, scheme);
  }
  if (config_.allow_automation) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started), this);
  }
}

// Returns -1 with error filled when registration fails twice, 0 after a hand-over, and otherwise
// the exit code of the finished loop.
int GtkShellApp::run(std::string& error) {
  // Uniqueness is asked for only when there is a callback to tell about a second start; without
  // one, each start is an application of its own.
  GApplicationFlags flags = on_second_ ? G_APPLICATION_DEFAULT_FLAGS : G_APPLICATION_NON_UNIQUE;
  gapp_ = gtk_application_new(config_.identifier.c_str(), flags);
  GError* err = nullptr;
  if (!g_application_register(G_APPLICATION(gapp_), nullptr, &err)) {
    // No session bus: run without the hand-over rather than not at all.
    std::cerr << "[shell] 单实例检测不可用: " << (err != nullptr ? err->message : "") << "\n";
    // This also sets err back to null, which the second attempt needs: GLib expects an empty error
    // location.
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
    // The running copy sees this as a further activation, which on_activate turns into on_second_;
    // no context or window is made in this process.
    return 0;
  }
  g_signal_connect(gapp_, "activate", G_CALLBACK(on_activate), this);
  int status = g_application_run(G_APPLICATION(gapp_), 0, nullptr);
  // A code given to exit() wins over GApplication's status: a failed setup step calls exit(101),
  // so code is 101 whatever run reported.
  const int code = exiting_ ? exit_code_ : status;
  if (workers_ && !workers_->finish(std::chrono::seconds(2))) {
    std::cerr << "[shell] 仍有 " << workers_->running() << " 个命令在运行, 直接结束进程" << std::endl;
    // _exit skips destructors and stream flushing, so output is flushed by hand. Returning instead
    // would destroy the application while its workers still use it.
    std::fflush(nullptr);
    ::_exit(code);
  }
  return code;
}

void GtkShellApp::on_activate(GApplication*, gpointer self) {
  auto* app = static_cast<GtkShellApp*>(self);
  if (!app->activated_) {
    // Set before the work starts, so an activation that arrives during the setup step counts as a
    // second one and does not build the windows again.
    app->activated_ = true;
    app->first_activation();
  } else if (app->on_second_) {
    app->on_second_(*app);
  }
}

void GtkShellApp::first_activation() {
  create_context();
  // The label is the map key and has to be distinct, since a repeated one would replace the
  // earlier entry.
  for (const WindowConfig& w : config_.windows)
    windows_[w.label] = std::make_unique<GtkShellWindow>(*this, w);
  if (setup_) {
    std::string err;
    if (!setup_(*this, err)) {
      std::cerr << "[setup] " << err << "\n";
      // This is the member function, which only asks the loop to quit; the return is what keeps
      // the pages from loading.
      exit(101);
      return;
    }
  }
  // The pages load after the setup step, so that what it offered a window is in its page script.
  for (auto& [label, w] : windows_) w->start();
}

std::string GtkShellApp::page_script_for(const std::string& label) const {
  const auto it = endpoints_.find(label);
  if (it == endpoints_.end()) return page_script(shell_, dialog_, call_key_);
  return page_script(shell_, dialog_, call_key_, it->second.url, it->second.key);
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
  // front() needs a non-empty list. A first window that has been destroyed also gives null,
  // because window() leaves out dead ones.
  if (app->config_.windows.empty()) return nullptr;
  auto* w = static_cast<GtkShellWindow*>(app->window(app->config_.windows.front().label));
  return w != nullptr ? w->view() : nullptr;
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
    // An empty result means that the handler does not know the command, which becomes the
    // not-found answer below.
    if (auto a = handler_(*this, caller, call)) return std::move(*a);
  }
  return Answer::fail(not_found_text(call.command));
}

Answer GtkShellApp::framework_command(GtkShellWindow& caller, const Invoke& call) {
  const std::string& cmd = call.command;
  // Arguments that are null or an array become an empty object, because json's value() throws on
  // anything but an object.
  const json args = call.args.is_object() ? call.args : json::object();
  const WindowFreeContext context{config_, shell_, caller.events(),
                                  [&](const EventRegistry::Listener& l, const json& payload) {
                                    caller.run_callback(l.handler, event_message(l, payload));
                                  },
                                  base_dirs_};
  if (auto a = window_free_command(context, cmd, args)) return std::move(*a);
  const std::string facility = framework_name(cmd).facility;
  // With the dialog facility off, or for another dialog command, control falls through to the
  // not-provided answer at the end.
  if (facility == "dialog" && dialog_ && framework_name(cmd).command == "open") {
    const FileDialogOptions options = file_dialog_options(args.value("options", json::object()));
    return file_dialog_answer(options, choose_files(options));
  }
  if (facility == "webview") return webview_facility(caller, cmd);
  if (facility == "window") return window_facility(caller, cmd, args);
  return Answer::fail(not_provided_text(cmd));
}

}  // namespace gtk

// A non-empty callback is also what switches single-instance behaviour on; see the flags in
// GtkShellApp::run.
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
// With zero threads no worker pool is created.
AppBuilder& AppBuilder::command_threads(std::size_t threads,
                                        std::function<bool(const std::string& command)> on_main_loop) {
  command_threads_ = threads;
  on_main_loop_ = std::move(on_main_loop);
  return *this;
}

int AppBuilder::run(AppConfig config, std::string& error) {
  // Unlike gtk_init, the check variant returns when there is no display, so the caller gets an
  // error text instead of a terminated process.
  if (!gtk_init_check(nullptr, nullptr)) {
    error = "cannot open the display";
    return -1;
  }
  gtk::GtkShellApp app(std::move(config), on_second_instance_, setup_, handler_, shell_, dialog_,
                       command_threads_, on_main_loop_);
  return app.run(error);
}

}  // namespace shell

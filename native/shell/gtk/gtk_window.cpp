// The backend's windows: one GTK window with one web view on the program's own pages each, its
// navigation rule, the page-process restart and the window and webview facilities.
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "shell/gtk/gtk_shell.h"

namespace shell::gtk {

// Builds each window around one web view, steers what that view may load, and answers the page's
// questions about windows and monitors. A window starts out blank; start() adds the page script
// and loads the first page, and after that GTK and WebKit signals drive the object. on_destroy
// clears window_ and view_, which turns alive() false while the object itself stays in the
// application's map. Event listeners belong to one document, so a new load or a lost page process
// empties them. Sizes and positions are multiplied by the scale factor on their way out, and a
// point from the page is divided by it on its way in.
GdkPixbuf* pixbuf_from_icon(const Icon& icon) {
  // Both sides are known to be positive before the cast, and the product is computed in size_t so
  // that large sizes do not overflow int. A 32 by 32 icon must have exactly 32 * 32 * 4 = 4096
  // bytes.
  if (icon.width <= 0 || icon.height <= 0 || icon.rgba.size() != std::size_t(icon.width) * icon.height * 4) {
    return nullptr;
  }
  // g_bytes_new copies the pixels and the pixbuf keeps a reference to that copy, so the result
  // does not depend on the icon staying alive.
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pb =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4);
  g_bytes_unref(bytes);
  return pb;
}

// Needs the application's gapp() and context() to exist already. Nothing is loaded here, which
// leaves the setup step time to act before start().
GtkShellWindow::GtkShellWindow(GtkShellApp& app, const WindowConfig& cfg) : app_(app), cfg_(cfg) {
  window_ = gtk_application_window_new(app.gapp());
  GtkWindow* w = GTK_WINDOW(window_);
  gtk_window_set_title(w, cfg_.title.c_str());
  gtk_window_set_default_size(w, cfg_.width, cfg_.height);
  gtk_window_set_resizable(w, cfg_.resizable);
  // One positive limit is enough to set the hint; the other then goes in as 0 and demands nothing.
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
  // The view takes its own reference. The one held here keeps ucm_ valid even after the view is
  // destroyed, until the destructor releases it.
  ucm_ = webkit_user_content_manager_new();
  // These three properties can be set only at construction, hence g_object_new with all of them
  // together.
  view_ =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.context(), "user-content-manager",
                                   ucm_, "is-controlled-by-automation", app.automation(), nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(settings, TRUE);
  // Diagnostics: AMBERMOOR_WEB_CONSOLE=1 copies the page's console to standard output.
  if (const char* v = std::getenv("AMBERMOOR_WEB_CONSOLE"); v != nullptr && std::strcmp(v, "1") == 0) {
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  }
  // A script cannot open a window without a user's action; one opened by a click reaches
  // on_decide_policy as a new-window action.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

  // delete-event is a request to close, which on_delete can stop; destroy reports that the widget
  // is already going away.
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "close", G_CALLBACK(on_view_close), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  g_signal_connect(webkit_web_view_get_inspector(view_), "closed", G_CALLBACK(on_inspector_closed), this);

  if (cfg_.visible) {
    gtk_widget_show_all(window_);
    if (cfg_.focus) gtk_window_present(w);
  } else {
    // Realizing gives a hidden window its GdkWindow. Without it the outer size and both positions
    // would read as zero until the window is first shown.
    gtk_widget_realize(window_);
  }
}

void GtkShellWindow::start() {
  // The setup step runs between construction and this call and may have led to the window's
  // destruction.
  if (!alive()) return;
  // The calling interface, with the call key, goes into the top frame of the program's own pages only.
  const std::string own_pages = page_origin_prefix() + "*";
  const gchar* allowed[] = {own_pages.c_str(), nullptr};
  WebKitUserScript* script =
      webkit_user_script_new(app_.page_script_for(cfg_.label).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr);
  // Has to come before the load, or the first document would start without the calling interface.
  // The manager keeps its own reference to the script and applies it to later loads too, so it is
  // added once.
  webkit_user_content_manager_add_script(ucm_, script);
  webkit_user_script_unref(script);
  // Leading slashes are dropped, so "/index.html" and "index.html" give the same address; an empty
  // url or "/" loads the bare origin prefix.
  std::string url = cfg_.url;
  while (!url.empty() && url.front() == '/') url.erase(0, 1);
  webkit_web_view_load_uri(view_, (page_origin_prefix() + url).c_str());
}

gboolean GtkShellWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* w = static_cast<GtkShellWindow*>(self);
  // TRUE stops GTK from destroying the window. on_close_requested returns true on both of its
  // paths, so closing either quits the application or is left to the page's listener; a listener
  // that does nothing leaves the window open.
  return w->app_.on_close_requested(*w) ? TRUE : FALSE;
}

void GtkShellWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* w = static_cast<GtkShellWindow*>(self);
  // From here on the methods that test alive() do nothing. An event still queued by post_emit
  // therefore ends quietly in run_callback.
  w->window_ = nullptr;
  w->view_ = nullptr;
}

gboolean GtkShellWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                          WebKitPolicyDecisionType type, gpointer self) {
  auto* w = static_cast<GtkShellWindow*>(self);
  // Response decisions are left to WebKit's default. They are also another class, so the
  // navigation cast below holds only after this test.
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
  // Any other verdict that is not Allow ends with the ignore above: the page stays where it is and
  // nothing opens.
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
  // Copied at once, since the string belongs to the view and the load below changes its address.
  const std::string current = uri != nullptr ? uri : "";
  std::string start = w->cfg_.url;
  while (!start.empty() && start.front() == '/') start.erase(0, 1);
  // The rfind at position 0 is a starts-with test. A page within the program's origin is loaded
  // again at its current address; an empty or foreign address falls back to the configured start
  // page.
  const std::string target =
      current.rfind(page_origin_prefix(), 0) == 0 ? current : page_origin_prefix() + start;
  std::cerr << "[shell] 页面进程已结束 (" << why << "), 重新加载 " << target << std::endl;
  // The script is still in ucm_, so the reloaded page gets its calling interface back; going
  // through start() again would add it a second time.
  webkit_web_view_load_uri(view, target.c_str());
  // One message for the seller; a further end while it is open adds none.
  if (w->crash_notice_ != nullptr) return;
  w->crash_notice_ =
      gtk_message_dialog_new(GTK_WINDOW(w->window_), GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_WARNING,
                             GTK_BUTTONS_OK, "%s", "页面意外结束，已重新加载。未保存的输入可能已丢失。");
  gtk_window_set_title(GTK_WINDOW(w->crash_notice_), w->app_.config().product_name.c_str());
  g_signal_connect(w->crash_notice_, "response", G_CALLBACK(+[](GtkDialog* d, gint, gpointer self) {
                     // Cleared before the dialog is destroyed, so a later end of the page process
                     // can show a new message. The response signal also comes when the dialog is
                     // closed without the button.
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
  // The user can close the inspector directly. Without this the next toggle would try to close it
  // instead of opening it.
  static_cast<GtkShellWindow*>(self)->devtools_open_ = false;
  return FALSE;
}

// Needs a live window. GTK measures in logical pixels and the page is given device pixels: 800 by
// 600 at scale 2 is reported as 1600 by 1200. The inner size is the view's own, the outer one
// includes the window frame.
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

// Inner is the origin of the window's content, outer the corner of its frame. With the frame at y
// = 100, a title bar of 30 and scale 2, the outer y is 200 and the inner y is 260.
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
  // Becomes JSON null, so callers can pass on GDK's null for a missing monitor without a test of
  // their own.
  if (m == nullptr) return nullptr;
  GdkRectangle g{}, wa{};
  gdk_monitor_get_geometry(m, &g);
  gdk_monitor_get_workarea(m, &wa);
  int s = gdk_monitor_get_scale_factor(m);
  const char* model = gdk_monitor_get_model(m);
  // The model can be null, and a json string must not be built from a null pointer. The work area
  // is the geometry less panels and docks, scaled by this monitor's own factor.
  return ordered{{"name", model != nullptr ? ordered(model) : ordered(nullptr)},
                 {"size", {{"width", g.width * s}, {"height", g.height * s}}},
                 {"position", {{"x", g.x * s}, {"y", g.y * s}}},
                 {"workArea",
                  {{"position", {{"x", wa.x * s}, {"y", wa.y * s}}},
                   {"size", {{"width", wa.width * s}, {"height", wa.height * s}}}}},
                 {"scaleFactor", double(s)}};
}

// Expects the bare command name and a live window; a target chosen by label has passed window()'s
// check. An empty result makes window_facility answer that the command is not provided.
std::optional<Answer> GtkShellWindow::window_command(const std::string& name, const json&) {
  GtkWindow* w = GTK_WINDOW(window_);
  GdkWindow* g = gtk_widget_get_window(window_);
  // With no GdkWindow the state is 0, so the minimized, fullscreen and always-on-top questions all
  // answer false.
  const GdkWindowState state = g != nullptr ? gdk_window_get_state(g) : GdkWindowState(0);
  GdkDisplay* display = gtk_widget_get_display(window_);
  if (name == "title") return Answer::ok(gtk_window_get_title(w) != nullptr ? gtk_window_get_title(w) : "");
  if (name == "is_visible") return Answer::ok(bool(gtk_widget_get_visible(window_)));
  if (name == "is_focused") return Answer::ok(bool(gtk_window_is_active(w)));
  if (name == "is_minimized") return Answer::ok((state & GDK_WINDOW_STATE_ICONIFIED) != 0);
  if (name == "is_maximized") return Answer::ok(bool(gtk_window_is_maximized(w)));
  if (name == "is_fullscreen") return Answer::ok((state & GDK_WINDOW_STATE_FULLSCREEN) != 0);
  if (name == "is_always_on_top") return Answer::ok((state & GDK_WINDOW_STATE_ABOVE) != 0);
  // Both names share one answer because internal_toggle_maximize below acts only on a resizable
  // window.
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
    // Also the answer for a window of fixed size, which is left unchanged without an error.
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
    // The pointer is read in logical screen coordinates and scaled by this window's factor: (500,
    // 300) at scale 2 gives (1000, 600).
    gdk_device_get_position(pointer, nullptr, &x, &y);
    int s = gtk_widget_get_scale_factor(window_);
    return Answer::ok(ordered{{"x", x * s}, {"y", y * s}});
  }
  return std::nullopt;
}

// Works on the calling window only; unlike window_facility it reads no label argument.
Answer GtkShellApp::webview_facility(GtkShellWindow& caller, const std::string& command) {
  const std::string name = framework_name(command).command;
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
  // The view is the window's only child and fills it, so its offset is zero and its size is the
  // inner size.
  if (name == "webview_position") return Answer::ok(ordered{{"x", 0}, {"y", 0}});
  return Answer::fail(not_provided_text(command));
}

Answer GtkShellApp::window_facility(GtkShellWindow& caller, const std::string& command, const json& args) {
  const std::string name = framework_name(command).command;
  GtkShellWindow* target = &caller;
  // Without a label, or with one that is not a string, the caller itself is the target. An unknown
  // label and that of a destroyed window both fail.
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
    // The page sends device pixels and GDK wants logical ones, the reverse of monitor_json: x =
    // 2881 at scale 2 becomes 1440.5 and is cut to 1440. A missing coordinate counts as 0.
    GdkMonitor* m =
        gdk_display_get_monitor_at_point(d, int(args.value("x", 0.0) / s), int(args.value("y", 0.0) / s));
    return Answer::ok(monitor_json(m));
  }
  if (auto a = target->window_command(name, args)) return std::move(*a);
  return Answer::fail(not_provided_text(command));
}

}  // namespace shell::gtk

// The backend's tray: a status-notifier indicator with the program's icon and menu, and whether a tray
// host shows it.
#include <string>

#include "shell/gtk/gtk_shell.h"

namespace shell::gtk {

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

}  // namespace shell::gtk

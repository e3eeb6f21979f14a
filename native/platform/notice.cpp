/*
 * Writes the text to standard error first, then tries a desktop notification over the session bus;
 * a failure there is dropped, so the caller learns nothing of it.
 */
#include "platform/notice.h"

#include <gio/gio.h>

#include <iostream>

namespace platform {

void show_notice(const std::string& text) {
  std::cerr << "[instance] " << text << "\n";
  // Only an already running session bus: no bus is started for a notice.
  if (g_getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) return;
  GError* err = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err);
  if (bus == nullptr) {
    g_clear_error(&err);
    return;
  }
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  // g_variant_new consumes both builders, so they need no clearing. The call waits at most 1000 ms
  // for a reply; the 5000 is the notification's own expiry time, and id 0 replaces no earlier
  // notification.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
      "Notify", g_variant_new("(susssasa{sv}i)", "KESTRO", 0u, "", text.c_str(), "", &actions, &hints, 5000),
      nullptr, G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, &err);
  if (reply != nullptr) g_variant_unref(reply);
  g_clear_error(&err);
  g_object_unref(bus);
}

}  // namespace platform

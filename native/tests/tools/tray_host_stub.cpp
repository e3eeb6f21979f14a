// A desktop tray host for the desktop suites: owns the status-notifier watcher's name on the session bus
// and accepts every registration, so the host sees a tray. Prints "ready" once the name is owned and runs
// until it is ended.
#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Describes the watcher's interface for GDBus, which dispatches calls and property reads to the
// handlers below according to it.
constexpr const char* kWatcherXml = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
  </interface>
</node>)";

// One handler serves both register methods, since neither the method name nor the argument is
// looked at.
void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
             GDBusMethodInvocation* invocation, gpointer) {
  // Neither method has an out argument, so a null value is a complete, empty reply. This call also
  // releases the invocation.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                      gpointer) {
  if (g_strcmp0(name, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
  if (g_strcmp0(name, "ProtocolVersion") == 0) return g_variant_new_int32(0);
  // The remaining declared property is the item list, and a length of 0 gives an empty string
  // array of type "as".
  return g_variant_new_strv(nullptr, 0);
}

}  // namespace

int main() {
  GError* err = nullptr;
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kWatcherXml, &err);
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err);
  if (info == nullptr || bus == nullptr) {
    std::fprintf(stderr, "tray host stub: %s\n", err != nullptr ? err->message : "no bus");
    return 1;
  }
  // The null entry is the property setter, not needed because the properties are read-only.
  static const GDBusInterfaceVTable vtable = {on_call, on_property, nullptr, {}};
  // The object is registered before the name is requested, so a client that sees the name appear
  // can call it at once.
  g_dbus_connection_register_object(bus, "/StatusNotifierWatcher", info->interfaces[0], &vtable, nullptr,
                                    nullptr, &err);
  // The first callback runs when the name is gained. The second runs when it cannot be gained or
  // is lost later, and ends the process with status 1.
  g_bus_own_name_on_connection(
      bus, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, gpointer) {
        std::printf("ready\n");
        // Output to a pipe is held back in a buffer, so without the flush a waiting parent would
        // not see the line.
        std::fflush(stdout);
      },
      +[](GDBusConnection*, const gchar*, gpointer) { std::exit(1); }, nullptr, nullptr);
  // The name callbacks and incoming calls are delivered by this loop. Nothing quits it, so the
  // process ends from outside or through the exit above.
  g_main_loop_run(g_main_loop_new(nullptr, FALSE));
  return 0;
}

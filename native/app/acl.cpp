/*
 * Expands a compact table, kept by facility, into the flat map from full command name to grants
 * that the shell's configuration takes. The table holds bare command names; the prefix and the
 * facility are joined to them only while the map is built. Every entry receives copies of one and
 * the same grant, so facilities differ only in their commands and in how many copies they carry. A
 * framework command missing from the table gets no entry in the map.
 */
#include "app/acl.h"

#include <string>
#include <vector>

namespace app {

namespace {

// One facility's allowed commands and how many equal grants each carries.
struct FacilityGrant {
  const char* facility;
  int grants;
  std::vector<const char*> commands;
};

// core:default (the default sets of path, event, window, webview, app, image, resources, menu and tray),
// core:window:allow-hide, dialog:allow-open and shell:allow-open. The app and tray default sets are reached
// through two routes, hence two equal grants.
const std::vector<FacilityGrant>& grant_of_main() {
  // Built on the first call and kept for the life of the process, so the returned reference stays
  // valid. A facility should have one row: a second row naming the same command would replace its
  // grants, not add to them.
  static const std::vector<FacilityGrant> table = {
      {"app",
       2,
       {"version", "name", "identifier", "bundle_type", "register_listener", "remove_listener",
        "supports_multiple_windows", "framework_version"}},
      {"dialog", 1, {"open"}},
      {"event", 1, {"emit", "emit_to", "listen", "unlisten"}},
      {"image", 1, {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu",
       1,
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"}},
      {"path",
       1,
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"}},
      {"resources", 1, {"close"}},
      {"shell", 1, {"open"}},
      {"tray",
       2,
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
        "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
        "set_visible"}},
      {"webview", 1, {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
      {"window",
       1,
       {"activity_name",
        "available_monitors",
        "current_monitor",
        "cursor_position",
        "get_all_windows",
        "hide",
        "inner_position",
        "inner_size",
        "internal_toggle_maximize",
        "is_always_on_top",
        "is_closable",
        "is_decorated",
        "is_enabled",
        "is_focused",
        "is_fullscreen",
        "is_maximizable",
        "is_maximized",
        "is_minimizable",
        "is_minimized",
        "is_resizable",
        "is_visible",
        "monitor_from_point",
        "outer_position",
        "outer_size",
        "primary_monitor",
        "scale_factor",
        "scene_identifier",
        "theme",
        "title"}},
  };
  return table;
}

}  // namespace

shell::AllowedCommands allowed_commands() {
  // The grant names the window "main" and the local execution context; its second member stays
  // empty.
  const shell::CommandGrant grant{{"main"}, {}, shell::ExecutionContext::Local};
  shell::AllowedCommands out;
  for (const FacilityGrant& f : grant_of_main()) {
    for (const char* command : f.commands) {
      // The key has the form "plugin:<facility>|<command>". For the app row, "version" becomes
      // "plugin:app|version" with two equal grants; for the dialog row, "open" becomes
      // "plugin:dialog|open" with one.
      out[std::string("plugin:") + f.facility + "|" + command] =
          std::vector<shell::CommandGrant>(f.grants, grant);
    }
  }
  return out;
}

}  // namespace app

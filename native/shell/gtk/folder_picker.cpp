/*
 * Asks the user for one local folder in a modal GTK chooser and returns its path, or nullopt on
 * cancel; an environment variable can supply the answer instead.
 */
#include "shell/folder_picker.h"

#include <gtk/gtk.h>

#include <cstdlib>

namespace shell {

std::optional<std::string> pick_folder_dialog(const std::string& title) {
  // Read before GTK starts, so this answer needs no display: an empty value acts as a cancel, and
  // /tmp/a comes back as /tmp/a with no dialog shown.
  if (const char* forced = std::getenv("AMBERMOOR_TEST_PICK_FOLDER")) {
    if (*forced == '\0') return std::nullopt;
    return std::string(forced);
  }
  if (!gtk_init_check(nullptr, nullptr)) return std::nullopt;

  GtkWidget* dialog =
      gtk_file_chooser_dialog_new(title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "取消",
                                  GTK_RESPONSE_CANCEL, "选择", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
  std::optional<std::string> chosen;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    if (gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      chosen = std::string(path);
      g_free(path);
    }
  }
  gtk_widget_destroy(dialog);
  // Let the dialog's window go away before the command returns.
  while (gtk_events_pending()) gtk_main_iteration();
  return chosen;
}

}  // namespace shell

// The backend's native dialogs, modal on the main thread: the file and folder chooser of the dialog
// facility and the program's folder picker.
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shell/folder_picker.h"
#include "shell/shell.h"

namespace shell {

// Blocks in the chooser's own loop until the user answers: nullopt means cancelled or closed, a
// list holds the accepted paths. GTK must already be initialised, as nothing here does it.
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
    // With an error code the check does not throw: a path that is missing counts as no folder and
    // goes to set_filename, which preselects a file.
    std::error_code ec;
    if (std::filesystem::is_directory(options.default_path, ec))
      gtk_file_chooser_set_current_folder(chooser, options.default_path.c_str());
    else
      gtk_file_chooser_set_filename(chooser, options.default_path.c_str());
  }
  // Extensions come without a dot: png becomes the pattern *.png. The chooser takes over each
  // filter's floating reference, so none is released here.
  for (const auto& [name, exts] : options.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, name.c_str());
    for (const auto& e : exts) gtk_file_filter_add_pattern(filter, ("*." + e).c_str());
    gtk_file_chooser_add_filter(chooser, filter);
  }
  std::optional<std::vector<std::string>> out;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    out.emplace();
    // The caller owns both the list and its strings: each string is copied, then freed, and the
    // list nodes go last.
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

std::optional<std::string> pick_folder_dialog(const std::string& title) {
  if (const char* forced = std::getenv("AMBERMOOR_TEST_PICK_FOLDER")) {
    if (*forced == '\0') return std::nullopt;
    return std::string(forced);
  }
  // Without a display this returns the same nullopt as a cancel, where gtk_init would end the
  // program.
  if (!gtk_init_check(nullptr, nullptr)) return std::nullopt;

  GtkWidget* dialog =
      gtk_file_chooser_dialog_new(title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "取消",
                                  GTK_RESPONSE_CANCEL, "选择", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
  std::optional<std::string> chosen;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    // The name is null when the choice has no local path, and chosen then stays empty; otherwise
    // the string is ours to free.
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

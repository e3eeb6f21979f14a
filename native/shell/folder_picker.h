#pragma once
// The native folder picker (GTK folder chooser), modal on the calling (main) thread.
//
// Test switch: when the environment variable AMBERMOOR_TEST_PICK_FOLDER is set, no dialog is shown; a
// non-empty value is returned as the chosen folder, an empty value reads as a cancelled dialog. Desktop
// end-to-end tests use it to drive `pick_folder` without a human at the dialog.

#include <optional>
#include <string>

namespace shell {

// The chosen folder's path, or nullopt when the dialog was cancelled or could not be shown.
std::optional<std::string> pick_folder_dialog(const std::string& title);

}  // namespace shell

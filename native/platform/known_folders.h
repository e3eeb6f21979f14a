#pragma once
// The user's known folders, from $HOME and the XDG user directories.

#include <filesystem>

namespace platform {

// The user's profile folder ($HOME, else the password database's home).
std::filesystem::path profile_dir();
// The Downloads folder (XDG_DOWNLOAD_DIR of user-dirs.dirs, else ~/Downloads).
std::filesystem::path downloads_dir();
// The Desktop folder (XDG_DESKTOP_DIR, else ~/Desktop).
std::filesystem::path desktop_dir();
// The per-user runtime folder ($XDG_RUNTIME_DIR, else a private folder under the temporary folder).
std::filesystem::path runtime_dir();
// The per-user data folder ($XDG_DATA_HOME, else ~/.local/share).
std::filesystem::path data_dir();
// The per-user configuration folder ($XDG_CONFIG_HOME, else ~/.config).
std::filesystem::path config_dir();

}  // namespace platform

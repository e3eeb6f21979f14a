#pragma once
// Folder commands inside the shop folder: names and category paths are validated before the disk is touched.

#include <string>

#include "ipc/dispatcher.h"

namespace shop {

using ipc::OrderedJson;
using ipc::Reply;

Reply create_directory(const std::string& root_path, const std::string& category,
                       const std::string& dir_name);
Reply list_subdirs(const std::string& root_path, const std::string& category);
Reply rename_directory(const std::string& root_path, const std::string& category,
                       const std::string& old_dir_name, const std::string& new_dir_name);
Reply delete_directory_recursive(const std::string& root_path, const std::string& category);

}  // namespace shop

#pragma once
// Folder commands inside the shop folder: names and category paths are validated before the disk is touched.

#include <string>
#include <vector>

#include "ipc/result.h"

namespace shop {

using ipc::Error;
using ipc::Null;
using ipc::Result;

Result<std::string> create_directory(const std::string& root_path, const std::string& category,
                                     const std::string& dir_name);
Result<std::vector<std::string>> list_subdirs(const std::string& root_path, const std::string& category);
Result<std::string> rename_directory(const std::string& root_path, const std::string& category,
                                     const std::string& old_dir_name, const std::string& new_dir_name);
Result<> delete_directory_recursive(const std::string& root_path, const std::string& category);

}  // namespace shop

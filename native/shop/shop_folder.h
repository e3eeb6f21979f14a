#pragma once
// The shop folder: its standard layout, the mapping of category paths to folder names on disk, "~" expansion,
// validation of category paths and folder names, and the containment test every shop command uses.

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ipc/result.h"

namespace shop {

using ipc::Error;
using ipc::Null;
using ipc::OrderedJson;
using ipc::Result;

struct FolderKey {
  const char* key;
  const char* folder;
};

struct GalleryDir {
  const char* slug;
  const char* folder;
};

// First segment of a category path and its folder under the shop root.
extern const std::array<FolderKey, 6> PROJECT_FOLDER_NAMES;
// The gallery folders under "功能图", in the order of creation and of `galleryDirs`.
extern const std::array<GalleryDir, 17> GALLERY_DIR_LABELS;
extern const std::array<const char*, 6> WORKS_CATEGORIES;
extern const std::array<const char*, 5> WORKS_SCENE_TYPES;
extern const std::array<const char*, 4> MATERIAL_TYPES;

// Category path to the relative folder path, "/" between segments.
std::string map_category(std::string_view category);
// A leading "~" replaced by the user's profile folder.
std::string expand_home(const std::string& path);
// Success (nullopt) or the error text.
std::optional<std::string> validate_relative_path(const std::string& category);
std::optional<std::string> validate_dir_name(const std::string& name);
std::string trim_path_separators(std::string_view s);
// Whether `path` lies inside `root` (the root itself counts). ".." is resolved lexically first; a path that
// does not exist yet is judged by its nearest existing ancestor; a missing root makes every answer false.
bool is_within(const std::filesystem::path& path, const std::filesystem::path& root);

// The compact JSON text written to a new shop's "用户数据/projectMeta.json".
std::string initial_project_meta(const std::string& root_path, std::chrono::system_clock::time_point now);
// UTC time as RFC 3339 with "+00:00"; the fraction only when not zero, with 3, 6 or 9 digits.
std::string rfc3339_utc(std::chrono::system_clock::time_point t);

Result<> create_project_structure(const std::string& root_path, std::chrono::system_clock::time_point now);
Result<> ensure_project_dirs(const std::string& root_path, const std::vector<std::string>& dirs);
Result<bool> is_valid_project_root(const std::string& path);

}  // namespace shop

#include "shop/folder_commands.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "shop/fs_util.h"
#include "shop/shop_folder.h"

namespace shop {

namespace fs = std::filesystem;

namespace {

std::string path_text(const fs::path& p) { return utf8_lossy(p.string()); }

fs::path category_folder(const fs::path& root, const std::string& category) {
  return join_path(root, map_category(category));
}

// Depth-first walk of real folders below `dir`; links are never entered nor listed, and names that are not
// UTF-8 are left out.
std::optional<std::string> collect_subdirs(const fs::path& dir, const std::string& prefix,
                                           std::vector<std::string>& out) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return "读取目录失败: " + os_error_text(errno);
  std::vector<std::string> names;
  const int dfd = ::dirfd(d);
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) continue;
    if (!listable_name("list_subdirs", name)) continue;  // nor walked into
    names.push_back(name);
  }
  ::closedir(d);
  for (const auto& name : names) {
    const std::string rel = prefix.empty() ? name : prefix + "/" + name;
    out.push_back(rel);
    if (auto err = collect_subdirs(dir / name, rel, out)) return err;
  }
  return std::nullopt;
}

// Folders deeper than this below the deleted one are not walked (each level holds a folder handle).
constexpr int kMaxDeleteDepth = 512;

// Removes everything inside the open folder `dir` by handles, never by paths: every entry is removed relative
// to its folder's handle, and a sub-folder is opened from its parent without following a link, so a folder
// swapped for a link while the walk runs is removed as a link and never followed. 0 or the error number.
int remove_contents(int dir, int depth) {
  if (depth > kMaxDeleteDepth) return ELOOP;
  const int listing = ::dup(dir);
  if (listing < 0) return errno;
  DIR* d = ::fdopendir(listing);
  if (d == nullptr) {
    const int err = errno;
    ::close(listing);
    return err;
  }
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(d);
  for (const auto& name : names) {
    if (::unlinkat(dir, name.c_str(), 0) == 0 || errno == ENOENT) continue;  // a file or a link
    if (errno != EISDIR && errno != EPERM) return errno;
    const int sub = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) {
      if (errno == ENOENT) continue;
      if (errno != ELOOP && errno != ENOTDIR) return errno;
      // Swapped for a link or a file since: remove that instead.
      if (::unlinkat(dir, name.c_str(), 0) != 0 && errno != ENOENT) return errno;
      continue;
    }
    const int err = remove_contents(sub, depth + 1);
    ::close(sub);
    if (err != 0) return err;
    if (::unlinkat(dir, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) return errno;
  }
  return 0;
}

// Removes `name` in the open folder `parent` with everything below it; a link or a file of that name is
// removed itself. 0 or the error number.
int remove_tree(int parent, const std::string& name) {
  const int dir = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) {
    if (errno != ELOOP && errno != ENOTDIR) return errno;
    return ::unlinkat(parent, name.c_str(), 0) == 0 ? 0 : errno;
  }
  const int err = remove_contents(dir, 0);
  ::close(dir);
  if (err != 0) return err;
  return ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

}  // namespace

Result<std::string> create_directory(const std::string& root_path, const std::string& category,
                                     const std::string& dir_name) {
  if (auto e = validate_dir_name(dir_name)) return Error{*e};
  if (auto e = validate_relative_path(category)) return Error{*e};
  const fs::path root(expand_home(root_path));
  const fs::path target = join_path(category_folder(root, category), dir_name);
  const fs::path normal = target.lexically_normal();
  if (!is_within(normal, root)) return Error{"非法目录路径: " + path_text(target)};
  if (metadata_readable(normal)) return Error{"目录已存在: " + dir_name};
  std::error_code ec;
  fs::create_directories(normal, ec);
  if (ec) return Error{"创建目录失败: " + os_error_text(ec)};
  return path_text(target);
}

Result<std::vector<std::string>> list_subdirs(const std::string& root_path, const std::string& category) {
  if (auto e = validate_relative_path(category)) return Error{*e};
  const fs::path root(expand_home(root_path));
  const fs::path folder = category_folder(root, category);
  const fs::path normal = folder.lexically_normal();
  if (!metadata_readable(normal)) return std::vector<std::string>{};
  std::error_code ec;
  const fs::path canon = fs::canonical(normal, ec);
  if (ec) return Error{"解析目录失败: " + os_error_text(ec)};
  if (!is_within(canon, root)) return Error{"非法目录路径: " + path_text(folder)};
  std::vector<std::string> out;
  if (auto err = collect_subdirs(canon, "", out)) return Error{*err};
  std::sort(out.begin(), out.end());
  return out;
}

Result<std::string> rename_directory(const std::string& root_path, const std::string& category,
                                     const std::string& old_dir_name, const std::string& new_dir_name) {
  if (auto e = validate_dir_name(old_dir_name)) return Error{*e};
  if (auto e = validate_dir_name(new_dir_name)) return Error{*e};
  if (auto e = validate_relative_path(category)) return Error{*e};
  const fs::path root(expand_home(root_path));
  const fs::path folder = category_folder(root, category);
  const fs::path source = join_path(folder, old_dir_name);
  const fs::path dest = join_path(folder, new_dir_name);
  if (!is_within(source.lexically_normal(), root)) return Error{"非法源目录路径: " + path_text(source)};
  if (!is_within(dest.lexically_normal(), root)) return Error{"非法目标目录路径: " + path_text(dest)};
  if (!metadata_readable(source.lexically_normal())) return Error{"源目录不存在: " + old_dir_name};
  if (metadata_readable(dest.lexically_normal())) return Error{"目标已存在: " + new_dir_name};
  if (std::rename(source.lexically_normal().c_str(), dest.lexically_normal().c_str()) != 0)
    return Error{"重命名失败: " + os_error_text(errno)};
  return path_text(dest);
}

Result<> delete_directory_recursive(const std::string& root_path, const std::string& category) {
  if (auto e = validate_relative_path(category)) return Error{*e};
  const fs::path root(expand_home(root_path));
  const fs::path target = category_folder(root, category);
  const fs::path normal = target.lexically_normal();
  std::error_code ec;
  const fs::path canon_root = fs::canonical(root, ec);
  const fs::path canon = fs::canonical(normal, ec);
  const bool is_root = !ec && !canon_root.empty() && canon == canon_root;
  if (!is_within(normal, root) || is_root) return Error{"非法目录路径: " + path_text(target)};
  if (!metadata_readable(normal)) return Error{"目录不存在"};
  // The walk starts from the parent's handle, whose resolved path must lie inside the root.
  const int parent = ::open(normal.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return Error{"删除目录失败: " + os_error_text(errno)};
  if (!starts_with_components(resolved_path_of(parent), canon_root)) {
    ::close(parent);
    return Error{"非法目录路径: " + path_text(target)};
  }
  const int err = remove_tree(parent, normal.filename().string());
  ::close(parent);
  if (err != 0) return Error{"删除目录失败: " + os_error_text(err)};
  return Null{};
}

}  // namespace shop

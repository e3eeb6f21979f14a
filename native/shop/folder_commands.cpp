#include "shop/folder_commands.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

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

// Depth-first walk of real folders below `dir`; links are never entered nor listed.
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
    names.push_back(name);
  }
  ::closedir(d);
  for (const auto& name : names) {
    const std::string rel = prefix.empty() ? name : prefix + "/" + name;
    out.push_back(utf8_lossy(rel));
    if (auto err = collect_subdirs(dir / name, rel, out)) return err;
  }
  return std::nullopt;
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
  // remove_all removes a link itself, never what it points to.
  fs::remove_all(normal, ec);
  if (ec) return Error{"删除目录失败: " + os_error_text(ec)};
  return Null{};
}

}  // namespace shop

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

// One folder of a walk: its identity (to recognise it again from a child's ".."), its entries read on entry,
// the next one to visit and its path below the walk's start.
struct Frame {
  dev_t dev = 0;
  ino_t ino = 0;
  std::vector<std::string> names;
  std::size_t next = 0;
  std::string rel;
};

// Opens the sub-folder `name` of `dir` without following a link; -1 with errno otherwise.
int open_subdir(int dir, const char* name) {
  return ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Reads the entries of the open folder `dir` (without "." and "..") into `frame`; 0 or the error number.
int enter(int dir, Frame& frame) {
  struct stat st {};
  if (::fstat(dir, &st) != 0) return errno;
  frame.dev = st.st_dev;
  frame.ino = st.st_ino;
  const int listing = ::dup(dir);
  if (listing < 0) return errno;
  DIR* d = ::fdopendir(listing);
  if (d == nullptr) {
    const int err = errno;
    ::close(listing);
    return err;
  }
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") frame.names.push_back(name);
  }
  ::closedir(d);
  return 0;
}

// From the open folder `dir` back to its parent, which must be the folder `parent` was taken from (a tree
// moved while it is walked ends the walk). The parent's handle, or -1 with the error number in `err`.
int back_up(int dir, const Frame& parent, int& err) {
  const int up = ::openat(dir, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (up < 0) {
    err = errno;
    return -1;
  }
  struct stat st {};
  if (::fstat(up, &st) != 0) {
    err = errno;
  } else if (st.st_dev != parent.dev || st.st_ino != parent.ino) {
    err = ESTALE;
  } else {
    return up;
  }
  ::close(up);
  return -1;
}

// Depth-first walk below the open folder `top` (taken over and closed) that holds one folder handle at a
// time, whatever the depth: it goes down by names from each folder's handle, never following a link, and
// back up through ".", checked against the folder it came from. Paths are never used, so no depth or length
// limit applies. `visit(dir, name, rel)` sees every entry and answers whether to walk into it (a real
// folder); `leave(parent, name)` runs after a folder's walk, from its parent's handle. 0 or the error number.
template <typename Visit, typename Leave>
int walk(int top, Visit visit, Leave leave) {
  std::vector<Frame> stack(1);
  int dir = top;
  if (int err = enter(dir, stack.back())) {
    ::close(dir);
    return err;
  }
  for (;;) {
    Frame& f = stack.back();
    if (f.next < f.names.size()) {
      const std::string& name = f.names[f.next++];
      const std::string rel = f.rel.empty() ? name : f.rel + "/" + name;
      int err = 0;
      if (!visit(dir, name, rel, err)) {
        if (err != 0) {
          ::close(dir);
          return err;
        }
        continue;
      }
      const int sub = open_subdir(dir, name.c_str());
      if (sub < 0) {
        if (errno == ENOENT) continue;
        if (errno == ELOOP || errno == ENOTDIR) {
          // Swapped for a link or a file since: seen once more as what it is now.
          if (!visit(dir, name, rel, err) && err == 0) continue;
          if (err == 0) err = ELOOP;
          ::close(dir);
          return err;
        }
        err = errno;
        ::close(dir);
        return err;
      }
      Frame child;
      child.rel = rel;
      if ((err = enter(sub, child)) != 0) {
        ::close(sub);
        ::close(dir);
        return err;
      }
      ::close(dir);
      dir = sub;
      stack.push_back(std::move(child));
      continue;
    }
    if (stack.size() == 1) {
      ::close(dir);
      return 0;
    }
    int err = 0;
    const int up = back_up(dir, stack[stack.size() - 2], err);
    ::close(dir);
    if (up < 0) return err;
    dir = up;
    const std::string done = stack.back().rel.substr(stack.back().rel.rfind('/') + 1);
    stack.pop_back();
    if ((err = leave(dir, done)) != 0) {
      ::close(dir);
      return err;
    }
  }
}

// The real folders below `dir` (links are never entered nor listed; names that are not UTF-8 are left out,
// and not walked into), as paths relative to it.
std::optional<std::string> collect_subdirs(const fs::path& dir, std::vector<std::string>& out) {
  const int top = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (top < 0) return "读取目录失败: " + os_error_text(errno);
  const int err = walk(
      top,
      [&](int parent, const std::string& name, const std::string& rel, int&) {
        struct stat st {};
        if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
          return false;
        if (!listable_name("list_subdirs", name)) return false;
        out.push_back(rel);
        return true;
      },
      [](int, const std::string&) { return 0; });
  if (err != 0) return "读取目录失败: " + os_error_text(err);
  return std::nullopt;
}

// Removes `name` in the open folder `parent` with everything below it, by handles, never by paths: every
// entry is removed relative to its folder's handle and a sub-folder is opened from its parent without
// following a link, so a folder swapped for a link while the walk runs is removed as a link and never
// followed; a link or a file of that name is removed itself. 0 or the error number.
int remove_tree(int parent, const std::string& name) {
  const int dir = open_subdir(parent, name.c_str());
  if (dir < 0) {
    if (errno != ELOOP && errno != ENOTDIR) return errno;
    return ::unlinkat(parent, name.c_str(), 0) == 0 ? 0 : errno;
  }
  const int err = walk(
      dir,
      [](int folder, const std::string& entry, const std::string&, int& failure) {
        if (::unlinkat(folder, entry.c_str(), 0) == 0 || errno == ENOENT) return false;  // a file or a link
        if (errno == EISDIR || errno == EPERM) return true;
        failure = errno;
        return false;
      },
      [](int folder, const std::string& entry) {
        return ::unlinkat(folder, entry.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT ? 0 : errno;
      });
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
  if (auto err = collect_subdirs(canon, out)) return Error{*err};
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

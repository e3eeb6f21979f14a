/*
 * Lists the images of one folder, asks for a folder through an injected picker, and opens paths or
 * web addresses through an injected opener. The scan sorts a folder's regular files into accepted
 * images and skipped entries with a reason. Opening splits early: web addresses go straight to the
 * opener, while local paths are normalized, checked for existence and then opened or revealed.
 */
#include "shop/scan_open.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <vector>

#include "shop/fs_util.h"
#include "shop/records.h"

namespace shop {

namespace fs = std::filesystem;

namespace {

// Only ASCII letters are folded, so "A.JPG" matches. A file named just ".png" has no extension by
// the path rules and is not an image.
bool is_scan_image(const fs::path& p) {
  std::string ext = p.extension().string();
  if (ext.empty()) return false;
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext == ".jpg" || ext == ".jpeg" || ext == ".png" || ext == ".webp" || ext == ".bmp";
}

bool has_prefix(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

Result<ScanFolderImagesResult> scan_folder_images(const std::string& folder,
                                                  std::optional<std::uint64_t> max_bytes) {
  const std::uint64_t limit = max_bytes.value_or(kDefaultScanLimit);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return Error{"无法读取文件夹：" + os_error_text(errno)};
  ScanFolderImagesResult result;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const fs::path path = join_path(fs::path(folder), name);
    struct stat st {};
    // stat follows links, so a link to a regular file is listed with its target's size.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;  // folders, devices, dangling links
    if (!listable_name("scan_folder_images", name)) continue;
    if (!is_scan_image(path)) {
      // The type is tested before the size, so a large file that is no image is reported as
      // "not_image".
      result.skipped.push_back({utf8_lossy(name), "not_image"});
    } else if (static_cast<std::uint64_t>(st.st_size) <= limit) {
      result.images.push_back(
          {utf8_lossy(name), utf8_lossy(path.string()), static_cast<std::uint64_t>(st.st_size)});
    } else {
      result.skipped.push_back({utf8_lossy(name), "too_large"});
    }
  }
  ::closedir(dir);
  // readdir gives no useful order, so images are sorted by the bytes of their names. Skipped
  // entries stay in the order they were read.
  std::stable_sort(result.images.begin(), result.images.end(),
                   [](const ScannedImage& a, const ScannedImage& b) { return a.name < b.name; });
  return result;
}

Result<std::optional<std::string>> pick_folder(const FolderPicker& picker) {
  if (!picker) return std::optional<std::string>{};
  std::optional<std::string> chosen = picker("选择项目根目录");
  if (!chosen) return std::optional<std::string>{};
  return std::optional<std::string>(utf8_lossy(*chosen));
}

std::string normalize_open_path(const std::string& path) {
  std::string out = !path.empty() && path[0] == '/' ? "/" : "";
  std::size_t i = 0;
  bool first = true;
  // Copies the non-empty pieces between slashes. "/a//b/" starts as "/", gains "a", passes the
  // empty piece, gains "/b" and ends as "/a/b". The bound includes path.size() so that the last
  // piece, which has no slash after it, is handled too.
  while (i <= path.size()) {
    const std::size_t j = std::min(path.find('/', i), path.size());
    if (j > i) {
      if (!first) out += '/';
      out.append(path, i, j - i);
      first = false;
    }
    i = j + 1;
  }
  return out;
}

Result<> open_path(const std::string& path, platform::Opener& opener) {
  std::string error;
  if (has_prefix(path, "http://") || has_prefix(path, "https://")) {
    if (!opener.open_uri(path, error)) return Error{"failed to open path: " + error};
    return Null{};
  }
  const std::string normalized = normalize_open_path(path);
  const std::string& resolved = normalized;
  struct stat st {};
  const bool exists = !resolved.empty() && ::stat(resolved.c_str(), &st) == 0;
  const bool is_dir = exists && S_ISDIR(st.st_mode);
  std::cerr << "[open_path] input=" << path << " normalized=" << normalized << " resolved=" << resolved
            << " exists=" << (exists ? "true" : "false") << " is_dir=" << (is_dir ? "true" : "false")
            << std::endl;
  if (!exists) {
    return Error{"open_path target does not exist: input=" + path + "; normalized=" + normalized +
                 "; resolved=" + resolved};
  }
  // A relative path is resolved against this process's working directory before it is handed over.
  const std::string absolute = fs::absolute(fs::path(resolved)).string();
  if (is_dir) {
    if (!opener.open_uri(absolute, error)) return Error{"failed to open path: " + error};
    return Null{};
  }
  // A file is shown selected in its folder; without a file manager that can do so, its folder is opened.
  if (opener.show_item(absolute, error)) return Null{};
  // Drops the message of the failed reveal, so an error returned below speaks only of opening the
  // folder.
  error.clear();
  if (!opener.open_uri(fs::path(absolute).parent_path().string(), error))
    return Error{"failed to open path: " + error};
  return Null{};
}

}  // namespace shop

/*
 * Carries out the file commands of a shop folder, plus two text-file commands on full paths. The
 * shop commands build a Target from root, category and file name, refuse it if its normalised form
 * lies outside the root, and then work on that form, while the paths they return show the joined
 * text. Reads go through read_whole_file, except for the PNG reader, which streams the file, and
 * writes go through write_file_atomic. System failures come back as an Error with the system's
 * text.
 */
#include "shop/file_commands.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "shop/fs_util.h"
#include "shop/shop_folder.h"

namespace shop {

namespace fs = std::filesystem;

namespace {

// A target inside a shop: the joined text (what replies and messages show) and its lexically normalised form,
// on which the containment test and every disk operation act, so ".." never passes through a link.
struct Target {
  fs::path joined;
  fs::path normal;
};

// A null `file_name` makes the category folder itself the target, as list_files needs. Normalising
// is purely textual: "/shop/a/../b.png" becomes "/shop/b.png" without touching the disk.
Target shop_target(const std::string& root_path, const std::string& category, const std::string* file_name) {
  fs::path p = join_path(fs::path(expand_home(root_path)), map_category(category));
  if (file_name != nullptr) p = join_path(p, *file_name);
  return {p, p.lexically_normal()};
}

fs::path shop_root(const std::string& root_path) { return fs::path(expand_home(root_path)); }

std::string path_text(const fs::path& p) { return utf8_lossy(p.string()); }

Error outside(const Target& t) { return Error{"非法目录路径: " + path_text(t.joined)}; }

// Changes only ASCII letters, so the bytes of multi-byte characters stay as they are and the
// locale plays no part.
std::string ascii_lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

Result<std::vector<FileInfo>> list_files(const std::string& root_path, const std::string& category) {
  const Target t = shop_target(root_path, category, nullptr);
  // A folder whose metadata cannot be read gives an empty list, not an error. This comes before
  // the containment test, so such a folder outside the root also lists as empty.
  if (!metadata_readable(t.normal)) return std::vector<FileInfo>{};
  if (!is_within(t.normal, shop_root(root_path))) return outside(t);

  DIR* dir = ::opendir(t.normal.c_str());
  if (dir == nullptr) return Error{"读取目录失败: " + os_error_text(errno)};
  // This descriptor belongs to `dir` and is closed by closedir, so it must not be closed
  // separately.
  const int dfd = ::dirfd(dir);
  std::vector<FileInfo> entries;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // An entry that vanished since readdir returned it is left out, and the listing goes on.
    if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!listable_name("list_files", name)) continue;
    FileInfo info;
    info.name = name;
    info.is_dir = S_ISDIR(st.st_mode);  // a link to a folder is not a folder entry
    if (S_ISREG(st.st_mode)) {
      info.size = static_cast<std::uint64_t>(st.st_size);
    } else if (S_ISLNK(st.st_mode)) {
      struct stat target {};
      // Flags of 0 follow the link, so a link to a regular file shows that file's size. A broken
      // link or a link to a folder keeps the default size of FileInfo.
      if (::fstatat(dfd, e->d_name, &target, 0) == 0 && S_ISREG(target.st_mode))
        info.size = static_cast<std::uint64_t>(target.st_size);
    }
    entries.push_back(std::move(info));
  }
  ::closedir(dir);
  // readdir promises no order, so the names are sorted by their bytes: "B" comes before "a".
  std::stable_sort(entries.begin(), entries.end(),
                   [](const FileInfo& a, const FileInfo& b) { return a.name < b.name; });
  return entries;
}

Result<> delete_file(const std::string& root_path, const std::string& category,
                     const std::string& file_name) {
  const Target t = shop_target(root_path, category, &file_name);
  if (!is_within(t.normal, shop_root(root_path))) return outside(t);
  // A file that is already gone counts as deleted, so repeating the command succeeds.
  if (!metadata_readable(t.normal)) return Null{};
  struct stat st {};
  // lstat looks at the entry itself: a real folder is refused, while a link to a folder passes and
  // unlink removes just the link.
  if (::lstat(t.normal.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return Error{"删除文件失败: " + os_error_text(EISDIR)};
  if (::unlink(t.normal.c_str()) != 0) return Error{"删除文件失败: " + os_error_text(errno)};
  return Null{};
}

Result<bool> file_exists(const std::string& root_path, const std::string& category,
                         const std::string& file_name) {
  const Target t = shop_target(root_path, category, &file_name);
  // A target outside the root is answered with false here, where the other commands return an
  // error.
  return is_within(t.normal, shop_root(root_path)) && metadata_readable(t.normal);
}

Result<std::string> resolve_file_path(const std::string& root_path, const std::string& category,
                                      const std::string& file_name) {
  const Target t = shop_target(root_path, category, &file_name);
  if (!is_within(t.normal, shop_root(root_path))) return outside(t);
  struct stat st {};
  // stat follows links, so a link to a regular file resolves, while a folder is reported as
  // missing.
  if (::stat(t.normal.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return Error{"文件不存在: " + path_text(t.joined)};
  return path_text(t.joined);
}

Result<RawBytes> read_file(const std::string& root_path, const std::string& category,
                           const std::string& file_name) {
  const Target t = shop_target(root_path, category, &file_name);
  if (!is_within(t.normal, shop_root(root_path))) return outside(t);
  std::string error;
  auto bytes = read_whole_file(t.normal, error);
  if (!bytes) return Error{"读取文件失败: " + error};
  return RawBytes{std::move(*bytes)};
}

Result<RawBytes> read_png_text_chunks(const std::string& root_path, const std::string& category,
                                      const std::string& file_name) {
  const Target t = shop_target(root_path, category, &file_name);
  if (!is_within(t.normal, shop_root(root_path))) return outside(t);
  std::ifstream in(t.normal, std::ios::binary);
  if (!in) return Error{"读取文件失败: " + os_error_text(std::error_code(errno, std::generic_category()))};
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // The checked signature stays at the front of the result, so what is returned still begins as a
  // PNG does.
  Bytes out(8);
  if (!in.read(reinterpret_cast<char*>(out.data()), 8) || !std::equal(out.begin(), out.end(), kSignature))
    return Error{"不是 PNG 文件: " + utf8_lossy(t.normal.string())};
  std::error_code size_ec;
  const std::uint64_t size = std::filesystem::file_size(t.normal, size_ec);
  // Chunk by chunk: the header, the text chunks and the end are kept, the picture data is skipped over.
  for (;;) {
    std::uint8_t head[8];
    if (!in.read(reinterpret_cast<char*>(head), 8)) break;  // a cut file ends with what was read
    // The length is big-endian: 0, 0, 1, 2 means 258. The first byte is widened before its shift
    // so that a value of 128 or more cannot reach the sign bit of an int.
    const std::uint64_t length = (std::uint64_t(head[0]) << 24) | (head[1] << 16) | (head[2] << 8) | head[3];
    const std::string type(reinterpret_cast<const char*>(head + 4), 4);
    const bool kept = type == "IHDR" || type == "tEXt" || type == "iTXt" || type == "zTXt" || type == "IEND";
    if (!kept) {
      // The 4 is the checksum behind the chunk's data. A seek past the end may succeed, in which
      // case the next header read fails and ends the loop.
      in.seekg(static_cast<std::streamoff>(length + 4), std::ios::cur);
      if (!in) break;
      continue;
    }
    // A length past the file's end is a cut or broken file: nothing is allocated for it.
    const auto here = static_cast<std::uint64_t>(in.tellg());
    // With `here` at 41, a length of 60 and a file of 100 bytes, 41 + 60 + 4 = 105 is past the
    // end, so the loop stops. An unknown file size stops it too, as no length could then be
    // checked.
    if (size_ec || here + length + 4 > size) break;
    const std::size_t at = out.size();
    out.resize(at + 8 + length + 4);
    std::copy(head, head + 8, out.begin() + static_cast<std::ptrdiff_t>(at));
    if (!in.read(reinterpret_cast<char*>(out.data() + at + 8), static_cast<std::streamsize>(length + 4))) {
      // Takes back the room made for the unfinished chunk, so the result holds whole chunks only.
      out.resize(at);
      break;
    }
    if (type == "IEND") break;
  }
  return RawBytes{std::move(out)};
}

std::string base64_encode(const Bytes& data) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Rounds up to whole groups of three: 4 bytes give 6 / 3 * 4 = 8 characters.
  out.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap around for fewer than two bytes.
  for (; i + 2 < data.size(); i += 3) {
    const unsigned v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += alphabet[(v >> 6) & 63];
    out += alphabet[v & 63];
  }
  // One or two bytes remain. The two bytes 0x41 and 0x42 give v = 0x414200 and "QUI="; a single
  // 0x41 gives "QQ==".
  if (i < data.size()) {
    const unsigned v = (data[i] << 16) | (i + 1 < data.size() ? data[i + 1] << 8 : 0);
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += i + 1 < data.size() ? alphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string image_mime_type(const std::string& path) {
  // Lower-cased so that "A.JPG" matches ".jpg". A name such as ".gif" has no extension by the
  // rules of fs::path and falls under the empty case.
  const std::string ext = ascii_lower(fs::path(path).extension().string());
  if (ext.empty()) return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".png") return "image/png";
  if (ext == ".webp") return "image/webp";
  if (ext == ".gif") return "image/gif";
  if (ext == ".bmp") return "image/bmp";
  return "application/octet-stream";
}

Result<std::string> read_image_as_data_url(const std::string& root_path, const std::string& category,
                                           const std::string& file_name) {
  const Target t = shop_target(root_path, category, &file_name);
  if (!is_within(t.normal, shop_root(root_path))) return outside(t);
  std::string error;
  auto bytes = read_whole_file(t.normal, error);
  if (!bytes) return Error{"读取图片失败: " + error};
  return "data:" + image_mime_type(t.normal.string()) + ";base64," + base64_encode(*bytes);
}

Result<std::string> save_file(const SaveFileRequest& req) {
  const Target t = shop_target(req.root_path, req.category, &req.file_name);
  // Tested before any folder is created, so a refused target leaves nothing behind on disk.
  if (!is_within(t.normal, shop_root(req.root_path))) return outside(t);
  std::error_code ec;
  if (t.normal.has_parent_path()) {
    fs::create_directories(t.normal.parent_path(), ec);
    if (ec) return Error{"创建目录失败: " + os_error_text(ec)};
  }
  std::string error;
  if (!write_file_atomic(t.normal, req.data.data(), req.data.size(), error))
    return Error{"写入文件失败: " + error};
  return path_text(t.joined);
}

Result<std::string> read_text_file(const std::string& path) {
  std::string error;
  auto bytes = read_whole_file(fs::path(path), error);
  if (!bytes) return Error{"读取文件失败: " + error};
  std::string text(bytes->begin(), bytes->end());
  // Bytes that are not valid UTF-8 fail the whole read instead of being replaced, so a caller
  // never gets altered text.
  if (!is_valid_utf8(text)) return Error{"读取文件失败: stream did not contain valid UTF-8"};
  return text;
}

Result<> save_text_file(const std::string& path, const std::string& content) {
  const fs::path p(path);
  // A bare file name has no parent folder to create and is written relative to the current
  // directory.
  if (p.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    if (ec) return Error{"创建目录失败: " + os_error_text(ec)};
  }
  std::string error;
  if (!write_file_atomic(p, content.data(), content.size(), error)) return Error{"写入文件失败: " + error};
  return Null{};
}

}  // namespace shop

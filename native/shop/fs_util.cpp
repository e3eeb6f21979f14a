/*
 * Thin POSIX helpers that the other shop code uses for reading and creating files, probing
 * metadata and comparing paths. They keep no state between calls and report system-call failures
 * through the return value, some adding an error text or a flag. The containment check for shop
 * folders pairs two of them: one turns an open descriptor into its link-free path, the other
 * compares that path with the root component by component.
 */
#include "shop/fs_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <iostream>
#include <system_error>

#include "platform/files.h"

namespace shop {

namespace fs = std::filesystem;

std::string os_error_text(const std::error_code& ec) { return os_error_text(ec.value()); }

fs::path join_path(const fs::path& left, const std::string& right) { return left / fs::path(right); }

std::optional<Bytes> read_whole_file(const fs::path& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = os_error_text(errno);
    return std::nullopt;
  }
  Bytes out;
  struct stat st {};
  // The size is only a hint for the allocation. The loop reads until read returns 0, so a file
  // that reports size 0 or grows meanwhile is still read to its end.
  if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  unsigned char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The text is made before close, which may overwrite errno.
      error = os_error_text(errno);
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  ::close(fd);
  return out;
}

bool starts_with_components(const fs::path& path, const fs::path& root) {
  if (path.empty() || root.empty()) return false;
  auto pi = path.begin();
  for (auto ri = root.begin(); ri != root.end(); ++ri, ++pi) {
    if (ri->empty()) continue;  // a trailing separator
    if (pi == path.end() || *pi != *ri) return false;
  }
  return true;
}

fs::path resolved_path_of(int fd) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  char buf[PATH_MAX + 1];
  const ssize_t n = ::readlink(link.c_str(), buf, PATH_MAX);
  if (n <= 0) return {};
  // readlink writes no terminating null, so the length it returned bounds the string.
  return fs::path(std::string(buf, static_cast<std::size_t>(n)));
}

bool listable_name(const char* tag, const std::string& name) {
  if (is_valid_utf8(name)) return true;
  std::string shown;
  for (std::size_t i = 0; i < name.size();) {
    char32_t cp = 0;
    const std::size_t len = platform::utf8_decode(name, i, cp);
    // A length of 0 marks a byte that starts no valid sequence. That single byte is consumed and
    // logged in hex, 0xFF as \xFF, so the loop moves on in either branch.
    if (len > 0) {
      shown.append(name, i, len);
      i += len;
    } else {
      static const char* hex = "0123456789ABCDEF";
      const auto b = static_cast<unsigned char>(name[i++]);
      shown += "\\x";
      shown += hex[b >> 4];
      shown += hex[b & 15];
    }
  }
  std::cerr << "[" << tag << "] 跳过名称不是 UTF-8 的条目: " << shown << std::endl;
  return false;
}

bool write_new_file(const fs::path& target, const Bytes& data, bool& exists, std::string& error) {
  exists = false;
  // O_EXCL makes the existence test and the creation one step, so two writers cannot both get the
  // name.
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) {
      exists = true;
    } else {
      error = os_error_text(errno);
    }
    return false;
  }
  int err = 0;
  bool ok = platform::write_all(fd, data.data(), data.size(), err);
  // close can report a late write error. It counts only if writing succeeded, so an earlier error
  // is kept.
  if (::close(fd) != 0 && ok) {
    err = errno;
    ok = false;
  }
  if (!ok) {
    ::unlink(target.c_str());
    error = os_error_text(err);
  }
  return ok;
}

bool metadata_readable(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}

bool entry_exists(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

}  // namespace shop

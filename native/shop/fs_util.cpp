#include "shop/fs_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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
  if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  unsigned char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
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

namespace {}  // namespace

bool write_new_file(const fs::path& target, const Bytes& data, bool& exists, std::string& error) {
  exists = false;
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

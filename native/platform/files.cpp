/*
 * Writes files so that the target name shows either the old content or the complete new one.
 * write_file_atomic fills a temporary file through write_all, sets its mode, syncs and closes it,
 * and only then renames it; the first step that fails decides the error text.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace fs = std::filesystem;

std::string os_error_text(int code) {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

bool write_all(int fd, const void* data, std::size_t size, int& err) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    // A write may take only part of the data; the loop goes on with the rest.
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

namespace {

mode_t default_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool write_file_atomic(const fs::path& target, const void* data, std::size_t size, std::string& error) {
  // The temporary file shares the target's directory because rename cannot cross file systems.
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // A short hidden name, so a target name near the length limit still gets a temporary file.
  std::string tmpl = (dir / ".ambermoor-save-XXXXXX").string();
  const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) {
    error = os_error_text(errno);
    return false;
  }
  struct stat st {};
  const mode_t mode =
      ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? (st.st_mode & 07777) : default_file_mode();
  int err = 0;
  bool ok = write_all(fd, data, size, err);
  // mkostemp creates the file with mode 0600, so the wanted mode is set explicitly.
  if (ok && ::fchmod(fd, mode) != 0) {
    err = errno;
    ok = false;
  }
  // Synced before the rename, so the new name does not reach the disk ahead of its data.
  if (ok && ::fsync(fd) != 0) {
    err = errno;
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    err = errno;
    ok = false;
  }
  if (ok && ::rename(tmpl.c_str(), target.c_str()) != 0) {
    err = errno;
    ok = false;
  }
  if (!ok) {
    ::unlink(tmpl.c_str());
    error = os_error_text(err);
  }
  return ok;
}

}  // namespace platform

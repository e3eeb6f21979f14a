/*
 * Guards lookups and changes of the process environment with one reader-writer lock, which other
 * code can also take through environment_mutex.
 */
#include "platform/environment.h"

#include <cstdlib>
#include <mutex>

namespace platform {

std::shared_mutex& environment_mutex() {
  static std::shared_mutex m;
  return m;
}

std::optional<std::string> environment_value(const char* name) {
  std::shared_lock lock(environment_mutex());
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  // Copied while the lock is held, because a later change may invalidate getenv's pointer.
  return std::string(v);
}

void set_environment_value(const char* name, const std::optional<std::string>& value) {
  std::unique_lock lock(environment_mutex());
  if (value)
    ::setenv(name, value->c_str(), 1);
  else
    ::unsetenv(name);
}

}  // namespace platform

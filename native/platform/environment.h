#pragma once
// The process environment is one table that every thread reads: setenv and unsetenv may move it while
// another thread reads it (a lookup, a child program started with it). The host's own changes take this
// lock exclusively; its own reads (variable lookups, starting children) take it shared.

#include <optional>
#include <shared_mutex>
#include <string>

namespace platform {

std::shared_mutex& environment_mutex();

// The variable's value, read under the lock; nullopt when it is not set.
std::optional<std::string> environment_value(const char* name);
// Sets the variable (replacing its value), or removes it when `value` is nullopt, under the lock.
void set_environment_value(const char* name, const std::optional<std::string>& value);

}  // namespace platform

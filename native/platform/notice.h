#pragma once
// A short notice to the user in their own session: a desktop notification where a notification service
// runs on the session bus, and always one line on standard error.

#include <string>

namespace platform {

void show_notice(const std::string& text);

}  // namespace platform

#pragma once
// Opening addresses and folders with the desktop's default handlers, and revealing a file in the file
// manager. Never runs a file. Tests replace the system opener with a recording one.

#include <string>

namespace platform {

class Opener {
 public:
  virtual ~Opener() = default;
  // Opens an http/https/mailto/tel address or a folder (as a file:// URI or a path) with its default handler.
  // Returns false and sets `error` when it cannot be opened.
  virtual bool open_uri(const std::string& uri, std::string& error) = 0;
  // Shows a file selected in its folder (the file manager's "show items" call); false when that call fails.
  virtual bool show_item(const std::string& file_path, std::string& error) = 0;
};

// The desktop's opener (GIO default handlers and the file manager's D-Bus interface).
Opener& system_opener();

}  // namespace platform

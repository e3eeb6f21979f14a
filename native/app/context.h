#pragma once
// The application context: everything the shell needs to know about this program, fixed at build time.

#include <string>

#include "bundle/page_bundle.h"
#include "shell/shell.h"

namespace app {

inline constexpr const char* kProductName = "KESTRO";
inline constexpr const char* kVersion = "0.1.0";
inline constexpr const char* kIdentifier = "com.ambermoor.kestro";
inline constexpr const char* kMainWindow = "main";

// The program's record of itself, as the app facility reports it.
struct PackageInfo {
  std::string name;
  std::string version;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct AppContext {
  shell::AppConfig shell;
  PackageInfo package;
};

// The 16 x 16 RGBA window icon compiled into the program.
shell::Icon default_icon();

// Builds the context around the page bundle (which must outlive the application).
AppContext build_app_context(const bundle::PageBundle& pages);

}  // namespace app

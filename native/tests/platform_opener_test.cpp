/*
 * Gives the system opener five targets it must refuse with an error text: a script as a path and
 * as a file URI, an ftp and a javascript address, and a relative path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/opener.h"

namespace fs = std::filesystem;

// The system opener refuses, before any handler is asked, everything that could run a file.
TEST(SystemOpener, RefusesFilesAndForeignSchemes) {
  const fs::path dir = fs::temp_directory_path() / "opener_test_可执行";
  fs::create_directories(dir);
  const fs::path script = dir / "run.sh";
  // When run, the script creates `ran` beside itself, so that file's absence shows it was not
  // started.
  std::ofstream(script) << "#!/bin/sh\ntouch " << (dir / "ran").string() << "\n";
  fs::permissions(script, fs::perms::owner_all);

  auto& opener = platform::system_opener();
  for (const std::string& target :
       {script.string(), "file://" + script.string(), std::string("ftp://127.0.0.1/x"),
        std::string("javascript:alert(1)"), std::string("relative/path")}) {
    std::string error;
    EXPECT_FALSE(opener.open_uri(target, error)) << target;
    EXPECT_FALSE(error.empty()) << target;
  }
  EXPECT_FALSE(fs::exists(dir / "ran"));
  fs::remove_all(dir);
}

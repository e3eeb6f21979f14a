#pragma once
// Test harness for the shop commands: a command table with replaceable services, called with JSON arguments
// exactly as the page calls it, and temporary folders with Chinese names.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ipc/dispatcher.h"
#include "shop/shop_commands.h"

namespace testing_support {

namespace fs = std::filesystem;

// A fresh folder under the temporary folder, removed at the end of the test.
class TempDir {
 public:
  explicit TempDir(const std::string& label = "店铺") {
    static std::atomic<int> counter{0};
    path_ = fs::temp_directory_path() /
            (label + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
             std::to_string(std::random_device{}()));
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  const char* c_str() const { return path_.c_str(); }
  fs::path operator/(const std::string& rel) const { return path_ / rel; }

 private:
  fs::path path_;
};

inline void write_text(const fs::path& p, const std::string& content) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

inline std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Records what the commands asked the desktop to open.
class RecordingOpener : public platform::Opener {
 public:
  std::vector<std::string> opened;
  std::vector<std::string> shown;
  bool show_works = true;
  bool open_works = true;

  bool open_uri(const std::string& uri, std::string& error) override {
    opened.push_back(uri);
    if (!open_works) error = "no handler";
    return open_works;
  }
  bool show_item(const std::string& file_path, std::string& error) override {
    shown.push_back(file_path);
    if (!show_works) error = "no file manager";
    return show_works;
  }
};

class Commands {
 public:
  Commands() { env.opener = &opener; }

  // Builds the table from `env` (call after changing env; `call` does it on first use).
  void build() {
    table = ipc::CommandTable{};
    shop::register_shop_commands(table, env);
    built_ = true;
  }

  ipc::Reply call(const std::string& name, const ipc::Json& args) {
    if (!built_) build();
    auto r = table.dispatch(name, ipc::Payload{args});
    if (!r) ADD_FAILURE() << "command not in table: " << name;
    return r.value_or(ipc::Reply::fail("<not found>"));
  }

  // The reply's value, failing the test on an error.
  ipc::OrderedJson ok(const std::string& name, const ipc::Json& args) {
    auto r = call(name, args);
    EXPECT_FALSE(r.is_error()) << name << ": " << r.error;
    return r.value;
  }
  // The error text, failing the test on success.
  std::string err(const std::string& name, const ipc::Json& args) {
    auto r = call(name, args);
    EXPECT_TRUE(r.is_error()) << name << " " << args.dump() << " succeeded: " << r.value.dump();
    return r.error;
  }

  shop::ShopCommandEnv env;
  RecordingOpener opener;
  ipc::CommandTable table;

 private:
  bool built_ = false;
};

}  // namespace testing_support

#pragma once
// Test harness for the shop commands: a command table with replaceable services, called with JSON arguments
// exactly as the page calls it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ipc/dispatcher.h"
#include "shop/shop_commands.h"
#include "support/temp_dir.h"

namespace testing_support {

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

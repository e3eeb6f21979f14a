#pragma once
// Module shop: shop-folder model; file, folder, scan, picker, open and download commands; their records.
//
// Registers the shop-folder, file, folder, scan, picker, open and download commands in the command table.
// The services they reach outside the disk are carried by the environment, so tests can replace them.

#include <chrono>
#include <filesystem>
#include <functional>

#include "ipc/dispatcher.h"
#include "platform/http_client.h"
#include "platform/opener.h"
#include "shop/scan_open.h"

namespace shop {

struct ShopCommandEnv {
  // The folder picker of `pick_folder`; given the dialog title, the chosen folder or nullopt. Unset: null.
  FolderPicker pick_folder;
  // Opens addresses and folders and reveals files (`open_path`).
  platform::Opener* opener = &platform::system_opener();
  // Time-outs, size cap and trust anchors of the downloads.
  platform::HttpSettings http;
  // The Downloads folder of `download_file`.
  std::function<std::filesystem::path()> downloads_dir = [] { return default_downloads_dir(); };
  // The clock of file names and of `createdAt`.
  std::function<std::chrono::system_clock::time_point()> now = [] {
    return std::chrono::system_clock::now();
  };

  static std::filesystem::path default_downloads_dir();
};

void register_shop_commands(ipc::CommandTable& table, const ShopCommandEnv& env);

}  // namespace shop

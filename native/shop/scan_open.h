#pragma once
// Commands for the seller's own folders: the image scan of one folder, the folder picker and opening a path
// or address in the desktop's file manager or browser. None of them is confined to the shop folder.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ipc/result.h"
#include "platform/opener.h"
#include "shop/records.h"

namespace shop {

using ipc::Error;
using ipc::Null;
using ipc::Result;

constexpr std::uint64_t kDefaultScanLimit = 10485760;

Result<ScanFolderImagesResult> scan_folder_images(const std::string& folder,
                                                  std::optional<std::uint64_t> max_bytes);

// Shows the picker through `picker` (given the dialog's title); null when cancelled or when there is no
// picker.
using FolderPicker = std::function<std::optional<std::string>(const std::string& title)>;
Result<std::optional<std::string>> pick_folder(const FolderPicker& picker);

// The text of a path with doubled and trailing "/" removed; an absolute path stays absolute.
std::string normalize_open_path(const std::string& path);
Result<> open_path(const std::string& path, platform::Opener& opener);

}  // namespace shop

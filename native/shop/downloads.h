#pragma once
// Image download and save: `download_bytes` hands a URL's body to the page, `download_file` stores an image
// (data URL or web address) in the Downloads folder, `save_image_with_rename` stores one beside an existing
// file under the next free numbered name.

#include <chrono>
#include <filesystem>
#include <string>

#include "ipc/result.h"
#include "platform/http_client.h"

namespace shop {

using ipc::Bytes;

using ipc::Error;
using ipc::Null;
using ipc::RawBytes;
using ipc::Result;

std::string keep_base64_chars(const std::string& s);
// Strict standard Base64 (padding required); false with `error` set on failure.
bool decode_base64_payload(const std::string& s, Bytes& out, std::string& error);

Result<RawBytes> download_bytes(const std::string& url, const platform::HttpSettings& http);
Result<std::string> download_file(const std::string& url, const platform::HttpSettings& http,
                                  const std::filesystem::path& downloads_dir,
                                  std::chrono::system_clock::time_point now);
Result<std::string> save_image_with_rename(const std::string& source_url, const std::string& original_path,
                                           const platform::HttpSettings& http);

}  // namespace shop

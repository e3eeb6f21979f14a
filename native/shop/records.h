#pragma once
// The shop commands' records: `SaveFileRequest` (decoded from the argument `req`, as an object or as an
// array in field order) and the result records of `list_files` and `scan_folder_images` (written as objects
// with their members in declaration order).

#include <cstdint>
#include <string>
#include <vector>

#include "ipc/json_values.h"

namespace shop {

using ipc::Bytes;
using ipc::Decoded;
using ipc::Json;
using ipc::OrderedJson;

struct SaveFileRequest {
  std::string root_path;
  std::string category;
  std::string file_name;
  Bytes data;
};

Decoded<SaveFileRequest> decode_save_file_request(const Json& v);

struct FileInfo {
  std::string name;
  std::uint64_t size = 0;
  bool is_dir = false;
};

struct ScannedImage {
  std::string name;
  std::string path;
  std::uint64_t size = 0;
};

struct SkippedImage {
  std::string name;
  std::string reason;  // "not_image" or "too_large"
};

struct ScanFolderImagesResult {
  std::vector<ScannedImage> images;
  std::vector<SkippedImage> skipped;
};

void to_json(OrderedJson& j, const FileInfo& r);
void to_json(OrderedJson& j, const ScannedImage& r);
void to_json(OrderedJson& j, const SkippedImage& r);
void to_json(OrderedJson& j, const ScanFolderImagesResult& r);

}  // namespace shop

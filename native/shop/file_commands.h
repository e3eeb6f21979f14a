#pragma once
// File commands inside the shop folder (root + category + file name), and the two text-file commands that
// take a full path. A leading "~" in a shop root stands for the profile folder in every command that takes
// one, so a file saved under a "~" root is found again by the commands that read, list and delete it.

#include <string>
#include <vector>

#include "ipc/result.h"
#include "shop/records.h"

namespace shop {

using ipc::Error;
using ipc::Null;
using ipc::RawBytes;
using ipc::Result;

Result<std::vector<FileInfo>> list_files(const std::string& root_path, const std::string& category);
Result<> delete_file(const std::string& root_path, const std::string& category, const std::string& file_name);
Result<bool> file_exists(const std::string& root_path, const std::string& category,
                         const std::string& file_name);
Result<std::string> resolve_file_path(const std::string& root_path, const std::string& category,
                                      const std::string& file_name);
Result<RawBytes> read_file(const std::string& root_path, const std::string& category,
                           const std::string& file_name);
// The PNG's signature, header, text chunks and end, read chunk by chunk without the picture data: what a
// metadata reader needs of a large picture. A file that is not a PNG is an error.
Result<RawBytes> read_png_text_chunks(const std::string& root_path, const std::string& category,
                                      const std::string& file_name);
Result<std::string> read_image_as_data_url(const std::string& root_path, const std::string& category,
                                           const std::string& file_name);
Result<std::string> save_file(const SaveFileRequest& req);
Result<std::string> read_text_file(const std::string& path);
Result<> save_text_file(const std::string& path, const std::string& content);

// Standard Base64 with "=" padding and no line breaks.
std::string base64_encode(const Bytes& data);
// MIME type of an image file by its extension (no extension: "image/png").
std::string image_mime_type(const std::string& path);

}  // namespace shop

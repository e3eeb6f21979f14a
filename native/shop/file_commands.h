#pragma once
// File commands inside the shop folder (root + category + file name), and the two text-file commands that
// take a full path. A leading "~" in a shop root stands for the profile folder in every command that takes
// one, so a file saved under a "~" root is found again by the commands that read, list and delete it.

#include <string>

#include "ipc/dispatcher.h"
#include "shop/records.h"

namespace shop {

using ipc::OrderedJson;
using ipc::Reply;

Reply list_files(const std::string& root_path, const std::string& category);
Reply delete_file(const std::string& root_path, const std::string& category, const std::string& file_name);
Reply file_exists(const std::string& root_path, const std::string& category, const std::string& file_name);
Reply resolve_file_path(const std::string& root_path, const std::string& category,
                        const std::string& file_name);
Reply read_file(const std::string& root_path, const std::string& category, const std::string& file_name);
Reply read_image_as_data_url(const std::string& root_path, const std::string& category,
                             const std::string& file_name);
Reply save_file(const SaveFileRequest& req);
Reply read_text_file(const std::string& path);
Reply save_text_file(const std::string& path, const std::string& content);

// Standard Base64 with "=" padding and no line breaks.
std::string base64_encode(const Bytes& data);
// MIME type of an image file by its extension (no extension: "image/png").
std::string image_mime_type(const std::string& path);

}  // namespace shop

#include "shop/shop_commands.h"

#include "platform/known_folders.h"
#include "shop/downloads.h"
#include "shop/file_commands.h"
#include "shop/folder_commands.h"
#include "shop/records.h"
#include "shop/shop_folder.h"

namespace shop {

using ipc::Args;
using ipc::optional_u64_arg;
using ipc::record_arg;
using ipc::text_arg;
using ipc::text_list_arg;

std::filesystem::path ShopCommandEnv::default_downloads_dir() { return platform::downloads_dir(); }

void register_shop_commands(ipc::CommandTable& table, const ShopCommandEnv& env) {
  const auto root = text_arg("root_path");
  const auto cat = text_arg("category");
  const auto name = text_arg("file_name");

  table.add({"create_project_structure", {root}, [env](const Args& a) {
               return create_project_structure(a.text("root_path"), env.now());
             }});
  table.add({"ensure_project_dirs", {root, text_list_arg("dirs")}, [](const Args& a) {
               return ensure_project_dirs(a.text("root_path"), a.text_list("dirs"));
             }});
  table.add({"is_valid_project_root", {text_arg("path")}, [](const Args& a) {
               return is_valid_project_root(a.text("path"));
             }});

  table.add({"save_file", {record_arg("req", &decode_save_file_request)}, [](const Args& a) {
               return save_file(a.record<SaveFileRequest>("req"));
             }});
  table.add({"read_file", {root, cat, name}, [](const Args& a) {
               return read_file(a.text("root_path"), a.text("category"), a.text("file_name"));
             }});
  table.add({"delete_file", {root, cat, name}, [](const Args& a) {
               return delete_file(a.text("root_path"), a.text("category"), a.text("file_name"));
             }});
  table.add({"file_exists", {root, cat, name}, [](const Args& a) {
               return file_exists(a.text("root_path"), a.text("category"), a.text("file_name"));
             }});
  table.add({"resolve_file_path", {root, cat, name}, [](const Args& a) {
               return resolve_file_path(a.text("root_path"), a.text("category"), a.text("file_name"));
             }});
  table.add({"list_files", {root, cat}, [](const Args& a) {
               return list_files(a.text("root_path"), a.text("category"));
             }});
  table.add({"read_image_as_data_url", {root, cat, name}, [](const Args& a) {
               return read_image_as_data_url(a.text("root_path"), a.text("category"), a.text("file_name"));
             }});
  table.add(
      {"read_text_file", {text_arg("path")}, [](const Args& a) { return read_text_file(a.text("path")); }});
  table.add({"save_text_file", {text_arg("path"), text_arg("content")}, [](const Args& a) {
               return save_text_file(a.text("path"), a.text("content"));
             }});

  table.add({"create_directory", {root, cat, text_arg("dir_name")}, [](const Args& a) {
               return create_directory(a.text("root_path"), a.text("category"), a.text("dir_name"));
             }});
  table.add({"list_subdirs", {root, cat}, [](const Args& a) {
               return list_subdirs(a.text("root_path"), a.text("category"));
             }});
  table.add({"rename_directory",
             {root, cat, text_arg("old_dir_name"), text_arg("new_dir_name")},
             [](const Args& a) {
               return rename_directory(a.text("root_path"), a.text("category"), a.text("old_dir_name"),
                                       a.text("new_dir_name"));
             }});
  table.add({"delete_directory_recursive", {root, cat}, [](const Args& a) {
               return delete_directory_recursive(a.text("root_path"), a.text("category"));
             }});

  table.add({"scan_folder_images", {text_arg("folder"), optional_u64_arg("max_bytes")}, [](const Args& a) {
               return scan_folder_images(a.text("folder"), a.u64("max_bytes"));
             }});
  table.add({"pick_folder", {}, [env](const Args&) { return pick_folder(env.pick_folder); }});
  table.add({"open_path", {text_arg("path")}, [env](const Args& a) {
               return open_path(a.text("path"),
                                env.opener != nullptr ? *env.opener : platform::system_opener());
             }});

  table.add({"download_file", {text_arg("url")}, [env](const Args& a) {
               return download_file(a.text("url"), env.http,
                                    env.downloads_dir ? env.downloads_dir() : std::filesystem::path(),
                                    env.now());
             }});
  table.add({"download_bytes", {text_arg("url")}, [env](const Args& a) {
               return download_bytes(a.text("url"), env.http);
             }});
  table.add(
      {"save_image_with_rename", {text_arg("source_url"), text_arg("original_path")}, [env](const Args& a) {
         return save_image_with_rename(a.text("source_url"), a.text("original_path"), env.http);
       }});
}

}  // namespace shop

/*
 * Binds each shop command name to its function and argument decoders in the command table.
 * Commands that work on the disk alone are registered as plain functions. Those that need the
 * clock, picker, opener, HTTP settings or Downloads folder are wrapped in lambdas that pass these
 * in from the environment. Registration itself runs no command.
 */
#include "shop/shop_commands.h"

#include "platform/known_folders.h"
#include "shop/downloads.h"
#include "shop/file_commands.h"
#include "shop/folder_commands.h"
#include "shop/records.h"
#include "shop/shop_folder.h"

namespace shop {

using ipc::optional_u64_arg;
using ipc::record_arg;
using ipc::text_arg;
using ipc::text_list_arg;

std::filesystem::path ShopCommandEnv::default_downloads_dir() { return platform::downloads_dir(); }

void register_shop_commands(ipc::CommandTable& table, const ShopCommandEnv& env) {
  // Argument descriptors shared by several commands. They are matched to function parameters by
  // position, and as many of those are plain strings, a swapped pair would still compile.
  const auto root = text_arg("root_path");
  const auto cat = text_arg("category");
  const auto name = text_arg("file_name");
  const auto path = text_arg("path");
  const auto url = text_arg("url");

  // The lambda holds its own copy of the environment, so it does not depend on the caller's object
  // staying alive. The clock is read on each call, not at registration.
  table.add(
      "create_project_structure",
      [env](const std::string& root_path) { return create_project_structure(root_path, env.now()); }, root);
  table.add("ensure_project_dirs", ensure_project_dirs, root, text_list_arg("dirs"));
  table.add("is_valid_project_root", is_valid_project_root, path);

  table.add("save_file", save_file, record_arg("req", &decode_save_file_request));
  table.add("read_file", read_file, root, cat, name);
  table.add("read_png_text_chunks", read_png_text_chunks, root, cat, name);
  table.add("delete_file", delete_file, root, cat, name);
  table.add("file_exists", file_exists, root, cat, name);
  table.add("resolve_file_path", resolve_file_path, root, cat, name);
  table.add("list_files", list_files, root, cat);
  table.add("read_image_as_data_url", read_image_as_data_url, root, cat, name);
  table.add("read_text_file", read_text_file, path);
  // The content has a decoder of its own instead of the plain text argument used for the path.
  table.add("save_text_file", save_text_file, path,
            ipc::Arg<std::string>{"content", false, ipc::decode_content_text});

  table.add("create_directory", create_directory, root, cat, text_arg("dir_name"));
  table.add("list_subdirs", list_subdirs, root, cat);
  table.add("rename_directory", rename_directory, root, cat, text_arg("old_dir_name"),
            text_arg("new_dir_name"));
  table.add("delete_directory_recursive", delete_directory_recursive, root, cat);

  table.add("scan_folder_images", scan_folder_images, text_arg("folder"), optional_u64_arg("max_bytes"));
  table.add("pick_folder", [env] { return pick_folder(env.pick_folder); });
  table.add(
      "open_path",
      [env](const std::string& p) {
        // A null opener in the environment falls back to the system's.
        return open_path(p, env.opener != nullptr ? *env.opener : platform::system_opener());
      },
      path);

  table.add(
      "download_file",
      [env](const std::string& u) {
        // With the folder function unset, an empty path is passed on. The clock is read here, once
        // per download.
        return download_file(u, env.http, env.downloads_dir ? env.downloads_dir() : std::filesystem::path(),
                             env.now());
      },
      url);
  table.add(
      "download_bytes", [env](const std::string& u) { return download_bytes(u, env.http); }, url);
  // Takes both texts from the caller and only the HTTP settings from the environment, with neither
  // clock nor Downloads folder.
  table.add(
      "save_image_with_rename",
      [env](const std::string& source_url, const std::string& original_path) {
        return save_image_with_rename(source_url, original_path, env.http);
      },
      text_arg("source_url"), text_arg("original_path"));
}

}  // namespace shop

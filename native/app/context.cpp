/*
 * Fills in the fixed description of the program that the shell runs from: its identity, its single
 * main window, the allowed framework commands, and the callbacks that serve pages and open
 * addresses.
 */
#include "app/context.h"

#include "app/acl.h"
#include "platform/known_folders.h"
#include "platform/opener.h"

namespace app {

AppContext build_app_context(const bundle::PageBundle& pages) {
  AppContext ctx;
  // The values are matched to PackageInfo by position, so their order must follow the order of its
  // fields.
  ctx.package = {kProductName, kVersion, "Ambermoor", "KESTRO - AI电商美工制图客户端", "ambermoor-client"};

  shell::AppConfig& c = ctx.shell;
  c.product_name = kProductName;
  c.version = kVersion;
  c.identifier = kIdentifier;
  // The web view's storage stays in the same folder from run to run.
  c.profile_dir = (platform::data_dir() / kIdentifier / "webview").string();

  shell::WindowConfig main;
  main.label = kMainWindow;
  main.url = "index.html";
  main.title = "quelvo - 电商图创工作台";
  main.width = 1280;
  main.height = 800;
  main.min_width = 960;
  main.min_height = 600;
  c.windows.push_back(main);

  c.default_icon = default_icon();
  c.allowed_commands = allowed_commands();
  // The callback holds a reference to the bundle, not a copy, and uses it for each page served
  // after this function has returned. A path the bundle lacks gives nullopt.
  c.pages = [&pages](const std::string& path) -> std::optional<shell::PageFile> {
    auto file = pages.serve(path);
    if (!file) return std::nullopt;
    return shell::PageFile{shell::Bytes(file->bytes.begin(), file->bytes.end()), file->content_type};
  };
  c.open_uri = [](const std::string& uri, std::string& error) {
    return platform::system_opener().open_uri(uri, error);
  };
  c.allow_automation = shell::automation_requested();
  return ctx;
}

}  // namespace app

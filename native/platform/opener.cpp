/*
 * Hands web, mail and phone addresses and folders to the default handler through GIO, and asks the
 * file manager over D-Bus to reveal a file. open_uri sorts its input by prefix: the four address
 * schemes go straight to the launcher, while the rest must resolve to a local path that is an
 * existing folder. Failures come back as false with a text in `error`, which is left alone on
 * success.
 */
#include "platform/opener.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <string>

namespace platform {

namespace {

bool has_prefix(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Takes the text of a GError and frees it.
std::string take_error(GError* err, const char* fallback) {
  // Takes ownership of err, so the caller must not use it afterwards; a null error or message
  // yields the fallback.
  if (err == nullptr) return fallback;
  std::string text = err->message != nullptr ? err->message : fallback;
  g_error_free(err);
  return text;
}

bool is_directory(const std::string& path) {
  // stat follows symbolic links, so a link to a folder counts as a folder.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A local file path for a file:// URI or a plain absolute path; empty for anything else.
std::string local_path_of(const std::string& uri) {
  if (!uri.empty() && uri.front() == '/') return uri;
  if (!has_prefix(uri, "file://")) return {};
  gchar* path = g_filename_from_uri(uri.c_str(), nullptr, nullptr);
  if (path == nullptr) return {};
  std::string out = path;
  g_free(path);
  return out;
}

bool launch_default(const std::string& uri, std::string& error) {
  GError* err = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &err)) {
    error = take_error(err, "no default application");
    return false;
  }
  return true;
}

class SystemOpener final : public Opener {
 public:
  bool open_uri(const std::string& uri, std::string& error) override {
    if (has_prefix(uri, "http://") || has_prefix(uri, "https://") || has_prefix(uri, "mailto:") ||
        has_prefix(uri, "tel:")) {
      return launch_default(uri, error);
    }
    const std::string path = local_path_of(uri);
    if (path.empty()) {
      error = "unsupported address: " + uri;
      return false;
    }
    // Only folders are opened: a file handed to its default handler could be a program or a launcher.
    if (!is_directory(path)) {
      error = "not a folder: " + path;
      return false;
    }
    gchar* file_uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (file_uri == nullptr) {
      error = "invalid path: " + path;
      return false;
    }
    std::string as_uri = file_uri;
    g_free(file_uri);
    return launch_default(as_uri, error);
  }

  bool show_item(const std::string& file_path, std::string& error) override {
    gchar* file_uri = g_filename_to_uri(file_path.c_str(), nullptr, nullptr);
    if (file_uri == nullptr) {
      error = "invalid path: " + file_path;
      return false;
    }
    GError* err = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err);
    if (bus == nullptr) {
      g_free(file_uri);
      error = take_error(err, "no session bus");
      return false;
    }
    const gchar* uris[] = {file_uri, nullptr};
    // "^as" copies the null-terminated array into the message, so file_uri can be freed once the
    // call returns. The last argument is an empty startup id, and the wait is at most 5000 ms.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &err);
    g_free(file_uri);
    g_object_unref(bus);
    if (reply == nullptr) {
      error = take_error(err, "ShowItems failed");
      return false;
    }
    g_variant_unref(reply);
    return true;
  }
};

}  // namespace

Opener& system_opener() {
  // Built on the first call and shared by later ones; callers do not own it.
  static SystemOpener opener;
  return opener;
}

}  // namespace platform

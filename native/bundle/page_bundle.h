#pragma once
// Module bundle: the build-time bundler of the interface files and the run-time page lookup.
//
// The page-file table: the built interface folder, compiled into the executable with every file
// Brotli-compressed, found by its exact key ("/" + path relative to the folder, "/" as separator).
//
// Use:
//   const bundle::PageBundle& pages = bundle::embedded_page_bundle();
//   if (auto file = pages.serve(request_path)) { /* file->content_type, file->bytes */ }
//
// `embedded_page_bundle()` is defined by the source that ambermoor-bundler generates, which is compiled
// only into the ambermoor-client executable: call it from the executable's start-up and pass the
// reference on, so libraries and tests link without it.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bundle {

// One stored file. The views point at data that outlives the bundle (static arrays in the generated
// source, or a caller's buffers).
struct StoredFile {
  std::string_view key;         // "/index.html", "/assets/index-abc.js"
  std::string_view compressed;  // Brotli stream of the whole file
  std::size_t size = 0;         // uncompressed size
};

// A page answered at the page origin.
struct ServedFile {
  std::string key;           // the key that answered, e.g. "/index.html" for a deep link
  std::string content_type;  // e.g. "text/javascript"
  std::string bytes;         // the uncompressed file
};

// HTML page path -> hashes of that page's inline scripts and styles.
using PageHashes = std::map<std::string, std::vector<std::string>, std::less<>>;

class PageBundle {
 public:
  PageBundle(std::vector<StoredFile> files, std::vector<std::string> script_hashes, PageHashes page_hashes);

  // The uncompressed bytes of the file under `key`, or nothing when there is no such key. Decompresses
  // the whole stored file on every call; nothing is cached.
  std::optional<std::string> lookup(std::string_view key) const;

  // "'sha256-" + Base64(SHA-256 of the file) + "'" for every script file, ordered by file name with
  // letter case ignored, followed by the per-page entries of `page_path`.
  std::vector<std::string> script_hashes(std::string_view page_path) const;

  // Answers a request path of the page origin (the URI path, still percent-encoded, no query): one
  // trailing "/" removed, percent-decoded as UTF-8 (invalid sequences become U+FFFD), empty becomes
  // "index.html", otherwise one leading "/" removed; then the first of path, path + ".html",
  // path + "/index.html" and "index.html" that is in the table. Nothing only when none is.
  std::optional<ServedFile> serve(std::string_view request_path) const;

  const std::vector<StoredFile>& files() const { return files_; }

 private:
  const StoredFile* find(std::string_view key) const;

  std::vector<StoredFile> files_;  // sorted by key
  std::vector<std::string> script_hashes_;
  PageHashes page_hashes_;
};

// The content type of a file by the extension of its key ("application/octet-stream" if unknown).
std::string content_type_for(std::string_view key);

// The bundle compiled into the executable (defined in the generated source, see above).
const PageBundle& embedded_page_bundle();

}  // namespace bundle

/*
 * Answers page requests from a table of Brotli-compressed files held in memory. serve turns a
 * request path into candidate keys, finds the first one present, decompresses it through lookup
 * and adds a content type taken from the key. The constructor sorts the table once, and the binary
 * search in find depends on that order. No method changes the bundle after construction, and the
 * file data stays in buffers owned elsewhere.
 */
#include "bundle/page_bundle.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "platform/text.h"

namespace bundle {

namespace {

// The cast to unsigned char is needed because std::tolower is undefined for negative values other
// than EOF, which a plain char may hold.
std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Looks only at the last path component, so "/a.b/c" has no extension. A leading dot does not
// count either: "/.env" gives none, while "/index.min.js" gives "js".
std::string_view extension_of(std::string_view key) {
  const auto slash = key.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

}  // namespace

std::string content_type_for(std::string_view key) {
  // Keep the array size equal to the number of rows: a larger one would add empty pairs, and those
  // would match a key without an extension.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kTypes{{
      {"html", "text/html"},        {"htm", "text/html"},
      {"js", "text/javascript"},    {"mjs", "text/javascript"},
      {"css", "text/css"},          {"svg", "image/svg+xml"},
      {"png", "image/png"},         {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},       {"gif", "image/gif"},
      {"webp", "image/webp"},       {"avif", "image/avif"},
      {"ico", "image/x-icon"},      {"json", "application/json"},
      {"map", "application/json"},  {"webmanifest", "application/manifest+json"},
      {"wasm", "application/wasm"}, {"txt", "text/plain"},
      {"woff", "font/woff"},        {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},          {"otf", "font/otf"},
  }};
  const std::string ext = lower_ascii(extension_of(key));
  for (const auto& [e, type] : kTypes) {
    if (e == ext) return std::string(type);
  }
  return "application/octet-stream";
}

PageBundle::PageBundle(std::vector<StoredFile> files, std::vector<std::string> script_hashes,
                       PageHashes page_hashes)
    : files_(std::move(files)),
      script_hashes_(std::move(script_hashes)),
      page_hashes_(std::move(page_hashes)) {
  // Sorted here as well, so callers may pass the files in any order.
  std::sort(files_.begin(), files_.end(),
            [](const StoredFile& a, const StoredFile& b) { return a.key < b.key; });
}

const StoredFile* PageBundle::find(std::string_view key) const {
  const auto it = std::lower_bound(files_.begin(), files_.end(), key,
                                   [](const StoredFile& f, std::string_view k) { return f.key < k; });
  // lower_bound returns the first key not less than the wanted one, which may be a different key,
  // hence the equality test.
  if (it == files_.end() || it->key != key) return nullptr;
  return &*it;
}

std::optional<std::string> PageBundle::lookup(std::string_view key) const {
  const StoredFile* file = find(key);
  if (file == nullptr) return std::nullopt;
  std::string out(file->size, '\0');
  // Holds the buffer's capacity on entry and the number of bytes written on return, so a stream
  // shorter than the recorded size is caught below.
  std::size_t decoded = out.size();
  const auto result = BrotliDecoderDecompress(file->compressed.size(),
                                              reinterpret_cast<const uint8_t*>(file->compressed.data()),
                                              &decoded, reinterpret_cast<uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != file->size) return std::nullopt;
  return out;
}

std::vector<std::string> PageBundle::script_hashes(std::string_view page_path) const {
  std::vector<std::string> out = script_hashes_;
  // A page without its own entry gets just the script hashes.
  if (const auto it = page_hashes_.find(page_path); it != page_hashes_.end()) {
    out.insert(out.end(), it->second.begin(), it->second.end());
  }
  return out;
}

std::optional<ServedFile> PageBundle::serve(std::string_view request_path) const {
  std::string_view raw = request_path;
  // Removed before decoding, so a final "%2F" is kept as part of the name.
  if (!raw.empty() && raw.back() == '/') raw.remove_suffix(1);
  std::string path = platform::utf8_lossy(platform::percent_decode(raw));
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }
  // For "/docs/" the path is now "docs", giving "/docs", "/docs.html", "/docs/index.html" and last
  // "/index.html", which lets unknown deep links reach the start page.
  const std::string candidates[] = {"/" + path, "/" + path + ".html", "/" + path + "/index.html",
                                    "/index.html"};
  for (const std::string& key : candidates) {
    if (find(key) == nullptr) continue;
    auto bytes = lookup(key);
    if (!bytes) continue;  // a damaged entry answers like a missing one
    // The type follows the key that answered, so "/docs" served from "/index.html" is sent as
    // "text/html".
    return ServedFile{key, content_type_for(key), std::move(*bytes)};
  }
  return std::nullopt;
}

}  // namespace bundle

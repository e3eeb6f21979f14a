#pragma once
// Build-time side of the page bundle: reads the built interface folder, compresses every file and
// writes the C++ source that defines `bundle::embedded_page_bundle()` (see page_bundle.h).

#include <cstddef>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "bundle/page_bundle.h"

namespace bundle {

struct CollectedFile {
  std::string key;         // "/" + relative path with "/" separators
  std::string compressed;  // Brotli
  std::size_t size = 0;    // uncompressed size
};

struct BundleContents {
  std::vector<CollectedFile> files;        // sorted by key
  std::vector<std::string> script_hashes;  // one per script file, by file name with letter case ignored
};

// "'sha256-" + Base64(SHA-256(bytes)) + "'".
std::string script_hash(std::string_view bytes);

// Every regular file below `dist`, or an error text.
std::variant<BundleContents, std::string> collect_page_files(const std::filesystem::path& dist);

// A bundle that views `contents` (which must outlive it), as the generated source builds it.
PageBundle view_bundle(const BundleContents& contents);

// The C++ source of the embedded bundle.
std::string render_bundle_source(const BundleContents& contents);

// collect + render + write `out`; an error text on failure, empty on success.
std::string write_bundle_source(const std::filesystem::path& dist, const std::filesystem::path& out);

}  // namespace bundle

#include "bundle/bundler.h"

#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <system_error>
#include <thread>

namespace bundle {

namespace fs = std::filesystem;

namespace {

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool is_script(std::string_view key) {
  const std::string lower = lower_ascii(key);
  const auto ends_with = [&](std::string_view suffix) {
    return lower.size() > suffix.size() &&
           lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  return ends_with(".js") || ends_with(".mjs");
}

bool read_file(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) return false;
  out.resize(size);
  in.read(out.data(), static_cast<std::streamsize>(size));
  return static_cast<std::size_t>(in.gcount()) == size && in.peek() == std::char_traits<char>::eof();
}

bool compress(std::string_view in, std::string& out) {
  out.resize(BrotliEncoderMaxCompressedSize(in.size()));
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, in.size(),
                             reinterpret_cast<const uint8_t*>(in.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    return false;
  }
  out.resize(size);
  return true;
}

// Bytes as a C++ string literal, split into lines. Octal escapes always have three digits, so a
// following digit is never read as part of them; "?" is escaped so no trigraph can form.
void append_literal(std::string& out, std::string_view bytes) {
  static const char kDigits[] = "01234567";
  out += "\"";
  std::size_t line = 0;
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (line >= 96) {
      out += "\"\n    \"";
      line = 0;
    }
    if (b == '"' || b == '\\' || b == '?') {
      out += '\\';
      out += static_cast<char>(b);
      line += 2;
    } else if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
      line += 1;
    } else {
      out += '\\';
      out += kDigits[(b >> 6) & 7];
      out += kDigits[(b >> 3) & 7];
      out += kDigits[b & 7];
      line += 4;
    }
  }
  out += "\"";
}

}  // namespace

std::string script_hash(std::string_view bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  unsigned char b64[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
  const int n = EVP_EncodeBlock(b64, digest, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<const char*>(b64), static_cast<std::size_t>(n)) + "'";
}

std::variant<BundleContents, std::string> collect_page_files(const fs::path& dist) {
  std::error_code ec;
  if (!fs::is_directory(dist, ec)) return "not a folder: " + dist.string();
  std::vector<fs::path> paths;
  fs::recursive_directory_iterator it(dist, ec), end;
  if (ec) return "cannot read " + dist.string() + ": " + ec.message();
  for (; it != end; it.increment(ec)) {
    if (ec) return "cannot read " + dist.string() + ": " + ec.message();
    if (it->is_regular_file(ec)) paths.push_back(it->path());
  }

  // Brotli at its best quality is slow, so files are compressed on several threads.
  BundleContents contents;
  contents.files.resize(paths.size());
  std::vector<std::string> hashes(paths.size());
  std::vector<std::string> errors(paths.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i = next++; i < paths.size(); i = next++) {
      CollectedFile& file = contents.files[i];
      file.key = "/" + paths[i].lexically_relative(dist).generic_string();
      std::string bytes;
      if (!read_file(paths[i], bytes)) {
        errors[i] = "cannot read " + paths[i].string();
        continue;
      }
      file.size = bytes.size();
      if (!compress(bytes, file.compressed)) errors[i] = "cannot compress " + paths[i].string();
      if (is_script(file.key)) hashes[i] = script_hash(bytes);
    }
  };
  const unsigned n = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  std::vector<std::thread> threads;
  for (unsigned t = 1; t < n; ++t) threads.emplace_back(work);
  work();
  for (auto& t : threads) t.join();
  for (const std::string& e : errors) {
    if (!e.empty()) return e;
  }

  std::vector<std::pair<std::string, std::string>> scripts;  // key, hash
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (!hashes[i].empty()) scripts.emplace_back(contents.files[i].key, std::move(hashes[i]));
  }
  std::sort(contents.files.begin(), contents.files.end(),
            [](const CollectedFile& a, const CollectedFile& b) { return a.key < b.key; });
  std::sort(scripts.begin(), scripts.end(), [](const auto& a, const auto& b) {
    const std::string la = lower_ascii(a.first), lb = lower_ascii(b.first);
    return la != lb ? la < lb : a.first < b.first;
  });
  for (auto& [key, hash] : scripts) contents.script_hashes.push_back(std::move(hash));
  return contents;
}

PageBundle view_bundle(const BundleContents& contents) {
  std::vector<StoredFile> files;
  files.reserve(contents.files.size());
  for (const CollectedFile& f : contents.files) files.push_back({f.key, f.compressed, f.size});
  return PageBundle(std::move(files), contents.script_hashes, {});
}

std::string render_bundle_source(const BundleContents& contents) {
  std::string out;
  out +=
      "// Generated by ambermoor-bundler from the built interface folder. Do not edit.\n"
      "#include <string>\n"
      "#include <vector>\n\n"
      "#include \"bundle/page_bundle.h\"\n\n"
      "namespace {\n\n";
  for (std::size_t i = 0; i < contents.files.size(); ++i) {
    out += "// ";
    // Keys come from file names; keep a line break in one from ending the comment early.
    for (const char c : contents.files[i].key) out += (c == '\n' || c == '\r' || c == '\\') ? '_' : c;
    out += "\nconstexpr char kData" + std::to_string(i) + "[] =\n    ";
    append_literal(out, contents.files[i].compressed);
    out += ";\n\n";
  }
  out += "}  // namespace\n\n";
  out += "const bundle::PageBundle& bundle::embedded_page_bundle() {\n";
  out += "  static const PageBundle pages(\n      std::vector<StoredFile>{\n";
  for (std::size_t i = 0; i < contents.files.size(); ++i) {
    const CollectedFile& f = contents.files[i];
    out += "          {std::string_view(";
    append_literal(out, f.key);
    out += ", " + std::to_string(f.key.size()) + "), std::string_view(kData" + std::to_string(i) + ", " +
           std::to_string(f.compressed.size()) + "), " + std::to_string(f.size) + "},\n";
  }
  out += "      },\n      std::vector<std::string>{\n";
  for (const std::string& h : contents.script_hashes) {
    out += "          ";
    append_literal(out, h);
    out += ",\n";
  }
  out += "      },\n      PageHashes{});\n  return pages;\n}\n";
  return out;
}

std::string write_bundle_source(const fs::path& dist, const fs::path& out) {
  auto collected = collect_page_files(dist);
  if (auto* error = std::get_if<std::string>(&collected)) return *error;
  const std::string source = render_bundle_source(std::get<BundleContents>(collected));
  std::error_code ec;
  if (out.has_parent_path()) fs::create_directories(out.parent_path(), ec);
  const fs::path tmp = out.string() + ".tmp";
  {
    std::ofstream file(tmp, std::ios::binary | std::ios::trunc);
    file.write(source.data(), static_cast<std::streamsize>(source.size()));
    if (!file.flush()) return "cannot write " + tmp.string();
  }
  fs::rename(tmp, out, ec);
  if (ec) return "cannot write " + out.string() + ": " + ec.message();
  return {};
}

}  // namespace bundle

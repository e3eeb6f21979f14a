/*
 * Fetches image bytes and stores them under a name that is not yet taken. read_image_source picks
 * the route by prefix: a data URL is decoded here, a web address goes through http_get, and a file
 * path is read only if the caller allows it. download_file fetches first and then tries names
 * until a write succeeds, while save_image_with_rename settles the name before it fetches.
 * Failures travel back as text in `error` and leave the public functions as an Error.
 */
#include "shop/downloads.h"

#include <cerrno>
#include <ctime>
#include <iostream>
#include <optional>
#include <system_error>

#include "shop/fs_util.h"

namespace shop {

namespace fs = std::filesystem;

namespace {

bool has_prefix(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Maps a character of the Base64 alphabet to its six-bit value, such as 'b' to 27, and the rest to
// -1. '=' also gives -1, so callers test for padding themselves.
int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// A data URL payload: Base64 when the header ends in ";base64", else percent-encoded bytes.
bool decode_data_url(const std::string& url, Bytes& out, std::string& error) {
  const auto comma = url.find(',');
  if (comma == std::string::npos) {
    error = "无效的base64格式";
    return false;
  }
  // The 5 is the length of "data:", which read_image_source has already matched, so the comma
  // cannot come earlier. In "data:image/png;base64,QUI=" the comma is at 21, and the header
  // becomes the 16 characters "image/png;base64".
  std::string header = url.substr(5, comma - 5);
  for (char& c : header)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  const std::string payload = url.substr(comma + 1);
  if (header.size() >= 7 && header.compare(header.size() - 7, 7, ";base64") == 0) {
    if (!decode_base64_payload(payload, out, error)) {
      error = "base64解码失败: " + error;
      return false;
    }
    return true;
  }
  const std::string decoded = platform::percent_decode(payload);
  out.assign(decoded.begin(), decoded.end());
  return true;
}

// Reads an image source (data URL, web address, or for `local_allowed` a file path), logging as `tag`.
std::optional<Bytes> read_image_source(const std::string& tag, const std::string& source,
                                       const platform::HttpSettings& http, bool local_allowed,
                                       std::string& error) {
  Bytes out;
  if (has_prefix(source, "data:")) {
    std::cerr << "[" << tag << "] 处理 base64 格式" << std::endl;
    if (!decode_data_url(source, out, error)) return std::nullopt;
    return out;
  }
  if (has_prefix(source, "http://") || has_prefix(source, "https://")) {
    std::cerr << "[" << tag << "] 从 URL 下载" << std::endl;
    platform::HttpResponse r = platform::http_get(source, http);
    if (!r.ok) {
      error = "下载图片失败: " + r.error;
      return std::nullopt;
    }
    return std::move(r.body);
  }
  // download_file passes false here and so refuses other sources; save_image_with_rename passes
  // true and goes on to read the source as a path.
  if (!local_allowed) {
    error = "不支持的 URL 格式";
    return std::nullopt;
  }
  std::cerr << "[" << tag << "] 作为本地文件读取" << std::endl;
  std::string why;
  auto bytes = read_whole_file(fs::path(source), why);
  if (!bytes) {
    error = "读取源文件失败: " + why;
    return std::nullopt;
  }
  return bytes;
}

std::string utc_stamp(std::chrono::system_clock::time_point now) {
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  // gmtime_r fills the local `tm` rather than a shared static one, so simultaneous calls do not
  // disturb each other.
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d_%H%M%S", &tm);
  return buf;
}

}  // namespace

// Drops whatever is outside the alphabet, such as line breaks and spaces. '=' stays, because the
// decoder has to see where the padding stands.
std::string keep_base64_chars(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (base64_value(c) >= 0 || c == '=') out += c;
  return out;
}

bool decode_base64_payload(const std::string& text, Bytes& out, std::string& error) {
  // The length check and the offsets in the messages below refer to this filtered text, not to the
  // input. "QU I=" counts as four characters and passes.
  const std::string s = keep_base64_chars(text);
  out.clear();
  if (s.size() % 4 != 0) {
    error = "Invalid input length";
    return false;
  }
  out.reserve(s.size() / 4 * 3);
  for (std::size_t i = 0; i < s.size(); i += 4) {
    const bool last = i + 4 == s.size();
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = s[i + k];
      if (c == '=') {
        // '=' may stand only in the third or fourth place of the last group, since one byte
        // already needs two symbols. 61 is the character code of '='.
        if (!last || k < 2) {
          error = "Invalid symbol 61, offset " + std::to_string(i + k);
          return false;
        }
        ++pad;
        v[k] = 0;
      } else {
        // A symbol after padding, as in "QQ=A", is refused.
        if (pad > 0) {
          error = "Invalid padding";
          return false;
        }
        v[k] = base64_value(c);
      }
    }
    // Four six-bit values make 24 bits. "QUI=" gives 16, 20, 8 and 0, so n is 0x414200; with one
    // pad the first two bytes, 0x41 and 0x42, are written and the last is dropped.
    const unsigned n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    // Bits below the last whole byte must be zero.
    if ((pad == 1 && (v[2] & 0x3)) || (pad == 2 && (v[1] & 0xF))) {
      // i + 3 - pad is the last symbol before the padding. "QUJ=" has v[2] = 9, whose low two bits
      // are 1, so it is reported as symbol 74 at offset 2.
      error = "Invalid last symbol " + std::to_string(static_cast<int>(s[i + 3 - pad])) + ", offset " +
              std::to_string(i + 3 - pad);
      return false;
    }
    out.push_back(static_cast<std::uint8_t>(n >> 16));
    if (pad < 2) out.push_back(static_cast<std::uint8_t>((n >> 8) & 0xFF));
    if (pad < 1) out.push_back(static_cast<std::uint8_t>(n & 0xFF));
  }
  return true;
}

// Sends the URL straight to http_get, without the data URL route of read_image_source.
Result<RawBytes> download_bytes(const std::string& url, const platform::HttpSettings& http) {
  std::cerr << "[download_bytes] url=" << platform::url_for_log(url) << std::endl;
  platform::HttpResponse r = platform::http_get(url, http);
  if (!r.ok) return Error{"下载失败: " + r.error};
  return RawBytes{std::move(r.body)};
}

Result<std::string> download_file(const std::string& url, const platform::HttpSettings& http,
                                  const fs::path& downloads_dir, std::chrono::system_clock::time_point now) {
  std::cerr << "[download_file] url=" << platform::url_for_log(url) << std::endl;
  // With no Downloads folder given, the result folder is made below the current directory. It is
  // created before the fetch, so a folder that cannot be made costs no download.
  const fs::path dir = (downloads_dir.empty() ? fs::current_path() : downloads_dir) / "inpaint_result";
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return Error{"创建下载目录失败: " + os_error_text(ec)};
  const std::string stem = "inpaint_" + utc_stamp(now);

  std::string error;
  auto bytes = read_image_source("download_file", url, http, false, error);
  if (!bytes) return Error{error};

  // An earlier download of the same second keeps its file: the next free name "<stem>_<n>.png" is taken.
  for (int n = 0; n <= 1000; ++n) {
    const fs::path path = dir / (stem + (n == 0 ? "" : "_" + std::to_string(n)) + ".png");
    bool exists = false;
    // `exists` separates a taken name, which moves on to the next number, from other write
    // failures, which end the command at once. The bytes are fetched only once, however many names
    // are tried.
    if (write_new_file(path, *bytes, exists, error)) {
      std::cerr << "[download_file] 成功保存到 " << path.string() << std::endl;
      return utf8_lossy(path.string());
    }
    if (!exists) return Error{"保存文件失败: " + error};
  }
  return Error{"无法找到可用的文件名"};
}

Result<std::string> save_image_with_rename(const std::string& source_url, const std::string& original_path,
                                           const platform::HttpSettings& http) {
  std::cerr << "[save_image_with_rename] source_url=" << platform::url_for_log(source_url)
            << ", original_path=" << original_path << std::endl;
  const fs::path orig(original_path);
  std::string parent;
  // An empty path or a bare root such as "/" names no file to stand beside, so the current
  // directory is used.
  if (original_path.empty() || (orig.has_root_path() && orig.relative_path().empty())) {
    parent = ".";
  } else {
    parent = orig.parent_path().string();
  }
  std::string stem = orig.stem().string();
  if (stem.empty()) stem = "image";
  std::string ext = orig.extension().string();
  // extension() includes the dot, which is cut off here and put back when the name is built. A
  // name such as ".png" counts as a stem without an extension, so "png" is filled in.
  ext = ext.empty() ? "png" : ext.substr(1);
  stem = utf8_lossy(stem);
  ext = utf8_lossy(ext);
  std::cerr << "[save_image_with_rename] parent=" << parent << ", stem=" << stem << ", ext=" << ext
            << std::endl;

  // For "photo.jpg" this tries "photo_M1.jpg", then "photo_M2.jpg", up to 1000. The search comes
  // before the fetch, so nothing is downloaded when no name is free.
  std::optional<fs::path> candidate;
  for (int n = 1; n <= 1000; ++n) {
    const fs::path p = join_path(fs::path(parent), stem + "_M" + std::to_string(n) + "." + ext);
    if (!entry_exists(p)) {
      candidate = p;
      break;
    }
  }
  if (!candidate) return Error{"无法找到可用的文件名"};
  std::cerr << "[save_image_with_rename] new_path=" << candidate->string() << std::endl;

  std::string error;
  auto bytes = read_image_source("save_image_with_rename", source_url, http, true, error);
  if (!bytes) return Error{error};
  std::cerr << "[save_image_with_rename] 获取到 " << bytes->size() << " 字节数据" << std::endl;

  std::string why;
  if (!write_file_atomic(*candidate, bytes->data(), bytes->size(), why)) return Error{"保存图片失败: " + why};
  std::cerr << "[save_image_with_rename] 成功保存到 " << candidate->string() << std::endl;
  return utf8_lossy(candidate->string());
}

}  // namespace shop

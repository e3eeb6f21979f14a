/*
 * Cleans and inspects UTF-8 text and turns errno values into Chinese messages. The trimming and
 * the control-character scan walk the string by decoded code point, and both step one byte past a
 * sequence that does not decode, so their loops still end on malformed input. For raw output, the
 * bytes are repaired before they are trimmed.
 */
#include "video/text.h"

#include <cerrno>
#include <cstdint>

#include "platform/text.h"

namespace video {

namespace {

bool is_white(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

std::string trim_unicode(const std::string& s) {
  size_t start = 0, end = 0, i = 0;
  bool seen = false;
  while (i < s.size()) {
    char32_t cp = 0;
    size_t len = platform::utf8_decode(s, i, cp);
    if (len == 0) {
      len = 1;
      // A byte that does not decode counts as U+FFFD, which is not white, so it is kept.
      cp = 0xFFFD;
    }
    if (!is_white(cp)) {
      if (!seen) start = i;
      seen = true;
      // One past the last non-white character: " ab " gives start 1 and end 3, so two bytes are
      // copied.
      end = i + len;
    }
    i += len;
  }
  return seen ? s.substr(start, end - start) : std::string();
}

std::string lower_ascii(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool has_control_char(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    size_t len = platform::utf8_decode(s, i, cp);
    if (len == 0) {
      ++i;
      continue;
    }
    // Tests the code point, not the byte, since continuation bytes of ordinary characters also
    // fall in 0x80 to 0x9F. Tab and newline count too.
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F)) return true;
    i += len;
  }
  return false;
}

std::string output_text(const std::string& raw) { return trim_unicode(platform::utf8_lossy(raw)); }

std::string os_error_words(int code) {
  const char* words = nullptr;
  switch (code) {
    case ENOSPC:
    case EDQUOT:
      words = "磁盘空间不足";
      break;
    case EACCES:
    case EPERM:
      words = "没有该文件夹的读写权限";
      break;
    case EROFS:
      words = "该磁盘只读，无法写入";
      break;
    case ENOENT:
    case ENOTDIR:
      words = "文件或文件夹不存在";
      break;
    case EEXIST:
      words = "同名文件已存在";
      break;
    case EBUSY:
    case ETXTBSY:
      words = "文件正被其他程序占用";
      break;
    case EIO:
      words = "磁盘读写出错";
      break;
    case ENAMETOOLONG:
      words = "文件名或路径过长";
      break;
    case EMFILE:
    case ENFILE:
      words = "打开的文件过多";
      break;
    case EXDEV:
      words = "无法跨磁盘移动文件";
      break;
    default:
      words = "系统错误";
  }
  return std::string(words) + "（错误码 " + std::to_string(code) + "）";
}

}  // namespace video

#include "video/text.h"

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
      cp = 0xFFFD;
    }
    if (!is_white(cp)) {
      if (!seen) start = i;
      seen = true;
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
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F)) return true;
    i += len;
  }
  return false;
}

std::string output_text(const std::string& raw) { return trim_unicode(platform::utf8_lossy(raw)); }

}  // namespace video

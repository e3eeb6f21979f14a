#include "video/text.h"

#include <cstdint>

namespace video {

namespace {

// Decodes one UTF-8 sequence at s[i]; returns its length, or 0 when it is invalid.
size_t decode_one(const std::string& s, size_t i, char32_t& cp) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  size_t len;
  char32_t min;
  if (c < 0x80) {
    cp = c;
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    len = 2, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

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
    size_t len = decode_one(s, i, cp);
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

std::string valid_utf8(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    size_t len = decode_one(s, i, cp);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s, i, len);
      i += len;
    }
  }
  return out;
}

std::string lower_ascii(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool has_control_char(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    size_t len = decode_one(s, i, cp);
    if (len == 0) {
      ++i;
      continue;
    }
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F)) return true;
    i += len;
  }
  return false;
}

std::string output_text(const std::string& raw) { return trim_unicode(valid_utf8(raw)); }

}  // namespace video

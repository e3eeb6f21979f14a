/*
 * Checks, repairs and decodes byte strings. utf8_sequence examines one sequence at a time;
 * utf8_decode and is_valid_utf8 use its length, while utf8_lossy also uses the length of the
 * invalid prefix to know how far to skip. percent_decode works on bytes alone, so its result may
 * be invalid UTF-8.
 */
#include "platform/text.h"

namespace platform {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the valid UTF-8 sequence at `pos`, or 0 when it is invalid; `bad_len` is then the length of
// the maximal invalid prefix that one replacement character stands for.
std::size_t utf8_sequence(std::string_view s, std::size_t pos, char32_t& cp, std::size_t& bad_len) {
  const auto b = static_cast<unsigned char>(s[pos]);
  // At least one byte counts as bad, which guarantees that utf8_lossy moves forward.
  bad_len = 1;
  if (b < 0x80) {
    cp = b;
    return 1;
  }
  std::size_t len = 0;
  // These bounds apply to the second byte; narrowing them after E0 and F0 excludes overlong forms,
  // as leaving out C0 and C1 does for two bytes.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    cp = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    cp = b & 0x07;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < len; ++i) {
    if (pos + i >= s.size()) return 0;
    const auto c = static_cast<unsigned char>(s[pos + i]);
    const unsigned char first_lo = i == 1 ? lo : 0x80, first_hi = i == 1 ? hi : 0xBF;
    if (c < first_lo || c > first_hi) return 0;
    // For C3 A9 the lead gives 3, and 3 * 64 + 0x29 = 233, which is U+00E9. On a later failure cp
    // keeps a partial value, so it counts only with a nonzero length.
    cp = (cp << 6) | (c & 0x3F);
    // E2 82 followed by "A" ends with bad_len 2: one replacement character, then "A" is read
    // afresh.
    bad_len = i + 1;
  }
  return len;
}

}  // namespace

std::size_t utf8_decode(std::string_view s, std::size_t pos, char32_t& code_point) {
  std::size_t bad = 0;
  return utf8_sequence(s, pos, code_point, bad);
}

bool is_valid_utf8(std::string_view s) {
  char32_t cp = 0;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = utf8_decode(s, i, cp);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string utf8_lossy(std::string_view s) {
  if (is_valid_utf8(s)) return std::string(s);
  std::string out;
  out.reserve(s.size());
  char32_t cp = 0;
  std::size_t bad = 0;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = utf8_sequence(s, i, cp, bad);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      i += bad;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hex_value(text[i + 1]);
      const int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        // "%2F" gives 2 * 16 + 15 = 47, a "/". The output is not scanned again, so "%2541" becomes
        // "%41".
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace platform

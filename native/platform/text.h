#pragma once
// Text helpers: percent-decoding and UTF-8 checking and repair (request paths of the page origin and of
// the loopback file server).

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

namespace detail {

inline int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the valid UTF-8 sequence at `pos`, or 0 when it is invalid; `bad_len` is then the length of
// the maximal invalid prefix that one replacement character stands for.
inline std::size_t utf8_sequence(std::string_view s, std::size_t pos, std::size_t& bad_len) {
  const auto b = static_cast<unsigned char>(s[pos]);
  bad_len = 1;
  if (b < 0x80) return 1;
  std::size_t len = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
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
    bad_len = i + 1;
  }
  return len;
}

}  // namespace detail

// Each "%" followed by two hexadecimal digits (either case) becomes that byte; any other "%" stays,
// and "+" stays "+".
inline std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = detail::hex_value(text[i + 1]);
      const int lo = detail::hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

inline bool is_valid_utf8(std::string_view s) {
  std::size_t bad = 0;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = detail::utf8_sequence(s, i, bad);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// Valid sequences are kept; each maximal invalid prefix becomes U+FFFD.
inline std::string utf8_lossy(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t bad = 0;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = detail::utf8_sequence(s, i, bad);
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

}  // namespace platform

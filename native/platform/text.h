#pragma once
// Text helpers: UTF-8 checking and repair, and percent-decoding (request paths, file names, child output).

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The valid UTF-8 sequence at `pos`: its length, with its code point in `code_point`; 0 when the bytes there
// are not one (overlong forms, surrogates and values above U+10FFFF are not).
std::size_t utf8_decode(std::string_view s, std::size_t pos, char32_t& code_point);

bool is_valid_utf8(std::string_view s);

// Valid sequences are kept; each maximal invalid prefix (the start of a sequence that breaks off, or one
// stray byte) becomes U+FFFD.
std::string utf8_lossy(std::string_view s);

// Each "%" followed by two hexadecimal digits (either case) becomes that byte; any other "%" stays,
// and "+" stays "+".
std::string percent_decode(std::string_view text);

}  // namespace platform

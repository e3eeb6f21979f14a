// The one set of text helpers that file names, request paths and child output go through.
#include <gtest/gtest.h>

#include "platform/text.h"

namespace {

const std::string kFffd = "\xEF\xBF\xBD";

TEST(Utf8, ValidityAndRepair) {
  struct Case {
    std::string in;
    bool valid;
    std::string repaired;
  };
  const Case cases[] = {
      {"店铺/a.png", true, "店铺/a.png"},
      {"\xF0\x9F\x8E\xA8", true, "\xF0\x9F\x8E\xA8"},  // outside the basic plane
      {"a\xFF"
       "b",
       false, "a" + kFffd + "b"},
      // A sequence that breaks off is one replacement, whatever its length so far.
      {"\xE5\xBA"
       "x",
       false, kFffd + "x"},
      {"\xF0\x9F\x8E", false, kFffd},
      // Overlong forms, surrogates and values above U+10FFFF are never valid: each byte is replaced.
      {"\xC0\xAF", false, kFffd + kFffd},
      {"\xED\xA0\x80", false, kFffd + kFffd + kFffd},
      {"\xF4\x90\x80\x80", false, kFffd + kFffd + kFffd + kFffd},
      {"\x80"
       "a",
       false, kFffd + "a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::is_valid_utf8(c.in), c.valid) << c.in;
    EXPECT_EQ(platform::utf8_lossy(c.in), c.repaired) << c.in;
  }
  char32_t cp = 0;
  EXPECT_EQ(platform::utf8_decode("\xE3\x80\x80", 0, cp), 3u);
  EXPECT_EQ(cp, U'\u3000');
  EXPECT_EQ(platform::utf8_decode("\xE3\x80", 0, cp), 0u);
}

TEST(PercentDecode, OnlyWholeEscapesAreDecoded) {
  EXPECT_EQ(platform::percent_decode("%2F%E5%BA%97%e9%93%ba%20a+b"), "/店铺 a+b");
  EXPECT_EQ(platform::percent_decode("100%"), "100%");
  EXPECT_EQ(platform::percent_decode("%4"), "%4");
  EXPECT_EQ(platform::percent_decode("%zz%41"), "%zzA");
  EXPECT_EQ(platform::percent_decode("%00"), std::string(1, '\0'));
}

}  // namespace

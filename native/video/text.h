#pragma once
// Small text helpers of the video commands.

#include <string>

namespace video {

// Removes Unicode white space from both ends of a UTF-8 text.
std::string trim_unicode(const std::string& s);
// ASCII lower-casing (the names compared here are ASCII).
std::string lower_ascii(std::string s);
// Whether the text holds a control character (C0, DEL or C1 control in UTF-8).
bool has_control_char(const std::string& s);
// Child output for an error text: valid UTF-8, trimmed.
std::string output_text(const std::string& raw);
// A system error number in words a seller reads ("磁盘空间不足" …), with the number for support.
std::string os_error_words(int code);

}  // namespace video

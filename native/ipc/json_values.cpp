/*
 * Converts parsed JSON values into C++ values, or into a failure text that names what was found
 * and what was expected. The decode functions test the JSON type first, since the library's typed
 * getters throw on a mismatch, and then the value where it has limits. A wrong type is reported
 * through invalid_type, a right type with an unusable value through invalid_value, and the found
 * value gets its wording from describe_json.
 */
#include "ipc/json_values.h"

#include <cmath>
#include <sstream>

namespace ipc {

namespace {
std::string format_float(double d) {
  std::ostringstream out;
  out << d;
  std::string s = out.str();
  // Keeps a whole float distinguishable from an integer: 5.0 streams as "5" and becomes "5.0",
  // while 0.5 and 1e+20 already show their kind. Infinity and NaN get no suffix.
  if (s.find_first_of(".eE") == std::string::npos && std::isfinite(d)) s += ".0";
  return s;
}
}  // namespace

std::string describe_json(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_unsigned:
      return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    case Json::value_t::number_integer:
      return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    case Json::value_t::number_float:
      return "floating point `" + format_float(v.get<double>()) + "`";
    case Json::value_t::string:
      return "string " + Json(v.get<std::string>()).dump();
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

Failure invalid_type(const Json& found, const std::string& expected) {
  return Failure{"invalid type: " + describe_json(found) + ", expected " + expected};
}

Failure invalid_value(const std::string& found, const std::string& expected) {
  return Failure{"invalid value: " + found + ", expected " + expected};
}

Decoded<std::string> decode_text(const Json& v) {
  if (!v.is_string()) return invalid_type(v, "a string");
  // The system would end a name or path at a NUL and act on what comes before it.
  if (v.get_ref<const std::string&>().find('\0') != std::string::npos)
    return invalid_value(describe_json(v), kTextWithoutNul);
  return v.get<std::string>();
}

Decoded<std::string> decode_content_text(const Json& v) {
  if (!v.is_string()) return invalid_type(v, "a string");
  return v.get<std::string>();
}

Decoded<std::vector<std::string>> decode_text_list(const Json& v) {
  if (!v.is_array()) return invalid_type(v, "a sequence");
  std::vector<std::string> out;
  out.reserve(v.size());
  for (const auto& e : v) {
    auto d = decode_text(e);
    // The first bad entry ends the whole list with its own reason; the entries decoded before it
    // are dropped.
    if (failed(d)) return Failure{reason(d)};
    out.push_back(std::move(value(d)));
  }
  return out;
}

Decoded<Bytes> decode_bytes(const Json& v) {
  // Bytes the page sent raw; a list of numbers stays accepted.
  if (v.is_binary()) return Bytes(v.get_binary().begin(), v.get_binary().end());
  if (!v.is_array()) return invalid_type(v, "a sequence");
  Bytes out;
  out.reserve(v.size());
  for (const auto& e : v) {
    if (e.is_number_integer()) {  // signed or unsigned storage alike
      // Each storage kind is compared in its own type, so a number above the signed range is not
      // read as negative. 255 passes, 256 and -1 are invalid values, and 5.0 is stored as a float
      // and so is an invalid type.
      const bool fits = e.is_number_unsigned() ? e.get<std::uint64_t>() <= 255
                                               : e.get<std::int64_t>() >= 0 && e.get<std::int64_t>() <= 255;
      if (!fits) return invalid_value(describe_json(e), "u8");
      out.push_back(static_cast<std::uint8_t>(e.get<std::int64_t>()));
    } else {
      return invalid_type(e, "u8");
    }
  }
  return out;
}

Decoded<std::uint64_t> decode_u64(const Json& v, const char* expected) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer()) {
    auto n = v.get<std::int64_t>();
    // A negative number is an integer, so the value is refused and not the type: -1 gives "invalid
    // value: integer `-1`".
    if (n < 0) return invalid_value(describe_json(v), expected);
    return static_cast<std::uint64_t>(n);
  }
  return invalid_type(v, expected);
}

Decoded<float> decode_f32(const Json& v) {
  if (!v.is_number()) return invalid_type(v, "f32");
  return static_cast<float>(v.get<double>());
}

}  // namespace ipc

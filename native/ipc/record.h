#pragma once
// Decoding of request records: a record is a list of fields (name, required or not, value rule), read from
// a JSON object by member name or from a JSON array in field order, with the reader's failure texts.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ipc/json_values.h"

namespace ipc {

// One field of record R: its name, whether it must be present, and how its value is decoded into the record.
template <typename R>
struct Field {
  const char* name;
  bool required;
  std::function<std::optional<std::string>(const Json&, R&)> decode;  // the failure reason, if any
};

// Stores a decoded value in the record's member; the failure reason when it did not decode.
template <typename T, typename R, typename M>
std::optional<std::string> assign(Decoded<T> d, R& rec, M R::*member) {
  if (failed(d)) return reason(d);
  rec.*member = std::move(value(d));
  return std::nullopt;
}

template <typename R, typename F>
Field<R> required_field(const char* name, F decode) {
  return {name, true, decode};
}

// An optional field: null means not given, like an absent member.
template <typename R, typename F>
Field<R> optional_field(const char* name, F decode) {
  return {name, false, [decode](const Json& v, R& rec) -> std::optional<std::string> {
            if (v.is_null()) return std::nullopt;
            return decode(v, rec);
          }};
}

// The value rules of text, optional text and optional 32-bit float members.
template <typename R>
auto text_into(std::string R::*m) {
  return [m](const Json& v, R& r) { return assign(decode_text(v), r, m); };
}
template <typename R>
auto optional_text_into(std::optional<std::string> R::*m) {
  return [m](const Json& v, R& r) -> std::optional<std::string> {
    auto d = decode_text(v);
    if (failed(d)) return reason(d);
    r.*m = std::move(value(d));
    return std::nullopt;
  };
}
template <typename R>
auto optional_f32_into(std::optional<float> R::*m) {
  return [m](const Json& v, R& r) -> std::optional<std::string> {
    auto d = decode_f32(v);
    if (failed(d)) return reason(d);
    r.*m = value(d);
    return std::nullopt;
  };
}

// Decodes record `record_name` from a JSON object or array.
template <typename R>
Decoded<R> decode_record(const Json& v, const char* record_name, const std::vector<Field<R>>& fields) {
  R rec{};
  if (v.is_object()) {
    std::vector<bool> seen(fields.size(), false);
    // Members are visited in the sorted order of the parsed object; unknown members are ignored.
    for (auto it = v.begin(); it != v.end(); ++it) {
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (it.key() != fields[i].name) continue;
        if (auto err = fields[i].decode(it.value(), rec)) return Failure{*err};
        seen[i] = true;
      }
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].required && !seen[i])
        return Failure{std::string("missing field `") + fields[i].name + "`"};
    }
    return rec;
  }
  if (v.is_array()) {
    const std::string expecting =
        std::string("struct ") + record_name + " with " + std::to_string(fields.size()) + " elements";
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i >= v.size())
        return Failure{"invalid length " + std::to_string(v.size()) + ", expected " + expecting};
      if (auto err = fields[i].decode(v[i], rec)) return Failure{*err};
    }
    if (v.size() > fields.size()) {
      return Failure{"invalid length " + std::to_string(v.size()) + ", expected fewer elements in array"};
    }
    return rec;
  }
  return invalid_type(v, std::string("struct ") + record_name);
}

}  // namespace ipc

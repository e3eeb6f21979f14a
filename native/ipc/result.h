#pragma once
// What every command returns: its value, or its error text. The dispatcher turns the value into the reply
// (records through their to_json, `Null` as null, `RawBytes` as raw bytes).

#include <string>
#include <variant>

#include "ipc/json_values.h"

namespace ipc {

// A command's error text.
struct Error {
  std::string text;
};

// The value of a command that answers null.
struct Null {};

// A reply of raw bytes, not a JSON value (`download_bytes`).
struct RawBytes {
  Bytes bytes;
};

// The value, or an error text.
template <typename T = Null>
using Result = std::variant<T, Error>;

template <typename T>
bool failed(const Result<T>& r) {
  return std::holds_alternative<Error>(r);
}
template <typename T>
const std::string& error_of(const Result<T>& r) {
  return std::get<Error>(r).text;
}

}  // namespace ipc

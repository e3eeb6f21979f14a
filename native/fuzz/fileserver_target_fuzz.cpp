// Fuzz harness: the file server's request-target decoding and its served-kind test.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fileserver/file_server.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view target(reinterpret_cast<const char*>(data), size);
  const std::string path = fileserver::file_path_of_target(target);
  std::string_view undecoded = target;
  while (!undecoded.empty() && undecoded.front() == '/') undecoded.remove_prefix(1);
  // The path is the decoded text when that is UTF-8, else the undecoded text; never anything else.
  if (path != undecoded && !platform::is_valid_utf8(path)) std::abort();
  if (path.size() > undecoded.size()) std::abort();
  if (const auto type = fileserver::served_content_type(path)) {
    if (type->empty()) std::abort();
  }
  return 0;
}

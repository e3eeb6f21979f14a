#pragma once
// Blocking HTTP(S) GET on libcurl: certificates verified, only http and https (also after redirects), connect
// and total time-outs, a low-speed limit, and a cap on the body size.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

using Bytes = std::vector<std::uint8_t>;

struct HttpSettings {
  long connect_timeout_ms = 20000;
  long total_timeout_ms = 300000;
  // A transfer that stays below this many bytes a second for this many seconds is given up.
  long low_speed_bytes_per_second = 1024;
  long low_speed_seconds = 30;
  std::uint64_t max_body_bytes = 200ull * 1024 * 1024;
  long max_redirects = 10;
  std::string ca_file;  // extra trust anchors (tests); empty: the system's store
};

struct HttpResponse {
  bool ok = false;  // a transfer that completed with a status below 400
  long status = 0;  // 0 when no response arrived
  Bytes body;
  std::string error;  // the client's error text when !ok
};

// Fetches `url`. The error text names the address only as `url_for_log` gives it.
HttpResponse http_get(const std::string& url, const HttpSettings& settings);

// An address as log lines and error texts may show it: scheme, host (with port) and path of a web address,
// without user name, password, query or fragment, which may carry signatures and tokens. A data URL keeps
// its header only; any other text (a file path) is returned as it is.
std::string url_for_log(const std::string& url);

}  // namespace platform

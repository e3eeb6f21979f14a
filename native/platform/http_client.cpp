/*
 * Fetches a web address with a blocking libcurl transfer and turns the outcome into a status, a
 * body or an error text. http_get sets the limits on a fresh handle, and on_data collects the body
 * through a Sink that points into the response. Afterwards the result code, the Sink's flag and
 * the HTTP status are checked in that order. Error texts show the address only in the shortened
 * form of url_for_log.
 */
#include "platform/http_client.h"

#include <curl/curl.h>

#include <mutex>
#include <string_view>

namespace platform {

namespace {

struct Sink {
  Bytes* body;
  std::uint64_t cap;
  bool over = false;
};

size_t on_data(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  // Checked before appending, so the body never grows past the cap: with a cap of 10 and 8 bytes
  // held, 2 more are taken but 3 are refused whole.
  if (sink->body->size() + n > sink->cap) {
    sink->over = true;
    return 0;  // ends the transfer
  }
  sink->body->insert(sink->body->end(), data, data + n);
  return n;
}

// `text` with every occurrence of `secret` replaced by `shown`.
std::string without(std::string text, const std::string& secret, const std::string& shown) {
  // An empty search text would match at every position and the loop would not end.
  if (secret.empty() || secret == shown) return text;
  for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + shown.size()))
    text.replace(at, secret.size(), shown);
  return text;
}

std::string size_limit_text(std::uint64_t cap) {
  return "response body exceeds the size limit of " + std::to_string(cap) + " bytes";
}

}  // namespace

std::string url_for_log(const std::string& url) {
  if (url.rfind("data:", 0) == 0) {
    const auto comma = url.find(',');
    return comma == std::string::npos ? std::string("data:") : url.substr(0, comma + 1) + "…";
  }
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string::npos) return url;
  const std::size_t authority = scheme_end + 3;
  // With u:p@h/a?k after the scheme, end falls on the question mark and host_end on the slash; the
  // user part is cut from the host, which leaves h/a.
  std::size_t end = url.find_first_of("?#", authority);
  if (end == std::string::npos) end = url.size();
  std::size_t host_end = url.find('/', authority);
  // A slash inside the query or fragment does not end the host, so the host stops at whichever
  // comes first.
  if (host_end == std::string::npos || host_end > end) host_end = end;
  std::string host = url.substr(authority, host_end - authority);
  // The last @ counts, so a password that itself contains one is removed completely.
  if (const auto at = host.rfind('@'); at != std::string::npos) host.erase(0, at + 1);
  return url.substr(0, authority) + host + url.substr(host_end, end - host_end);
}

HttpResponse http_get(const std::string& url, const HttpSettings& settings) {
  static std::once_flag init;
  // libcurl's global setup must be done once before handles are used; call_once makes concurrent
  // first calls wait for it.
  std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  HttpResponse out;
  CURL* curl = curl_easy_init();
  if (curl == nullptr) {
    out.error = "failed to start the HTTP client";
    return out;
  }
  char errbuf[CURL_ERROR_SIZE] = {0};
  Sink sink{&out.body, settings.max_body_bytes};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
  // Keeps libcurl from using signals for time-outs, which would disturb a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, settings.max_redirects);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings.ca_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, settings.ca_file.c_str());
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, settings.connect_timeout_ms);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, settings.total_timeout_ms);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, settings.low_speed_bytes_per_second);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, settings.low_speed_seconds);
  // Refuses a body whose announced length is already too large; on_data enforces the same cap when
  // no length was announced.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings.max_body_bytes));
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);

  const CURLcode rc = curl_easy_perform(curl);
  const std::string shown = url_for_log(url);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &out.status);
  // Tested first because a transfer stopped by on_data ends with a general write error, which
  // would hide the real reason.
  if (sink.over || rc == CURLE_FILESIZE_EXCEEDED) {
    out.error = size_limit_text(settings.max_body_bytes);
  } else if (rc == CURLE_OPERATION_TIMEDOUT && std::string_view(errbuf).starts_with("Operation too slow")) {
    // The low-speed limit, told apart from the other time-outs by the client's own wording.
    out.error = "the transfer stayed below " + std::to_string(settings.low_speed_bytes_per_second) +
                " bytes/s for " + std::to_string(settings.low_speed_seconds) + " s (" + shown + ")";
  } else if (rc != CURLE_OK) {
    out.error = std::string(curl_easy_strerror(rc));
    // The client's own text may quote the address it was given.
    if (errbuf[0] != '\0') out.error += std::string(": ") + without(errbuf, url, shown);
    out.error += " (" + shown + ")";
  } else if (out.status >= 400) {
    out.error = "HTTP status " + std::to_string(out.status) + " for url (" + shown + ")";
  } else {
    out.ok = true;
  }
  // Drops partial data and the bodies of error pages; the status stays for the caller.
  if (!out.ok) out.body.clear();
  curl_easy_cleanup(curl);
  return out;
}

}  // namespace platform

#pragma once
// Module fileserver: the loopback file server through which the page shows local media.
//
// Loopback file server: lets the page show local images, videos and audio by
// "http://127.0.0.1:<port>/" + the URL-encoded absolute path of the file.
//
// Use:
//   fileserver::FileServer server("ambermoor://localhost");
//   if (!server.bind("127.0.0.1:47531") && !server.bind("127.0.0.1:0")) { /* cannot start */ }
//   std::uint16_t port = server.port();
//   std::thread([&server] { fileserver::run_file_server(server); }).detach();
//
// Only requests whose Host header names the loopback address and the bound port are answered, and only
// absolute paths of the served kinds; everything else is an empty 404. Requests are answered side by side
// on a few event loops with non-blocking sockets: files are sent from the open file in chunks, so no client,
// however slow, holds back another, and a large video does not delay a thumbnail. Connections are bounded
// in number and in time, heads in size, and request bodies are refused.
//
// Keyed calls: with take_calls, POSTs to kCallPath that carry the interface origin as Origin and the
// server's call key in kCallKeyHeader (compared in constant time) hand their body, up to a limit, to the
// call handler; its reply, given from any thread, is the answer. Only the page that holds the key can
// make them; any other request to that path is an empty 404 that ends the connection, its body unread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fileserver {

// The path of keyed calls and their headers: the key, the command (percent-encoded), and for a raw body
// with named arguments the arguments (percent-encoded JSON) and the JSON pointer of the member the body
// fills.
inline constexpr const char* kCallPath = "/__ambermoor_call__";
inline constexpr const char* kCallKeyHeader = "X-Ambermoor-Key";
inline constexpr const char* kCallCommandHeader = "X-Ambermoor-Command";
inline constexpr const char* kCallArgsHeader = "X-Ambermoor-Args";
inline constexpr const char* kCallBytesAtHeader = "X-Ambermoor-Bytes-At";

// A fresh call key: 32 bytes of OpenSSL's random generator as 64 hexadecimal digits.
std::string new_call_key();

// One keyed call as received.
struct Call {
  std::string command;  // as sent (percent-encoded)
  std::string content_type;
  std::string args;
  std::string bytes_at;
  std::vector<std::uint8_t> body;
};

// Its reply: status, content type and body.
struct CallReply {
  int status = 200;
  std::string content_type;
  std::vector<std::uint8_t> body;
};

// Takes one call; `reply` may be called once, from any thread, also after the server stopped (the reply
// is then dropped). Runs on an event loop: it must hand the work on, not do it.
using CallHandler = std::function<void(Call call, std::function<void(CallReply)> reply)>;

struct Limits {
  std::size_t max_connections = 256;  // beyond it the longest inactive connection is closed
  std::size_t max_head_bytes = 32 * 1024;
  std::chrono::milliseconds idle_timeout{5000};     // waiting for the first byte of a request
  std::chrono::milliseconds header_timeout{10000};  // from the first byte of a head to its end
  std::chrono::milliseconds write_timeout{10000};   // a client that takes no byte of its answer that long
  unsigned event_loops = 4;
};

class FileServer {
 public:
  // `interface_origin` is the page origin that gets Access-Control-Allow-Origin, e.g.
  // "ambermoor://localhost".
  explicit FileServer(std::string interface_origin, Limits limits = {});
  ~FileServer();  // only after run_file_server has returned (or was never called)
  FileServer(const FileServer&) = delete;
  FileServer& operator=(const FileServer&) = delete;

  // Binds to "host:port" (port 0: any free port). False when the address does not parse or the bind
  // fails; the server stays unbound and bind may be tried again with another address.
  bool bind(std::string_view address);

  // Takes keyed calls with `key` (not empty) and bodies up to `max_body_bytes`. Call before
  // run_file_server.
  void take_calls(std::string key, std::size_t max_body_bytes, CallHandler handler);

  // The port the server listens on (0 before a successful bind).
  std::uint16_t port() const;

  // Ends the request loop: run_file_server then closes every connection and the listener, and returns. Safe
  // from any thread, also before the loop runs (it then returns at once).
  void stop();

 private:
  friend void run_file_server(FileServer& server);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The request loop: runs until stop. Call it on its own thread, after bind.
void run_file_server(FileServer& server);

// The file path of a request target: every leading "/" removed, then percent-decoded; when the decoded
// bytes are not valid UTF-8, the undecoded text.
std::string file_path_of_target(std::string_view target);

// The content type of a served kind by its extension (letter case ignored), or nothing when the file is
// not one of the kinds the page displays.
std::optional<std::string> served_content_type(std::string_view path);

}  // namespace fileserver

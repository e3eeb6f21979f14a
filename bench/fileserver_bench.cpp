// Requests per second for one file over one and over four keep-alive connections: our loopback file server,
// and optionally another server (nginx) on a given port serving the same file.
//
//   fileserver_bench --free-port                   prints a free loopback port
//   fileserver_bench --serve <file>                runs our server, prints its port and the file's target,
//                                                  and serves until standard input closes (for outside
//                                                  clients)
//   fileserver_bench <file> [<port> <target>]      measures ours, then the server on <port>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fileserver/file_server.h"

namespace {

// Each figure is the median of kRounds rounds of kSeconds; the two servers take turns, so that a change of
// the machine's load between them does not decide their ratio.
constexpr double kSeconds = 1.0;
// An odd count gives the median a true middle: with 5 sorted rounds, index 2 has two on either
// side.
constexpr int kRounds = 5;

// Returns a connected socket, which the caller must close, or -1 once a failed connect has been
// cleaned up. TCP_NODELAY sends each small request at once instead of holding it back to be merged
// with later data.
int connect_loopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  int yes = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// One GET on the open connection; the body length, or -1 on any failure.
long long get_once(int fd, const std::string& request, std::vector<char>& buf) {
  // MSG_NOSIGNAL turns a connection closed by the server into an error return; without it SIGPIPE
  // would end the process. A partial send counts as a failure.
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
    return -1;
  std::size_t have = 0;
  std::size_t header_end = 0;
  // The reply can arrive in pieces of any size, so each piece is appended and the whole is
  // searched again for the blank line. The last piece may already hold the start of the body.
  for (;;) {
    const ssize_t n = ::recv(fd, buf.data() + have, buf.size() - have, 0);
    if (n <= 0) return -1;
    have += static_cast<std::size_t>(n);
    const char* end = static_cast<const char*>(memmem(buf.data(), have, "\r\n\r\n", 4));
    if (end != nullptr) {
      header_end = static_cast<std::size_t>(end - buf.data()) + 4;
      break;
    }
    // The buffer is full and the headers have not ended; a further recv would have no room and
    // return 0.
    if (have == buf.size()) return -1;
  }
  const std::string head(buf.data(), header_end);
  if (head.compare(0, 12, "HTTP/1.1 200") != 0) return -1;
  // Header names are case-insensitive, so the search runs on a lowered copy. Lowering keeps every
  // position, which lets the offset found there be used in the original text.
  std::string lower = head;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const auto pos = lower.find("content-length:");
  if (pos == std::string::npos) return -1;
  // 15 is the length of "content-length:"; std::stoll skips the space after it and stops at the
  // carriage return.
  const long long length = std::stoll(head.substr(pos + 15));
  // Takes off the body bytes that came with the headers: with a length of 1000, 200 bytes of
  // headers and 700 bytes received, 500 are still to come.
  long long remaining = length - static_cast<long long>(have - header_end);
  // The content is not kept, so each read overwrites the buffer. The body must still be read to
  // its end, because the next reply on this connection starts right behind it.
  while (remaining > 0) {
    const ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
    if (n <= 0) return -1;
    remaining -= n;
  }
  // Below zero, more bytes arrived than the header declared, and the next reply could not be told
  // apart from the surplus.
  return remaining == 0 ? length : -1;
}

// Requests per second over one connection for kSeconds, after a short warm-up.
double measure_one(int port, const std::string& target, long long expected_size) {
  const int fd = connect_loopback(port);
  if (fd < 0) return -1;
  const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nConnection: keep-alive\r\n\r\n";
  std::vector<char> buf(256 * 1024);
  // The 20 untimed requests also prove that the target answers with the expected size before any
  // figure is taken.
  for (int i = 0; i < 20; ++i) {
    if (get_once(fd, request, buf) != expected_size) {
      ::close(fd);
      return -1;
    }
  }
  const auto start = std::chrono::steady_clock::now();
  long long count = 0;
  double elapsed = 0;
  // The clock is read after each complete reply, so the last request may run past kSeconds.
  // Dividing by the time really elapsed keeps the rate right: 501 requests in 1.002 s give 500 per
  // second.
  do {
    if (get_once(fd, request, buf) != expected_size) {
      ::close(fd);
      return -1;
    }
    ++count;
    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  } while (elapsed < kSeconds);
  ::close(fd);
  return static_cast<double>(count) / elapsed;
}

// Requests per second over `connections` connections at once, each on its own thread.
double measure(int port, const std::string& target, long long expected_size, int connections) {
  // The vector has its full size before the threads start and each thread writes only its own
  // element, so no lock is needed; the rates are read after all the joins.
  std::vector<double> rates(static_cast<std::size_t>(connections), 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < connections; ++i)
    threads.emplace_back(
        [&, i] { rates[static_cast<std::size_t>(i)] = measure_one(port, target, expected_size); });
  for (auto& t : threads) t.join();
  double total = 0;
  for (double r : rates) {
    // One failed connection voids the whole measurement, since a sum of the others would pass for
    // a slower server.
    if (r < 0) return -1;
    total += r;
  }
  return total;
}

// Percent-encodes each byte outside the unreserved set, the slash included, so a whole path
// becomes a single segment: "/a b" turns into "%2Fa%20b". UTF-8 names are encoded byte by byte.
std::string encode_component(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--free-port") {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0 in the zeroed address, which lets the kernel choose a free one at bind;
    // getsockname then reads the choice back. The port is free again once the socket closes, and
    // nothing reserves it for the caller.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      return 1;
    }
    std::printf("%d\n", ntohs(addr.sin_port));
    ::close(fd);
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "--serve") {
    const std::filesystem::path file = std::filesystem::absolute(argv[2]);
    fileserver::FileServer server("ambermoor://localhost");
    if (!server.bind("127.0.0.1:0")) return 1;
    std::thread loop([&] { fileserver::run_file_server(server); });
    std::printf("%d /%s\n", server.port(), encode_component(file.string()).c_str());
    // Standard output is fully buffered when it is a pipe. Without the flush the starting program
    // would wait for the port while this one waits for its input to close.
    std::fflush(stdout);
    char buf[256];
    while (std::fread(buf, 1, sizeof(buf), stdin) > 0) {
    }
    // The loop thread ends only when run_file_server returns, so the stop has to come before the
    // join.
    server.stop();
    loop.join();
    return 0;
  }
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: fileserver_bench <file> [<port> <target>] | --serve <file> | --free-port\n");
    return 2;
  }
  const std::filesystem::path file = std::filesystem::absolute(argv[1]);
  // Both servers must answer with exactly this many bytes; any other length counts as a failure.
  const auto size = static_cast<long long>(std::filesystem::file_size(file));

  fileserver::FileServer server("ambermoor://localhost");
  if (!server.bind("127.0.0.1:0")) {
    std::fprintf(stderr, "cannot bind the file server\n");
    return 1;
  }
  std::thread loop([&] { fileserver::run_file_server(server); });
  const std::string ours_target = "/" + encode_component(file.string());
  // Takes the list by value, so sorting leaves the caller's rounds in their order.
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  for (const int connections : {1, 4}) {
    std::vector<double> ours, theirs, ratios;
    for (int round = 0; round < kRounds; ++round) {
      ours.push_back(measure(server.port(), ours_target, size, connections));
      if (ours.back() < 0) {
        std::fprintf(stderr, "the file server did not answer as expected\n");
        return 1;
      }
      if (argc == 4) {
        theirs.push_back(measure(std::stoi(argv[2]), argv[3], size, connections));
        if (theirs.back() < 0) {
          std::fprintf(stderr, "the reference server did not answer as expected\n");
          return 1;
        }
        // The ratio is taken within a round, from two measurements made one after the other. The
        // median of these ratios can therefore differ from the quotient of the two printed
        // medians.
        ratios.push_back(ours.back() / theirs.back());
      }
    }
    const double rate = median(ours);
    // MB here means a million bytes: 500 requests/s for a file of 2,000,000 bytes print as 1000.0
    // MB/s.
    std::printf("%d connection(s): file server %.0f requests/s (%.1f MB/s)", connections, rate,
                rate * static_cast<double>(size) / 1e6);
    if (argc == 4) {
      std::printf(", nginx %.0f requests/s, ratio (file server / nginx) %.2f", median(theirs),
                  median(ratios));
    }
    std::printf("\n");
  }
  server.stop();
  loop.join();
  return 0;
}

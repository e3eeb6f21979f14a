#include "fileserver/file_server.h"

#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <chrono>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/text.h"

namespace fileserver {

namespace {

// Connections are spread over a few library workers so that one idle keep-alive connection does not
// hold back the others (the web view opens up to six); requests are still answered one at a time.
constexpr std::size_t kConnectionWorkers = 8;

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The extension of the file name (the last component; trailing separators ignored): the text after its
// last ".", none for names such as ".png" or "..".
std::optional<std::string_view> extension_of(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name == "..") return std::nullopt;
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

struct FileBytes {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
};

// The whole file, read straight into a buffer sized from its metadata. Nothing for anything that is not
// a readable regular file. O_NONBLOCK keeps a FIFO from blocking the open.
std::optional<FileBytes> read_whole_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  FileBytes file;
  std::size_t capacity = static_cast<std::size_t>(st.st_size) + 1;  // one spare byte notices growth
  file.data.reset(new char[capacity]);
  for (;;) {
    if (file.size == capacity) {  // the file grew while being read
      const std::size_t bigger = capacity * 2;
      std::unique_ptr<char[]> next(new char[bigger]);
      std::copy(file.data.get(), file.data.get() + file.size, next.get());
      file.data = std::move(next);
      capacity = bigger;
    }
    const ssize_t n = ::read(fd, file.data.get() + file.size, capacity - file.size);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    file.size += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return file;
}

// Parses "host:port"; nothing when it does not have that form.
std::optional<std::pair<std::string, int>> parse_address(std::string_view address) {
  const auto colon = address.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  const std::string_view port_text = address.substr(colon + 1);
  int port = -1;
  const auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  if (ec != std::errc() || end != port_text.data() + port_text.size() || port < 0 || port > 65535) {
    return std::nullopt;
  }
  return std::make_pair(std::string(address.substr(0, colon)), port);
}

}  // namespace

std::string file_path_of_target(std::string_view target) {
  while (!target.empty() && target.front() == '/') target.remove_prefix(1);
  std::string decoded = platform::percent_decode(target);
  if (!platform::is_valid_utf8(decoded)) return std::string(target);
  return decoded;
}

std::optional<std::string> served_content_type(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 19> kKinds{{
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"bmp", "image/bmp"},
      {"mp4", "application/octet-stream"},
      {"webm", "application/octet-stream"},
      {"mov", "application/octet-stream"},
      {"m4v", "application/octet-stream"},
      {"mkv", "application/octet-stream"},
      {"avi", "application/octet-stream"},
      {"mp3", "application/octet-stream"},
      {"wav", "application/octet-stream"},
      {"aac", "application/octet-stream"},
      {"ogg", "application/octet-stream"},
      {"m4a", "application/octet-stream"},
      {"flac", "application/octet-stream"},
      {"opus", "application/octet-stream"},
  }};
  const auto ext = extension_of(path);
  if (!ext) return std::nullopt;
  const std::string lower = lower_ascii(*ext);
  for (const auto& [kind, type] : kKinds) {
    if (kind == lower) return std::string(type);
  }
  return std::nullopt;
}

struct FileServer::Impl {
  explicit Impl(std::string origin) : interface_origin(std::move(origin)) {}

  bool host_allowed(const httplib::Request& req) const {
    if (!req.has_header("Host")) return false;
    const std::string host = lower_ascii(req.get_header_value("Host"));
    const std::string port_text = std::to_string(port);
    return host == "127.0.0.1:" + port_text || host == "localhost:" + port_text;
  }

  void handle(const httplib::Request& req, httplib::Response& res) {
    // The whole file is always sent: drop the ranges the library parsed from a Range header. The
    // library owns the request as a non-const object; handlers only see it through const.
    const_cast<httplib::Request&>(req).ranges.clear();

    // One request at a time: held until the answer has been written (the content provider owns it).
    auto lock = std::make_shared<std::unique_lock<std::mutex>>(request_mutex);

    res.status = 404;
    if (!host_allowed(req)) return;
    const std::string path = file_path_of_target(req.target);
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) return;
    const auto content_type = served_content_type(path);
    if (!content_type) return;
    auto file = read_whole_file(path);
    if (!file) return;

    res.status = 200;
    if (req.has_header("Origin") && req.get_header_value("Origin") == interface_origin) {
      res.set_header("Access-Control-Allow-Origin", interface_origin);
    }
    if (file->size == 0) {
      res.set_content(std::string(), *content_type);
      return;
    }
    auto bytes = std::make_shared<FileBytes>(std::move(*file));
    res.set_content_provider(bytes->size, *content_type,
                             [bytes, lock](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                               const std::size_t n = std::min(length, bytes->size - offset);
                               return sink.write(bytes->data.get() + offset, n);
                             });
  }

  httplib::Server server;
  std::string interface_origin;
  std::uint16_t port = 0;
  std::mutex request_mutex;
  std::mutex stop_mutex;
  bool stopped = false;
  bool in_loop = false;  // run_file_server has been entered and not yet returned
};

FileServer::FileServer(std::string interface_origin)
    : impl_(std::make_unique<Impl>(std::move(interface_origin))) {
  httplib::Server& s = impl_->server;
  s.new_task_queue = [] { return new httplib::ThreadPool(kConnectionWorkers); };
  // SO_REUSEADDR only: the library's default SO_REUSEPORT would let another socket share the port.
  s.set_socket_options([](int sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
  s.set_keep_alive_max_count(std::numeric_limits<int>::max());
  s.set_tcp_nodelay(true);
  // Any method and any target reach the one handler; the target is read from the request line.
  const std::string any = "[\\s\\S]*";
  auto handler = [impl = impl_.get()](const httplib::Request& req, httplib::Response& res) {
    impl->handle(req, res);
  };
  s.Get(any, handler);
  s.Post(any, handler);
  s.Put(any, handler);
  s.Patch(any, handler);
  s.Delete(any, handler);
  s.Options(any, handler);
}

FileServer::~FileServer() { stop(); }

bool FileServer::bind(std::string_view address) {
  if (impl_->port != 0) return false;
  const auto parsed = parse_address(address);
  if (!parsed) return false;
  const auto& [host, port] = *parsed;
  int bound = -1;
  if (port == 0) {
    bound = impl_->server.bind_to_any_port(host);
  } else if (impl_->server.bind_to_port(host, port)) {
    bound = port;
  }
  if (bound <= 0) return false;
  impl_->port = static_cast<std::uint16_t>(bound);
  return true;
}

std::uint16_t FileServer::port() const { return impl_->port; }

void FileServer::stop() {
  std::unique_lock guard(impl_->stop_mutex);
  impl_->stopped = true;
  // The library ignores a stop before its loop has started; wait for it to start.
  while (impl_->in_loop && !impl_->server.is_running()) {
    guard.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    guard.lock();
  }
  impl_->server.stop();
}

void run_file_server(FileServer& server) {
  FileServer::Impl& impl = *server.impl_;
  {
    std::lock_guard guard(impl.stop_mutex);
    if (impl.stopped || impl.port == 0) return;
    impl.in_loop = true;
  }
  impl.server.listen_after_bind();
  std::lock_guard guard(impl.stop_mutex);
  impl.in_loop = false;
}

}  // namespace fileserver

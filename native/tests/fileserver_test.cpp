// The loopback file server over real loopback HTTP, with real files under Chinese folder names.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "fileserver/file_server.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kOrigin = "ambermoor://localhost";

std::string encode_component(std::string_view s, bool lower_hex = false) {
  static const char* upper = "0123456789ABCDEF";
  static const char* lower = "0123456789abcdef";
  const char* hex = lower_hex ? lower : upper;
  std::string out;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) ||
        std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

void write_file(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

struct Reply {
  int status = 0;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;
};

// A raw HTTP/1.1 connection, so that the request line and every header are exactly what the test says.
class Connection {
 public:
  explicit Connection(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval tv{10, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
  }
  ~Connection() { ::close(fd_); }
  bool connected() const { return connected_; }

  // Sends one request and reads its reply; status 0 when the server closed without one.
  Reply request(const std::string& raw, bool head = false) {
    ::send(fd_, raw.data(), raw.size(), MSG_NOSIGNAL);
    Reply reply;
    std::size_t end;
    while ((end = buffer_.find("\r\n\r\n")) == std::string::npos) {
      if (!fill()) return reply;
    }
    const std::string head_text = buffer_.substr(0, end);
    buffer_.erase(0, end + 4);
    std::sscanf(head_text.c_str(), "HTTP/1.1 %d", &reply.status);
    std::size_t pos = head_text.find("\r\n");
    while (pos != std::string::npos) {
      const std::size_t next = head_text.find("\r\n", pos + 2);
      const std::string line =
          head_text.substr(pos + 2, next == std::string::npos ? std::string::npos : next - pos - 2);
      const auto colon = line.find(':');
      std::string name = line.substr(0, colon);
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      reply.headers[name] = line.substr(colon + 2);
      pos = next;
    }
    const std::size_t length =
        head ? 0 : std::stoul(reply.headers.count("content-length") ? reply.headers["content-length"] : "0");
    while (buffer_.size() < length) {
      if (!fill()) return Reply{};
    }
    reply.body = buffer_.substr(0, length);
    buffer_.erase(0, length);
    return reply;
  }

  // True when the server has closed this connection (or sent something unasked).
  bool readable_now() const {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  }

 private:
  bool fill() {
    char chunk[65536];
    const ssize_t n = ::recv(fd_, chunk, sizeof(chunk), 0);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  int fd_ = -1;
  bool connected_ = false;
  std::string buffer_;
};

class FileServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/ambermoor-fileserver-XXXXXX";
    root_ = new fs::path(::mkdtemp(tmpl));
    gallery_ = new fs::path(*root_ / "我的店铺" / "功能图" / "商品主图");
    fs::create_directories(*gallery_);
    fs::create_directories(*gallery_ / "文件夹.png");
    png_ = new std::string("\x89PNG\r\n\x1a\n");
    for (int i = 0; i < 300000; ++i) png_->push_back(static_cast<char>(i * 7));
    write_file(*gallery_ / "主图 1.png", *png_);
    write_file(*gallery_ / "UPPER.PNG", "upper");
    write_file(*gallery_ / "photo.JPEG", "jpeg");
    write_file(*gallery_ / "anim.webp", "webp");
    write_file(*gallery_ / "clip.mp4", "mp4 bytes");
    write_file(*gallery_ / "voice.opus", "opus");
    write_file(*gallery_ / "notes.txt", "text");
    write_file(*gallery_ / "meta.json", "{}");
    write_file(*gallery_ / "noext", "none");
    write_file(*gallery_ / "a+b.png", "plus");
    write_file(*gallery_ / "100%.png", "percent");
    write_file(*gallery_ / "empty.png", "");
    // Relative paths would name real files from here: they must still be refused.
    old_cwd_ = new fs::path(fs::current_path());
    fs::current_path(*root_);
  }
  static void TearDownTestSuite() {
    fs::current_path(*old_cwd_);
    delete old_cwd_;
    fs::remove_all(*root_);
    delete root_;
    delete gallery_;
    delete png_;
  }

  void SetUp() override {
    server_ = std::make_unique<fileserver::FileServer>(kOrigin);
    ASSERT_TRUE(server_->bind("127.0.0.1:0"));
    port_ = server_->port();
    thread_ = std::thread([this] { fileserver::run_file_server(*server_); });
  }
  void TearDown() override {
    server_->stop();
    thread_.join();
  }

  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

  // "/" + the URL-encoded absolute path of a file in the gallery, as the page builds it.
  static std::string target_of(const std::string& name) {
    return "/" + encode_component((*gallery_ / name).string());
  }

  Reply get(const std::string& target, const std::string& extra_headers = "") {
    Connection c(port_);
    return c.request("GET " + target + " HTTP/1.1\r\nHost: " + host() + "\r\n" + extra_headers + "\r\n");
  }

  static fs::path* root_;
  static fs::path* old_cwd_;
  static fs::path* gallery_;
  static std::string* png_;
  std::unique_ptr<fileserver::FileServer> server_;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

fs::path* FileServerTest::root_ = nullptr;
fs::path* FileServerTest::old_cwd_ = nullptr;
fs::path* FileServerTest::gallery_ = nullptr;
std::string* FileServerTest::png_ = nullptr;

TEST_F(FileServerTest, ServesEncodedAbsolutePathsByKind) {
  const std::string png_path = (*gallery_ / "主图 1.png").string();
  struct Case {
    std::string what, target;
    int status;
    std::string content_type, body;
  };
  const Case cases[] = {
      {"encoded absolute path under Chinese folders", target_of("主图 1.png"), 200, "image/png", *png_},
      {"lower-case hex digits", "/" + encode_component(png_path, true), 200, "image/png", *png_},
      {"several leading slashes", "////" + encode_component(png_path), 200, "image/png", *png_},
      {"capital extension", target_of("UPPER.PNG"), 200, "image/png", "upper"},
      {"jpeg", target_of("photo.JPEG"), 200, "image/jpeg", "jpeg"},
      {"webp", target_of("anim.webp"), 200, "image/webp", "webp"},
      {"video", target_of("clip.mp4"), 200, "application/octet-stream", "mp4 bytes"},
      {"audio", target_of("voice.opus"), 200, "application/octet-stream", "opus"},
      {"\"+\" stays \"+\"", "/" + encode_component((*gallery_).string()) + "/a+b.png", 200, "image/png",
       "plus"},
      {"\"%\" without two hex digits stays", "/" + encode_component((*gallery_).string()) + "/100%.png", 200,
       "image/png", "percent"},
      {"empty file", target_of("empty.png"), 200, "image/png", ""},
      {"query stays in the path", target_of("主图 1.png") + "?v=2", 404, "", ""},
      {"text file", target_of("notes.txt"), 404, "", ""},
      {"json file", target_of("meta.json"), 404, "", ""},
      {"no extension", target_of("noext"), 404, "", ""},
      {"folder with an image extension", target_of("文件夹.png"), 404, "", ""},
      {"missing file", target_of("missing.png"), 404, "", ""},
      {"unencoded slashes are all stripped", "/" + (*gallery_ / "UPPER.PNG").string(), 404, "", ""},
      {"relative path", "/" + encode_component("我的店铺/功能图/商品主图/UPPER.PNG"), 404, "", ""},
      {"invalid UTF-8 keeps the undecoded text", target_of("主图 1.png") + "%FF", 404, "", ""},
      {"NUL byte cannot cut the name short", target_of("notes.txt") + "%00.png", 404, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reply r = get(c.target);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.body, c.body);
    if (c.status == 200) {
      EXPECT_EQ(r.headers["content-type"], c.content_type);
    } else {
      EXPECT_EQ(r.headers.count("content-type"), 0u);
    }
    EXPECT_EQ(r.headers.count("access-control-allow-origin"), 0u);
  }
}

TEST_F(FileServerTest, AllowOriginOnlyForTheInterfaceOrigin) {
  const std::string target = target_of("主图 1.png");
  Reply own = get(target, std::string("Origin: ") + kOrigin + "\r\n");
  EXPECT_EQ(own.status, 200);
  EXPECT_EQ(own.headers["access-control-allow-origin"], kOrigin);

  Reply other = get(target, "Origin: https://evil.example\r\n");
  EXPECT_EQ(other.status, 200);
  EXPECT_EQ(other.headers.count("access-control-allow-origin"), 0u);

  Reply none = get(target);
  EXPECT_EQ(none.status, 200);
  EXPECT_EQ(none.headers.count("access-control-allow-origin"), 0u);

  Reply missing = get(target_of("missing.png"), std::string("Origin: ") + kOrigin + "\r\n");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.headers.count("access-control-allow-origin"), 0u);
}

TEST_F(FileServerTest, AnswersOnlyTheLoopbackHostAndPort) {
  const std::string target = target_of("UPPER.PNG");
  const std::string port = std::to_string(port_);
  const std::pair<std::string, int> hosts[] = {
      {"127.0.0.1:" + port, 200},
      {"localhost:" + port, 200},
      {"LocalHost:" + port, 200},
      {"rebound.example:" + port, 404},  // a name that a hostile page made resolve to 127.0.0.1
      {"127.0.0.1", 404},
      {"127.0.0.1:" + std::to_string(port_ == 1 ? 2 : 1), 404},
  };
  for (const auto& [host, status] : hosts) {
    SCOPED_TRACE(host);
    Connection c(port_);
    const Reply r = c.request("GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
    EXPECT_EQ(r.status, status);
    EXPECT_EQ(r.body, status == 200 ? "upper" : "");
  }
  Connection c(port_);
  const Reply no_host = c.request("GET " + target + " HTTP/1.0\r\n\r\n");
  EXPECT_EQ(no_host.status, 404);
}

TEST_F(FileServerTest, RangeIsIgnoredAndKeepAliveServesManyRequests) {
  Connection c(port_);
  const std::string request = "GET " + target_of("主图 1.png") + " HTTP/1.1\r\nHost: " + host() + "\r\n";
  const Reply ranged = c.request(request + "Range: bytes=0-9\r\n\r\n");
  EXPECT_EQ(ranged.status, 200);
  EXPECT_EQ(ranged.body, *png_);
  EXPECT_EQ(ranged.headers.count("content-range"), 0u);
  for (int i = 0; i < 20; ++i) {  // past the library's default of five requests per connection
    const Reply r = c.request(request + "\r\n");
    ASSERT_EQ(r.status, 200) << "request " << i;
    ASSERT_EQ(r.body.size(), png_->size());
  }
  Reply head =
      c.request("HEAD " + target_of("UPPER.PNG") + " HTTP/1.1\r\nHost: " + host() + "\r\n\r\n", true);
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.headers["content-length"], "5");
  const Reply after = c.request(request + "\r\n");
  EXPECT_EQ(after.body, *png_);
}

TEST_F(FileServerTest, IdleKeepAliveConnectionDoesNotHoldBackAnother) {
  Connection idle(port_);
  ASSERT_EQ(
      idle.request("GET " + target_of("UPPER.PNG") + " HTTP/1.1\r\nHost: " + host() + "\r\n\r\n").status,
      200);
  // `idle` stays open and quiet; a second connection is answered while it is still open.
  const Reply r = get(target_of("UPPER.PNG"));
  EXPECT_EQ(r.status, 200);
  EXPECT_FALSE(idle.readable_now()) << "the first connection was closed before the second was answered";
}

TEST(FileServerBind, FallsBackWhenThePortIsTaken) {
  // Take 47531 ourselves; if something else already holds it, it is taken all the same.
  const int blocker = ::socket(AF_INET, SOCK_STREAM, 0);
  // A connection of an earlier run may linger in TIME_WAIT on that port; take it over all the same.
  const int reuse = 1;
  ::setsockopt(blocker, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(47531);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(blocker, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) ::listen(blocker, 1);

  fileserver::FileServer server(kOrigin);
  EXPECT_FALSE(server.bind("127.0.0.1:47531"));
  EXPECT_EQ(server.port(), 0);
  ASSERT_TRUE(server.bind("127.0.0.1:0"));
  EXPECT_NE(server.port(), 0);
  EXPECT_NE(server.port(), 47531);
  ::close(blocker);

  // Nobody may share the bound port: a second server on it fails.
  fileserver::FileServer second(kOrigin);
  EXPECT_FALSE(second.bind("127.0.0.1:" + std::to_string(server.port())));
  EXPECT_FALSE(second.bind("not an address"));

  std::thread loop([&] { fileserver::run_file_server(server); });
  {
    Connection c(server.port());
    const Reply r =
        c.request("GET /x.png HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n\r\n");
    EXPECT_EQ(r.status, 404);
  }
  server.stop();
  loop.join();
}

TEST(FileServerDecoding, FilePathOfTarget) {
  const std::pair<std::string, std::string> cases[] = {
      {"///%2Ftmp%2Fa.png", "/tmp/a.png"},
      {"/%2ftmp%2f%E4%B8%AD.png", "/tmp/中.png"},
      {"/%2Fa%zz%4.png", "/a%zz%4.png"},
      {"/%2Fa+b%25.png", "/a+b%.png"},
      {"/%2Fa%FF.png", "%2Fa%FF.png"},              // not UTF-8 once decoded
      {"/%2Fa%C0%AF.png", "%2Fa%C0%AF.png"},        // overlong form
      {"/%2Fa%ED%A0%80.png", "%2Fa%ED%A0%80.png"},  // surrogate
      {"/", ""},
  };
  for (const auto& [target, path] : cases) EXPECT_EQ(fileserver::file_path_of_target(target), path) << target;

  EXPECT_EQ(fileserver::served_content_type("/a/b.Png"), "image/png");
  EXPECT_EQ(fileserver::served_content_type("/a/b.tar.gif"), "image/gif");
  EXPECT_EQ(fileserver::served_content_type("/a/b.bmp"), "image/bmp");
  EXPECT_EQ(fileserver::served_content_type("/a/.png"), std::nullopt);
  EXPECT_EQ(fileserver::served_content_type("/a.png/b"), std::nullopt);
  EXPECT_EQ(fileserver::served_content_type("/a/b.svg"), std::nullopt);
}

}  // namespace

// The loopback file server over real loopback HTTP, with real files under Chinese folder names.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fileserver/file_server.h"

namespace fs = std::filesystem;

namespace {

// Drives the file server over loopback sockets and checks status, headers and body byte for byte,
// both for GET requests of files and for keyed POST calls. The raw client sends exactly the text a
// test wrote and keeps bytes it has received but not yet used, so replies can be read one after
// another from one connection. The fixtures build a file tree once per suite and start a fresh
// server on its own thread for a test, so tests share files but no server state. Wherever a server
// runs, the order is bind, start the loop thread, send requests, stop, join. Further tests use
// their own limits to check stalling clients and time-outs, and the last one calls the path
// decoder and type lookup directly.
constexpr const char* kOrigin = "ambermoor://localhost";

// Leaves ASCII letters, digits and -_.!~*'() alone and writes any other byte as % and two hex
// digits, so a multi-byte character becomes several groups: "中" gives %E4%B8%AD. A slash becomes
// %2F, so an encoded absolute path holds no bare slash.
std::string encode_component(std::string_view s, bool lower_hex = false) {
  static const char* upper = "0123456789ABCDEF";
  static const char* lower = "0123456789abcdef";
  const char* hex = lower_hex ? lower : upper;
  std::string out;
  for (const char ch : s) {
    // Without the cast, bytes above 127 could be negative, which std::isalnum does not accept and
    // which would index before the hex table below.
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

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the next line can ask the server for it.
void write_file(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// A status of 0 stands for "no complete reply". If a header name is repeated, the last value wins.
struct Reply {
  int status = 0;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;
};

// A raw HTTP/1.1 connection, so that the request line and every header are exactly what the test says.
class Connection {
 public:
  // Connects at once but does not fail the test by itself: the outcome is kept for connected(),
  // and a request on a failed connection comes back with status 0.
  explicit Connection(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // Ten seconds for one receive, so a server that does not answer turns into a failed check
    // instead of a test run that hangs.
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
    // Looks in the buffer before reading from the socket, because an earlier receive may already
    // have brought in this reply's head. That is what lets pipelined replies be collected one by
    // one.
    while ((end = buffer_.find("\r\n\r\n")) == std::string::npos) {
      if (!fill()) return reply;
    }
    const std::string head_text = buffer_.substr(0, end);
    buffer_.erase(0, end + 4);
    // If the text does not begin with HTTP/1.1 and a number, the status stays 0.
    std::sscanf(head_text.c_str(), "HTTP/1.1 %d", &reply.status);
    // Starts at the line break that ends the status line; each turn takes the text between two
    // breaks. The blank line was cut off above, so the last header has no break after it and ends
    // at npos.
    std::size_t pos = head_text.find("\r\n");
    while (pos != std::string::npos) {
      const std::size_t next = head_text.find("\r\n", pos + 2);
      const std::string line =
          head_text.substr(pos + 2, next == std::string::npos ? std::string::npos : next - pos - 2);
      const auto colon = line.find(':');
      std::string name = line.substr(0, colon);
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // Skips the colon and the one space after it, so "content-length: 5" is stored as "5". The
      // reply is expected to use that form.
      reply.headers[name] = line.substr(colon + 2);
      pos = next;
    }
    // A reply to HEAD states the length of a body that is not sent; waiting for it would block
    // until the receive time-out. A missing Content-Length counts as an empty body.
    const std::size_t length =
        head ? 0 : std::stoul(reply.headers.count("content-length") ? reply.headers["content-length"] : "0");
    while (buffer_.size() < length) {
      // A body cut short gives a blank reply with status 0, so a test cannot take a truncated 200
      // for a good one.
      if (!fill()) return Reply{};
    }
    reply.body = buffer_.substr(0, length);
    // Removes just this body; whatever follows belongs to the next reply and stays for the next
    // call.
    buffer_.erase(0, length);
    return reply;
  }

  // True when the server has closed this connection (or sent something unasked).
  bool readable_now() const {
    // A closed connection also polls as readable. The zero time-out makes this a look at the
    // present state, and no bytes are taken from the socket.
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  }

  // MSG_NOSIGNAL turns a send to a closed peer into an error return; otherwise SIGPIPE would end
  // the whole test process. True means the kernel took all the bytes, not that the server has read
  // them.
  bool send_raw(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }

  // Reads and drops everything until the server closes the connection; false when it is still open after
  // `limit`. The dropped bytes are counted in `read`.
  bool closed_by_server(std::chrono::milliseconds limit, std::size_t* read = nullptr) {
    const auto until = std::chrono::steady_clock::now() + limit;
    char chunk[65536];
    while (std::chrono::steady_clock::now() < until) {
      // Waits in slices of 100 ms so that the deadline is looked at again even when nothing
      // arrives.
      pollfd p{fd_, POLLIN, 100};
      if (::poll(&p, 1, 100) <= 0) continue;
      const ssize_t n = ::recv(fd_, chunk, sizeof(chunk), 0);
      // Zero is an orderly close and a negative result an error such as a reset; both count as
      // closed. A reset can occur when the server closes with unread request bytes still waiting.
      if (n <= 0) return true;
      // Adds to the caller's counter without clearing it first, so the caller must start it at
      // zero.
      if (read != nullptr) *read += static_cast<std::size_t>(n);
    }
    return false;
  }

 private:
  // One receive of up to 64 KiB, appended to the buffer. False covers a close, an error and the
  // ten-second time-out alike.
  bool fill() {
    char chunk[65536];
    const ssize_t n = ::recv(fd_, chunk, sizeof(chunk), 0);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  int fd_ = -1;
  bool connected_ = false;
  // Received bytes that no reply has claimed yet. It lives as long as the connection, so bytes
  // read too far ahead are not lost between requests.
  std::string buffer_;
};

class FileServerTest : public ::testing::Test {
 protected:
  // Runs once per suite, and again for the derived call fixture's suite, which inherits it. Tests
  // must therefore put back whatever they change in the shared folders.
  static void SetUpTestSuite() {
    // mkdtemp overwrites the X's in place, so this has to be a writable array and not a pointer to
    // a literal.
    char tmpl[] = "/tmp/ambermoor-fileserver-XXXXXX";
    root_ = new fs::path(::mkdtemp(tmpl));
    gallery_ = new fs::path(*root_ / "我的店铺" / "功能图" / "商品主图");
    fs::create_directories(*gallery_);
    // A folder whose name looks like an image, to show that the extension alone does not get
    // something served.
    fs::create_directories(*gallery_ / "文件夹.png");
    png_ = new std::string("\x89PNG\r\n\x1a\n");
    // Brings the content to 300,008 bytes, the 8-byte signature included. That is more than one 64
    // KiB receive, so the client has to put the body together from several reads.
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
    // The working directory belongs to the whole process, so it holds for the server's thread too.
    fs::current_path(*root_);
  }
  static void TearDownTestSuite() {
    // Goes back first, so that the process is not left standing in a folder that is about to be
    // removed.
    fs::current_path(*old_cwd_);
    delete old_cwd_;
    fs::remove_all(*root_);
    delete root_;
    delete gallery_;
    delete png_;
  }

  // Port 0 lets the system pick a free port, which can be read only after bind. The loop starts
  // last, when the server is already bound.
  void SetUp() override {
    server_ = std::make_unique<fileserver::FileServer>(kOrigin);
    ASSERT_TRUE(server_->bind("127.0.0.1:0"));
    port_ = server_->port();
    thread_ = std::thread([this] { fileserver::run_file_server(*server_); });
  }
  // stop() makes the loop return, and the join waits for that. The thread uses *server_, so it has
  // to be finished before the fixture and its server are destroyed.
  void TearDown() override {
    server_->stop();
    thread_.join();
  }

  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

  // "/" + the URL-encoded absolute path of a file in the gallery, as the page builds it.
  static std::string target_of(const std::string& name) {
    // The path's own leading slash is encoded as well, so a target begins "/%2Ftmp%2F". The server
    // strips the bare slash and decodes the rest to an absolute path.
    return "/" + encode_component((*gallery_ / name).string());
  }

  // Opens a new connection for this one request. Extra headers must be whole lines, each ending in
  // CRLF, because the CRLF added after them closes the head.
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
  // Leading slashes are stripped before decoding. "////%2Ftmp" thus still yields "/tmp", while a
  // plain "//tmp" is left as "tmp", which is relative and gets 404. The "%FF" case fails in a
  // similar way: its undecoded text begins with "%2F" and not with a slash. A "?" has no special
  // meaning, so "?v=2" becomes part of a file name that does not exist.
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
      // A refusal gives no hint of its reason: the body is empty and no type is named.
      EXPECT_EQ(r.headers.count("content-type"), 0u);
    }
    // These requests carry no Origin header, so there is no origin to allow.
    EXPECT_EQ(r.headers.count("access-control-allow-origin"), 0u);
  }
}

TEST_F(FileServerTest, AllowOriginOnlyForTheInterfaceOrigin) {
  const std::string target = target_of("主图 1.png");
  Reply own = get(target, std::string("Origin: ") + kOrigin + "\r\n");
  EXPECT_EQ(own.status, 200);
  EXPECT_EQ(own.headers["access-control-allow-origin"], kOrigin);

  // A foreign origin still gets the file with status 200. Leaving out the allow header is what
  // makes a browser keep the reply from that page's scripts.
  Reply other = get(target, "Origin: https://evil.example\r\n");
  EXPECT_EQ(other.status, 200);
  EXPECT_EQ(other.headers.count("access-control-allow-origin"), 0u);

  Reply none = get(target);
  EXPECT_EQ(none.status, 200);
  EXPECT_EQ(none.headers.count("access-control-allow-origin"), 0u);

  // Even the interface's own origin gets no allow header on a 404.
  Reply missing = get(target_of("missing.png"), std::string("Origin: ") + kOrigin + "\r\n");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.headers.count("access-control-allow-origin"), 0u);
}

TEST_F(FileServerTest, AnswersOnlyTheLoopbackHostAndPort) {
  const std::string target = target_of("UPPER.PNG");
  const std::string port = std::to_string(port_);
  // The Host name is compared without regard to case, and the port has to be there and match. The
  // last entry picks port 1, or 2 if the server happens to be on 1, so it is sure to differ from
  // the real one.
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
  // HTTP/1.0 allows a request without Host, so this line checks that the server demands the header
  // all the same.
  const Reply no_host = c.request("GET " + target + " HTTP/1.0\r\n\r\n");
  EXPECT_EQ(no_host.status, 404);
}

TEST_F(FileServerTest, RangeIsIgnoredAndKeepAliveServesManyRequests) {
  Connection c(port_);
  // Left without its closing blank line so that a request can add headers; a bare CRLF completes
  // it.
  const std::string request = "GET " + target_of("主图 1.png") + " HTTP/1.1\r\nHost: " + host() + "\r\n";
  const Reply ranged = c.request(request + "Range: bytes=0-9\r\n\r\n");
  // The whole file with 200 is a valid answer to a Range request; a 206 or a Content-Range header
  // would mean that ranges had been applied.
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
  // The length of "upper", the body a GET would have returned.
  EXPECT_EQ(head.headers["content-length"], "5");
  // Had the server sent a body after the HEAD reply, those bytes would stand in front of this
  // reply and spoil it.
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

TEST_F(FileServerTest, LinksAreJudgedByTheFileTheyOpen) {
  write_file(*root_ / "secret.txt", "secret");
  const fs::path g = *gallery_;
  fs::create_symlink(*root_ / "secret.txt", g / "link.png");  // planted by another local user
  // A relative link target is resolved from the folder that holds the link, not from the working
  // directory.
  fs::create_symlink("photo.JPEG", g / "photo-link.png");
  fs::create_symlink("主图 1.png", g / "clip-link.mp4");
  fs::create_symlink("文件夹.png", g / "folder-link.png");
  fs::create_symlink("nothing.png", g / "dangling.png");
  fs::create_symlink("UPPER.PNG", g / "notes-link.txt");
  fs::create_symlink("link.png", g / "chain.png");
  fs::create_symlink(g, *root_ / "linked-folder");
  struct Case {
    std::string what, target;
    int status;
    std::string content_type, body;
  };
  // Both names count: the one asked for must have a served extension, and so must the file at the
  // end of the links. The content type comes from the latter, so photo-link.png, which leads to
  // photo.JPEG, is sent as image/jpeg.
  const Case cases[] = {
      {"a media name linked to a text file", target_of("link.png"), 404, "", ""},
      {"a chain of links ending at a text file", target_of("chain.png"), 404, "", ""},
      {"a media name linked to a folder", target_of("folder-link.png"), 404, "", ""},
      {"a dangling link", target_of("dangling.png"), 404, "", ""},
      {"a text name linked to an image", target_of("notes-link.txt"), 404, "", ""},
      {"a link to an image of another kind", target_of("photo-link.png"), 200, "image/jpeg", "jpeg"},
      {"the type is the opened file's", target_of("clip-link.mp4"), 200, "image/png", *png_},
      {"a linked folder on the way",
       "/" + encode_component((*root_ / "linked-folder" / "UPPER.PNG").string()), 200, "image/png", "upper"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reply r = get(c.target);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.body, c.body);
    if (c.status == 200) {
      EXPECT_EQ(r.headers["content-type"], c.content_type);
    }
  }
  // The gallery is shared by the whole suite, so the links are taken out again. fs::remove deletes
  // a link itself and leaves its target alone.
  for (const char* name : {"link.png", "photo-link.png", "clip-link.mp4", "folder-link.png", "dangling.png",
                           "notes-link.txt", "chain.png"})
    fs::remove(g / name);
  fs::remove(*root_ / "linked-folder");
}

TEST_F(FileServerTest, RefusesBodiesAndBoundsHeads) {
  const std::string line = "GET " + target_of("UPPER.PNG") + " HTTP/1.1\r\nHost: " + host() + "\r\n";
  std::string many_lines;
  // 101 lines here plus the Host line make 102, past the limit of a hundred.
  for (int i = 0; i < 101; ++i) many_lines += "X-Line: " + std::to_string(i) + "\r\n";
  // The gzip entry announces 1 MiB but sends 200,000 bytes, so a server that waited for the full
  // body before answering would not reply in time.
  const std::pair<std::string, std::string> refused[] = {
      {"a body by its length", line + "Content-Length: 5\r\n\r\nhello"},
      {"a chunked body", line + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n"},
      {"a compressed body that would inflate",
       line + "Content-Encoding: gzip\r\nContent-Length: 1048576\r\n\r\n" + std::string(200000, '\x1f')},
      {"a length that is not a number", line + "Content-Length: 5x\r\n\r\n"},
      {"a head past the bound", line + "X-Pad: " + std::string(40000, 'a') + "\r\n\r\n"},
      {"more than a hundred header lines", line + many_lines + "\r\n"},
      {"a folded header line", line + "X-A: b\r\n c\r\n\r\n"},
      {"a request line that is not HTTP/1.x", "GET " + target_of("UPPER.PNG") + " HTTP/2.0\r\n\r\n"},
      {"a request line without a target", "GET  HTTP/1.1\r\nHost: " + host() + "\r\n\r\n"},
  };
  for (const auto& [what, request] : refused) {
    SCOPED_TRACE(what);
    Connection c(port_);
    Reply r = c.request(request);
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body, "");
    // Unread body bytes on a kept connection would be taken for the start of the next request, so
    // a refusal has to end the connection.
    EXPECT_EQ(r.headers["connection"], "close");
    EXPECT_TRUE(c.closed_by_server(std::chrono::seconds(10)));
  }
  // A length of zero is no body, and a head just within the bound is read.
  EXPECT_EQ(get(target_of("UPPER.PNG"), "Content-Length: 0\r\n").body, "upper");
  // With the 40,000-byte header refused above, this places the bound on the head somewhere between
  // the two sizes.
  EXPECT_EQ(get(target_of("UPPER.PNG"), "X-Pad: " + std::string(30000, 'a') + "\r\n").body, "upper");
}

TEST_F(FileServerTest, PipelinedRequestsAndHttp10) {
  Connection c(port_);
  const std::string one = "GET " + target_of("UPPER.PNG") + " HTTP/1.1\r\nHost: " + host() + "\r\n\r\n";
  const std::string two = "GET " + target_of("anim.webp") + " HTTP/1.1\r\nHost: " + host() + "\r\n\r\n";
  // All three requests leave in one send. The empty requests below send nothing and just collect
  // the replies, which have to come in the order asked.
  ASSERT_TRUE(c.send_raw(one + two + one));
  EXPECT_EQ(c.request("").body, "upper");
  EXPECT_EQ(c.request("").body, "webp");
  EXPECT_EQ(c.request("").body, "upper");

  Connection old(port_);
  Reply r = old.request("GET " + target_of("UPPER.PNG") + " HTTP/1.0\r\nHost: " + host() + "\r\n\r\n");
  EXPECT_EQ(r.body, "upper");
  // HTTP/1.0 connections are closed after the reply unless agreed otherwise, and the server says
  // so even though the client did not ask.
  EXPECT_EQ(r.headers["connection"], "close");
  EXPECT_TRUE(old.closed_by_server(std::chrono::seconds(10)));
}

// A server of its own with the given limits, on its own thread.
class RunningServer {
 public:
  // If the bind fails, no thread is started and port() stays 0, which callers can check.
  explicit RunningServer(fileserver::Limits limits) : server_(kOrigin, limits) {
    if (server_.bind("127.0.0.1:0")) thread_ = std::thread([this] { fileserver::run_file_server(server_); });
  }
  // Stops and joins before the members go away, because the loop uses server_ through `this`. The
  // joinable() check covers a bind that failed.
  ~RunningServer() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  std::uint16_t port() const { return server_.port(); }

 private:
  fileserver::FileServer server_;
  std::thread thread_;
};

// Room for the test's own connections beside the server's.
bool raise_descriptor_limit(rlim_t wanted) {
  rlimit lim{};
  if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return false;
  if (lim.rlim_cur >= wanted) return true;
  // A process may raise its soft limit up to the hard one without privileges. With a hard limit of
  // 1,024 and 4,096 wanted, the call succeeds but the function still returns false.
  lim.rlim_cur = std::min(wanted, lim.rlim_max);
  return ::setrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur >= wanted;
}

TEST_F(FileServerTest, StallingClientsLeaveANormalRequestAnswered) {
  const fs::path film = *root_ / "film.mp4";
  { std::ofstream(film, std::ios::binary); }
  // Sets the size without writing the content, which then reads as zeros.
  fs::resize_file(film, 64ull * 1024 * 1024);
  // Client and server run in the same process, so a connection the server has accepted uses two
  // descriptors of the same allowance.
  ASSERT_TRUE(raise_descriptor_limit(4096)) << "the test needs 4,096 descriptors";
  // Time-outs far beyond the bound below: a server that takes requests one at a time cannot answer in time.
  fileserver::Limits patient;
  // Two minutes against the ten seconds allowed below, so a quick answer cannot be put down to a
  // stalled client having timed out.
  patient.idle_timeout = patient.header_timeout = patient.write_timeout = std::chrono::seconds(120);

  using Stall = std::function<void(std::uint16_t port, std::vector<std::unique_ptr<Connection>>&)>;
  const auto request_of = [](const fs::path& file, std::uint16_t port) {
    return "GET /" + encode_component(file.string()) +
           " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
  };
  // A scenario puts its connections into `held`, which keeps them open while the normal request is
  // made.
  const std::pair<std::string, Stall> scenarios[] = {
      {"8 clients sending their head a byte at a time",
       [&](std::uint16_t port, auto& held) {
         const std::string head = request_of(*gallery_ / "UPPER.PNG", port);
         for (int i = 0; i < 8; ++i) held.push_back(std::make_unique<Connection>(port));
         // Sends "G", "E" and "T" to the eight clients in turn, so no head is ever complete.
         for (std::size_t k = 0; k < 3; ++k)
           for (auto& c : held) c->send_raw(head.substr(k, 1));
       }},
      {"8 idle keep-alive clients",
       [&](std::uint16_t port, auto& held) {
         for (int i = 0; i < 8; ++i) {
           held.push_back(std::make_unique<Connection>(port));
           // The reply is read in full, which leaves the connection open with nothing outstanding.
           held.back()->request(request_of(*gallery_ / "UPPER.PNG", port));
         }
       }},
      {"3 clients asking for a 64 MiB film and never reading",
       [&](std::uint16_t port, auto& held) {
         for (int i = 0; i < 3; ++i) {
           held.push_back(std::make_unique<Connection>(port));
           // Nothing reads the reply, so the socket buffers fill up and the server cannot go on
           // sending.
           held.back()->send_raw(request_of(film, port));
         }
       }},
      {"3,000 idle connections",
       [&](std::uint16_t port, auto& held) {
         for (int i = 0; i < 3000; ++i) held.push_back(std::make_unique<Connection>(port));
       }},
  };
  for (const auto& [what, stall] : scenarios) {
    SCOPED_TRACE(what);
    RunningServer server(patient);
    ASSERT_NE(server.port(), 0);
    // Declared after the server and so destroyed before it: the stalled clients go away before the
    // server is stopped.
    std::vector<std::unique_ptr<Connection>> held;
    stall(server.port(), held);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the server has taken them in
    // The clock starts before the connect, so time spent waiting to be accepted counts as well.
    const auto start = std::chrono::steady_clock::now();
    Connection normal(server.port());
    const Reply r = normal.request(request_of(*gallery_ / "主图 1.png", server.port()));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, *png_);
    EXPECT_LT(took, std::chrono::seconds(10));
    std::printf("[ stall    ] %s: answered in %.1f ms\n", what.c_str(),
                std::chrono::duration<double, std::milli>(took).count());
    // The count picks out the last scenario, the one with more connections than the server keeps.
    if (held.size() == 3000) {
      // The connections are bounded: the server closed all but its limit of them, the oldest first.
      std::size_t closed = 0;
      for (auto& c : held) closed += c->closed_by_server(std::chrono::milliseconds(0)) ? 1 : 0;
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (closed < 3000 - patient.max_connections && std::chrono::steady_clock::now() < until) {
        // Counts afresh on each pass; otherwise a connection already found closed would be added
        // again.
        closed = 0;
        // These clients have asked for nothing, so readable here means closed.
        for (auto& c : held) closed += c->readable_now() ? 1 : 0;
      }
      EXPECT_GE(closed, 3000 - patient.max_connections);
    }
  }
  // The film itself is sent whole, from the open file.
  RunningServer server(patient);
  Connection c(server.port());
  const Reply whole = c.request(request_of(film, server.port()));
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.body.size(), 64u * 1024 * 1024);
  fs::remove(film);
}

TEST_F(FileServerTest, TimeOutsEndStallingConnections) {
  const fs::path film = *root_ / "film-2.mp4";
  { std::ofstream(film, std::ios::binary); }
  fs::resize_file(film, 64ull * 1024 * 1024);
  fileserver::Limits quick;
  // Shorter than the time for a whole head, so that the two limits can be told apart below.
  quick.idle_timeout = std::chrono::milliseconds(300);
  quick.header_timeout = std::chrono::milliseconds(600);
  quick.write_timeout = std::chrono::milliseconds(600);
  RunningServer server(quick);
  // Built separately because the port is not known until the server has bound.
  const std::string host_line = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";

  Connection silent(server.port());
  Connection slow(server.port());
  slow.send_raw("GET " + target_of("UPPER.PNG") + " HTTP/1.1\r\n");
  Connection idle(server.port());
  ASSERT_EQ(idle.request("GET " + target_of("UPPER.PNG") + " HTTP/1.1\r\n" + host_line + "\r\n").status, 200);
  Connection stuck(server.port());
  stuck.send_raw("GET /" + encode_component(film.string()) + " HTTP/1.1\r\n" + host_line + "\r\n");
  // `slow` goes on sending a byte now and then, which does not extend its time for the whole head.
  for (int i = 0; i < 8; ++i) {
    // Eight pauses of 150 ms make 1,200 ms, twice the 600 ms for a head, while each gap stays
    // under the 300 ms idle limit. A server that restarted its clock at each byte would keep this
    // connection.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    slow.send_raw("X");
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // `stuck` has read nothing meanwhile

  EXPECT_TRUE(silent.closed_by_server(std::chrono::seconds(10))) << "a connection that sends nothing";
  EXPECT_TRUE(slow.closed_by_server(std::chrono::seconds(10))) << "a head that never ends";
  EXPECT_TRUE(idle.closed_by_server(std::chrono::seconds(10))) << "an idle keep-alive connection";
  std::size_t got = 0;
  // What was already in the socket buffers arrives before the close can be seen, hence the longer
  // limit and the count of bytes.
  EXPECT_TRUE(stuck.closed_by_server(std::chrono::seconds(30), &got)) << "a client that does not read";
  // Fewer bytes than the film holds shows that the transfer was broken off and not completed.
  EXPECT_LT(got, 64u * 1024 * 1024);
  fs::remove(film);
}

// Keyed calls: a server that takes them, whose handler writes each call's body to a file named after its
// command and answers from another thread, as the host's command threads do.
class FileServerCallTest : public FileServerTest {
 protected:
  // 4 MiB, or 4,194,304 bytes, the largest body the server is told to accept.
  static constexpr std::size_t kMaxBody = 4u << 20;

  // Replaces the base set-up instead of extending it, because the handler has to be in place
  // before the loop thread starts.
  void SetUp() override {
    char tmpl[] = "/tmp/ambermoor-calls-XXXXXX";
    out_ = fs::path(::mkdtemp(tmpl));
    key_ = fileserver::new_call_key();
    server_ = std::make_unique<fileserver::FileServer>(kOrigin);
    ASSERT_TRUE(server_->bind("127.0.0.1:0"));
    port_ = server_->port();
    server_->take_calls(key_, kMaxBody, [this](fileserver::Call call, auto reply) {
      std::lock_guard<std::mutex> lock(mutex_);
      // Keeps a copy for the tests before the original is moved into the thread on the next line.
      calls_.push_back(call);
      // The handler returns as soon as the thread exists. The lock taken above covers the
      // recording alone, so the thread can take the same mutex later.
      repliers_.emplace_back([this, call = std::move(call), reply = std::move(reply)]() mutable {
        if (call.command == "slow") {
          std::unique_lock<std::mutex> lock(mutex_);
          // The wait gives up the mutex, so other calls can be recorded meanwhile. The flag
          // matters if release comes first: a bare notification would be missed, and the thread
          // would wait for good.
          release_.wait(lock, [this] { return released_; });
        }
        // Written before the reply is sent, so a test that has its reply can read the file at
        // once.
        write_file(out_ / call.command, std::string(call.body.begin(), call.body.end()));
        // The answer is the body reversed ("xy" gives "yx"), which a server that merely echoed its
        // input could not produce.
        std::vector<std::uint8_t> echo(call.body.rbegin(), call.body.rend());
        reply({200, "application/octet-stream", std::move(echo)});
      });
    });
    thread_ = std::thread([this] { fileserver::run_file_server(*server_); });
  }
  void TearDown() override {
    {
      // The lock ends with this block. Holding it during the joins would deadlock, since a waiting
      // "slow" thread needs the mutex to wake up.
      std::lock_guard<std::mutex> lock(mutex_);
      released_ = true;
    }
    release_.notify_all();
    // The reply threads finish while the server still exists, because they answer through it; the
    // base class stops it afterwards.
    for (auto& t : repliers_) t.join();
    FileServerTest::TearDown();
    fs::remove_all(out_);
  }

  // Builds the head alone; the caller adds the body. The stated length is independent of what is
  // sent, so a test can announce more than it delivers. Extra headers must end in CRLF.
  std::string call_head(const std::string& command, std::size_t length, const std::string& extra = "") {
    return "POST /__ambermoor_call__ HTTP/1.1\r\nHost: " + host() + "\r\nOrigin: " + kOrigin +
           "\r\nX-Ambermoor-Key: " + key_ + "\r\nX-Ambermoor-Command: " + command +
           "\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::to_string(length) +
           "\r\n" + extra + "\r\n";
  }
  // Takes the lock because the handler adds to the list while the test's thread reads it.
  std::size_t calls_seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_.size();
  }

  fs::path out_;
  std::string key_;
  std::mutex mutex_;
  std::condition_variable release_;
  // Guarded by mutex_ and set once, after which any "slow" call passes straight through.
  bool released_ = false;
  std::vector<fileserver::Call> calls_;
  std::vector<std::thread> repliers_;
};

TEST_F(FileServerCallTest, AKeyedCallIsAnsweredAndTheConnectionServesOn) {
  EXPECT_EQ(key_.size(), 64u);
  // 64 lower-case hex digits and nothing else; the next line checks that a second key differs.
  EXPECT_EQ(key_.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(key_, fileserver::new_call_key());

  Connection c(port_);
  // The browser's preflight carries no key; it learns which headers a call may send.
  Reply pre = c.request("OPTIONS /__ambermoor_call__ HTTP/1.1\r\nHost: " + host() + "\r\nOrigin: " + kOrigin +
                        "\r\nAccess-Control-Request-Method: POST\r\n\r\n");
  EXPECT_EQ(pre.status, 200);
  EXPECT_EQ(pre.headers["access-control-allow-origin"], kOrigin);
  EXPECT_EQ(pre.headers["access-control-allow-methods"], "POST");
  EXPECT_NE(pre.headers["access-control-allow-headers"].find("X-Ambermoor-Key"), std::string::npos);
  // The preflight is answered by the server itself and does not reach the handler.
  EXPECT_EQ(calls_seen(), 0u);

  // 3 MB, sent in two parts so that the body also arrives after its head.
  std::string body(3u << 20, '\0');
  // i * 131 alone repeats every 256 bytes, which would make all 4 KiB blocks equal. Adding i >> 12
  // shifts the values by one from block to block: byte 0 is 0 and byte 4096 is 1. Swapped or
  // repeated blocks therefore show up.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 131 + (i >> 12));
  ASSERT_TRUE(c.send_raw(call_head("save_file", body.size(),
                                   "X-Ambermoor-Args: %7B%22req%22%3A%7B%7D%7D\r\n"
                                   "X-Ambermoor-Bytes-At: %2Freq%2Fdata\r\n") +
                         body.substr(0, 1000)));
  // Sends the rest of the body and then waits for the reply to the whole call.
  Reply r = c.request(body.substr(1000));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.headers["content-type"], "application/octet-stream");
  EXPECT_EQ(r.headers["access-control-allow-origin"], kOrigin);
  EXPECT_EQ(r.headers["cache-control"], "no-store");
  EXPECT_EQ(r.body, std::string(body.rbegin(), body.rend()));
  std::ifstream written(out_ / "save_file", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), body);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ASSERT_EQ(calls_.size(), 1u);
    // The handler gets the header value as it was sent, still percent-encoded.
    EXPECT_EQ(calls_[0].args, "%7B%22req%22%3A%7B%7D%7D");
    EXPECT_EQ(calls_[0].bytes_at, "%2Freq%2Fdata");
    EXPECT_EQ(calls_[0].content_type, "application/octet-stream");
  }
  // The same connection goes on with a call without a body and a file.
  EXPECT_EQ(c.request(call_head("empty", 0)).status, 200);
  EXPECT_EQ(c.request("GET " + target_of("UPPER.PNG") + " HTTP/1.1\r\nHost: " + host() + "\r\n\r\n").body,
            "upper");
}

TEST_F(FileServerCallTest, RefusedCallsRunNothingAndWriteNothing) {
  const std::string body = "bytes";
  // Takes out one header line, from its name up to and including the CRLF. The name has to occur
  // in the head, and its first occurrence is the one removed.
  auto without = [&](const std::string& header) {
    std::string h = call_head("refused", body.size());
    const auto at = h.find(header);
    h.erase(at, h.find("\r\n", at) + 2 - at);
    return h + body;
  };
  // Changes the first occurrence only; `from` must be present. The body is 5 bytes long, which is
  // why the chunked case below looks for "Content-Length: 5".
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string h = call_head("refused", body.size());
    h.replace(h.find(from), from.size(), to);
    return h + body;
  };
  std::string wrong_key = key_;
  // Changes the last digit alone, so the key has the right length and 63 matching digits and must
  // still be refused.
  wrong_key[63] = wrong_key[63] == '0' ? '1' : '0';
  // Apart from the last entry, a case is a valid call with one thing changed, so a refusal points
  // to that one check. The oversized call announces one byte more than the cap but sends 100,000,
  // so it has to be refused on its stated length.
  const std::pair<std::string, std::string> refused[] = {
      {"no key", without("X-Ambermoor-Key")},
      {"a wrong key", replaced(key_, wrong_key)},
      {"a key cut short", replaced(key_, key_.substr(0, 32))},
      {"the key twice", call_head("refused", body.size(), "X-Ambermoor-Key: " + key_ + "\r\n") + body},
      {"no Origin", without("Origin")},
      {"a wrong Origin", replaced(kOrigin, "http://evil.example")},
      {"a wrong Host", replaced("Host: " + host(), "Host: evil.example:" + std::to_string(port_))},
      {"no command", without("X-Ambermoor-Command")},
      {"a body over the cap", call_head("refused", kMaxBody + 1) + std::string(100000, 'x')},
      {"a chunked body", replaced("Content-Length: 5", "Transfer-Encoding: chunked") + "\r\n0\r\n\r\n"},
      {"a GET of the call path", replaced("POST", "GET")},
      {"a query in the address", replaced("__ambermoor_call__", "__ambermoor_call__?k=" + key_)},
      {"a preflight from another origin",
       "OPTIONS /__ambermoor_call__ HTTP/1.1\r\nHost: " + host() + "\r\nOrigin: http://evil.example\r\n\r\n"},
  };
  for (const auto& [what, request] : refused) {
    SCOPED_TRACE(what);
    Connection c(port_);
    Reply r = c.request(request);
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body, "");
    // Missing even where the Origin was right, so a refused call looks the same whatever was wrong
    // with it.
    EXPECT_EQ(r.headers.count("access-control-allow-origin"), 0u);
    EXPECT_EQ(r.headers["connection"], "close");
    EXPECT_TRUE(c.closed_by_server(std::chrono::seconds(10)));
  }
  EXPECT_EQ(calls_seen(), 0u);
  EXPECT_TRUE(fs::is_empty(out_));
}

TEST_F(FileServerCallTest, ACallWaitingForItsReplyHoldsBackNoOtherAndOutlivesItsClient) {
  // Held by pointer so that the client can be closed in the middle of the test.
  auto slow = std::make_unique<Connection>(port_);
  ASSERT_TRUE(slow->send_raw(call_head("slow", 3) + "abc"));
  while (calls_seen() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // While the command runs, other connections are served and called.
  EXPECT_EQ(get(target_of("UPPER.PNG")).body, "upper");
  Connection other(port_);
  // Gets its answer while the first call still waits, so replies need not come in the order the
  // calls arrived.
  EXPECT_EQ(other.request(call_head("other", 2) + "xy").body, "yx");
  // The slow call's reply arrives after its client has gone: it is dropped, and the server serves on.
  slow.reset();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
  }
  release_.notify_all();
  while (!fs::exists(out_ / "slow")) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Uses a connection opened before the slow client left, so it also shows that this one was not
  // disturbed.
  EXPECT_EQ(other.request(call_head("after", 1) + "z").body, "z");
}

TEST_F(FileServerTest, WithoutTakingCallsTheCallPathIsAnEmpty404) {
  Connection c(port_);
  Reply r = c.request("POST /__ambermoor_call__ HTTP/1.1\r\nHost: " + host() + "\r\nOrigin: " + kOrigin +
                      "\r\nX-Ambermoor-Key: " + std::string(64, 'a') +
                      "\r\nX-Ambermoor-Command: read_file\r\nContent-Length: 2\r\n\r\n{}");
  // The same empty 404 and close as for other refused requests, so the reply does not tell that
  // calls exist.
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.body, "");
  EXPECT_EQ(r.headers["connection"], "close");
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
  // The bind result is deliberately not asserted: if it fails, something else has the port, and
  // the server's own bind below must fail just the same.
  if (::bind(blocker, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) ::listen(blocker, 1);

  fileserver::FileServer server(kOrigin);
  EXPECT_FALSE(server.bind("127.0.0.1:47531"));
  // A failed bind leaves the port at 0, and the same object can be bound again, as the next line
  // does.
  EXPECT_EQ(server.port(), 0);
  ASSERT_TRUE(server.bind("127.0.0.1:0"));
  EXPECT_NE(server.port(), 0);
  EXPECT_NE(server.port(), 47531);
  ::close(blocker);

  // Nobody may share the bound port: a second server on it fails.
  fileserver::FileServer second(kOrigin);
  EXPECT_FALSE(second.bind("127.0.0.1:" + std::to_string(server.port())));
  // Text that is no address gives false as well, not an exception.
  EXPECT_FALSE(second.bind("not an address"));

  std::thread loop([&] { fileserver::run_file_server(server); });
  {
    // The inner scope closes the client before the server is stopped.
    Connection c(server.port());
    const Reply r =
        c.request("GET /x.png HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n\r\n");
    // The target decodes to the relative path "x.png", so 404 is the right answer; getting one at
    // all shows that the second bind works.
    EXPECT_EQ(r.status, 404);
  }
  server.stop();
  loop.join();
}

TEST(FileServerDecoding, FilePathOfTarget) {
  // Decoding runs once: "%25" becomes "%" and is not looked at again. A "%" without two hex digits
  // stays, as in "%zz" and "%4.". If the decoded bytes are not valid UTF-8, the whole text is
  // returned undecoded, so even its good "%2F" stays, though the leading slashes are still gone.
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
  // The text after the last dot decides, so "b.tar.gif" is a gif.
  EXPECT_EQ(fileserver::served_content_type("/a/b.tar.gif"), "image/gif");
  EXPECT_EQ(fileserver::served_content_type("/a/b.bmp"), "image/bmp");
  // A name that is nothing but a dot and letters has no extension, and in the next line a dot in a
  // folder name does not count either.
  EXPECT_EQ(fileserver::served_content_type("/a/.png"), std::nullopt);
  EXPECT_EQ(fileserver::served_content_type("/a.png/b"), std::nullopt);
  EXPECT_EQ(fileserver::served_content_type("/a/b.svg"), std::nullopt);
}

}  // namespace

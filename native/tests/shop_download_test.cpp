#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "shop/downloads.h"
#include "support/command_harness.h"

using ipc::Bytes;
using ipc::Json;
using testing_support::Commands;
using testing_support::read_text;
using testing_support::TempDir;
using testing_support::write_text;
namespace fs = std::filesystem;

namespace {

const std::string kImage("\x89PNG\r\n\x1a\n\x00\x01\xff binary", 19);

// A loopback server (plain or TLS) running on its own thread for the length of a test.
class LoopbackServer {
 public:
  explicit LoopbackServer(std::unique_ptr<httplib::Server> server) : server_(std::move(server)) {
    auto& s = *server_;
    s.Get("/img.png",
          [](const httplib::Request&, httplib::Response& res) { res.set_content(kImage, "image/png"); });
    s.Get("/missing.png", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("not here", "text/plain");
    });
    s.Get("/slow.png", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5000));
      res.set_content(kImage, "image/png");
    });
    s.Get("/big.png", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(5000, 'b'), "image/png");
    });
    s.Get("/big-chunked.png", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("image/png", [](size_t, httplib::DataSink& sink) {
        const std::string chunk(1000, 'c');
        for (int i = 0; i < 5; ++i) sink.write(chunk.data(), chunk.size());
        sink.done();
        return true;
      });
    });
    // Headers at once, then a byte a second.
    s.Get("/trickle.png", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("image/png", [](size_t offset, httplib::DataSink& sink) {
        if (offset >= 60) {
          sink.done();
          return true;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        return sink.write("x", 1);
      });
    });
    s.Get("/to-ftp", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("ftp://127.0.0.1:21/x.png");
    });
    s.Get("/to-img", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/img.png"); });
    port_ = s.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LoopbackServer() {
    server_->stop();
    thread_.join();
  }
  std::string url(const std::string& scheme, const std::string& path) const {
    return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
};

class Downloads : public ::testing::Test {
 protected:
  void SetUp() override {
    c.env.http.connect_timeout_ms = 2000;
    c.env.http.total_timeout_ms = 3000;  // room for a loaded machine, well below the slow answer
    c.env.http.max_body_bytes = 4096;
    c.env.downloads_dir = [this] { return tmp.path() / "下载"; };
    c.env.now = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1781429405)); };
  }
  std::string http(const std::string& path) { return server.url("http", path); }

  TempDir tmp;
  LoopbackServer server{std::make_unique<httplib::Server>()};
  Commands c;
};

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace

TEST_F(Downloads, DownloadBytesOverLoopback) {
  auto r = c.call("download_bytes", {{"url", http("/img.png")}});
  ASSERT_FALSE(r.is_error()) << r.error;
  EXPECT_EQ(r.kind, ipc::Reply::Kind::Bytes);
  EXPECT_EQ(r.bytes, bytes_of(kImage));
  EXPECT_EQ(c.call("download_bytes", {{"url", http("/to-img")}}).bytes, bytes_of(kImage));

  const std::string missing = c.err("download_bytes", {{"url", http("/missing.png")}});
  EXPECT_EQ(missing.rfind("下载失败: ", 0), 0u) << missing;
  EXPECT_NE(missing.find("404"), std::string::npos) << missing;

  struct Case {
    std::string url, mentions;
  } refused[] = {
      {"ftp://127.0.0.1:21/x.png", "下载失败: "},
      {"file:///etc/passwd", "下载失败: "},
      {http("/to-ftp"), "下载失败: "},  // a redirect to another scheme is refused too
      {http("/slow.png"), "Timeout"},   // the total time-out ends a stalled transfer
      {http("/big.png"), "size limit of 4096 bytes"},
      {http("/big-chunked.png"), "size limit of 4096 bytes"},
  };
  for (const auto& k : refused) {
    const auto t0 = std::chrono::steady_clock::now();
    const std::string e = c.err("download_bytes", {{"url", k.url}});
    EXPECT_EQ(e.rfind("下载失败: ", 0), 0u) << k.url << ": " << e;
    EXPECT_NE(e.find(k.mentions), std::string::npos) << k.url << ": " << e;
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(4500)) << k.url;
  }
}

TEST_F(Downloads, ATricklingTransferEndsWithTheLowSpeedText) {
  c.env.http.total_timeout_ms = 60000;
  c.env.http.low_speed_bytes_per_second = 100;
  c.env.http.low_speed_seconds = 2;
  c.build();
  const auto t0 = std::chrono::steady_clock::now();
  const std::string e = c.err("download_bytes", {{"url", http("/trickle.png")}});
  EXPECT_EQ(e, "下载失败: the transfer stayed below 100 bytes/s for 2 s (" + http("/trickle.png") + ")");
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(30));  // not the minute it takes
  const std::string saved = c.err("download_file", {{"url", http("/trickle.png")}});
  EXPECT_NE(saved.find("下载图片失败: the transfer stayed below 100 bytes/s"), std::string::npos) << saved;
}

TEST_F(Downloads, HttpsWithAnUntrustedCertificateIsRefused) {
  const fs::path key = tmp.path() / "key.pem";
  const fs::path cert = tmp.path() / "cert.pem";
  const std::string cmd =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
      "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
      key.string() + "' -out '" + cert.string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  LoopbackServer tls(std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str()));

  const std::string e = c.err("download_bytes", {{"url", tls.url("https", "/img.png")}});
  EXPECT_EQ(e.rfind("下载失败: ", 0), 0u) << e;
  EXPECT_NE(e.find("certificate"), std::string::npos) << e;
  EXPECT_EQ(c.err("download_file", {{"url", tls.url("https", "/img.png")}}).rfind("下载图片失败: ", 0), 0u);

  // The same server is accepted once its certificate is trusted: the refusal was about trust alone.
  c.env.http.ca_file = cert.string();
  c.build();
  EXPECT_EQ(c.call("download_bytes", {{"url", tls.url("https", "/img.png")}}).bytes, bytes_of(kImage));
}

TEST_F(Downloads, DownloadFileKeepsEarlierDownloadsOfTheSameSecond) {
  const fs::path dir = tmp.path() / "下载" / "inpaint_result";
  EXPECT_EQ(c.ok("download_file", {{"url", http("/img.png")}}),
            (dir / "inpaint_20260614_093005.png").string());
  EXPECT_EQ(c.ok("download_file", {{"url", "data:image/png;base64,aGVs\nbG8="}}),
            (dir / "inpaint_20260614_093005_1.png").string());
  EXPECT_EQ(read_text(dir / "inpaint_20260614_093005.png"), kImage);
  EXPECT_EQ(read_text(dir / "inpaint_20260614_093005_1.png"), "hello");

  EXPECT_EQ(c.err("download_file", {{"url", http("/missing.png")}}).rfind("下载图片失败: ", 0), 0u);
  for (const std::string bad : {"ftp://127.0.0.1/x.png", "file:///etc/passwd", "C:\\x.png", "/etc/passwd"})
    EXPECT_EQ(c.err("download_file", {{"url", bad}}), "不支持的 URL 格式") << bad;
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

TEST_F(Downloads, DataUrls) {
  const fs::path dir = tmp.path() / "下载" / "inpaint_result";
  struct Case {
    std::string url, content_or_error;
    bool ok;
  } cases[] = {
      {"data:image/png;base64, aGVs bG8g\r\nd29y bGQ=", "hello world", true},
      {"data:text/plain;BASE64,aGk=", "hi", true},
      // Without ";base64" the payload is percent-encoded data, not Base64.
      {"data:text/plain,hi%20there%2C%E4%BD%A0", "hi there,你", true},
      {"data:image/svg+xml;charset=utf-8,<svg/>", "<svg/>", true},
      {"data:image/png;base64", "无效的base64格式", false},
      {"data:image/png;base64,aGVsbG8", "base64解码失败: Invalid input length", false},
      {"data:image/png;base64,aGV=bG8=", "base64解码失败: Invalid symbol 61, offset 3", false},
      {"data:image/png;base64,aGk", "base64解码失败: Invalid input length", false},
      {"data:image/png;base64,aGl=", "base64解码失败: Invalid last symbol 108, offset 2", false},
  };
  int n = 0;
  for (const auto& k : cases) {
    c.env.now = [n] { return std::chrono::system_clock::time_point(std::chrono::seconds(1781429405 + n)); };
    c.build();
    ++n;
    auto r = c.call("download_file", {{"url", k.url}});
    if (k.ok) {
      ASSERT_FALSE(r.is_error()) << k.url << ": " << r.error;
      EXPECT_EQ(read_text(r.value.get<std::string>()), k.content_or_error) << k.url;
    } else {
      EXPECT_EQ(r.error, k.content_or_error) << k.url;
    }
  }
}

TEST_F(Downloads, SaveImageWithRename) {
  const fs::path shop = tmp.path() / "店铺";
  write_text(shop / "a.jpg", "orig");
  write_text(tmp.path() / "源.png", "local bytes");
  Commands& cmd = c;
  EXPECT_EQ(cmd.ok("save_image_with_rename",
                   {{"source_url", http("/img.png")}, {"original_path", (shop / "a.jpg").string()}}),
            (shop / "a_M1.jpg").string());
  EXPECT_EQ(read_text(shop / "a_M1.jpg"), kImage);
  write_text(shop / "a_M2.jpg", "taken");
  EXPECT_EQ(cmd.ok("save_image_with_rename", {{"source_url", (tmp.path() / "源.png").string()},
                                              {"original_path", (shop / "a.jpg").string()}}),
            (shop / "a_M3.jpg").string());
  EXPECT_EQ(read_text(shop / "a_M3.jpg"), "local bytes");
  EXPECT_EQ(read_text(shop / "a_M2.jpg"), "taken");
  EXPECT_EQ(cmd.ok("save_image_with_rename", {{"source_url", "data:image/png;base64,aGk="},
                                              {"original_path", (shop / "photo.PNG").string()}}),
            (shop / "photo_M1.PNG").string());

  // A bare name: the current folder, and ".png" for a name without extension.
  const fs::path cwd = fs::current_path();
  fs::current_path(shop);
  testing::internal::CaptureStderr();
  EXPECT_EQ(cmd.ok("save_image_with_rename", {{"source_url", "data:,x"}, {"original_path", "b"}}),
            "b_M1.png");
  const std::string log = testing::internal::GetCapturedStderr();
  fs::current_path(cwd);
  EXPECT_TRUE(fs::exists(shop / "b_M1.png"));
  EXPECT_NE(log.find("[save_image_with_rename] parent=, stem=b, ext=png\n"), std::string::npos) << log;
  EXPECT_NE(log.find("[save_image_with_rename] new_path=b_M1.png\n"), std::string::npos) << log;

  EXPECT_EQ(cmd.err("save_image_with_rename", {{"source_url", (tmp.path() / "无.png").string()},
                                               {"original_path", (shop / "a.jpg").string()}}),
            "读取源文件失败: No such file or directory (os error 2)");
  EXPECT_EQ(cmd.err("save_image_with_rename",
                    {{"source_url", http("/missing.png")}, {"original_path", (shop / "a.jpg").string()}})
                .rfind("下载图片失败: ", 0),
            0u);
  EXPECT_FALSE(fs::exists(shop / "a_M4.jpg"));
}

TEST_F(Downloads, SignedAddressesLeaveNoQueryInLogLinesOrErrors) {
  const fs::path shop = tmp.path() / "店铺";
  write_text(shop / "a.jpg", "orig");
  const std::string query = "?X-Amz-Signature=S3CRET&X-Amz-Credential=CRED&token=T0KEN#frag";
  struct Case {
    std::string command;
    std::string path;
    bool ok;
  } cases[] = {
      {"download_bytes", "/img.png", true},         {"download_bytes", "/missing.png", false},
      {"download_file", "/img.png", true},          {"download_file", "/missing.png", false},
      {"save_image_with_rename", "/img.png", true}, {"save_image_with_rename", "/missing.png", false},
      {"download_bytes", "/slow.png", false},  // the client's own error text
  };
  for (const auto& k : cases) {
    const std::string url = http(k.path) + query;
    Json args = k.command == "save_image_with_rename"
                    ? Json{{"source_url", url}, {"original_path", (shop / "a.jpg").string()}}
                    : Json{{"url", url}};
    testing::internal::CaptureStderr();
    auto r = c.call(k.command, args);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.is_error(), !k.ok) << k.command << k.path << ": " << r.error;
    for (const std::string& text : {log, r.error}) {
      for (const char* secret : {"S3CRET", "CRED", "T0KEN", "frag", "?"})
        EXPECT_EQ(text.find(secret), std::string::npos) << k.command << k.path << ": " << text;
    }
    // Scheme, host and path stay, in the log line and in an error.
    EXPECT_NE(log.find(http(k.path)), std::string::npos) << log;
    if (!k.ok) {
      EXPECT_NE(r.error.find(http(k.path)), std::string::npos) << r.error;
    }
  }
}

TEST(UrlForLog, KeepsSchemeHostAndPathOnly) {
  struct Case {
    std::string url, shown;
  } cases[] = {
      {"https://cdn.example.com/a/b.png?X-Amz-Signature=s&token=t#x", "https://cdn.example.com/a/b.png"},
      {"http://user:pass@127.0.0.1:8080/p?q", "http://127.0.0.1:8080/p"},
      {"https://host?token=t", "https://host"},
      {"https://host#frag/with/slash", "https://host"},
      {"https://host/", "https://host/"},
      {"data:image/png;base64,aGk=", "data:image/png;base64,…"},
      {"/home/seller/店铺/a?.png", "/home/seller/店铺/a?.png"},  // a file path is no address
  };
  for (const auto& k : cases) EXPECT_EQ(platform::url_for_log(k.url), k.shown) << k.url;
}

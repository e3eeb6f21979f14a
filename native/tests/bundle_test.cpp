// The page bundle: files collected from a small built-interface folder, lookup, serving at the page
// origin, the script-hash table, and the generated source compiled and read back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bundle/bundler.h"
#include "bundle/page_bundle.h"

namespace fs = std::filesystem;

namespace {

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  std::array<char, 4096> buf{};
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  ::pclose(pipe);
  return out;
}

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

class BundleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/ambermoor-bundle-XXXXXX";
    root_ = new fs::path(::mkdtemp(tmpl));
    dist_ = new fs::path(*root_ / "dist");
    std::string binary;
    for (int i = 0; i < 256; ++i) binary.push_back(static_cast<char>(i));
    std::string big;
    for (int i = 0; i < 20000; ++i)
      big += "export const line" + std::to_string(i) +
             " = \"?\?=\\\\\";\n";  // "??=" would be a trigraph unescaped
    const std::pair<std::string, std::string> files[] = {
        {"index.html", "<!doctype html><script type=\"module\" src=\"/assets/index-AbC_12-x.js\"></script>"},
        {"assets/index-AbC_12-x.js", big},
        {"assets/vendor-core-Zz9.js", "export {};\n"},
        {"assets/Banner-Q1.js", "export const b = 1;\n"},
        {"assets/about-x.JS", "// upper-case extension\n"},
        {"assets/index-Styl.css", "body{margin:0}"},
        {"assets/logo-Ab12.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"},
        {"assets/logo-Ab12.png", binary},
        {"assets/contact-card-new-Xy.jpg", "\xFF\xD8\xFF" + binary},
        {"assets/图标-1.png", "中文名"},
        {"guide.html", "<p>guide</p>"},
        {"docs/index.html", "<p>docs</p>"},
        {"favicon.ico", "ico"},
        {"fonts/a.woff2", "woff2"},
        {"empty.json", ""},
    };
    for (const auto& [rel, bytes] : files) write_file(*dist_ / rel, bytes);
    auto collected = bundle::collect_page_files(*dist_);
    if (auto* error = std::get_if<std::string>(&collected)) FAIL() << *error;
    contents_ = new bundle::BundleContents(std::get<bundle::BundleContents>(std::move(collected)));
  }
  static void TearDownTestSuite() {
    fs::remove_all(*root_);
    delete root_;
    delete dist_;
    delete contents_;
  }

  static const bundle::BundleContents& collect() { return *contents_; }

  static fs::path* root_;
  static fs::path* dist_;
  static bundle::BundleContents* contents_;
};

fs::path* BundleTest::root_ = nullptr;
fs::path* BundleTest::dist_ = nullptr;
bundle::BundleContents* BundleTest::contents_ = nullptr;

TEST_F(BundleTest, LookupGivesEveryFileByItsKey) {
  const bundle::BundleContents& contents = collect();
  const bundle::PageBundle pages = bundle::view_bundle(contents);
  std::size_t count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(*dist_)) {
    if (!entry.is_regular_file()) continue;
    ++count;
    const std::string key = "/" + entry.path().lexically_relative(*dist_).generic_string();
    SCOPED_TRACE(key);
    const auto bytes = pages.lookup(key);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, read_all(entry.path()));
  }
  EXPECT_EQ(pages.files().size(), count);
  EXPECT_EQ(pages.lookup("/assets/missing.js"), std::nullopt);
  EXPECT_EQ(pages.lookup("index.html"), std::nullopt);  // keys carry the leading "/"
  EXPECT_EQ(pages.lookup("/INDEX.HTML"), std::nullopt);

  // Stored compressed: the large script shrinks a lot.
  for (const bundle::CollectedFile& f : contents.files) {
    if (f.key == "/assets/index-AbC_12-x.js") {
      EXPECT_LT(f.compressed.size() * 10, f.size);
    }
  }
}

TEST_F(BundleTest, ServesByTheFourStepLookup) {
  const bundle::BundleContents& contents = collect();
  const bundle::PageBundle pages = bundle::view_bundle(contents);
  struct Case {
    std::string request, key, content_type;
  };
  const Case cases[] = {
      {"/", "/index.html", "text/html"},
      {"", "/index.html", "text/html"},
      {"/index.html", "/index.html", "text/html"},
      {"/login", "/index.html", "text/html"},  // a route deep link answers the entry document
      {"/admin/models/", "/index.html", "text/html"},
      {"/guide", "/guide.html", "text/html"},
      {"/guide/", "/guide.html", "text/html"},
      {"/docs", "/docs/index.html", "text/html"},
      {"/docs/", "/docs/index.html", "text/html"},
      {"/assets/index-AbC_12-x.js", "/assets/index-AbC_12-x.js", "text/javascript"},
      {"/assets/about-x.JS", "/assets/about-x.JS", "text/javascript"},
      {"/assets/index-Styl.css", "/assets/index-Styl.css", "text/css"},
      {"/assets/logo-Ab12.svg", "/assets/logo-Ab12.svg", "image/svg+xml"},
      {"/assets/logo-Ab12.png", "/assets/logo-Ab12.png", "image/png"},
      {"/assets/contact-card-new-Xy.jpg", "/assets/contact-card-new-Xy.jpg", "image/jpeg"},
      {"/favicon.ico", "/favicon.ico", "image/x-icon"},
      {"/fonts/a.woff2", "/fonts/a.woff2", "font/woff2"},
      {"/empty.json", "/empty.json", "application/json"},
      {"/assets/%E5%9B%BE%E6%A0%87-1.png", "/assets/图标-1.png", "image/png"},
      {"/assets/%e5%9b%be%e6%a0%87-1.png", "/assets/图标-1.png", "image/png"},
      // A chunk that is not in the table answers the entry document, as HTML.
      {"/assets/Missing-zzzz.js", "/index.html", "text/html"},
      {"/assets/index-Styl.css/", "/assets/index-Styl.css", "text/css"},  // one trailing "/" goes
      {"//assets/index-Styl.css", "/index.html", "text/html"},            // only one leading "/" goes
      {"/assets/%FF.png", "/index.html", "text/html"},                    // lossy decoding, no such key
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    const auto served = pages.serve(c.request);
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(served->key, c.key);
    EXPECT_EQ(served->content_type, c.content_type);
    EXPECT_EQ(served->bytes, read_all(*dist_ / c.key.substr(1)));
  }

  // Without an entry document nothing answers a miss.
  bundle::BundleContents no_entry = contents;
  std::erase_if(no_entry.files, [](const bundle::CollectedFile& f) { return f.key == "/index.html"; });
  const bundle::PageBundle partial = bundle::view_bundle(no_entry);
  EXPECT_EQ(partial.serve("/login"), std::nullopt);
  EXPECT_TRUE(partial.serve("/guide").has_value());
}

TEST_F(BundleTest, ScriptHashesMatchOpenSslOverTheUncompressedFiles) {
  const bundle::BundleContents& contents = collect();
  const bundle::PageBundle pages = bundle::view_bundle(contents);
  // Script files by name, letter case ignored: about-x.JS, Banner-Q1.js, index-AbC_12-x.js,
  // vendor-core-Zz9.js.
  const char* scripts[] = {"assets/about-x.JS", "assets/Banner-Q1.js", "assets/index-AbC_12-x.js",
                           "assets/vendor-core-Zz9.js"};
  std::vector<std::string> expected;
  for (const char* rel : scripts) {
    const std::string b64 =
        run("openssl dgst -sha256 -binary " + quoted(*dist_ / rel) + " | openssl base64 -A");
    ASSERT_EQ(b64.size(), 44u) << rel;
    expected.push_back("'sha256-" + b64 + "'");
  }
  EXPECT_EQ(contents.script_hashes, expected);
  for (const std::string& h : contents.script_hashes) EXPECT_EQ(h.size(), 53u);
  // The per-page map is empty: a page's hashes are the script hashes alone.
  EXPECT_EQ(pages.script_hashes("/index.html"), expected);
  EXPECT_EQ(bundle::script_hash("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
}

// The built tool writes source that compiles and gives back every file and hash.
TEST_F(BundleTest, GeneratedSourceCompilesAndReadsBack) {
  const fs::path tool = fs::path(AMBERMOOR_BINARY_DIR) / "native" / "ambermoor-bundler";
  const fs::path library = fs::path(AMBERMOOR_BINARY_DIR) / "native" / "libambermoor_bundle.a";
  // The bundle decodes request paths with the platform's text helpers.
  const fs::path platform = fs::path(AMBERMOOR_BINARY_DIR) / "native" / "libambermoor_platform.a";
  ASSERT_TRUE(fs::exists(tool)) << tool;
  if (std::system("command -v c++ >/dev/null 2>&1") != 0) GTEST_SKIP() << "no C++ compiler";

  EXPECT_NE(std::system((quoted(tool) + " " + quoted(*root_ / "nowhere") + " " + quoted(*root_ / "x.cpp") +
                         " 2>/dev/null")
                            .c_str()),
            0);

  const fs::path generated = *root_ / "page_bundle.cpp";
  ASSERT_EQ(std::system((quoted(tool) + " " + quoted(*dist_) + " " + quoted(generated)).c_str()), 0);

  const fs::path driver = *root_ / "driver.cpp";
  write_file(driver, R"(#include <fstream>
#include <iostream>
#include <filesystem>
#include "bundle/page_bundle.h"
int main(int, char** argv) {
  const auto& pages = bundle::embedded_page_bundle();
  for (const auto& f : pages.files()) {
    std::filesystem::path out = std::filesystem::path(argv[1]) / std::string(f.key.substr(1));
    std::filesystem::create_directories(out.parent_path());
    auto bytes = pages.lookup(f.key);
    if (!bytes) return 3;
    std::ofstream(out, std::ios::binary) << *bytes;
  }
  for (const auto& h : pages.script_hashes("/index.html")) std::cout << h << "\n";
  return 0;
}
)");
  const fs::path exe = *root_ / "driver";
  const std::string compile = "c++ -std=c++20 -Wall -Wextra -Werror -I" +
                              quoted(fs::path(AMBERMOOR_SOURCE_DIR) / "native") + " " + quoted(generated) +
                              " " + quoted(driver) + " " + quoted(library) + " " + quoted(platform) +
                              " -lbrotlidec -lbrotlienc -lcrypto -o " + quoted(exe) + " 2>&1";
  const std::string compiler_output = run(compile);
  ASSERT_TRUE(fs::exists(exe)) << compiler_output;

  const fs::path out = *root_ / "out";
  const std::string hashes = run(quoted(exe) + " " + quoted(out));
  std::string expected_hashes;
  for (const std::string& h : collect().script_hashes) expected_hashes += h + "\n";
  EXPECT_EQ(hashes, expected_hashes);
  std::size_t count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(*dist_)) {
    if (!entry.is_regular_file()) continue;
    ++count;
    const fs::path rel = entry.path().lexically_relative(*dist_);
    EXPECT_EQ(read_all(out / rel), read_all(entry.path())) << rel;
  }
  EXPECT_EQ(count, collect().files.size());
}

}  // namespace

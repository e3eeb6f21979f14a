/*
 * Checks folder scanning, the folder picker and opening paths, through the command table except
 * for the path normalisation table. Scans run on real files in a TempDir and their replies are
 * compared entry by entry. The picker is a replaceable function in env, and opening goes to the
 * RecordingOpener, so no desktop is needed and the tests can see which call was made and make it
 * fail.
 */
#include <gtest/gtest.h>

#include "shop/scan_open.h"
#include "support/command_harness.h"

using ipc::Json;
using testing_support::Commands;
using testing_support::TempDir;
using testing_support::write_text;
namespace fs = std::filesystem;

TEST(ScanFolderImages, ImagesSortedSkippedInListingOrder) {
  TempDir tmp("商品图");
  const fs::path dir = tmp.path();
  // Extensions match in any letter case. A file named just ".png" has no extension by the
  // filesystem library's rules and is expected among the skipped.
  for (const char* n : {"b.PNG", "a.jpg", "c.gif", "notes.txt", ".png", "图.WEBP", "x.bmp", "y.jpeg"})
    write_text(dir / n, "1234");
  // The folder and the broken link below have image names but must appear in neither list: the
  // reply holds five images and three skipped files.
  fs::create_directories(dir / "sub.png");
  fs::create_symlink(dir / "missing.png", dir / "dangling.png");
  Commands c;
  auto r = c.ok("scan_folder_images", {{"folder", dir.string()}});
  std::vector<std::string> images;
  for (const auto& i : r["images"]) {
    images.push_back(i["name"]);
    EXPECT_EQ(i["path"], (dir / i["name"].get<std::string>()).string());
    EXPECT_EQ(i["size"], 4);
  }
  // This is the order of the UTF-8 bytes, in which the Chinese name follows the ASCII ones.
  EXPECT_EQ(images, (std::vector<std::string>{"a.jpg", "b.PNG", "x.bmp", "y.jpeg", "图.WEBP"}));

  // The skipped list follows the folder's own listing order.
  std::vector<std::string> listing;
  // The order of a directory_iterator is unspecified, so the expected order is read from the same
  // unchanged folder instead of being written down.
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (n == "c.gif" || n == "notes.txt" || n == ".png") listing.push_back(n);
  }
  ASSERT_EQ(r["skipped"].size(), 3u);
  for (std::size_t i = 0; i < listing.size(); ++i) {
    EXPECT_EQ(r["skipped"][i]["name"], listing[i]);
    EXPECT_EQ(r["skipped"][i]["reason"], "not_image");
  }
}

TEST(ScanFolderImages, SizeLimitAtTheBoundary) {
  TempDir tmp;
  // The limit itself is still allowed: a file of exactly kDefaultScanLimit bytes is an image, and
  // one more byte makes it too_large.
  write_text(tmp.path() / "at.png", std::string(shop::kDefaultScanLimit, 'a'));
  write_text(tmp.path() / "over.png", std::string(shop::kDefaultScanLimit + 1, 'a'));
  write_text(tmp.path() / "empty.jpg", "");
  Commands c;
  auto r = c.ok("scan_folder_images", {{"folder", tmp.str()}});
  ASSERT_EQ(r["images"].size(), 2u);
  EXPECT_EQ(r["images"][0]["name"], "at.png");
  EXPECT_EQ(r["images"][1]["name"], "empty.jpg");
  EXPECT_EQ(r["skipped"].dump(), R"([{"name":"over.png","reason":"too_large"}])");

  // Zero is a real limit and does not mean unlimited or default, so the empty file alone fits and
  // both others are skipped.
  auto zero = c.ok("scan_folder_images", {{"folder", tmp.str()}, {"max_bytes", 0}});
  ASSERT_EQ(zero["images"].size(), 1u);
  EXPECT_EQ(zero["images"][0]["name"], "empty.jpg");
  EXPECT_EQ(zero["skipped"].size(), 2u);

  EXPECT_EQ(c.err("scan_folder_images", {{"folder", (tmp.path() / "无").string()}}),
            "无法读取文件夹：No such file or directory (os error 2)");
}

TEST(PickFolder, ReplaceablePickerAndTitle) {
  Commands c;
  std::string title;
  c.env.pick_folder = [&](const std::string& t) -> std::optional<std::string> {
    title = t;
    return "/home/店主/店铺";
  };
  c.build();
  EXPECT_EQ(c.ok("pick_folder", Json::object()), "/home/店主/店铺");
  EXPECT_EQ(title, "选择项目根目录");
  // An empty optional stands for no folder chosen and must reach the page as null, not as an error
  // or an empty string.
  c.env.pick_folder = [](const std::string&) { return std::optional<std::string>{}; };
  c.build();
  EXPECT_TRUE(c.ok("pick_folder", Json::object()).is_null());
}

TEST(OpenPath, NormalisationTable) {
  // Runs of slashes shrink to one and a trailing slash goes, except when the path is just "/". A
  // "." part is kept, so this is not a full lexical clean-up.
  const std::pair<std::string, std::string> cases[] = {
      {"/tmp/shop//功能图/", "/tmp/shop/功能图"},
      {"//server/share/a.png", "/server/share/a.png"},
      {"/", "/"},
      {"", ""},
      {"a//b/", "a/b"},
      {"/a/./b", "/a/./b"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(shop::normalize_open_path(in), out) << in;
}

TEST(OpenPath, FoldersFilesAndAddresses) {
  TempDir tmp;
  const fs::path shop = tmp.path() / "店铺";
  fs::create_directories(shop / "功能图");
  write_text(shop / "功能图" / "图.png", "x");
  Commands c;

  testing::internal::CaptureStderr();
  // A folder goes to open_uri in its normalised form, while a file goes to show_item. The log line
  // keeps the raw input beside the normalised and resolved paths.
  EXPECT_TRUE(c.ok("open_path", {{"path", shop.string() + "//功能图/"}}).is_null());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[open_path] input=" + shop.string() + "//功能图/ normalized=" + (shop / "功能图").string() +
                " resolved=" + (shop / "功能图").string() + " exists=true is_dir=true\n");
  EXPECT_EQ(c.opener.opened, (std::vector<std::string>{(shop / "功能图").string()}));

  EXPECT_TRUE(c.ok("open_path", {{"path", (shop / "功能图" / "图.png").string()}}).is_null());
  EXPECT_EQ(c.opener.shown, (std::vector<std::string>{(shop / "功能图" / "图.png").string()}));

  // Without a file manager that shows items, the file's folder is opened; the file itself never is.
  c.opener.show_works = false;
  // The recorder only appends, so the list is emptied to make the next comparison cover this call
  // alone.
  c.opener.opened.clear();
  EXPECT_TRUE(c.ok("open_path", {{"path", (shop / "功能图" / "图.png").string()}}).is_null());
  EXPECT_EQ(c.opener.opened, (std::vector<std::string>{(shop / "功能图").string()}));

  c.opener.opened.clear();
  testing::internal::CaptureStderr();
  // A web address skips normalisation, which would shrink its "//", and is handed over unchanged
  // without a log line.
  EXPECT_TRUE(c.ok("open_path", {{"path", "https://example.invalid/a//b"}}).is_null());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(c.opener.opened, (std::vector<std::string>{"https://example.invalid/a//b"}));

  EXPECT_EQ(c.err("open_path", {{"path", ""}}),
            "open_path target does not exist: input=; normalized=; resolved=");
  // The upper-case scheme is not taken as an address. The text is handled as a path, its "//"
  // becomes "/", and the check for existence then fails.
  EXPECT_EQ(c.err("open_path", {{"path", "HTTPS://example.invalid/x"}}),
            "open_path target does not exist: input=HTTPS://example.invalid/x; "
            "normalized=HTTPS:/example.invalid/x; "
            "resolved=HTTPS:/example.invalid/x");

  // The text the opener puts in its error argument ends up after the fixed prefix of the reply.
  c.opener.open_works = false;
  EXPECT_EQ(c.err("open_path", {{"path", shop.string()}}), "failed to open path: no handler");
}

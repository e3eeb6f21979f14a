#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include "shop/file_commands.h"
#include "support/command_harness.h"

using ipc::Json;
using ipc::OrderedJson;
using testing_support::Commands;
using testing_support::read_text;
using testing_support::TempDir;
using testing_support::write_text;
namespace fs = std::filesystem;

namespace {

Json save_req(const fs::path& root, const std::string& category, const std::string& name,
              const std::string& data) {
  Json bytes = Json::array();
  for (unsigned char ch : data) bytes.push_back(ch);
  return {
      {"req", {{"root_path", root.string()}, {"category", category}, {"file_name", name}, {"data", bytes}}}};
}

Json target(const fs::path& root, const std::string& category, const std::string& name) {
  return {{"root_path", root.string()}, {"category", category}, {"file_name", name}};
}

// Every file below `dir`, as relative paths.
std::vector<std::string> tree(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    out.push_back(fs::relative(e.path(), dir).string());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

TEST(SaveFile, WritesIntoMappedFoldersAndReplacesWhole) {
  TempDir tmp;
  const fs::path root = tmp.path() / "店铺";
  fs::create_directories(root);  // a root that does not exist contains nothing
  Commands c;
  auto path = c.ok("save_file", save_req(root, "gallery/tusheng-shipin", "成品.mp4", "video"));
  EXPECT_EQ(path, (root / "功能图/商品视频/成品.mp4").string());
  EXPECT_EQ(read_text(root / "功能图" / "商品视频" / "成品.mp4"), "video");

  c.ok("save_file", save_req(root, "works/服装/新品", "a.png", "first, longer content"));
  c.ok("save_file", save_req(root, "works/服装/新品", "a.png", "second"));
  EXPECT_EQ(read_text(root / "作品库" / "服装" / "新品" / "a.png"), "second");
  // Only the files themselves: no temporary file stays beside them.
  EXPECT_EQ(tree(root / "作品库"), (std::vector<std::string>{"服装", "服装/新品", "服装/新品/a.png"}));

  // The array form of the record works the same.
  auto arr = c.ok("save_file", {{"req", {root.string(), "", "根.txt", {104, 105}}}});
  EXPECT_EQ(arr, (root / "根.txt").string());
  EXPECT_EQ(read_text(root / "根.txt"), "hi");

  // Bytes the page sent raw arrive as a binary member.
  const std::string big(3 << 20, '\x7f');
  Json raw = save_req(root, "", "raw.bin", "");
  raw["req"]["data"] = Json::binary(std::vector<std::uint8_t>(big.begin(), big.end()));
  EXPECT_EQ(c.ok("save_file", raw), (root / "raw.bin").string());
  EXPECT_EQ(read_text(root / "raw.bin"), big);
}

TEST(SaveFile, AFailingWriteLeavesTheOldContent) {
  TempDir tmp;
  const fs::path root = tmp.path() / "店铺";
  write_text(root / "用户数据" / "projectMeta.json", "{\"old\":1}");
  Commands c;

  // A file-size limit makes the write itself fail part-way (as a full disk would), even for root.
  struct rlimit old {};
  ::getrlimit(RLIMIT_FSIZE, &old);
  auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto reply = c.call("save_file", save_req(root, "userData", "projectMeta.json", std::string(4096, 'n')));
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, old_handler);

  ASSERT_TRUE(reply.is_error());
  EXPECT_EQ(reply.error, "写入文件失败: File too large (os error 27)");
  EXPECT_EQ(read_text(root / "用户数据" / "projectMeta.json"), "{\"old\":1}");
  EXPECT_EQ(tree(root / "用户数据"), (std::vector<std::string>{"projectMeta.json"}));
}

TEST(Containment, NothingIsReadOrWrittenOutsideTheRoot) {
  TempDir tmp;
  const fs::path root = tmp.path() / "店铺";
  const fs::path outside = tmp.path() / "外部";
  fs::create_directories(root / "功能图");
  write_text(outside / "secret.txt", "secret");
  fs::create_directory_symlink(outside, root / "功能图" / "外链");
  Commands c;

  struct Case {
    std::string category, name;
  } cases[] = {
      {"gallery", "../../外部/x.png"},
      {"../外部", "x.png"},
      {"gallery/../../外部", "x.png"},
      {"gallery", "/" + (outside / "x.png").string().substr(1)},  // an absolute name
      {"gallery/外链", "x.png"},                                  // a link pointing outside
      {"gallery/新/../../../外部", "x.png"},                      // ".." over a missing folder
  };
  for (const auto& k : cases) {
    auto e = c.err("save_file", save_req(root, k.category, k.name, "evil"));
    EXPECT_EQ(e.rfind("非法目录路径: ", 0), 0u) << k.category << " " << k.name << ": " << e;
    EXPECT_EQ(c.err("read_file", target(root, k.category, k.name)).rfind("非法目录路径: ", 0), 0u);
    EXPECT_EQ(c.err("delete_file", target(root, k.category, k.name)).rfind("非法目录路径: ", 0), 0u);
    EXPECT_EQ(c.err("resolve_file_path", target(root, k.category, k.name)).rfind("非法目录路径: ", 0), 0u);
    EXPECT_EQ(c.err("read_image_as_data_url", target(root, k.category, k.name)).rfind("非法目录路径: ", 0),
              0u);
    EXPECT_FALSE(c.ok("file_exists", target(root, k.category, k.name)).get<bool>());
  }
  EXPECT_EQ(c.err("read_file", target(root, "gallery/外链", "secret.txt")),
            "非法目录路径: " + (root / "功能图/外链/secret.txt").string());
  EXPECT_EQ(c.err("save_file", save_req(root, "gallery", "..\x2f..\x2f外部/x.png", "e")),
            "非法目录路径: " + (root / "功能图/../../外部/x.png").string());
  EXPECT_EQ(c.err("list_files", {{"root_path", root.string()}, {"category", "gallery/外链"}}),
            "非法目录路径: " + (root / "功能图/外链").string());
  EXPECT_EQ(tree(outside), (std::vector<std::string>{"secret.txt"}));
  EXPECT_EQ(read_text(outside / "secret.txt"), "secret");

  // Inside paths that merely contain ".." act on the folder they name lexically.
  EXPECT_EQ(c.ok("save_file", save_req(root, "works/../功能图", "ok.png", "fine")),
            (root / "作品库/../功能图/ok.png").string());
  EXPECT_EQ(read_text(root / "功能图" / "ok.png"), "fine");
}

TEST(ListFiles, ByteOrderSizesAndLinks) {
  TempDir tmp;
  const fs::path root = tmp.path() / "店铺";
  const fs::path dir = root / "功能图" / "商品视频";
  for (const char* n : {"b.png", "a.png", "B.png", "a.png.bak", "中文.png"}) write_text(dir / n, n);
  fs::create_directories(dir / "子目录");
  fs::create_directory_symlink(dir / "子目录", dir / "链接目录");
  fs::create_symlink(dir / "b.png", dir / "链接文件");
  write_text(dir / ".hidden", "h");
  Commands c;
  auto list = c.ok("list_files", {{"root_path", root.string()}, {"category", "gallery/tusheng-shipin"}});
  const std::string expected =
      R"([{"name":".hidden","size":1,"is_dir":false},{"name":"B.png","size":5,"is_dir":false},)"
      R"({"name":"a.png","size":5,"is_dir":false},{"name":"a.png.bak","size":9,"is_dir":false},)"
      R"({"name":"b.png","size":5,"is_dir":false},{"name":"中文.png","size":10,"is_dir":false},)"
      R"({"name":"子目录","size":0,"is_dir":true},{"name":"链接文件","size":5,"is_dir":false},)"
      R"({"name":"链接目录","size":0,"is_dir":false}])";
  EXPECT_EQ(list.dump(), expected);

  EXPECT_EQ(c.ok("list_files", {{"root_path", root.string()}, {"category", "gallery/missing"}}),
            OrderedJson::array());
  EXPECT_EQ(c.ok("list_files", {{"root_path", root.string()}, {"category", ""}}).dump(),
            R"([{"name":"功能图","size":0,"is_dir":true}])");
  EXPECT_EQ(c.err("list_files", {{"root_path", root.string()}, {"category", "gallery/tusheng-shipin/a.png"}}),
            "读取目录失败: Not a directory (os error 20)");
}

TEST(FileCommands, ReadDeleteExistsResolve) {
  TempDir tmp;
  const fs::path root = tmp.path() / "店铺";
  write_text(root / "功能图" / "白底图生成" / "图.png", std::string("\x00\xff\x10", 3));
  fs::create_directories(root / "功能图" / "白底图生成" / "文件夹");
  Commands c;
  const std::string cat = "gallery/baidi-tu";
  // The bytes come back raw.
  const ipc::Reply read = c.call("read_file", target(root, cat, "图.png"));
  EXPECT_EQ(read.kind, ipc::Reply::Kind::Bytes);
  EXPECT_EQ(read.bytes, (ipc::Bytes{0, 255, 16}));
  EXPECT_EQ(c.err("read_file", target(root, cat, "无.png")),
            "读取文件失败: No such file or directory (os error 2)");
  EXPECT_EQ(c.ok("resolve_file_path", target(root, cat, "图.png")),
            (root / "功能图/白底图生成/图.png").string());
  EXPECT_EQ(c.err("resolve_file_path", target(root, cat, "文件夹")),
            "文件不存在: " + (root / "功能图/白底图生成/文件夹").string());
  EXPECT_TRUE(c.ok("file_exists", target(root, cat, "文件夹")).get<bool>());
  EXPECT_TRUE(c.ok("file_exists", target(root, cat, "图.png")).get<bool>());
  EXPECT_FALSE(c.ok("file_exists", target(root, cat, "无.png")).get<bool>());

  EXPECT_TRUE(c.ok("delete_file", target(root, cat, "无.png")).is_null());
  EXPECT_EQ(c.err("delete_file", target(root, cat, "文件夹")), "删除文件失败: Is a directory (os error 21)");
  EXPECT_TRUE(c.ok("delete_file", target(root, cat, "图.png")).is_null());
  EXPECT_FALSE(fs::exists(root / "功能图" / "白底图生成" / "图.png"));
  EXPECT_TRUE(fs::is_directory(root / "功能图" / "白底图生成" / "文件夹"));
}

TEST(FileCommands, ImageDataUrlTypes) {
  TempDir tmp;
  const fs::path root = tmp.path() / "店铺";
  fs::create_directories(root);
  Commands c;
  const struct {
    const char* name;
    const char* prefix;
  } cases[] = {
      {"photo.JPG", "data:image/jpeg;base64,"}, {"a.jpeg", "data:image/jpeg;base64,"},
      {"a.png", "data:image/png;base64,"},      {"a.WebP", "data:image/webp;base64,"},
      {"a.gif", "data:image/gif;base64,"},      {"a.bmp", "data:image/bmp;base64,"},
      {"无扩展名", "data:image/png;base64,"},   {"notes.txt", "data:application/octet-stream;base64,"},
  };
  for (const auto& k : cases) {
    write_text(root / "素材库" / k.name, "abcd");
    EXPECT_EQ(c.ok("read_image_as_data_url", target(root, "materials", k.name)),
              std::string(k.prefix) + "YWJjZA==");
  }
  EXPECT_EQ(shop::base64_encode({}), "");
  EXPECT_EQ(shop::base64_encode({'a'}), "YQ==");
  EXPECT_EQ(shop::base64_encode({'a', 'b'}), "YWI=");
  EXPECT_EQ(c.err("read_image_as_data_url", target(root, "materials", "none.png")),
            "读取图片失败: No such file or directory (os error 2)");
}

TEST(TextFiles, ReadAndSaveWithFullPaths) {
  TempDir tmp;
  Commands c;
  const fs::path p = tmp.path() / "桌面" / "新" / "诊断.txt";
  EXPECT_TRUE(c.ok("save_text_file", {{"path", p.string()}, {"content", "第一行\r\n第二行"}}).is_null());
  EXPECT_EQ(read_text(p), "第一行\r\n第二行");
  EXPECT_EQ(c.ok("read_text_file", {{"path", p.string()}}), "第一行\r\n第二行");
  c.ok("save_text_file", {{"path", p.string()}, {"content", "短"}});
  EXPECT_EQ(read_text(p), "短");

  write_text(tmp.path() / "bad.txt", "ok\xff\xfe");
  EXPECT_EQ(c.err("read_text_file", {{"path", (tmp.path() / "bad.txt").string()}}),
            "读取文件失败: stream did not contain valid UTF-8");
  EXPECT_EQ(c.err("read_text_file", {{"path", (tmp.path() / "none.txt").string()}}),
            "读取文件失败: No such file or directory (os error 2)");
  write_text(tmp.path() / "占位", "file");
  EXPECT_EQ(c.err("save_text_file", {{"path", (tmp.path() / "占位" / "x.txt").string()}, {"content", ""}}),
            "创建目录失败: Not a directory (os error 20)");
}

TEST(FileCommands, TildeRootReachesTheSameFiles) {
  TempDir tmp;
  const char* old = std::getenv("HOME");
  const std::string saved = old ? old : "";
  ::setenv("HOME", tmp.str().c_str(), 1);
  fs::create_directories(tmp.path() / "店铺");
  Commands c;
  const std::string saved_path = c.ok("save_file", save_req("~/店铺", "gallery/baidi-tu", "a.png", "img"));
  EXPECT_EQ(saved_path, (tmp.path() / "店铺/功能图/白底图生成/a.png").string());
  const Json where = {{"root_path", "~/店铺"}, {"category", "gallery/baidi-tu"}, {"file_name", "a.png"}};
  EXPECT_EQ(c.call("read_file", where).bytes, (ipc::Bytes{'i', 'm', 'g'}));
  EXPECT_TRUE(c.ok("file_exists", where).get<bool>());
  EXPECT_EQ(c.ok("resolve_file_path", where), saved_path);
  EXPECT_EQ(c.ok("list_files", {{"root_path", "~/店铺"}, {"category", "gallery/baidi-tu"}}).size(), 1u);
  EXPECT_TRUE(c.ok("delete_file", where).is_null());
  EXPECT_FALSE(fs::exists(saved_path));
  ::setenv("HOME", saved.c_str(), 1);
}

TEST(FileCommands, PngTextChunksSkipThePictureData) {
  TempDir tmp;
  const fs::path root = tmp.path() / "店铺";
  const auto chunk = [](const std::string& type, const std::string& data) {
    const auto n = static_cast<std::uint32_t>(data.size());
    std::string c{char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
    return c + type + data + "CRC!";
  };
  const std::string sig("\x89PNG\r\n\x1a\n", 8);
  const std::string head = chunk("IHDR", std::string(13, '\x01'));
  const std::string text = chunk("tEXt", std::string("prompt\0a red cup", 16));
  const std::string itext = chunk("iTXt",
                                  "seed\0\0\0\0\0"
                                  "42");
  const std::string pixels = chunk("IDAT", std::string(2 << 20, '\x55'));
  const std::string end = chunk("IEND", "");
  write_text(root / "根" / "a.png", sig + head + text + pixels + itext + chunk("pHYs", "123456789") + end);
  write_text(root / "根" / "cut.png", sig + head + text + chunk("IDAT", "xyz").substr(0, 9));
  write_text(root / "根" / "lying.png", sig + head + text.substr(0, 4) + "tEXt" + "short");
  write_text(root / "根" / "a.jpg", "\xff\xd8\xff not a png");
  Commands c;
  const auto bytes = [&](const std::string& name) {
    const ipc::Reply r = c.call("read_png_text_chunks", target(root, "根", name));
    EXPECT_EQ(r.kind, ipc::Reply::Kind::Bytes) << name << ": " << r.error;
    return std::string(r.bytes.begin(), r.bytes.end());
  };
  EXPECT_EQ(bytes("a.png"), sig + head + text + itext + end);
  EXPECT_EQ(bytes("cut.png"), sig + head + text);  // a cut file gives what it holds
  EXPECT_EQ(bytes("lying.png"), sig + head);       // a length past the end is not read
  EXPECT_EQ(c.err("read_png_text_chunks", target(root, "根", "a.jpg")),
            "不是 PNG 文件: " + (root / "根" / "a.jpg").string());
  EXPECT_EQ(c.err("read_png_text_chunks", target(root, "根", "无.png")).rfind("读取文件失败: ", 0), 0u);
  EXPECT_EQ(c.err("read_png_text_chunks", target(root, "../外", "a.png")).rfind("非法目录路径: ", 0), 0u);
}

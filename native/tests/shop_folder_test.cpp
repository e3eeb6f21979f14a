/*
 * Checks how shop folder paths are mapped, validated and created. Some tests call the helpers
 * directly with tables of inputs and expected results; the others send commands through the
 * Commands harness and then look at the folders and files really left in a TempDir. A failing
 * command is compared by its exact error text, and what it left on disk is often checked as well.
 * HOME belongs to the whole process, so the tests that expand "~" hold a HomeOverride while they
 * run.
 */
#include "shop/shop_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "support/command_harness.h"

using namespace ipc;
using namespace shop;
using testing_support::Commands;
using testing_support::read_text;
using testing_support::TempDir;
using testing_support::write_text;
namespace fs = std::filesystem;

namespace {

// Sets $HOME for the length of a test.
class HomeOverride {
 public:
  explicit HomeOverride(const std::string& home) {
    // The value is copied into a string before setenv runs, because the pointer from getenv may no
    // longer be valid once the variable changes.
    if (const char* old = std::getenv("HOME")) old_ = old;
    ::setenv("HOME", home.c_str(), 1);
  }
  ~HomeOverride() { ::setenv("HOME", old_.c_str(), 1); }

 private:
  std::string old_;
};

}  // namespace

TEST(MapCategory, SharedCasesAndEveryGallerySlug) {
  std::ifstream in(std::string(AMBERMOOR_SOURCE_DIR) + "/tests/fixtures/category_paths.json");
  ASSERT_TRUE(in) << "missing tests/fixtures/category_paths.json";
  const Json cases = Json::parse(in);
  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    EXPECT_EQ(map_category(c["category"].get<std::string>()), c["mapped"].get<std::string>()) << c.dump();
  }
  // The same slug is treated differently by prefix: under "gallery/" it is replaced by its folder
  // label and the rest of the path is kept, while under "works/" it passes through unchanged.
  for (const auto& g : GALLERY_DIR_LABELS) {
    EXPECT_EQ(map_category(std::string("gallery/") + g.slug + "/a"),
              std::string("功能图/") + g.folder + "/a");
    EXPECT_EQ(map_category(std::string("works/") + g.slug), std::string("作品库/") + g.slug);
  }
}

TEST(Validation, RelativePathsAndFolderNames) {
  // A nullopt means the path is accepted. A part is refused when it is exactly "..", with either
  // slash as separator, so "..." and "..x" pass. The message quotes the whole path, not the part.
  const std::pair<std::string, std::optional<std::string>> paths[] = {
      {"", "路径不能为空"},       {"a/../b", "非法路径片段: a/../b"}, {"a\\..\\b", "非法路径片段: a\\..\\b"},
      {"..", "非法路径片段: .."}, {"a/.../b", std::nullopt},          {"./a", std::nullopt},
      {"/", std::nullopt},        {"gallery/..x", std::nullopt},
  };
  for (const auto& [in, want] : paths) EXPECT_EQ(validate_relative_path(in), want) << in;

  // "a/b:c" breaks two rules and reports the separator, which fixes the order of the checks:
  // separators come before the colon. Spaces around and inside a name are allowed.
  const std::pair<std::string, std::optional<std::string>> names[] = {
      {"", "目录名不能为空"},
      {".", "非法目录名"},
      {"..", "非法目录名"},
      {"a/b", "目录名不能包含路径分隔符: a/b"},
      {"a\\b", "目录名不能包含路径分隔符: a\\b"},
      {"a/b:c", "目录名不能包含路径分隔符: a/b:c"},
      {"a:b", "目录名不能包含冒号: a:b"},
      {" 新品 2024 ", std::nullopt},
      {"...", std::nullopt},
  };
  for (const auto& [in, want] : names) EXPECT_EQ(validate_dir_name(in), want) << in;
  // Any mix of both slashes is cut from the two ends while the inner slash stays. Spaces are not
  // separators, so the second case comes back whole.
  EXPECT_EQ(trim_path_separators("\\/a/b\\/"), "a/b");
  EXPECT_EQ(trim_path_separators(" a "), " a ");
}

TEST(ExpandHome, LeadingTildesOnly) {
  HomeOverride home("/home/店主");
  EXPECT_EQ(expand_home("~/Documents/shop"), "/home/店主/Documents/shop");
  // The whole run of leading tildes stands for one home folder, and the slashes after it collapse
  // into one. "~alice/x" therefore lands in a folder named alice under HOME, not in another user's
  // home.
  EXPECT_EQ(expand_home("~~/Documents/shop"), "/home/店主/Documents/shop");
  EXPECT_EQ(expand_home("~//x"), "/home/店主/x");
  EXPECT_EQ(expand_home("~"), "/home/店主");
  EXPECT_EQ(expand_home("~alice/x"), "/home/店主/alice/x");
  EXPECT_EQ(expand_home("/srv/~x"), "/srv/~x");
  EXPECT_EQ(expand_home("D:\\~x"), "D:\\~x");
  EXPECT_EQ(expand_home(""), "");
}

TEST(IsWithin, LexicalDotDotLinksAndMissingParts) {
  TempDir tmp;
  const fs::path root = tmp.path() / "店铺";
  const fs::path outside = tmp.path() / "外部";
  fs::create_directories(root / "功能图");
  fs::create_directories(outside);
  // One link leaves the root and one stays inside it, so the cases can tell whether a link is
  // judged by its target or by where it sits.
  fs::create_directory_symlink(outside, root / "外链");
  fs::create_directory_symlink(root / "功能图", root / "内链");
  // This name begins with the root's full name, so comparing the paths as plain strings would
  // wrongly count it as inside.
  fs::create_directories(tmp.path() / "店铺2");

  struct Case {
    fs::path path;
    bool inside;
  } cases[] = {
      {root, true},
      {root / "", true},
      {root / "功能图" / "新.png", true},          // not yet there, folder inside
      {root / "缺失" / "更深" / "x.png", true},    // nearest existing ancestor is the root
      {root / "缺失" / ".." / ".." / "x", false},  // ".." over a missing part still leaves the root
      {root / "功能图" / ".." / ".." / "外部" / "a.png", false},
      {root / "功能图" / ".." / "a.png", true},
      {root / "外链" / "a.png", false},  // a link that points outside
      {root / "外链", false},
      {root / "内链" / "a.png", true},      // a link that stays inside
      {tmp.path() / "店铺2" / "x", false},  // a sibling sharing the root's name as a prefix
      {"/etc/passwd", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_within(c.path, root), c.inside) << c.path;
  // A root that does not exist contains nothing, not even itself.
  EXPECT_FALSE(is_within(root / "a", tmp.path() / "不存在的根"));
  EXPECT_FALSE(is_within(tmp.path() / "不存在的根", tmp.path() / "不存在的根"));
}

TEST(ProjectStructure, CreatesTheLayoutAndWritesTheFirstRecordOnce) {
  TempDir tmp;
  const fs::path root = tmp.path() / "我的店铺";
  Commands c;
  // 2026-03-01T08:09:10.250Z
  c.env.now = [] {
    return std::chrono::system_clock::time_point(std::chrono::seconds(1772352550)) +
           std::chrono::milliseconds(250);
  };
  EXPECT_TRUE(c.ok("create_project_structure", {{"root_path", root.string()}}).is_null());

  for (const char* d :
       {"作品库/服装", "作品库/其它", "作品库/主图", "作品库/详情页套图", "素材库/模特", "素材库/主体素材",
        "功能图/全能绘图", "功能图/智能融图", "功能图/MASS-半成品", "视频", "草稿", "用户数据"})
    EXPECT_TRUE(fs::is_directory(root / d)) << d;
  // Adding the bool counts one for each folder. The 17 matches the number of slugs in the
  // galleryDirs list of the expected record below.
  std::size_t gallery = 0;
  for (const auto& e : fs::directory_iterator(root / "功能图")) gallery += e.is_directory();
  EXPECT_EQ(gallery, 17u);

  const fs::path meta = root / "用户数据" / "projectMeta.json";
  // The record is compared byte for byte, so its keys must stay in alphabetical order without
  // spaces. The 250 milliseconds of the fake clock appear as ".250". The root is inserted
  // unescaped, which works while the temporary path holds no quote or backslash.
  const std::string expected =
      R"({"createdAt":"2026-03-01T08:09:10.250+00:00","galleryDirs":["quanneng-huitu","huitu-yingqing",)"
      R"("zhineng-huanzhuang","zhutu-shengcheng","rongru-beijing","zhutu-haibao","shengcheng-mote",)"
      R"("xiangqingye-chaoneng","xiangqingye-linggan","xiangqingye-fuke","xiangqingye-tihuan",)"
      R"("maijiaxiu-shengcheng","zhineng-tuotu","jubu-xiufu","baidi-tu","tusheng-shipin","mass-banchengpin"],)"
      R"("materialDirs":["模特","白底图","背景素材","主体素材"],"rootPath":")" +
      root.string() +
      R"(","version":"1.0","videoDir":"videos","worksDirs":["服装","家居","家电","3C","母婴","其它","详情页套图",)"
      R"("节日图","海报图","应用场景图","主图"]})";
  EXPECT_EQ(read_text(meta), expected);

  // Second run: nothing changes, not even the record the interface wrote meanwhile.
  write_text(meta, "{\"own\":true}");
  write_text(root / "作品库" / "服装" / "a.png", "png");
  // With a later clock, a rewritten record would show a different createdAt. The harness builds
  // its table by itself just once, so the changed env needs the explicit build below.
  c.env.now = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1800000000)); };
  c.build();
  EXPECT_TRUE(c.ok("create_project_structure", {{"root_path", root.string()}}).is_null());
  EXPECT_EQ(read_text(meta), "{\"own\":true}");
  EXPECT_EQ(read_text(root / "作品库" / "服装" / "a.png"), "png");
  EXPECT_TRUE(c.ok("is_valid_project_root", {{"path", root.string()}}).get<bool>());
  EXPECT_FALSE(c.ok("is_valid_project_root", {{"path", (tmp.path() / "别处").string()}}).get<bool>());
}

TEST(ProjectStructure, FailureNamesTheFolderAndTheSystemError) {
  TempDir tmp;
  const fs::path root = tmp.path() / "店";
  // A plain file takes the place of the parent folder, so making the first gallery folder in it
  // fails with ENOTDIR, number 20 on Linux. The message names the slug, not the folder label.
  write_text(root / "功能图", "a file where a folder belongs");
  Commands c;
  EXPECT_EQ(c.err("create_project_structure", {{"root_path", root.string()}}),
            "创建功能库分类 quanneng-huitu 失败: Not a directory (os error 20)");
  EXPECT_TRUE(fs::is_directory(root / "素材库" / "主体素材"));  // earlier steps stay
}

TEST(RfcTime, FractionHasTheFewestExactDigits) {
  using namespace std::chrono;
  const system_clock::time_point t{seconds(1772352550)};
  // The fraction grows in groups of three digits: none for a whole second, ".000120" rather than
  // ".00012" for 120 microseconds, and nine digits for 7 nanoseconds.
  EXPECT_EQ(rfc3339_utc(t), "2026-03-01T08:09:10+00:00");
  EXPECT_EQ(rfc3339_utc(t + microseconds(120)), "2026-03-01T08:09:10.000120+00:00");
  EXPECT_EQ(rfc3339_utc(t + nanoseconds(7)), "2026-03-01T08:09:10.000000007+00:00");
}

TEST(EnsureProjectDirs, TrimsValidatesAndStopsAtTheFirstError) {
  TempDir tmp;
  const fs::path root = tmp.path() / "店铺";
  fs::create_directories(root);
  Commands c;
  // Slashes of both kinds are trimmed from the ends, and inner backslashes split folders even on
  // Linux. The spaces around the last entry belong to its name and must survive.
  EXPECT_TRUE(c.ok("ensure_project_dirs", {{"root_path", root.string()},
                                           {"dirs", {"/功能图/全能绘图/", "\\功能图\\商品视频\\", " 空格 "}}})
                  .is_null());
  EXPECT_TRUE(fs::is_directory(root / "功能图" / "全能绘图"));
  EXPECT_TRUE(fs::is_directory(root / "功能图" / "商品视频"));
  EXPECT_TRUE(fs::is_directory(root / " 空格 "));
  EXPECT_TRUE(c.ok("ensure_project_dirs", {{"root_path", root.string()}, {"dirs", Json::array()}}).is_null());

  // Each bad entry sits between two good ones, so the folder before it is made and the one after
  // it is never reached. The message repeats the entry as it was sent, untrimmed: "//" stays "//".
  for (const std::string bad : {"a/../b", "C:/x", "//", "", ".."}) {
    EXPECT_EQ(c.err("ensure_project_dirs", {{"root_path", root.string()}, {"dirs", {"先建", bad, "后建"}}}),
              "非法目录: " + bad);
  }
  EXPECT_TRUE(fs::is_directory(root / "先建"));
  EXPECT_FALSE(fs::exists(root / "后建"));

  // An entry the system could not name is refused whole, before any of its folders is made.
  std::string deep = "深";
  // The two entries break different Linux limits. This one grows to 6001 bytes (3 for the first
  // character, then 2999 times 2), past the 4096 of a path though each part is short; the other
  // has a single name of 256 bytes, one above the usual 255.
  for (int i = 1; i < 3000; ++i) deep += "/d";
  for (const std::string& entry : {deep, std::string("a/") + std::string(256, 'n')}) {
    EXPECT_EQ(c.err("ensure_project_dirs", {{"root_path", root.string()}, {"dirs", {entry}}}),
              "创建目录失败: 路径过长 (File name too long (os error 36))");
  }
  EXPECT_FALSE(fs::exists(root / "深"));
  EXPECT_FALSE(fs::exists(root / "a"));
  EXPECT_FALSE(fs::exists(tmp.path() / "b"));

  write_text(root / "文件", "x");
  EXPECT_EQ(c.err("ensure_project_dirs", {{"root_path", root.string()}, {"dirs", {"文件/子"}}}),
            "创建目录 文件/子 失败: Not a directory (os error 20)");
}

TEST(EnsureProjectDirs, LinksInsideTheRootAreNotFollowedOutOfIt) {
  TempDir tmp;
  const fs::path root = tmp.path() / "店铺";
  const fs::path outside = tmp.path() / "别处";
  fs::create_directories(root / "功能图" / "全能绘图");
  fs::create_directories(outside);
  fs::create_directory_symlink(outside, root / "cat_link");
  fs::create_directory_symlink(outside, root / "功能图" / "deep_link");
  fs::create_directory_symlink(root / "功能图", root / "inner_link");
  Commands c;
  // The refused entries cover a link as the first part, as the whole entry and deeper in the path.
  // The last entry must succeed, so refusing links altogether would fail here.
  struct Case {
    std::string entry;
    bool refused;
  } cases[] = {
      {"cat_link/x", true},  // created x outside before
      {"cat_link", true},
      {"功能图/deep_link/a/b", true},
      {"inner_link/经由链接", false},  // a link that stays inside the root may be used
  };
  for (const auto& k : cases) {
    if (k.refused) {
      EXPECT_EQ(c.err("ensure_project_dirs", {{"root_path", root.string()}, {"dirs", {k.entry}}}),
                "非法目录: " + k.entry);
    } else {
      EXPECT_TRUE(c.ok("ensure_project_dirs", {{"root_path", root.string()}, {"dirs", {k.entry}}}).is_null());
    }
  }
  // An error reply alone would not prove that nothing was made through the link first, so the
  // target itself must still be empty.
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_TRUE(fs::is_directory(root / "功能图" / "经由链接"));
}

TEST(EnsureProjectDirs, TildeRootIsTheProfileFolder) {
  TempDir tmp;
  // Declared after the TempDir and so destroyed before it: HOME is put back before the folder it
  // points to is removed.
  HomeOverride home(tmp.str());
  Commands c;
  EXPECT_TRUE(
      c.ok("ensure_project_dirs", {{"root_path", "~/店铺"}, {"dirs", {"功能图/全能绘图"}}}).is_null());
  EXPECT_TRUE(fs::is_directory(tmp.path() / "店铺" / "功能图" / "全能绘图"));
  // The same "~" root works for creating the structure too, and the record keeps the root as given.
  EXPECT_TRUE(c.ok("create_project_structure", {{"root_path", "~/店铺"}}).is_null());
  EXPECT_NE(read_text(tmp.path() / "店铺" / "用户数据" / "projectMeta.json").find(R"("rootPath":"~/店铺")"),
            std::string::npos);
  EXPECT_TRUE(c.ok("is_valid_project_root", {{"path", "~/店铺"}}).get<bool>());
}

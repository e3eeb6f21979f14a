#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "support/command_harness.h"

using ipc::Json;
using ipc::OrderedJson;
using testing_support::Commands;
using testing_support::TempDir;
using testing_support::write_text;
namespace fs = std::filesystem;

namespace {

class FolderCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    root = tmp.path() / "店铺";
    fs::create_directories(root / "作品库" / "服装");
  }
  Json at(const std::string& category) { return {{"root_path", root.string()}, {"category", category}}; }
  Json make(const std::string& category, const std::string& name) {
    Json j = at(category);
    j["dir_name"] = name;
    return j;
  }
  Json rename(const std::string& category, const std::string& from, const std::string& to) {
    Json j = at(category);
    j["old_dir_name"] = from;
    j["new_dir_name"] = to;
    return j;
  }

  TempDir tmp;
  fs::path root;
  Commands c;
};

}  // namespace

TEST_F(FolderCommands, CreateDirectory) {
  EXPECT_EQ(c.ok("create_directory", make("works/服装", "新品")), (root / "作品库/服装/新品").string());
  EXPECT_TRUE(fs::is_directory(root / "作品库" / "服装" / "新品"));
  EXPECT_EQ(c.err("create_directory", make("works/服装", "新品")), "目录已存在: 新品");
  // A missing category folder is made on the way.
  EXPECT_EQ(c.ok("create_directory", make("gallery/zhutu-haibao", "春季")),
            (root / "功能图/主图海报/春季").string());

  // Name first, then category, then containment: the first failure decides, before the disk is touched.
  EXPECT_EQ(c.err("create_directory", make("", "a/b")), "目录名不能包含路径分隔符: a/b");
  EXPECT_EQ(c.err("create_directory", make("", "x")), "路径不能为空");
  EXPECT_EQ(c.err("create_directory", make("works/../..", "x")), "非法路径片段: works/../..");
  EXPECT_EQ(c.err("create_directory", make("works/服装", "a:b")), "目录名不能包含冒号: a:b");
  EXPECT_EQ(c.err("create_directory", make("works/服装", "..")), "非法目录名");
  fs::create_directories(tmp.path() / "外部");
  fs::create_directory_symlink(tmp.path() / "外部", root / "外链");
  EXPECT_EQ(c.err("create_directory", make("外链", "x")), "非法目录路径: " + (root / "外链/x").string());
  EXPECT_FALSE(fs::exists(tmp.path() / "外部" / "x"));
  write_text(root / "作品库" / "占位", "file");
  EXPECT_EQ(c.err("create_directory", make("works/占位", "x")),
            "创建目录失败: Not a directory (os error 20)");
}

TEST_F(FolderCommands, ListSubdirsWalksRealFoldersOnly) {
  for (const char* d : {"作品库/服装/a/b/c", "作品库/服装/d", "作品库/服装/新品/夏季", "作品库/服装/新品2"})
    fs::create_directories(root / d);
  write_text(root / "作品库" / "服装" / "a" / "file.png", "x");
  fs::create_directories(tmp.path() / "外部" / "深");
  fs::create_directory_symlink(tmp.path() / "外部", root / "作品库" / "服装" / "链接");
  fs::create_directory_symlink(root / "作品库" / "服装" / "a", root / "作品库" / "服装" / "d" / "回环");

  EXPECT_EQ(c.ok("list_subdirs", at("works/服装")).dump(),
            R"(["a","a/b","a/b/c","d","新品","新品/夏季","新品2"])");
  EXPECT_EQ(c.ok("list_subdirs", at("works/缺失")), OrderedJson::array());
  EXPECT_EQ(c.err("list_subdirs", at("")), "路径不能为空");
  EXPECT_EQ(c.err("list_subdirs", at("works/服装/链接")),
            "非法目录路径: " + (root / "作品库/服装/链接").string());
  EXPECT_EQ(c.err("list_subdirs", at("works/服装/a/file.png")),
            "读取目录失败: Not a directory (os error 20)");
}

TEST_F(FolderCommands, RenameDirectory) {
  fs::create_directories(root / "作品库" / "服装" / "旧");
  fs::create_directories(root / "作品库" / "服装" / "已有");
  EXPECT_EQ(c.err("rename_directory", rename("works/服装", "缺失", "已有")), "源目录不存在: 缺失");
  EXPECT_EQ(c.err("rename_directory", rename("works/服装", "旧", "已有")), "目标已存在: 已有");
  EXPECT_EQ(c.err("rename_directory", rename("works/服装", "旧", "a/b")), "目录名不能包含路径分隔符: a/b");
  EXPECT_EQ(c.err("rename_directory", rename("works/服装", "", "新")), "目录名不能为空");
  EXPECT_EQ(c.err("rename_directory", rename("", "旧", "新")), "路径不能为空");
  EXPECT_EQ(c.ok("rename_directory", rename("works/服装", "旧", "新")), (root / "作品库/服装/新").string());
  EXPECT_TRUE(fs::is_directory(root / "作品库" / "服装" / "新"));
  EXPECT_FALSE(fs::exists(root / "作品库" / "服装" / "旧"));

  fs::create_directories(tmp.path() / "外部");
  fs::create_directory_symlink(tmp.path() / "外部", root / "外链");
  EXPECT_EQ(c.err("rename_directory", rename("外链", "x", "y")),
            "非法源目录路径: " + (root / "外链/x").string());
}

TEST_F(FolderCommands, DeleteDirectoryRecursiveNeverLeavesTheFolder) {
  fs::create_directories(root / "功能图" / "白底图生成" / "批次" / "深");
  write_text(root / "功能图" / "白底图生成" / "批次" / "深" / "a.png", "x");
  fs::create_directories(tmp.path() / "外部");
  write_text(tmp.path() / "外部" / "keep.txt", "keep");
  // A link inside the deleted folder that points outside: the link goes, its target stays.
  fs::create_directory_symlink(tmp.path() / "外部", root / "功能图" / "白底图生成" / "批次" / "外链");

  EXPECT_TRUE(c.ok("delete_directory_recursive", at("gallery/baidi-tu/批次")).is_null());
  EXPECT_FALSE(fs::exists(root / "功能图" / "白底图生成" / "批次"));
  EXPECT_EQ(testing_support::read_text(tmp.path() / "外部" / "keep.txt"), "keep");

  EXPECT_EQ(c.err("delete_directory_recursive", at("gallery/baidi-tu/批次")), "目录不存在");
  for (const std::string rootish : {"/", "./", "."})
    EXPECT_EQ(c.err("delete_directory_recursive", at(rootish)).rfind("非法目录路径: ", 0), 0u) << rootish;
  EXPECT_EQ(c.err("delete_directory_recursive", at("gallery/../x")), "非法路径片段: gallery/../x");
  fs::create_directory_symlink(tmp.path() / "外部", root / "外链");
  EXPECT_EQ(c.err("delete_directory_recursive", at("外链")), "非法目录路径: " + (root / "外链").string());
  fs::create_directory_symlink(root, root / "作品库" / "回根");
  EXPECT_EQ(c.err("delete_directory_recursive", at("works/回根")),
            "非法目录路径: " + (root / "作品库/回根").string());
  EXPECT_TRUE(fs::exists(tmp.path() / "外部" / "keep.txt"));
  EXPECT_TRUE(fs::is_directory(root / "作品库" / "服装"));
}

TEST_F(FolderCommands, DeleteDirectoryRecursiveRacesNeverReachOutside) {
  // The outside folder holds the same names as the deleted one: a delete that resolves a path again after
  // a swap removes them there.
  const fs::path outside = tmp.path() / "外部";
  const std::vector<std::string> names = {"批次/a.png", "批次/子/c.png", "批次/子/孙/d.png", "a.png",
                                          "子/c.png"};
  for (const auto& n : names) write_text(outside / n, "keep");
  const fs::path works = root / "作品库";
  const fs::path box = works / "批次";
  struct Swap {
    std::string what;
    fs::path swapped, link_to;
  } swaps[] = {
      {"the folder itself", box, outside / "批次"},
      {"a folder inside it", box / "子", outside / "批次" / "子"},
      {"the folder above it", works, outside},
  };
  for (const auto& swap : swaps) {
    const fs::path aside = swap.swapped.string() + "-旁";
    for (int round = 0; round < 60; ++round) {
      std::error_code ec;
      for (const auto& n : {"批次/a.png", "批次/子/c.png", "批次/子/孙/d.png"}) write_text(works / n, "x");
      for (int i = 0; i < 40; ++i)
        write_text(box / ("夹" + std::to_string(i % 8)) / ("f" + std::to_string(i)), "x");
      std::atomic<bool> stop{false};
      std::thread swapper([&] {
        while (!stop.load()) {
          if (::rename(swap.swapped.c_str(), aside.c_str()) != 0) continue;
          ::symlink(swap.link_to.c_str(), swap.swapped.c_str());
          std::this_thread::sleep_for(std::chrono::microseconds(300));
          ::unlink(swap.swapped.c_str());
          ::rename(aside.c_str(), swap.swapped.c_str());
          std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
      });
      c.call("delete_directory_recursive", at("works/批次"));  // fails now and then, as the folders move
      stop.store(true);
      swapper.join();
      for (const auto& n : names)
        ASSERT_EQ(testing_support::read_text(outside / n), "keep")
            << swap.what << ", round " << round << ": " << n;
      fs::remove_all(aside, ec);
      fs::create_directories(works);
    }
  }
}

TEST_F(FolderCommands, ListsAndDeletesATreeDeeperThanAnyPath) {
  // 3,000 nested folders (6,000 bytes below the shop, more than a path may hold), made by handles; a file
  // and a link to a folder outside at the bottom.
  fs::create_directories(root / "作品库" / "深");
  fs::create_directories(tmp.path() / "外部");
  write_text(tmp.path() / "外部" / "keep.txt", "keep");
  constexpr int kDepth = 3000;
  int dir = ::open((root / "作品库" / "深").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  for (int i = 0; i < kDepth; ++i) {
    ASSERT_EQ(::mkdirat(dir, "d", 0777), 0) << i;
    const int next = ::openat(dir, "d", O_RDONLY | O_DIRECTORY);
    ::close(dir);
    ASSERT_GE(next, 0) << i;
    dir = next;
  }
  const int file = ::openat(dir, "a.png", O_WRONLY | O_CREAT, 0666);
  ASSERT_GE(file, 0);
  ::close(file);
  ASSERT_EQ(::symlinkat((tmp.path() / "外部").c_str(), dir, "外链"), 0);
  ::close(dir);

  const OrderedJson listed = c.ok("list_subdirs", at("works/深"));
  ASSERT_EQ(listed.size(), std::size_t(kDepth));
  EXPECT_EQ(listed[0], "d");
  EXPECT_EQ(listed[kDepth - 1].get<std::string>().size(), std::size_t(kDepth * 2 - 1));

  EXPECT_TRUE(c.ok("delete_directory_recursive", at("works/深")).is_null());
  EXPECT_FALSE(fs::exists(root / "作品库" / "深"));
  EXPECT_EQ(testing_support::read_text(tmp.path() / "外部" / "keep.txt"), "keep");
}

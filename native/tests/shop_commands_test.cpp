/*
 * Runs the shop commands by name and checks their replies, their exact error texts and what they
 * leave on disk. Most tests go through the Commands harness, whose ok and err take a command name
 * with JSON arguments and return the reply or the error text. Tests that need a bytes payload, an
 * unknown name or the list of names call build first and then use the table directly. Arguments
 * are decoded before a command's body runs, so a refused call must leave the files as they were.
 * The category "works" stands for the folder 作品库 under the project root.
 */
#include <gtest/gtest.h>

#include "ipc/dispatcher.h"
#include "support/command_harness.h"

using ipc::Json;
using ipc::OrderedJson;
using ipc::Payload;
using testing_support::Commands;
using testing_support::TempDir;

// Decoding stops at the first argument that is absent, so the message names one key even when
// several are missing. The page's error handling may depend on the wording, so the texts are
// compared in full.
TEST(Dispatcher, MissingKeyNamesTheFirstMissingArgument) {
  Commands c;
  EXPECT_EQ(
      c.err("list_files", Json::object({{"category", ""}})),
      "invalid args `root_path` for command `list_files`: command list_files missing required key root_path");
  // A payload that is not an object has no members.
  EXPECT_EQ(
      c.err("read_file", Json::array({"a", "b", "c"})),
      "invalid args `root_path` for command `read_file`: command read_file missing required key root_path");
  // Arguments are decoded in table order: the second one is reported once the first is present.
  EXPECT_EQ(
      c.err("read_file", Json::object({{"root_path", "/x"}, {"file_name", "a"}})),
      "invalid args `category` for command `read_file`: command read_file missing required key category");
}

TEST(Dispatcher, WrongTypesGiveTheReadersReasonAndDoNotRunTheBody) {
  TempDir dir;
  Commands c;
  // A path that could be written, so its absence at the end shows that the body did not run.
  const std::string target = (dir.path() / "out.txt").string();
  // The texts separate two failures: -1 is an integer outside the range of u64 and gives "invalid
  // value", while 1.5 and "10" give "invalid type". Digits in a string are not converted. A wrong
  // element in a list is reported under the list's own key, without its index.
  struct Case {
    std::string command;
    Json args;
    std::string text;
  } cases[] = {
      {"read_text_file",
       {{"path", 5}},
       "invalid args `path` for command `read_text_file`: invalid type: integer `5`, expected a string"},
      {"save_text_file",
       {{"path", target}, {"content", true}},
       "invalid args `content` for command `save_text_file`: invalid type: boolean `true`, expected a "
       "string"},
      {"ensure_project_dirs",
       {{"root_path", dir.str()}, {"dirs", "a"}},
       "invalid args `dirs` for command `ensure_project_dirs`: invalid type: string \"a\", expected a "
       "sequence"},
      {"ensure_project_dirs",
       {{"root_path", dir.str()}, {"dirs", Json::array({"a", 1})}},
       "invalid args `dirs` for command `ensure_project_dirs`: invalid type: integer `1`, expected a string"},
      {"scan_folder_images",
       {{"folder", dir.str()}, {"max_bytes", -1}},
       "invalid args `max_bytes` for command `scan_folder_images`: invalid value: integer `-1`, expected "
       "u64"},
      {"scan_folder_images",
       {{"folder", dir.str()}, {"max_bytes", 1.5}},
       "invalid args `max_bytes` for command `scan_folder_images`: invalid type: floating point `1.5`, "
       "expected u64"},
      {"scan_folder_images",
       {{"folder", dir.str()}, {"max_bytes", "10"}},
       "invalid args `max_bytes` for command `scan_folder_images`: invalid type: string \"10\", expected "
       "u64"},
  };
  for (const auto& k : cases) EXPECT_EQ(c.err(k.command, k.args), k.text) << k.command;
  // The save_text_file row had a usable path and a wrong content, so a body run in spite of the
  // error would have created this file.
  EXPECT_FALSE(std::filesystem::exists(target));
}

TEST(Dispatcher, NulInAnyNameOrPathIsRefusedBeforeTheBodyRuns) {
  TempDir dir;
  Commands c;
  testing_support::write_text(dir / "作品库" / "a.png", "png");
  testing_support::write_text(dir / "a", "text");
  const std::string root = dir.str();
  // The length is needed: built from "\0" alone, the string would end at the NUL and be empty, and
  // none of the rows would test anything.
  const std::string nul("\0", 1);
  struct Case {
    std::string command;
    Json args;
    // The top-level argument that the error must name. For save_file the NUL sits in file_name
    // inside req, and the error names req.
    std::string key;
  } cases[] = {
      // The system would have acted on the text before the NUL: "a" exists, a.png would be deleted.
      {"file_exists", {{"root_path", root}, {"category", ""}, {"file_name", "a" + nul + "b"}}, "file_name"},
      {"delete_file",
       {{"root_path", root}, {"category", "works"}, {"file_name", "a.png" + nul + "zzz"}},
       "file_name"},
      {"read_text_file", {{"path", (dir / "a").string() + nul + ".txt"}}, "path"},
      {"read_file",
       {{"root_path", root + nul + "x"}, {"category", "works"}, {"file_name", "a.png"}},
       "root_path"},
      {"list_files", {{"root_path", root}, {"category", "works" + nul}}, "category"},
      {"ensure_project_dirs", {{"root_path", root}, {"dirs", Json::array({"ok", "b" + nul + "c"})}}, "dirs"},
      {"save_file",
       {{"req", {{"root_path", root}, {"category", "works"}, {"file_name", "b.png" + nul}, {"data", {1}}}}},
       "req"},
      {"rename_directory",
       {{"root_path", root}, {"category", "works"}, {"old_dir_name", "x"}, {"new_dir_name", "y" + nul}},
       "new_dir_name"},
      {"download_bytes", {{"url", "http://127.0.0.1:1/a" + nul}}, "url"},
  };
  for (const auto& k : cases) {
    const std::string e = c.err(k.command, k.args);
    // rfind with start position 0 can match only at the beginning, so this is a "starts with"
    // test; the rest of the message is left open.
    EXPECT_EQ(e.rfind("invalid args `" + k.key + "` for command `" + k.command + "`: invalid value: ", 0), 0u)
        << e;
    EXPECT_NE(e.find("expected a string without NUL characters"), std::string::npos) << e;
  }
  // A name cut at its NUL would have made delete_file remove this file.
  EXPECT_TRUE(std::filesystem::exists(dir / "作品库" / "a.png"));
  // "ok" comes before the bad entry in dirs, so a command that created folders while still
  // checking the list would have left it behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "ok"));

  // A file's content may hold NUL characters.
  const std::string content = "x" + nul + "y";
  // The ban covers names and paths; content is data and must be written byte for byte.
  c.ok("save_text_file", {{"path", (dir / "nul.txt").string()}, {"content", content}});
  EXPECT_EQ(testing_support::read_text(dir / "nul.txt"), content);
}

TEST(Listings, NamesThatAreNotUtf8AreLeftOut) {
  TempDir dir;
  Commands c;
  // Two names that read the same once repaired ("bad\uFFFD.png"): neither may be shown, nor stand for the
  // other.
  const std::string bad1 = "bad\xFF.png", bad2 = "bad\xFE.png";
  // Each name becomes a file in two folders and a directory with a child, so all three listing
  // commands meet the same names. The bytes 0xFF and 0xFE never occur in valid UTF-8.
  for (const std::string& name : {bad1, bad2, std::string("好.png")}) {
    testing_support::write_text(dir / "作品库" / name, name);
    testing_support::write_text(dir / "扫描" / name, name);
    std::filesystem::create_directories(dir / "作品库" / "夹" / (name + "-dir") / "子");
  }
  const std::string root = dir.str();
  const auto files = c.ok("list_files", {{"root_path", root}, {"category", "works"}});
  std::vector<std::string> names;
  for (const auto& f : files) names.push_back(f["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"夹", "好.png"}));

  // The paths are relative to the listed folder. The child 子 has a valid name in all three
  // directories, but under a bad parent its path cannot be written as text, so the whole branch is
  // left out.
  EXPECT_EQ(c.ok("list_subdirs", {{"root_path", root}, {"category", "works/夹"}}),
            OrderedJson({"好.png-dir", "好.png-dir/子"}));

  const auto scan = c.ok("scan_folder_images", {{"folder", (dir / "扫描").string()}});
  // Stops the test before the first element is read from an empty list.
  ASSERT_EQ(scan["images"].size(), 1u);
  // The file holds its own name as text, not image data, and is still listed.
  EXPECT_EQ(scan["images"][0]["name"], "好.png");
  // Names that are not UTF-8 are not reported as skipped either, since the report would have to
  // show them.
  EXPECT_TRUE(scan["skipped"].empty());
}

TEST(Dispatcher, OptionalIntegerAbsentOrNullUsesTheDefaultAndExtraKeysAreIgnored) {
  TempDir dir;
  // 11 MiB is 11,534,336 bytes: over the default limit, as the loop shows, but under the
  // 20,000,000 given at the end.
  testing_support::write_text(dir.path() / "big.png", std::string(11 * 1024 * 1024, 'x'));
  Commands c;
  // An absent max_bytes, a null one and a misspelled one must all act alike. If maxBytes were
  // honoured, its 100,000,000 would let the file through and skipped would be empty.
  for (const Json& args : {Json{{"folder", dir.str()}}, Json{{"folder", dir.str()}, {"max_bytes", nullptr}},
                           // a differently spelled key is just another extra member; its value is not used
                           Json{{"folder", dir.str()}, {"maxBytes", 100000000}, {"unused", {1, 2}}}}) {
    auto reply = c.ok("scan_folder_images", args);
    ASSERT_EQ(reply["skipped"].size(), 1u) << args.dump();
    EXPECT_EQ(reply["skipped"][0]["reason"], "too_large");
  }
  // The same file passes with an explicit limit, so its size alone caused the earlier skips.
  auto reply = c.ok("scan_folder_images", {{"folder", dir.str()}, {"max_bytes", 20000000}});
  EXPECT_EQ(reply["images"].size(), 1u);
}

TEST(Dispatcher, BytesPayloadAndUnknownNames) {
  Commands c;
  // Fills the table, which the direct dispatch calls below rely on.
  c.build();
  auto r = c.table.dispatch("read_text_file", Payload{ipc::Bytes{1, 2, 3}});
  // The optional is tested before its content, and a failure stops the test because the next check
  // reads the error.
  ASSERT_TRUE(r && r->is_error());
  EXPECT_EQ(r->error,
            "invalid args `path` for command `read_text_file`: command read_text_file expected a value for "
            "key path "
            "but the IPC call used a bytes payload");
  // A command without page arguments ignores whatever payload it gets.
  auto picked = c.table.dispatch("pick_folder", Payload{ipc::Bytes{1}});
  ASSERT_TRUE(picked);
  EXPECT_FALSE(picked->is_error());
  // Here a null value is an ordinary reply, not a failure.
  EXPECT_TRUE(picked->value.is_null());

  // Names must match in full and in case. An unknown name gives no reply at all, which lets the
  // caller tell it from a command that ran and failed.
  EXPECT_FALSE(c.table.dispatch("list_file", Payload{Json::object()}).has_value());
  EXPECT_FALSE(c.table.dispatch("LIST_FILES", Payload{Json::object()}).has_value());
}

TEST(Dispatcher, RegistersEveryShopCommandOnce) {
  Commands c;
  c.build();
  // A command added to or taken from the registration has to be changed here too.
  const std::vector<std::string> expected = {"create_project_structure",
                                             "ensure_project_dirs",
                                             "is_valid_project_root",
                                             "save_file",
                                             "read_file",
                                             "read_png_text_chunks",
                                             "delete_file",
                                             "file_exists",
                                             "resolve_file_path",
                                             "list_files",
                                             "read_image_as_data_url",
                                             "read_text_file",
                                             "save_text_file",
                                             "create_directory",
                                             "list_subdirs",
                                             "rename_directory",
                                             "delete_directory_recursive",
                                             "scan_folder_images",
                                             "pick_folder",
                                             "open_path",
                                             "download_file",
                                             "download_bytes",
                                             "save_image_with_rename"};
  // Both lists are sorted because registration order does not matter here. Comparing whole vectors
  // also catches a name that appears twice, which a set would hide.
  auto names = c.table.names();
  std::sort(names.begin(), names.end());
  auto want = expected;
  std::sort(want.begin(), want.end());
  EXPECT_EQ(names, want);
  // build has already registered these names, so a second registration on the same table must
  // throw rather than replace the handlers.
  EXPECT_THROW(shop::register_shop_commands(c.table, c.env), std::logic_error);
}

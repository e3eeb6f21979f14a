/*
 * Checks the shop records at their JSON border, in both directions. Decoders return either a value
 * or a failure, and the tests compare the decoded fields or the exact failure text. Writers are
 * compared as dumped strings, so that the order of the members counts too.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "shop/records.h"

using namespace ipc;
using namespace shop;

namespace {

// Turns a decode result into text that can be compared. A success gives "<decoded>", so a case
// that wrongly succeeds shows up as a plain string mismatch instead of reading a reason that is
// not there.
template <typename T>
std::string failure(const Decoded<T>& d) {
  return failed(d) ? reason(d) : std::string("<decoded>");
}

}  // namespace

TEST(Records, SaveFileRequestObjectAndArrayForms) {
  auto obj = decode_save_file_request(Json::parse(
      R"({"mime":"image/png","data":[0,255,7],"file_name":"a.png","category":"gallery","root_path":"/r"})"));
  ASSERT_FALSE(failed(obj));
  EXPECT_EQ(value(obj).root_path, "/r");
  EXPECT_EQ(value(obj).file_name, "a.png");
  EXPECT_EQ(value(obj).data, (Bytes{0, 255, 7}));

  // In the array form the position decides the field: root_path, category, file_name, data. The
  // empty list is valid and gives empty data.
  auto arr = decode_save_file_request(Json::parse(R"(["/r","works","b.png",[]])"));
  ASSERT_FALSE(failed(arr));
  EXPECT_EQ(value(arr).category, "works");
  EXPECT_TRUE(value(arr).data.empty());

  // Numbers built in code are held as signed integers; they decode like parsed ones.
  auto built = decode_save_file_request(
      Json{{"root_path", "/r"}, {"category", ""}, {"file_name", "x"}, {"data", {0, 200}}});
  ASSERT_FALSE(failed(built)) << failure(built);
  EXPECT_EQ(value(built).data, (Bytes{0, 200}));
  EXPECT_EQ(failure(decode_save_file_request(
                Json{{"root_path", "/r"}, {"category", ""}, {"file_name", "x"}, {"data", {256}}})),
            "invalid value: integer `256`, expected u8");

  // A key given twice keeps its last value.
  auto dup = decode_save_file_request(
      Json::parse(R"({"root_path":"/a","root_path":"/b","category":"","file_name":"x","data":[]})"));
  ASSERT_FALSE(failed(dup));
  EXPECT_EQ(value(dup).root_path, "/b");
}

TEST(Records, FailureTexts) {
  struct Case {
    std::string json;
    std::string (*decode)(const Json&);
    std::string text;
  };
  // The lambda captures nothing, so it converts to the plain function pointer that Case holds.
  auto save = [](const Json& j) { return failure(decode_save_file_request(j)); };
  // A number outside 0 to 255 is an invalid value, while a wrong JSON type is an invalid type. The
  // object lacking both root_path and file_name reports root_path, the earlier field.
  const Case cases[] = {
      {R"({"root_path":"/r","category":"c","file_name":"f","data":[1,256]})", save,
       "invalid value: integer `256`, expected u8"},
      {R"({"root_path":"/r","category":"c","file_name":"f","data":[-1]})", save,
       "invalid value: integer `-1`, expected u8"},
      {R"({"root_path":"/r","category":"c","file_name":"f","data":["1"]})", save,
       "invalid type: string \"1\", expected u8"},
      {R"({"root_path":"/r","category":"c","file_name":"f","data":"AAAA"})", save,
       "invalid type: string \"AAAA\", expected a sequence"},
      {R"({"root_path":5,"category":"c","file_name":"f","data":[]})", save,
       "invalid type: integer `5`, expected a string"},
      {R"({"category":"c","data":[]})", save, "missing field `root_path`"},
      {R"("x")", save, "invalid type: string \"x\", expected struct SaveFileRequest"},
  };
  for (const auto& k : cases) EXPECT_EQ(k.decode(Json::parse(k.json)), k.text) << k.json;
}

TEST(Records, ResultWritersKeepMemberOrder) {
  // Comparing the dumped text catches a changed member order, which comparing parsed objects could
  // miss.
  EXPECT_EQ(OrderedJson(FileInfo{"图.png", 12, false}).dump(),
            R"({"name":"图.png","size":12,"is_dir":false})");
  ScanFolderImagesResult scan{{{"a.jpg", "/d/a.jpg", 3}}, {{"n.txt", "not_image"}}};
  EXPECT_EQ(
      OrderedJson(scan).dump(),
      R"({"images":[{"name":"a.jpg","path":"/d/a.jpg","size":3}],"skipped":[{"name":"n.txt","reason":"not_image"}]})");
}

/*
 * Tests the JSON side of the video commands: what a malformed request is answered with, how
 * optional fields decode, and how results are written. Requests are tried both as objects and as
 * arrays of fields in order. The failure table passes different decoders through one helper that
 * turns any outcome into text, so a row needs only its JSON, a decoder and the expected words.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "video/records.h"

using namespace ipc;
using namespace video;

namespace {

// A success becomes "<decoded>", so a request that wrongly decodes shows up as a plain text
// mismatch, and the reason is read only when there is one.
template <typename T>
std::string failure(const Decoded<T>& d) {
  return failed(d) ? reason(d) : std::string("<decoded>");
}

}  // namespace

// In array form every place counts, even one that may be null: six entries are refused where seven
// are needed, although the last field is optional. Too many entries get a different text from too
// few. When several fields are missing from an object, the first in field order is named, so a
// lone output_file_name is answered with root_path and not shots.
TEST(VideoRecords, FailureTexts) {
  struct Case {
    std::string json;
    std::string (*decode)(const Json&);
    std::string text;
  };
  // These lambdas capture nothing, so they convert to the plain function pointer in Case; a
  // capture would stop the table from compiling.
  auto assemble = [](const Json& j) { return failure(decode_assemble_videos_request(j)); };
  auto compose = [](const Json& j) { return failure(decode_compose_final_video_request(j)); };
  auto shot = [](const Json& j) { return failure(decode_compose_final_video_shot_request(j)); };
  auto mix = [](const Json& j) { return failure(decode_mix_video_audio_request(j)); };
  const Case cases[] = {
      {R"(null)", mix, "invalid type: null, expected struct MixVideoAudioRequest"},
      {R"(["/r",["a"]])", assemble,
       "invalid length 2, expected struct AssembleVideosRequest with 3 elements"},
      {R"(["/r",["a"],"o.mp4","extra"])", assemble, "invalid length 4, expected fewer elements in array"},
      {R"([])", mix, "invalid length 0, expected struct MixVideoAudioRequest with 4 elements"},
      {R"({"root_path":"/r","shots":[]})", compose, "missing field `output_file_name`"},
      {R"({"output_file_name":"o.mp4"})", compose, "missing field `root_path`"},
      {R"(["/r",[],null,null,"o.mp4",null])", compose,
       "invalid length 6, expected struct ComposeFinalVideoRequest with 7 elements"},
      {R"({"index":2.5,"video_path":"v"})", shot, "invalid type: floating point `2.5`, expected usize"},
      {R"({"index":-1,"video_path":"v"})", shot, "invalid value: integer `-1`, expected usize"},
      {R"({"index":1})", shot, "missing field `video_path`"},
      {R"([1,null,"v"])", shot,
       "invalid length 3, expected struct ComposeFinalVideoShotRequest with 4 elements"},
      // A failure inside a shot is reported without its position.
      {R"({"root_path":"/r","output_file_name":"o","shots":[{"index":0,"video_path":"v"},{"index":"1","video_path":"v"}]})",
       compose, "invalid type: string \"1\", expected usize"},
      {R"({"root_path":"/r","output_file_name":"o","shots":[],"bgm_volume":"loud"})", compose,
       "invalid type: string \"loud\", expected f32"},
  };
  for (const auto& k : cases) EXPECT_EQ(k.decode(Json::parse(k.json)), k.text) << k.json;
}

// Leaving a field out, sending null and sending null at its place in an array must all decode to
// an empty optional, so the code behind can apply its defaults in one way.
TEST(VideoRecords, ComposeOptionalFieldsAbsentOrNull) {
  for (const char* text :
       {R"({"root_path":"/r","shots":[{"index":3,"video_path":"v.mp4"}],"output_file_name":"o.mp4"})",
        R"({"root_path":"/r","shots":[{"index":3,"title":null,"video_path":"v.mp4","narration_path":null}],
            "output_file_name":"o.mp4","bgm_volume":null,"narration_volume":null,"global_narration_path":null,
            "background_music_path":null})",
        R"(["/r",[[3,null,"v.mp4",null]],null,null,"o.mp4",null,null])"}) {
    auto d = decode_compose_final_video_request(Json::parse(text));
    ASSERT_FALSE(failed(d)) << failure(d);
    const auto& r = value(d);
    // One optional that holds a value, even 0, makes the whole expression true.
    EXPECT_FALSE(r.bgm_volume || r.narration_volume || r.global_narration_path || r.background_music_path);
    ASSERT_EQ(r.shots.size(), 1u);
    // The index stays 3 though it is the only shot: decoding keeps the number sent and does not
    // renumber.
    EXPECT_EQ(r.shots[0].index, 3u);
    EXPECT_FALSE(r.shots[0].title.has_value());
    EXPECT_EQ(r.shots[0].video_path, "v.mp4");
  }
  // An integer is accepted for a volume, the unknown field "title" is ignored, and an empty shot
  // list decodes; refusing it is left to the composition.
  auto d = decode_compose_final_video_request(Json::parse(
      R"({"root_path":"/r","shots":[],"output_file_name":"o","bgm_volume":1,"narration_volume":0.3,"title":"x"})"));
  ASSERT_FALSE(failed(d));
  EXPECT_EQ(*value(d).bgm_volume, 1.0f);
  // Exact equality works because 0.3 is narrowed to the same float as the literal; against the
  // double 0.3 it would fail.
  EXPECT_EQ(*value(d).narration_volume, 0.3f);
}

// The written text is compared, since comparing parsed objects could miss a change in member
// order.
TEST(VideoRecords, ResultWritersKeepMemberOrder) {
  EXPECT_EQ(OrderedJson(AssembleVideosResult{"/o.mp4", "copy", 2}).dump(),
            R"({"output_path":"/o.mp4","mode":"copy","input_count":2})");
  EXPECT_EQ(OrderedJson(MixVideoAudioResult{"/o.mp4", "audio_mix"}).dump(),
            R"({"output_path":"/o.mp4","mode":"audio_mix"})");
  // A false flag is written out and not dropped.
  EXPECT_EQ(
      OrderedJson(ComposeFinalVideoResult{"/o.mp4", "compose_with_bgm", 4, false, true}).dump(),
      R"({"output_path":"/o.mp4","mode":"compose_with_bgm","input_count":4,"has_narration":false,"has_background_music":true})");
}

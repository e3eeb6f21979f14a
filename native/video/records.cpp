/*
 * Converts between JSON and the structs of the video commands. Each decoder describes its struct
 * as a table of fields and leaves the walk over the input to ipc::decode_record, so a new field
 * needs a struct member and a table row. The decoder for a whole film calls the one for a single
 * shot on each list element. Results go the other way through the to_json overloads.
 */
#include "video/records.h"

#include "ipc/record.h"

namespace video {

using ipc::optional_field;
using ipc::required_field;
using ipc::text_into;

Decoded<MixVideoAudioRequest> decode_mix_video_audio_request(const Json& v) {
  using R = MixVideoAudioRequest;
  // The table is built on the first call and shared by later ones. Row order is part of the
  // format, because a request sent as an array is matched by position.
  static const std::vector<ipc::Field<R>> fields = {
      required_field<R>("root_path", text_into(&R::root_path)),
      required_field<R>("input_video_path", text_into(&R::input_video_path)),
      required_field<R>("input_audio_path", text_into(&R::input_audio_path)),
      required_field<R>("output_file_name", text_into(&R::output_file_name)),
  };
  return ipc::decode_record(v, "MixVideoAudioRequest", fields);
}

Decoded<AssembleVideosRequest> decode_assemble_videos_request(const Json& v) {
  using R = AssembleVideosRequest;
  // The list of paths has no ready-made setter like text_into, so a lambda decodes it and assigns
  // it to the member.
  static const std::vector<ipc::Field<R>> fields = {
      required_field<R>("root_path", text_into(&R::root_path)),
      required_field<R>(
          "input_paths",
          [](const Json& j, R& r) { return ipc::assign(ipc::decode_text_list(j), r, &R::input_paths); }),
      required_field<R>("output_file_name", text_into(&R::output_file_name)),
  };
  return ipc::decode_record(v, "AssembleVideosRequest", fields);
}

Decoded<ComposeFinalVideoShotRequest> decode_compose_final_video_shot_request(const Json& v) {
  using R = ComposeFinalVideoShotRequest;
  // The title and the narration path land in std::optional members, which lets later code tell a
  // missing text from an empty one.
  static const std::vector<ipc::Field<R>> fields = {
      required_field<R>("index", [](const Json& j,
                                    R& r) { return ipc::assign(ipc::decode_u64(j, "usize"), r, &R::index); }),
      optional_field<R>("title", ipc::optional_text_into(&R::title)),
      required_field<R>("video_path", text_into(&R::video_path)),
      optional_field<R>("narration_path", ipc::optional_text_into(&R::narration_path)),
  };
  return ipc::decode_record(v, "ComposeFinalVideoShotRequest", fields);
}

Decoded<ComposeFinalVideoRequest> decode_compose_final_video_request(const Json& v) {
  using R = ComposeFinalVideoRequest;
  static const std::vector<ipc::Field<R>> fields = {
      required_field<R>("root_path", text_into(&R::root_path)),
      required_field<R>("shots",
                        [](const Json& j, R& r) -> std::optional<std::string> {
                          // An absent list is an error, but an empty array passes and gives a
                          // request with no shots.
                          if (!j.is_array()) return ipc::invalid_type(j, "a sequence").reason;
                          // Clearing first makes the result hold only the shots of this input.
                          r.shots.clear();
                          for (const auto& e : j) {
                            auto shot = decode_compose_final_video_shot_request(e);
                            // The first bad shot ends the decoding, and its reason is passed on
                            // unchanged, without the shot's position.
                            if (failed(shot)) return reason(shot);
                            r.shots.push_back(std::move(value(shot)));
                          }
                          return std::nullopt;
                        }),
      optional_field<R>("global_narration_path", ipc::optional_text_into(&R::global_narration_path)),
      optional_field<R>("background_music_path", ipc::optional_text_into(&R::background_music_path)),
      required_field<R>("output_file_name", text_into(&R::output_file_name)),
      optional_field<R>("bgm_volume", ipc::optional_f32_into(&R::bgm_volume)),
      optional_field<R>("narration_volume", ipc::optional_f32_into(&R::narration_volume)),
  };
  return ipc::decode_record(v, "ComposeFinalVideoRequest", fields);
}

void to_json(OrderedJson& o, const AssembleVideosResult& r) {
  // Starting from a fresh object drops whatever o held. Members come out in the order they are
  // assigned, so moving a line changes the written order.
  o = OrderedJson::object();
  o["output_path"] = r.output_path;
  o["mode"] = r.mode;
  o["input_count"] = r.input_count;
}

void to_json(OrderedJson& o, const MixVideoAudioResult& r) {
  o = OrderedJson::object();
  o["output_path"] = r.output_path;
  o["mode"] = r.mode;
}

void to_json(OrderedJson& o, const ComposeFinalVideoResult& r) {
  // Both flags are written even when false, so the reader finds the same five members in every
  // result.
  o = OrderedJson::object();
  o["output_path"] = r.output_path;
  o["mode"] = r.mode;
  o["input_count"] = r.input_count;
  o["has_narration"] = r.has_narration;
  o["has_background_music"] = r.has_background_music;
}

}  // namespace video

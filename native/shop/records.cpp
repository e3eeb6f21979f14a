#include "shop/records.h"

#include <functional>

namespace shop {

using ipc::decode_bytes;
using ipc::decode_f32;
using ipc::decode_text;
using ipc::decode_text_list;
using ipc::decode_u64;
using ipc::failed;
using ipc::Failure;
using ipc::invalid_type;
using ipc::reason;
using ipc::value;

namespace {

// One field of a record: its name, whether it must be present, and how its value is decoded into the record.
template <typename R>
struct Field {
  const char* name;
  bool required;
  std::function<std::optional<std::string>(const Json&, R&)> decode;  // failure reason, if any
};

template <typename T, typename R, typename M>
std::optional<std::string> assign(Decoded<T> d, R& rec, M R::*member) {
  if (failed(d)) return reason(d);
  rec.*member = std::move(value(d));
  return std::nullopt;
}

template <typename R, typename F>
Field<R> required(const char* name, F decode) {
  return {name, true, decode};
}

// An optional field: null means not given, like an absent member.
template <typename R, typename F>
Field<R> optional(const char* name, F decode) {
  return {name, false, [decode](const Json& v, R& rec) -> std::optional<std::string> {
            if (v.is_null()) return std::nullopt;
            return decode(v, rec);
          }};
}

template <typename R>
Decoded<R> decode_record(const Json& v, const char* record_name, const std::vector<Field<R>>& fields) {
  R rec{};
  if (v.is_object()) {
    std::vector<bool> seen(fields.size(), false);
    // Members are visited in the sorted order of the parsed object; unknown members are ignored.
    for (auto it = v.begin(); it != v.end(); ++it) {
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (it.key() != fields[i].name) continue;
        if (auto err = fields[i].decode(it.value(), rec)) return Failure{*err};
        seen[i] = true;
      }
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].required && !seen[i])
        return Failure{std::string("missing field `") + fields[i].name + "`"};
    }
    return rec;
  }
  if (v.is_array()) {
    const std::string expecting =
        std::string("struct ") + record_name + " with " + std::to_string(fields.size()) + " elements";
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i >= v.size())
        return Failure{"invalid length " + std::to_string(v.size()) + ", expected " + expecting};
      if (auto err = fields[i].decode(v[i], rec)) return Failure{*err};
    }
    if (v.size() > fields.size()) {
      return Failure{"invalid length " + std::to_string(v.size()) + ", expected fewer elements in array"};
    }
    return rec;
  }
  return invalid_type(v, std::string("struct ") + record_name);
}

template <typename R>
auto text(std::string R::*m) {
  return [m](const Json& v, R& r) { return assign(decode_text(v), r, m); };
}
template <typename R>
auto opt_text(std::optional<std::string> R::*m) {
  return [m](const Json& v, R& r) -> std::optional<std::string> {
    auto d = decode_text(v);
    if (failed(d)) return reason(d);
    r.*m = std::move(value(d));
    return std::nullopt;
  };
}
template <typename R>
auto opt_f32(std::optional<float> R::*m) {
  return [m](const Json& v, R& r) -> std::optional<std::string> {
    auto d = decode_f32(v);
    if (failed(d)) return reason(d);
    r.*m = value(d);
    return std::nullopt;
  };
}

}  // namespace

Decoded<SaveFileRequest> decode_save_file_request(const Json& v) {
  using R = SaveFileRequest;
  static const std::vector<Field<R>> fields = {
      required<R>("root_path", text(&R::root_path)),
      required<R>("category", text(&R::category)),
      required<R>("file_name", text(&R::file_name)),
      required<R>("data", [](const Json& j, R& r) { return assign(decode_bytes(j), r, &R::data); }),
  };
  return decode_record(v, "SaveFileRequest", fields);
}

Decoded<MixVideoAudioRequest> decode_mix_video_audio_request(const Json& v) {
  using R = MixVideoAudioRequest;
  static const std::vector<Field<R>> fields = {
      required<R>("root_path", text(&R::root_path)),
      required<R>("input_video_path", text(&R::input_video_path)),
      required<R>("input_audio_path", text(&R::input_audio_path)),
      required<R>("output_file_name", text(&R::output_file_name)),
  };
  return decode_record(v, "MixVideoAudioRequest", fields);
}

Decoded<AssembleVideosRequest> decode_assemble_videos_request(const Json& v) {
  using R = AssembleVideosRequest;
  static const std::vector<Field<R>> fields = {
      required<R>("root_path", text(&R::root_path)),
      required<R>("input_paths",
                  [](const Json& j, R& r) { return assign(decode_text_list(j), r, &R::input_paths); }),
      required<R>("output_file_name", text(&R::output_file_name)),
  };
  return decode_record(v, "AssembleVideosRequest", fields);
}

Decoded<ComposeFinalVideoShotRequest> decode_compose_final_video_shot_request(const Json& v) {
  using R = ComposeFinalVideoShotRequest;
  static const std::vector<Field<R>> fields = {
      required<R>("index", [](const Json& j, R& r) { return assign(decode_u64(j, "usize"), r, &R::index); }),
      optional<R>("title", opt_text(&R::title)),
      required<R>("video_path", text(&R::video_path)),
      optional<R>("narration_path", opt_text(&R::narration_path)),
  };
  return decode_record(v, "ComposeFinalVideoShotRequest", fields);
}

Decoded<ComposeFinalVideoRequest> decode_compose_final_video_request(const Json& v) {
  using R = ComposeFinalVideoRequest;
  static const std::vector<Field<R>> fields = {
      required<R>("root_path", text(&R::root_path)),
      required<R>("shots",
                  [](const Json& j, R& r) -> std::optional<std::string> {
                    if (!j.is_array()) return invalid_type(j, "a sequence").reason;
                    r.shots.clear();
                    for (const auto& e : j) {
                      auto shot = decode_compose_final_video_shot_request(e);
                      if (failed(shot)) return reason(shot);
                      r.shots.push_back(std::move(value(shot)));
                    }
                    return std::nullopt;
                  }),
      optional<R>("global_narration_path", opt_text(&R::global_narration_path)),
      optional<R>("background_music_path", opt_text(&R::background_music_path)),
      required<R>("output_file_name", text(&R::output_file_name)),
      optional<R>("bgm_volume", opt_f32(&R::bgm_volume)),
      optional<R>("narration_volume", opt_f32(&R::narration_volume)),
  };
  return decode_record(v, "ComposeFinalVideoRequest", fields);
}

OrderedJson to_json(const FileInfo& r) {
  OrderedJson o;
  o["name"] = r.name;
  o["size"] = r.size;
  o["is_dir"] = r.is_dir;
  return o;
}

OrderedJson to_json(const ScannedImage& r) {
  OrderedJson o;
  o["name"] = r.name;
  o["path"] = r.path;
  o["size"] = r.size;
  return o;
}

OrderedJson to_json(const SkippedImage& r) {
  OrderedJson o;
  o["name"] = r.name;
  o["reason"] = r.reason;
  return o;
}

OrderedJson to_json(const ScanFolderImagesResult& r) {
  OrderedJson o;
  o["images"] = to_json(r.images);
  o["skipped"] = to_json(r.skipped);
  return o;
}

OrderedJson to_json(const AssembleVideosResult& r) {
  OrderedJson o;
  o["output_path"] = r.output_path;
  o["mode"] = r.mode;
  o["input_count"] = r.input_count;
  return o;
}

OrderedJson to_json(const MixVideoAudioResult& r) {
  OrderedJson o;
  o["output_path"] = r.output_path;
  o["mode"] = r.mode;
  return o;
}

OrderedJson to_json(const ComposeFinalVideoResult& r) {
  OrderedJson o;
  o["output_path"] = r.output_path;
  o["mode"] = r.mode;
  o["input_count"] = r.input_count;
  o["has_narration"] = r.has_narration;
  o["has_background_music"] = r.has_background_music;
  return o;
}

}  // namespace shop

#pragma once
// The video commands' records: the requests of `assemble_videos`, `mix_video_audio` and
// `compose_final_video` (decoded from the argument `req`, as an object or as an array in field order) and
// their results (written as objects with their members in declaration order).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ipc/json_values.h"

namespace video {

using ipc::Decoded;
using ipc::Json;
using ipc::OrderedJson;

struct MixVideoAudioRequest {
  std::string root_path;
  std::string input_video_path;
  std::string input_audio_path;
  std::string output_file_name;
};

struct AssembleVideosRequest {
  std::string root_path;
  std::vector<std::string> input_paths;
  std::string output_file_name;
};

struct ComposeFinalVideoShotRequest {
  std::uint64_t index = 0;
  std::optional<std::string> title;
  std::string video_path;
  std::optional<std::string> narration_path;
};

struct ComposeFinalVideoRequest {
  std::string root_path;
  std::vector<ComposeFinalVideoShotRequest> shots;
  std::optional<std::string> global_narration_path;
  std::optional<std::string> background_music_path;
  std::string output_file_name;
  std::optional<float> bgm_volume;
  std::optional<float> narration_volume;
};

Decoded<MixVideoAudioRequest> decode_mix_video_audio_request(const Json& v);
Decoded<AssembleVideosRequest> decode_assemble_videos_request(const Json& v);
Decoded<ComposeFinalVideoShotRequest> decode_compose_final_video_shot_request(const Json& v);
Decoded<ComposeFinalVideoRequest> decode_compose_final_video_request(const Json& v);

struct AssembleVideosResult {
  std::string output_path;
  std::string mode;
  std::uint64_t input_count = 0;
};

struct MixVideoAudioResult {
  std::string output_path;
  std::string mode;
};

struct ComposeFinalVideoResult {
  std::string output_path;
  std::string mode;
  std::uint64_t input_count = 0;
  bool has_narration = false;
  bool has_background_music = false;
};

void to_json(OrderedJson& j, const AssembleVideosResult& r);
void to_json(OrderedJson& j, const MixVideoAudioResult& r);
void to_json(OrderedJson& j, const ComposeFinalVideoResult& r);

}  // namespace video

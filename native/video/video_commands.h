#pragma once
// Module video: ffmpeg location and PATH entry, concatenation, narration mix, final film, their records.
//
// The video commands of the command table: get_ffmpeg_path, set_ffmpeg_path, assemble_videos,
// mix_video_audio and compose_final_video.

#include "ipc/dispatcher.h"
#include "video/video_env.h"

namespace video {

void register_video_commands(ipc::CommandTable& table, const VideoEnv& env);

}  // namespace video

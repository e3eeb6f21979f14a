#pragma once
// Joining local clips into one film, and laying a narration under a film.

#include "video/ffmpeg_location.h"
#include "video/records.h"

namespace video {

// Concatenates 2 to 50 clips of the shop folder into the product-video gallery folder: by stream copy, and
// when that fails by re-encoding (H.264 + AAC).
Result<AssembleVideosResult> assemble_videos(const AssembleVideosRequest& req, const VideoEnv& env);

// Replaces a film's sound with a narration file (picture copied, ends with the shorter of the two).
Result<MixVideoAudioResult> mix_video_audio(const MixVideoAudioRequest& req, const VideoEnv& env);

}  // namespace video

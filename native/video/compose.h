#pragma once
// Composing the finished product film: every shot normalised to H.264 + AAC with exactly one sound track, the
// shots joined in storyboard order, then a global narration and looping background music mixed in.

#include <cstddef>
#include <functional>
#include <string>

#include "video/ffmpeg_location.h"
#include "video/records.h"

namespace video {

// Called after each shot is normalised, from the thread that normalised it: shots done so far, and all.
using ComposeProgress = std::function<void(std::size_t done, std::size_t total)>;

// The event a composition's progress goes to the page under, with {done, total}.
inline constexpr const char* kComposeProgressEvent = "video:compose-progress";

Result<ComposeFinalVideoResult> compose_final_video(const ComposeFinalVideoRequest& req, const VideoEnv& env,
                                                    const ComposeProgress& progress = {});

// The duration of a media file in seconds (above 0), read with the ffprobe that belongs to `ffmpeg`.
Result<double> media_duration(const std::string& ffmpeg, const std::string& path);

// The music filter: cut to the film's length, scaled, faded out over the last second.
std::string bgm_filter(double duration, float volume);

// Shortest decimal text that reads back as the same 32-bit value ("0.22", "1").
std::string shortest_float(float v);
std::string shortest_double(double v);
// Exactly three decimals.
std::string three_decimals(double v);

}  // namespace video

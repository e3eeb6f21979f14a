#pragma once
// Which ffmpeg and ffprobe the video commands run, and the command that changes the choice.

#include <string>

#include "ipc/result.h"
#include "video/video_env.h"

namespace video {

// The video commands' results: a value or an error text (see ipc/result.h).
using ipc::Error;
using ipc::error_of;
using ipc::failed;
using ipc::Result;

// AMBERMOOR_FFMPEG when set and not blank; else "ffmpeg" beside the executable when present; else the bare
// name "ffmpeg", which the program search resolves when it is started.
std::string get_ffmpeg_path(const VideoEnv& env);

// "ffprobe" beside the given ffmpeg when the ffmpeg's file name starts with "ffmpeg" and the sibling is
// present; else the bare name "ffprobe".
std::string ffprobe_path(const std::string& ffmpeg);

// Blank input: removes AMBERMOOR_FFMPEG and answers the lookup. Otherwise checks that the path names an
// executable regular file called ffmpeg, sets AMBERMOOR_FFMPEG to it, and adds its folder to the user's
// persistent PATH entry file. Answers the expanded path.
Result<std::string> set_ffmpeg_path(const std::string& path, const VideoEnv& env);

}  // namespace video

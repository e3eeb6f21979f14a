#pragma once
// What the video commands take from their surroundings, replaceable in tests.

#include <filesystem>
#include <optional>

namespace video {

struct VideoEnv {
  // Folder of the running executable, where an ffmpeg shipped with the client lies; nullopt when unknown.
  std::optional<std::filesystem::path> executable_dir;
  // The user's persistent PATH entry file that set_ffmpeg_path extends.
  std::filesystem::path path_entry_file;
};

// The folder of /proc/self/exe and ~/.config/environment.d/ambermoor-ffmpeg.conf.
VideoEnv default_video_env();

}  // namespace video

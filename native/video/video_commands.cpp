#include "video/video_commands.h"

#include "video/assemble.h"
#include "video/compose.h"
#include "video/ffmpeg_location.h"
#include "video/records.h"

namespace video {

void register_video_commands(ipc::CommandTable& table, const VideoEnv& env) {
  table.add("get_ffmpeg_path", [env]() -> Result<std::string> { return get_ffmpeg_path(env); });
  table.add(
      "set_ffmpeg_path", [env](const std::string& path) { return set_ffmpeg_path(path, env); },
      ipc::text_arg("path"));
  table.add(
      "assemble_videos", [env](const AssembleVideosRequest& r) { return assemble_videos(r, env); },
      ipc::record_arg("req", &decode_assemble_videos_request));
  table.add(
      "mix_video_audio", [env](const MixVideoAudioRequest& r) { return mix_video_audio(r, env); },
      ipc::record_arg("req", &decode_mix_video_audio_request));
  table.add(
      "compose_final_video",
      [env](const ipc::CallContext& call, const ComposeFinalVideoRequest& r) {
        // Each normalised shot is reported to the page, which shows "n/total" while the film is made.
        auto notify = call.notify;
        return compose_final_video(r, env, [notify](std::size_t done, std::size_t total) {
          if (notify) notify(kComposeProgressEvent, ipc::Json{{"done", done}, {"total", total}});
        });
      },
      ipc::record_arg("req", &decode_compose_final_video_request));
}

}  // namespace video

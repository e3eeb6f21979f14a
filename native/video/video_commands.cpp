#include "video/video_commands.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

#include "video/assemble.h"
#include "video/compose.h"
#include "video/ffmpeg_location.h"
#include "video/records.h"

namespace video {

namespace {

// Lets a progress report through at most every kInterval, keeping the count rising; the final one always.
class ProgressGate {
 public:
  bool pass(std::size_t done, std::size_t total) {
    std::lock_guard<std::mutex> hold(lock_);
    const auto now = std::chrono::steady_clock::now();
    if (done <= sent_) return false;
    if (done < total && sent_at_ && now - *sent_at_ < kInterval) return false;
    sent_ = done;
    sent_at_ = now;
    return true;
  }

 private:
  static constexpr std::chrono::milliseconds kInterval{250};
  std::mutex lock_;
  std::size_t sent_ = 0;
  std::optional<std::chrono::steady_clock::time_point> sent_at_;
};

}  // namespace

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
        // Normalised shots are reported to the page, which shows "n/total" while the film is made; reports
        // closer together than the page can show are folded into the next one (the last always goes out).
        auto notify = call.notify;
        auto gate = std::make_shared<ProgressGate>();
        return compose_final_video(r, env, [notify, gate](std::size_t done, std::size_t total) {
          if (notify && gate->pass(done, total))
            notify(kComposeProgressEvent, ipc::Json{{"done", done}, {"total", total}});
        });
      },
      ipc::record_arg("req", &decode_compose_final_video_request));
}

}  // namespace video

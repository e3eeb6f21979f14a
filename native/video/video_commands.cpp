#include "video/video_commands.h"

#include "video/assemble.h"
#include "video/compose.h"
#include "video/ffmpeg_location.h"
#include "video/records.h"

namespace video {

namespace {

template <typename T>
ipc::Reply reply(const Result<T>& r) {
  if (failed(r)) return ipc::Reply::fail(error_of(r));
  return ipc::Reply::ok(to_json(std::get<T>(r)));
}

}  // namespace

void register_video_commands(ipc::CommandTable& table, const VideoEnv& env) {
  using ipc::Args;
  using ipc::Reply;
  table.add({"get_ffmpeg_path", {}, [env](const Args&) { return Reply::ok(get_ffmpeg_path(env)); }});
  table.add({"set_ffmpeg_path", {ipc::text_arg("path")}, [env](const Args& a) {
               auto r = set_ffmpeg_path(a.text("path"), env);
               if (failed(r)) return Reply::fail(error_of(r));
               return Reply::ok(std::get<std::string>(r));
             }});
  table.add(
      {"assemble_videos", {ipc::record_arg("req", &decode_assemble_videos_request)}, [env](const Args& a) {
         return reply(assemble_videos(a.record<AssembleVideosRequest>("req"), env));
       }});
  table.add(
      {"mix_video_audio", {ipc::record_arg("req", &decode_mix_video_audio_request)}, [env](const Args& a) {
         return reply(mix_video_audio(a.record<MixVideoAudioRequest>("req"), env));
       }});
  table.add({"compose_final_video",
             {ipc::record_arg("req", &decode_compose_final_video_request)},
             [env](const Args& a) {
               return reply(compose_final_video(a.record<ComposeFinalVideoRequest>("req"), env));
             }});
}

}  // namespace video

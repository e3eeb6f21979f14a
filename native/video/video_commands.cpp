#include "video/video_commands.h"

#include "commands/records.h"
#include "video/assemble.h"
#include "video/compose.h"
#include "video/ffmpeg_location.h"

namespace video {

namespace {

template <typename T>
commands::Reply reply(const Result<T>& r) {
  if (failed(r)) return commands::Reply::fail(error_of(r));
  return commands::Reply::ok(commands::to_json(std::get<T>(r)));
}

}  // namespace

void register_video_commands(commands::CommandTable& table, const VideoEnv& env) {
  using commands::Args;
  using commands::Reply;
  table.add({"get_ffmpeg_path", {}, [env](const Args&) { return Reply::ok(get_ffmpeg_path(env)); }});
  table.add({"set_ffmpeg_path", {commands::text_arg("path")}, [env](const Args& a) {
               auto r = set_ffmpeg_path(a.text("path"), env);
               if (failed(r)) return Reply::fail(error_of(r));
               return Reply::ok(std::get<std::string>(r));
             }});
  table.add({"assemble_videos",
             {commands::record_arg("req", &commands::decode_assemble_videos_request)},
             [env](const Args& a) {
               return reply(assemble_videos(a.record<commands::AssembleVideosRequest>("req"), env));
             }});
  table.add({"mix_video_audio",
             {commands::record_arg("req", &commands::decode_mix_video_audio_request)},
             [env](const Args& a) {
               return reply(mix_video_audio(a.record<commands::MixVideoAudioRequest>("req"), env));
             }});
  table.add({"compose_final_video",
             {commands::record_arg("req", &commands::decode_compose_final_video_request)},
             [env](const Args& a) {
               return reply(compose_final_video(a.record<commands::ComposeFinalVideoRequest>("req"), env));
             }});
}

}  // namespace video

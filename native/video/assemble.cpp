/*
 * Both commands check their inputs, pick a free name in the output folder and let ffmpeg write to
 * a partial file, which takes the final name only after ffmpeg has exited with 0. Joining goes
 * through a list file that ffmpeg reads, first copying the streams and then, if that fails,
 * encoding them anew; the narration command needs a single run. Failures come back as an Error
 * with the text to show, and a failed run's partial file is removed.
 */
#include "video/assemble.h"

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/spawn.h"
#include "platform/text.h"
#include "shop/shop_folder.h"
#include "video/media_paths.h"
#include "video/text.h"

namespace video {

namespace {

using Args = std::vector<std::string>;

// These options stand before everything else. -y keeps ffmpeg from asking before it overwrites a
// file, and the log level keeps its error output short, since that output ends up in the failure
// texts.
Args with_common(Args tail) {
  Args args{"-y", "-hide_banner", "-loglevel", "error"};
  args.insert(args.end(), tail.begin(), tail.end());
  return args;
}

// The output options end with the container, since the partial file's name does not tell ffmpeg.
void add_output(Args& args, const fs::path& partial) {
  // Call this last: ffmpeg applies output options to the file name that follows them, so options
  // added later would miss this file.
  args.insert(args.end(), {"-f", "mp4", partial.string()});
}

// Returns the full error text, or nullopt on success. A folder that already exists is a success.
std::optional<std::string> create_folder(const fs::path& folder, const char* failure) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return failure + platform::os_error_text(ec.value());
  return std::nullopt;
}

}  // namespace

// The counts are tested before the disk is touched, so a request refused for its count creates no
// folder.
Result<AssembleVideosResult> assemble_videos(const AssembleVideosRequest& req, const VideoEnv& env) {
  if (req.input_paths.size() < 2) return Error{"至少需要 2 个视频片段才能拼接"};
  if (req.input_paths.size() > 50) return Error{"单次最多拼接 50 个视频片段"};

  const fs::path root(shop::expand_home(req.root_path));
  const fs::path out_dir = output_folder(root);
  if (auto e = create_folder(out_dir, "创建输出目录失败: ")) return Error{*e};

  std::vector<fs::path> inputs;
  for (const auto& sent : req.input_paths) {
    auto checked = check_input(sent, root, kClip);
    if (failed(checked)) return std::get<Error>(checked);
    inputs.push_back(std::get<fs::path>(checked));
  }

  // An existing film is not overwritten: if 成片.mp4 is there, the next one becomes 成片-001.mp4.
  const fs::path output = unique_output_path(out_dir, output_name(req.output_file_name, "图生视频-拼接成片"));
  const fs::path partial = partial_path(output);

  const fs::path tmp = temp_folder(root, "video-assemble");
  if (auto e = create_folder(tmp, "创建拼接临时目录失败: ")) return Error{*e};
  const fs::path list = tmp / ("concat_" + std::to_string(unix_millis()) + ".txt");
  // Here an empty string means success, unlike create_folder, where nullopt does.
  if (auto e = write_concat_list(list, inputs); !e.empty()) return Error{e};

  const std::string ffmpeg = get_ffmpeg_path(env);
  // -safe 0 is needed because the concat demuxer otherwise rejects absolute paths and names with
  // unusual characters.
  Args copy = with_common({"-f", "concat", "-safe", "0", "-i", list.string(), "-c", "copy"});
  add_output(copy, partial);
  auto run = platform::run_process(ffmpeg, copy);
  // A program that cannot be started ends the work here; encoding would need the same program.
  // Only a run that started and failed leads to the second attempt.
  if (!run.started)
    return Error{"启动 ffmpeg 失败，请确认已安装 ffmpeg 或把 ffmpeg 放到客户端同目录: " + run.start_error};

  std::string mode = "copy";
  if (run.exit_code != 0) {
    // Whatever the failed copy wrote is dropped before the second run uses the same partial path.
    remove_quietly(partial);
    // Clips with different codecs or sizes may defeat the copy, so both streams are encoded to one
    // format.
    Args reencode = with_common({"-f", "concat", "-safe", "0", "-i", list.string(), "-c:v", "libx264",
                                 "-pix_fmt", "yuv420p", "-c:a", "aac", "-movflags", "+faststart"});
    add_output(reencode, partial);
    // Reusing run means a final failure reports the encoder's output, not that of the copy.
    run = platform::run_process(ffmpeg, reencode);
    if (!run.started) return Error{"启动 ffmpeg 重编码失败: " + run.start_error};
    if (run.exit_code != 0) {
      remove_quietly(partial);
      return Error{"ffmpeg 拼接失败: " + output_text(run.err)};
    }
    mode = "reencode";
  }

  auto committed = commit_output(partial, output);
  if (failed(committed)) {
    remove_quietly(partial);
    return Error{"保存视频失败: " + error_of(committed)};
  }
  // The list has to outlast both ffmpeg runs, since each reads it.
  remove_quietly(list);
  // The path comes from the commit, not from output, and is made valid UTF-8 because a Linux file
  // name may hold any bytes.
  return AssembleVideosResult{platform::utf8_lossy(std::get<fs::path>(committed).string()), mode,
                              req.input_paths.size()};
}

// A film of 20 seconds with a narration of 12 gives 12 seconds, because of -shortest.
Result<MixVideoAudioResult> mix_video_audio(const MixVideoAudioRequest& req, const VideoEnv& env) {
  const fs::path root(shop::expand_home(req.root_path));
  InputCheck video(req.input_video_path, kVideo);
  InputCheck audio(req.input_audio_path, kAudio);
  // Each test is made for the film and then for the narration before the next test.
  if (auto e = video.exists()) return Error{*e};
  if (auto e = audio.exists()) return Error{*e};
  if (auto e = video.inside(root)) return Error{*e};
  if (auto e = audio.inside(root)) return Error{*e};
  if (auto e = video.type()) return Error{*e};
  if (auto e = audio.type()) return Error{*e};

  const fs::path out_dir = output_folder(root);
  if (auto e = create_folder(out_dir, "创建输出目录失败: ")) return Error{*e};
  const fs::path output = unique_output_path(out_dir, output_name(req.output_file_name, "图生视频-带口播"));
  const fs::path partial = partial_path(output);

  // The two maps take the picture from input 0 and the sound from input 1, so the film's own sound
  // is left out; swapping the -i options would break this.
  Args args =
      with_common({"-i", video.canonical().string(), "-i", audio.canonical().string(), "-map", "0:v:0",
                   "-map", "1:a:0", "-c:v", "copy", "-c:a", "aac", "-shortest", "-movflags", "+faststart"});
  add_output(args, partial);
  auto run = platform::run_process(get_ffmpeg_path(env), args);
  if (!run.started)
    return Error{"启动 ffmpeg 混音失败，请确认已安装 ffmpeg 或把 ffmpeg 放到客户端同目录: " +
                 run.start_error};
  if (run.exit_code != 0) {
    remove_quietly(partial);
    return Error{"ffmpeg 混入口播失败: " + output_text(run.err)};
  }
  auto committed = commit_output(partial, output);
  if (failed(committed)) {
    remove_quietly(partial);
    return Error{"保存视频失败: " + error_of(committed)};
  }
  return MixVideoAudioResult{platform::utf8_lossy(std::get<fs::path>(committed).string()), "audio_mix"};
}

}  // namespace video

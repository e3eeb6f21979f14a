#include "video/compose.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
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

Args common() { return {"-y", "-hide_banner", "-loglevel", "error"}; }

void append(Args& args, std::initializer_list<std::string> more) { args.insert(args.end(), more); }

void add_encode(Args& args) { append(args, {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"}); }

// How much of the machine a composition takes: every core but one, which stays with the window and the page.
std::size_t thread_budget() {
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return cores > 1 ? cores - 1 : 1;
}

// Shots normalised at once, and the encoder threads of each, within the budget.
std::size_t parallel_shots(std::size_t jobs) {
  return std::max<std::size_t>(1, std::min(jobs, thread_budget()));
}
std::size_t threads_per_shot(std::size_t jobs) {
  return std::max<std::size_t>(1, thread_budget() / parallel_shots(jobs));
}

// The niceness of every ffmpeg a composition starts: the children inherit it from the thread that spawns
// them.
constexpr int kComposeNiceness = 10;

void lower_this_thread_priority() {
  // On Linux the nice value belongs to the thread; threads it starts and children it spawns inherit it.
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), kComposeNiceness);
}

// Outputs being composed now, by requested path: a second composition of the same film waits for none and
// is refused, so two runs never race for one name.
std::mutex inflight_lock;
std::set<std::string> inflight;

class OutputClaim {
 public:
  explicit OutputClaim(std::string key) : key_(std::move(key)) {
    std::lock_guard<std::mutex> hold(inflight_lock);
    taken_ = inflight.insert(key_).second;
  }
  ~OutputClaim() {
    if (!taken_) return;
    std::lock_guard<std::mutex> hold(inflight_lock);
    inflight.erase(key_);
  }
  OutputClaim(const OutputClaim&) = delete;
  OutputClaim& operator=(const OutputClaim&) = delete;
  bool taken() const { return taken_; }

 private:
  std::string key_;
  bool taken_ = false;
};

bool given(const std::optional<std::string>& path) { return path && !trim_unicode(*path).empty(); }

std::string shot_file_name(size_t k) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "shot_%03zu.mp4", k);
  return buf;
}

// Whether the clip has a sound track. The probe needs ffprobe: without it every clip would pass for silent
// and its sound would be replaced by silence, so a missing ffprobe is an error instead.
Result<bool> probe_sound(const std::string& ffprobe, const fs::path& clip) {
  auto run = platform::run_process(ffprobe, {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                             "stream=index", "-of", "csv=p=0", clip.string()});
  if (!run.started)
    return Error{"启动 ffprobe 检测分镜声音失败，请确认 ffprobe 与 ffmpeg 在同一目录或在 PATH 中: " +
                 run.start_error};
  return run.exit_code == 0 && !trim_unicode(run.out).empty();
}

// One shot to normalise, and how that went.
struct ShotOutcome {
  bool failed = false;
  bool remove_run = false;  // the run folder goes with the failure
  std::string error;
};
struct ShotJob {
  const ComposeFinalVideoShotRequest* shot;
  fs::path clip;
  std::optional<fs::path> narration;
  fs::path shot_file;
  ShotOutcome outcome;
};

// Re-encodes one shot to H.264 + AAC with exactly one sound track: its own, its narration over it (or alone),
// or a generated stereo silence.
ShotOutcome normalise_shot(const ShotJob& job, const std::string& ffmpeg, const std::string& ffprobe,
                           const std::string& narration_gain, const std::string& threads) {
  auto sound = probe_sound(ffprobe, job.clip);
  if (failed(sound)) return {true, false, error_of(sound)};
  const bool has_sound = std::get<bool>(sound);
  const auto& narration = job.narration;

  Args args = common();
  append(args, {"-i", job.clip.string()});
  if (!narration && has_sound) {
    append(args, {"-map", "0:v:0", "-map", "0:a:0"});
    add_encode(args);
    append(args, {"-threads", threads, "-movflags", "+faststart"});
  } else if (!narration) {
    append(args, {"-f", "lavfi", "-i", "anullsrc=channel_layout=stereo:sample_rate=44100", "-map", "0:v:0",
                  "-map", "1:a:0"});
    add_encode(args);
    append(args, {"-threads", threads, "-shortest", "-movflags", "+faststart"});
  } else if (has_sound) {
    append(args, {"-i", narration->string(), "-filter_complex",
                  "[1:a:0]volume=" + narration_gain +
                      "[narr];[0:a:0][narr]amix=inputs=2:duration=first:dropout_transition=0[a]",
                  "-map", "0:v:0", "-map", "[a]"});
    add_encode(args);
    append(args, {"-threads", threads, "-shortest", "-movflags", "+faststart"});
  } else {
    append(args, {"-i", narration->string(), "-filter_complex", "[1:a:0]volume=" + narration_gain + "[a]",
                  "-map", "0:v:0", "-map", "[a]"});
    add_encode(args);
    append(args, {"-threads", threads, "-shortest", "-movflags", "+faststart"});
  }
  args.push_back(job.shot_file.string());

  auto run = platform::run_process(ffmpeg, args);
  if (!run.started) return {true, false, "启动 ffmpeg 标准化分镜失败: " + run.start_error};
  if (run.exit_code != 0)
    return {true, true,
            "分镜 " + std::to_string(job.shot->index) + "（" + job.shot->title.value_or("分镜") +
                "）合成失败: " + output_text(run.err)};
  return {};
}

// Runs `work` on every job, on at most `parallel_shots` threads; once one fails, jobs not yet started are
// left alone (only the first failure in order is reported, and a later one cannot come first).
void run_side_by_side(std::vector<ShotJob>& jobs, const std::function<void(ShotJob&)>& work) {
  const std::size_t threads = parallel_shots(jobs.size());
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  auto take = [&] {
    for (std::size_t i; !stop.load() && (i = next.fetch_add(1)) < jobs.size();) {
      work(jobs[i]);
      if (jobs[i].outcome.failed) stop.store(true);
    }
  };
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(take);
  take();
  for (auto& t : pool) t.join();
}

}  // namespace

std::string shortest_float(float v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string shortest_double(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string three_decimals(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
  return std::string(buf, r.ptr);
}

std::string bgm_filter(double duration, float volume) {
  const double d = std::max(duration, 0.01);
  const double f = std::min(d, 1.0);
  const double s = std::max(d - f, 0.0);
  return "atrim=0:" + three_decimals(d) + ",asetpts=PTS-STARTPTS,volume=" + shortest_float(volume) +
         ",afade=t=out:st=" + three_decimals(s) + ":d=" + three_decimals(f);
}

Result<double> media_duration(const std::string& ffmpeg, const std::string& path) {
  auto run = platform::run_process(ffprobe_path(ffmpeg), {"-v", "error", "-show_entries", "format=duration",
                                                          "-of", "default=noprint_wrappers=1:nokey=1", path});
  if (!run.started) return Error{"启动 ffprobe 读取媒体时长失败: " + run.start_error};
  if (run.exit_code != 0) return Error{"读取媒体时长失败: " + output_text(run.err)};
  const std::string text = trim_unicode(run.out);
  double value = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) value = 0;
  if (!(value > 0)) return Error{"读取媒体时长失败: 时长无效 " + shortest_double(value)};
  return value;
}

namespace {

Result<ComposeFinalVideoResult> compose(const ComposeFinalVideoRequest& req, const VideoEnv& env,
                                        const ComposeProgress& progress) {
  if (req.shots.empty()) return Error{"至少需要 1 个已保存到本地的分镜视频才能合成"};
  if (req.shots.size() > 50) return Error{"单次最多合成 50 个视频片段"};

  const fs::path root(shop::expand_home(req.root_path));
  const fs::path out_dir = output_folder(root);
  std::error_code ec;
  fs::create_directories(out_dir, ec);
  if (ec) return Error{"创建输出目录失败: " + os_error_words(ec.value())};
  const std::string requested_name = output_name(req.output_file_name, "图生视频-完整成片");
  OutputClaim claim((out_dir / requested_name).string());
  if (!claim.taken()) return Error{"该成片正在合成中，请等待当前合成完成后再试"};
  // Absolute, because the concat demuxer reads relative list entries against the list's own folder.
  const fs::path run_dir =
      fs::absolute(temp_folder(root, "video-compose") / ("compose_" + std::to_string(unix_millis())), ec);
  if (!ec) fs::create_directories(run_dir, ec);
  if (ec) return Error{"创建合成临时目录失败: " + os_error_words(ec.value())};

  const fs::path output = unique_output_path(out_dir, requested_name);
  const fs::path partial = partial_path(output);
  const std::string ffmpeg = get_ffmpeg_path(env);
  const std::string ffprobe = ffprobe_path(ffmpeg);

  const float music_volume = std::clamp(req.bgm_volume.value_or(0.22f), 0.0f, 1.0f);
  const float narration_volume = std::clamp(req.narration_volume.value_or(1.0f), 0.0f, 3.0f);
  const std::string narration_gain = shortest_float(narration_volume);

  std::vector<const ComposeFinalVideoShotRequest*> shots;
  for (const auto& s : req.shots) shots.push_back(&s);
  std::stable_sort(shots.begin(), shots.end(), [](auto* a, auto* b) { return a->index < b->index; });

  // Every input is checked before any work starts; then the shots, independent of each other, are probed
  // and normalised side by side, at most one per core.
  std::vector<ShotJob> jobs;
  bool any_shot_narration = false;
  for (size_t k = 1; k <= shots.size(); ++k) {
    const auto& shot = *shots[k - 1];
    auto clip = check_input(shot.video_path, root, kVideo);
    if (failed(clip)) return std::get<Error>(clip);
    std::optional<fs::path> narration;
    if (given(shot.narration_path)) {
      auto checked = check_audio_path(*shot.narration_path, root);
      if (failed(checked)) return std::get<Error>(checked);
      narration = std::get<fs::path>(checked);
    }
    any_shot_narration = any_shot_narration || narration.has_value();
    jobs.push_back({&shot, std::get<fs::path>(clip), narration, run_dir / shot_file_name(k), {}});
  }
  std::optional<fs::path> narration;
  if (!any_shot_narration && given(req.global_narration_path)) {
    auto checked = check_audio_path(*req.global_narration_path, root);
    if (failed(checked)) return std::get<Error>(checked);
    narration = std::get<fs::path>(checked);
  }
  std::optional<fs::path> music;
  if (given(req.background_music_path)) {
    auto checked = check_audio_path(*req.background_music_path, root);
    if (failed(checked)) return std::get<Error>(checked);
    music = std::get<fs::path>(checked);
  }

  std::atomic<std::size_t> done{0};
  const std::string threads = std::to_string(threads_per_shot(jobs.size()));
  run_side_by_side(jobs, [&](ShotJob& job) {
    job.outcome = normalise_shot(job, ffmpeg, ffprobe, narration_gain, threads);
    if (!job.outcome.failed && progress) progress(done.fetch_add(1) + 1, jobs.size());
  });
  // The first failure in storyboard order is the one reported, as if the shots had run one after another.
  std::vector<fs::path> shot_files;
  for (const auto& job : jobs) {
    if (job.outcome.failed) {
      if (job.outcome.remove_run) remove_tree_quietly(run_dir);
      return Error{job.outcome.error};
    }
    shot_files.push_back(job.shot_file);
  }

  fs::path base = shot_files.front();
  if (shot_files.size() > 1) {
    const fs::path list = run_dir / "concat.txt";
    if (auto e = write_concat_list(list, shot_files); !e.empty()) return Error{e};
    base = run_dir / "base_concat.mp4";
    Args args = common();
    append(args, {"-f", "concat", "-safe", "0", "-i", list.string(), "-c", "copy", base.string()});
    auto run = platform::run_process(ffmpeg, args);
    if (!run.started) return Error{"启动 ffmpeg 拼接失败: " + run.start_error};
    if (run.exit_code != 0) {
      remove_tree_quietly(run_dir);
      return Error{"ffmpeg 拼接分镜失败: " + output_text(run.err)};
    }
  }

  ComposeFinalVideoResult result;
  result.input_count = req.shots.size();
  result.has_narration = any_shot_narration || narration.has_value();
  result.has_background_music = music.has_value();

  if (!narration && !music) {
    fs::copy_file(base, partial, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      remove_quietly(partial);
      return Error{"保存合成视频失败: " + os_error_words(ec.value())};
    }
    auto committed = commit_output(partial, output);
    if (failed(committed)) {
      remove_quietly(partial);
      return Error{"保存合成视频失败: " + error_of(committed)};
    }
    remove_tree_quietly(run_dir);
    result.output_path = platform::utf8_lossy(std::get<fs::path>(committed).string());
    result.mode = "concat_only";
    return result;
  }

  Args args = common();
  append(args, {"-i", base.string()});
  if (narration) append(args, {"-i", narration->string()});
  std::vector<std::string> parts;
  std::string labels = "[0:a]";
  int count = 1;
  if (narration) {
    parts.push_back("[1:a]volume=" + narration_gain + "[narr]");
    labels += "[narr]";
    ++count;
  }
  if (music) {
    append(args, {"-stream_loop", "-1", "-i", music->string()});
    auto duration = media_duration(ffmpeg, base.string());
    if (failed(duration)) return std::get<Error>(duration);
    const int input = narration ? 2 : 1;
    parts.push_back("[" + std::to_string(input) + ":a]" +
                    bgm_filter(std::get<double>(duration), music_volume) + "[bgm]");
    labels += "[bgm]";
    ++count;
  }
  parts.push_back(labels + "amix=inputs=" + std::to_string(count) +
                  ":duration=first:dropout_transition=0[a]");
  std::string filter;
  for (const auto& p : parts) filter += (filter.empty() ? "" : ";") + p;

  append(args, {"-filter_complex", filter, "-map", "0:v:0", "-map", "[a]", "-c:v", "copy", "-c:a", "aac",
                "-shortest", "-movflags", "+faststart", "-f", "mp4", partial.string()});
  auto run = platform::run_process(ffmpeg, args);
  if (!run.started) return Error{"启动 ffmpeg 终混失败: " + run.start_error};
  if (run.exit_code != 0) {
    remove_quietly(partial);
    remove_tree_quietly(run_dir);
    return Error{"ffmpeg 合成完整视频失败: " + output_text(run.err)};
  }
  auto committed = commit_output(partial, output);
  if (failed(committed)) {
    remove_quietly(partial);
    return Error{"保存合成视频失败: " + error_of(committed)};
  }
  remove_tree_quietly(run_dir);
  result.output_path = platform::utf8_lossy(std::get<fs::path>(committed).string());
  result.mode = music ? "compose_with_bgm" : "compose_with_narration";
  return result;
}

}  // namespace

Result<ComposeFinalVideoResult> compose_final_video(const ComposeFinalVideoRequest& req, const VideoEnv& env,
                                                    const ComposeProgress& progress) {
  // The work runs on a thread of lower priority, so every ffmpeg it starts yields to the window.
  std::optional<Result<ComposeFinalVideoResult>> result;
  std::thread worker([&] {
    lower_this_thread_priority();
    result.emplace(compose(req, env, progress));
  });
  worker.join();
  return std::move(*result);
}

}  // namespace video

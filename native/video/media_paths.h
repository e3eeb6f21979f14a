#pragma once
// What the video commands read and write: input checks, the output folder and never-overwriting output names,
// the temporary folders under "用户数据", and ffmpeg concat list files.

#include <filesystem>
#include <string>
#include <vector>

#include "video/ffmpeg_location.h"

namespace video {

namespace fs = std::filesystem;

bool is_video_type(const fs::path& p);
bool is_audio_type(const fs::path& p);

// The kind of an input and the messages of its checks, each followed by the path as sent.
struct InputKind {
  const char* missing;
  const char* outside;
  const char* bad_type;
  const char* unresolved;  // followed by the system error
  bool (*type_ok)(const fs::path&);
};
extern const InputKind kClip;  // a clip of assemble_videos ("视频片段不存在: ", ...)
extern const InputKind kVideo;  // a film of mix_video_audio and compose_final_video ("视频文件不存在: ", ...)
extern const InputKind kAudio;  // narration and music ("音频文件不存在: ", ...)

// One input under check. The canonical path is taken right after the file is found, and the containment test
// and ffmpeg both use it, so what was checked is what is read.
class InputCheck {
 public:
  InputCheck(std::string sent, const InputKind& kind);
  // An existing regular file (a leading "~" expanded), then its canonical path.
  std::optional<std::string> exists();
  // Inside the shop root.
  std::optional<std::string> inside(const fs::path& root) const;
  // Of an accepted type (the extension of the path as sent, lower-cased).
  std::optional<std::string> type() const;
  const fs::path& canonical() const { return canonical_; }

 private:
  std::string sent_;
  const InputKind& kind_;
  fs::path expanded_;
  fs::path canonical_;
};

// All tests of one input in order; the canonical path or the first failure.
Result<fs::path> check_input(const std::string& sent, const fs::path& root, const InputKind& kind);
inline Result<fs::path> check_audio_path(const std::string& sent, const fs::path& root) {
  return check_input(sent, root, kAudio);
}

// The shop root joined with "功能图/商品视频".
fs::path output_folder(const fs::path& root);
// The shop root joined with "用户数据" and `name` ("video-assemble", "video-compose").
fs::path temp_folder(const fs::path& root, const char* name);

// Drops \ / : * ? " < > | and line breaks, trims white space, falls back to the default.
std::string sanitize_name(const std::string& name, const std::string& fallback);
// The output file name: the cleaned request with ".mp4" unless it already ends in it (any letter case).
std::string output_name(const std::string& requested, const std::string& fallback);
// A path in `folder` with the cleaned name or a numbered variant that did not exist when it was chosen.
fs::path unique_output_path(const fs::path& folder, const std::string& file_name);

// One quoted value of a concat list line: the path in single quotes, each ' written as '\''. A path with
// a control character (a line break would start a new directive) has no quoted form: nullopt.
std::optional<std::string> quote_concat_path(const std::string& path);

// Writes the list file "file '<path>'\n" per input. Nothing is created when a path cannot be quoted.
// Empty on success, else the error text.
std::string write_concat_list(const fs::path& list_file, const std::vector<fs::path>& inputs);

// Unix time now, in milliseconds and in seconds.
long long unix_millis();
long long unix_seconds();

// Where an encode writes before it is moved to its final name: a hidden name beside the output that does not
// end in ".mp4", so an unfinished file never shows in the gallery. ffmpeg is told the container with "-f
// mp4".
fs::path partial_path(const fs::path& output);

// Moves a finished partial file to the output name without replacing anything: when that name was taken
// meanwhile, the next free numbered name is used. Answers the final path.
Result<fs::path> commit_output(const fs::path& partial, const fs::path& output);

// Removes a file, ignoring errors.
void remove_quietly(const fs::path& p);
void remove_tree_quietly(const fs::path& p);

}  // namespace video

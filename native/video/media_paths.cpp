/*
 * Checks the files the video commands take in, picks names for what they write and builds the list
 * that ffmpeg's concat demuxer reads. An input is tested for existence, place and type, and its
 * canonical path comes out. An output is written under the name from partial_path and moved by
 * commit_output, which turns to unique_output_path when the wanted name is taken. Choosing a name
 * reserves nothing; only the final move settles who gets it.
 */
#include "video/media_paths.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fstream>

#include "platform/files.h"
#include "platform/spawn.h"
#include "platform/text.h"
#include "shop/shop_folder.h"
#include "video/text.h"

namespace video {

namespace {

bool extension_in(const fs::path& p, std::initializer_list<const char*> types) {
  std::string ext = p.extension().string();
  // The extension includes its dot, so fewer than two characters means none ("clip") or a lone dot
  // ("clip."). "clip.MP4" is compared as "mp4".
  if (ext.size() < 2) return false;
  ext = lower_ascii(ext.substr(1));
  for (const char* t : types)
    if (ext == t) return true;
  return false;
}

// Links are not followed: a dangling link still occupies its name, and the move in commit_output
// would fail on it.
bool entry_exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// Stem and extension as the file-name rules split them: a name that starts with a dot and has no other dot is
// all stem.
void split_name(const std::string& name, std::string& stem, std::string& ext) {
  auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) {
    stem = name;
    // A name without an extension is given mp4, so ".mp4" alone is all stem and becomes
    // ".mp4.mp4".
    ext = "mp4";
  } else {
    stem = name.substr(0, dot);
    ext = name.substr(dot + 1);
  }
  if (stem.empty()) stem = "assembled";
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Pads but never cuts: 7 at width 3 gives "007", 1000 at width 3 stays "1000".
std::string pad(unsigned long long n, size_t width) {
  std::string s = std::to_string(n);
  if (s.size() < width) s.insert(0, width - s.size(), '0');
  return s;
}

}  // namespace

const InputKind kClip{"视频片段不存在: ", "视频片段不在项目目录内: ", "不支持的视频格式: ",
                      "解析视频路径失败: ", &is_video_type};
const InputKind kVideo{"视频文件不存在: ", "视频文件不在项目目录内: ", "不支持的视频格式: ",
                       "解析视频路径失败: ", &is_video_type};
const InputKind kAudio{"音频文件不存在: ", "音频文件不在项目目录内: ", "不支持的音频格式: ",
                       "解析音频路径失败: ", &is_audio_type};

bool is_video_type(const fs::path& p) { return extension_in(p, {"mp4", "mov", "m4v", "mkv", "webm"}); }
bool is_audio_type(const fs::path& p) { return extension_in(p, {"mp3", "wav", "m4a", "aac", "ogg", "flac"}); }

// The kind is kept by reference and must outlive the check, as the three constants above do.
InputCheck::InputCheck(std::string sent, const InputKind& kind) : sent_(std::move(sent)), kind_(kind) {}

std::optional<std::string> InputCheck::exists() {
  // ".." is resolved by the text first, as every containment check does; the file found is then pinned by its
  // canonical path.
  expanded_ = fs::path(shop::expand_home(sent_)).lexically_normal();
  std::error_code ec;
  if (!fs::is_regular_file(expanded_, ec)) return kind_.missing + sent_;
  // Links are resolved here, so the containment test judges the place of the real file and not
  // that of a link to it.
  canonical_ = fs::canonical(expanded_, ec);
  if (ec) return kind_.unresolved + platform::os_error_text(ec.value());
  return std::nullopt;
}

std::optional<std::string> InputCheck::inside(const fs::path& root) const {
  if (!shop::is_within(canonical_, root)) return kind_.outside + sent_;
  return std::nullopt;
}

std::optional<std::string> InputCheck::type() const {
  if (!kind_.type_ok(expanded_)) return kind_.bad_type + sent_;
  return std::nullopt;
}

Result<fs::path> check_input(const std::string& sent, const fs::path& root, const InputKind& kind) {
  InputCheck c(sent, kind);
  // exists() must run first: it fills the canonical path that inside() tests and the expanded path
  // that type() tests.
  if (auto e = c.exists()) return Error{*e};
  if (auto e = c.inside(root)) return Error{*e};
  if (auto e = c.type()) return Error{*e};
  return c.canonical();
}

fs::path output_folder(const fs::path& root) { return root / shop::map_category("gallery/tusheng-shipin"); }

fs::path temp_folder(const fs::path& root, const char* name) { return root / "用户数据" / name; }

std::string sanitize_name(const std::string& name, const std::string& fallback) {
  std::string kept;
  // Working byte by byte does not harm UTF-8 names, since the dropped characters are ASCII and no
  // byte of a multibyte character is. "a/b:c" becomes "abc".
  for (char c : name) {
    switch (c) {
      case '\\':
      case '/':
      case ':':
      case '*':
      case '?':
      case '"':
      case '<':
      case '>':
      case '|':
      case '\r':
      case '\n':
        break;
      default:
        kept += c;
    }
  }
  // Trimming comes after the dropping, so a name like "/ " ends up empty and gets the fallback.
  kept = trim_unicode(kept);
  return kept.empty() ? fallback : kept;
}

std::string output_name(const std::string& requested, const std::string& fallback) {
  const std::string lower = lower_ascii(requested);
  // The fallback gets its own ".mp4" here because this branch appends nothing afterwards.
  if (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".mp4") == 0)
    return sanitize_name(requested, fallback + ".mp4");
  return sanitize_name(requested, fallback) + ".mp4";
}

fs::path unique_output_path(const fs::path& folder, const std::string& file_name) {
  const std::string name = sanitize_name(file_name, "assembled.mp4");
  std::string stem, ext;
  split_name(name, stem, ext);

  // A free name is used unnumbered. If "film.mp4" is taken, the defaults below lead to
  // "film-001.mp4".
  fs::path candidate = folder / (stem + "." + ext);
  if (!entry_exists(candidate)) return candidate;

  // The last numbering group: "-" or "." followed by 3 or more digits that end the stem or meet "-" or ".".
  std::string prefix = stem, sep = "-", suffix;
  unsigned long long start = 1;
  size_t width = 3;
  // The scan runs to the end of the stem, so a later group overrides an earlier one.
  // "shot-012-final" splits into "shot", "-", 012 and "-final", and the next try is
  // "shot-013-final".
  for (size_t i = 0; i < stem.size(); ++i) {
    if (stem[i] != '-' && stem[i] != '.') continue;
    size_t j = i + 1;
    while (j < stem.size() && is_digit(stem[j])) ++j;
    const size_t digits = j - i - 1;
    if (digits < 3) continue;
    if (j != stem.size() && stem[j] != '-' && stem[j] != '.') continue;
    prefix = stem.substr(0, i);
    sep = std::string(1, stem[i]);
    suffix = stem.substr(j);
    width = digits;
    const std::string run = stem.substr(i + 1, digits);
    unsigned long long v = 0;
    bool fits = true;
    for (char c : run) {
      v = v * 10 + static_cast<unsigned>(c - '0');
      // Testing after each digit stops a long run before v can overflow. Such a run restarts the
      // numbering at 1 but keeps its width.
      if (v > 0xFFFFFFFFull) {
        fits = false;
        break;
      }
    }
    start = fits ? v + 1 : 1;
  }
  // A start above 9999, as from "film-20240101", skips the loop and goes straight to the name with
  // the time in it. That name is not tested for existence.
  for (unsigned long long n = start; n <= 9999; ++n) {
    candidate = folder / (prefix + sep + pad(n, width) + suffix + "." + ext);
    if (!entry_exists(candidate)) return candidate;
  }
  return folder / (prefix + sep + std::to_string(unix_seconds()) + suffix + "." + ext);
}

std::optional<std::string> quote_concat_path(const std::string& path) {
  // The concat demuxer reads one directive per line, so a line break (or any control character) in a path
  // could add directives of its own. Such a path is refused rather than altered.
  if (has_control_char(path)) return std::nullopt;
  // A single-quoted value has no escape inside it, so each quote closes the text, adds an escaped
  // quote and reopens: it's becomes 'it'\''s'.
  std::string out = "'";
  for (char c : path) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  out += "'";
  return out;
}

std::string write_concat_list(const fs::path& list_file, const std::vector<fs::path>& inputs) {
  // The whole text is built before the file is opened, so a refused path also leaves an earlier
  // list untouched.
  std::string text;
  for (const auto& p : inputs) {
    auto quoted = quote_concat_path(p.string());
    if (!quoted)
      return "路径含有换行或其他控制字符，不能写入 concat list: " + platform::utf8_lossy(p.string());
    text += "file " + *quoted + "\n";
  }
  int fd = open(list_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return "创建 concat list 失败: " + platform::os_error_text(errno);
  int e = 0;
  if (!platform::write_all(fd, text.data(), text.size(), e)) {
    // The write error is kept in e because close may change errno.
    close(fd);
    return "写入 concat list 失败: " + platform::os_error_text(e);
  }
  // A failed close counts as a failed write, since some file systems report delayed write errors
  // only then.
  if (close(fd) != 0) return "写入 concat list 失败: " + platform::os_error_text(errno);
  return {};
}

long long unix_millis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

long long unix_seconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

fs::path partial_path(const fs::path& output) {
  // Unique to this run: two encodes aiming at one name never write into the same partial file.
  static std::atomic<unsigned long long> counter{0};
  // The process id separates programs and the counter separates calls within one: "film.mp4" may
  // become ".film.mp4.4321-1.part".
  const std::string token = std::to_string(::getpid()) + "-" + std::to_string(++counter);
  return output.parent_path() / ("." + output.filename().string() + "." + token + ".part");
}

Result<fs::path> commit_output(const fs::path& partial, const fs::path& output) {
  fs::path target = output;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The test for a taken name and the move are a single step, so no other writer can slip in
    // between. Both paths must lie on one file system, which partial_path ensures by staying in
    // the output's folder.
    if (renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return target;
    int e = errno;
    if (e == EINVAL || e == ENOSYS || e == ENOTSUP) {
      // The file system cannot rename without replacing: a hard link fails on a taken name just the same.
      if (link(partial.c_str(), target.c_str()) == 0) {
        unlink(partial.c_str());
        return target;
      }
      // The error of the link replaces that of the rename, so a taken name reaches the retry below
      // in either case.
      e = errno;
    }
    // Only a taken name is worth another try. On any error the partial file stays where it is, for
    // the caller to remove.
    if (e != EEXIST) return Error{os_error_words(e)};
    // The new name is worked out from the requested output, not from the last target, so numbering
    // always continues from the request.
    target = unique_output_path(output.parent_path(), output.filename().string());
  }
  return Error{os_error_words(EEXIST)};
}

void remove_quietly(const fs::path& p) {
  // Passing an error code keeps file system failures from throwing; a file that is already gone is
  // no error either.
  std::error_code ec;
  fs::remove(p, ec);
}

void remove_tree_quietly(const fs::path& p) {
  std::error_code ec;
  fs::remove_all(p, ec);
}

}  // namespace video

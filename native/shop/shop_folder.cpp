/*
 * Defines the folder layout of a shop, translates category keys into on-disk names, checks paths
 * and creates the folders. The tables at the top feed the category mapping, the folder creation
 * and the metadata file alike, so a change there reaches all three. Creating the full structure
 * makes fixed folders first and writes the metadata last, since that file lives in one of them.
 * Folders named by the caller take a stricter route: each entry is checked as text, then created
 * step by step from open directory handles.
 */
#include "shop/shop_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <system_error>

#include "platform/known_folders.h"
#include "shop/fs_util.h"

namespace shop {

namespace fs = std::filesystem;

// Pairs a key used in category paths with the folder name on disk, so "materials" maps to "素材库".
const std::array<FolderKey, 6> PROJECT_FOLDER_NAMES = {{
    {"works", "作品库"},
    {"materials", "素材库"},
    {"gallery", "功能图"},
    {"videos", "视频"},
    {"drafts", "草稿"},
    {"userData", "用户数据"},
}};

// The slug appears in category paths and in the metadata file, the label is the folder on disk.
// Changing a label makes the mapping point to a new folder, while an existing one keeps its old
// name.
const std::array<GalleryDir, 17> GALLERY_DIR_LABELS = {{
    {"quanneng-huitu", "全能绘图"},
    {"huitu-yingqing", "绘图引擎"},
    {"zhineng-huanzhuang", "模特与展示"},
    {"zhutu-shengcheng", "超能主图"},
    {"rongru-beijing", "智能融图"},
    {"zhutu-haibao", "主图海报"},
    {"shengcheng-mote", "模特系统"},
    {"xiangqingye-chaoneng", "超能详情"},
    {"xiangqingye-linggan", "详情页-灵感"},
    {"xiangqingye-fuke", "详情页-复刻"},
    {"xiangqingye-tihuan", "详情页-替换"},
    {"maijiaxiu-shengcheng", "买家秀"},
    {"zhineng-tuotu", "智能拓图"},
    {"jubu-xiufu", "局部修复"},
    {"baidi-tu", "白底图生成"},
    {"tusheng-shipin", "商品视频"},
    {"mass-banchengpin", "MASS-半成品"},
}};

const std::array<const char*, 6> WORKS_CATEGORIES = {"服装", "家居", "家电", "3C", "母婴", "其它"};
const std::array<const char*, 5> WORKS_SCENE_TYPES = {"详情页套图", "节日图", "海报图", "应用场景图", "主图"};
const std::array<const char*, 4> MATERIAL_TYPES = {"模特", "白底图", "背景素材", "主体素材"};

namespace {

constexpr const char* kGalleryFolder = "功能图";
constexpr const char* kUserDataFolder = "用户数据";

// Empty pieces are kept: "a//b" gives "a", "" and "b". Even an empty text gives one piece, so
// callers may read element 0 without a test.
std::vector<std::string> split(std::string_view s, bool backslash_too) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == '/' || (backslash_too && c == '\\')) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

}  // namespace

// Accepts either separator and either naming, and returns the on-disk form. "\gallery\baidi-tu/"
// becomes "gallery/baidi-tu" after trimming, then "功能图/白底图生成". Unknown segments pass through
// unchanged, and this function does not look for "..".
std::string map_category(std::string_view category) {
  std::string s(category);
  for (char& c : s)
    if (c == '\\') c = '/';
  const auto first = s.find_first_not_of('/');
  // An empty category, or one made only of separators, gives an empty text, which
  // validate_relative_path refuses.
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of('/');
  s = s.substr(first, last - first + 1);

  std::vector<std::string> segs = split(s, false);
  for (const auto& k : PROJECT_FOLDER_NAMES) {
    if (segs[0] == k.key) {
      segs[0] = k.folder;
      break;
    }
  }
  // Compares the name after the first replacement, so a gallery slug is translated whether the
  // caller wrote "gallery" or "功能图". Only the second segment is looked up.
  if (segs[0] == kGalleryFolder && segs.size() > 1) {
    for (const auto& g : GALLERY_DIR_LABELS) {
      if (segs[1] == g.slug) {
        segs[1] = g.folder;
        break;
      }
    }
  }
  std::string out;
  for (std::size_t i = 0; i < segs.size(); ++i) {
    if (i) out += '/';
    out += segs[i];
  }
  return out;
}

std::string expand_home(const std::string& path) {
  if (path.empty() || path[0] != '~') return path;
  // Without a known home folder the text is returned with its "~" intact.
  const fs::path home = platform::profile_dir();
  if (home.empty()) return path;
  std::size_t i = path.find_first_not_of('~');
  std::string rest = i == std::string::npos ? std::string() : path.substr(i);
  // The slashes after "~" must go, because join_path would let an absolute right part replace the
  // home folder. "~/shop" is reduced to "shop" and then joined.
  const auto j = rest.find_first_not_of('/');
  rest = j == std::string::npos ? std::string() : rest.substr(j);
  if (rest.empty()) return home.string();
  return join_path(home, rest).string();
}

std::optional<std::string> validate_relative_path(const std::string& category) {
  if (category.empty()) return std::string("路径不能为空");
  // Both separators split here, so "a\..\b" is refused as well. Only a whole ".." segment counts,
  // and a name such as "a..b" passes.
  for (const auto& seg : split(category, true)) {
    if (seg == "..") return "非法路径片段: " + category;
  }
  return std::nullopt;
}

std::optional<std::string> validate_dir_name(const std::string& name) {
  if (name.empty()) return std::string("目录名不能为空");
  if (name == "." || name == "..") return std::string("非法目录名");
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
    return "目录名不能包含路径分隔符: " + name;
  if (name.find(':') != std::string::npos) return "目录名不能包含冒号: " + name;
  return std::nullopt;
}

// Strips either separator from both ends and leaves inner ones alone. A text of separators only
// becomes empty.
std::string trim_path_separators(std::string_view s) {
  const auto first = s.find_first_not_of("/\\");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of("/\\");
  return std::string(s.substr(first, last - first + 1));
}

bool is_within(const fs::path& path, const fs::path& root) {
  std::error_code ec;
  const fs::path canon_root = fs::canonical(root, ec);
  if (ec) return false;
  const fs::path normal = path.lexically_normal();
  fs::path canon = fs::canonical(normal, ec);
  // An existing path is judged by its fully resolved form, so a link inside the root that leads
  // elsewhere does not count as within.
  if (!ec) return starts_with_components(canon, canon_root);

  // A target that does not exist yet is judged by its nearest existing ancestor. With root /s and
  // only /s on disk, /s/new/x climbs to /s and is accepted.
  fs::path cur = normal;
  for (;;) {
    if (!cur.empty() && metadata_readable(cur)) break;
    fs::path parent = cur.parent_path();
    // Ends the climb: a relative path runs out of parents, and "/" is its own parent, which would
    // otherwise loop forever.
    if (parent.empty() || parent == cur) return false;
    cur = parent;
  }
  canon = fs::canonical(cur, ec);
  if (ec) return false;
  return starts_with_components(canon, canon_root);
}

std::string rfc3339_utc(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const auto ns_total = duration_cast<nanoseconds>(t.time_since_epoch()).count();
  std::int64_t secs = ns_total / 1'000'000'000;
  std::int64_t ns = ns_total % 1'000'000'000;
  // Division truncates toward zero, so a time before 1970 leaves a negative remainder. Half a
  // second before the epoch gives 0 and -500000000, corrected here to -1 second and 500000000 ns,
  // written as 23:59:59.500.
  if (ns < 0) {
    ns += 1'000'000'000;
    secs -= 1;
  }
  const std::time_t tt = static_cast<std::time_t>(secs);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  std::string out = buf;
  // The fraction takes the shortest of 3, 6 or 9 digits that loses nothing: 250000000 ns gives
  // ".250", 250000 ns ".000250" and 1500 ns ".000001500". A whole second has no fraction.
  if (ns != 0) {
    char frac[16];
    if (ns % 1'000'000 == 0) {
      std::snprintf(frac, sizeof frac, ".%03lld", static_cast<long long>(ns / 1'000'000));
    } else if (ns % 1'000 == 0) {
      std::snprintf(frac, sizeof frac, ".%06lld", static_cast<long long>(ns / 1'000));
    } else {
      std::snprintf(frac, sizeof frac, ".%09lld", static_cast<long long>(ns));
    }
    out += frac;
  }
  return out + "+00:00";
}

std::string initial_project_meta(const std::string& root_path, std::chrono::system_clock::time_point now) {
  OrderedJson meta;
  meta["createdAt"] = rfc3339_utc(now);
  meta["galleryDirs"] = OrderedJson::array();
  for (const auto& g : GALLERY_DIR_LABELS) meta["galleryDirs"].push_back(g.slug);
  meta["materialDirs"] = OrderedJson::array();
  for (const char* m : MATERIAL_TYPES) meta["materialDirs"].push_back(m);
  // Stores the root as the caller gave it, with "~" not expanded, and repaired where needed
  // because JSON text must be valid UTF-8.
  meta["rootPath"] = utf8_lossy(root_path);
  meta["version"] = "1.0";
  meta["videoDir"] = "videos";
  // Categories and scene types share one list, just as both are created side by side under the
  // works folder.
  meta["worksDirs"] = OrderedJson::array();
  for (const char* w : WORKS_CATEGORIES) meta["worksDirs"].push_back(w);
  for (const char* w : WORKS_SCENE_TYPES) meta["worksDirs"].push_back(w);
  return meta.dump();
}

namespace {

std::optional<std::string> make_dirs(const fs::path& p) {
  std::error_code ec;
  // A folder that is already there is no error, so the structure can be created again over an
  // existing shop.
  fs::create_directories(p, ec);
  if (ec) return os_error_text(ec);
  return std::nullopt;
}

}  // namespace

// Stops at the first failure and leaves the folders made so far. A later run completes the rest.
Result<> create_project_structure(const std::string& root_path, std::chrono::system_clock::time_point now) {
  const fs::path root(expand_home(root_path));
  const fs::path works = root / "作品库";
  for (const char* name : WORKS_CATEGORIES)
    if (auto e = make_dirs(works / name)) return Error{"创建作品分类 " + std::string(name) + " 失败: " + *e};
  for (const char* name : WORKS_SCENE_TYPES)
    if (auto e = make_dirs(works / name)) return Error{"创建场景分类 " + std::string(name) + " 失败: " + *e};
  for (const char* name : MATERIAL_TYPES)
    if (auto e = make_dirs(root / "素材库" / name))
      return Error{"创建素材分类 " + std::string(name) + " 失败: " + *e};
  for (const auto& g : GALLERY_DIR_LABELS)
    if (auto e = make_dirs(root / kGalleryFolder / g.folder))
      return Error{"创建功能库分类 " + std::string(g.slug) + " 失败: " + *e};
  if (auto e = make_dirs(root / "视频")) return Error{"创建 videos 失败: " + *e};
  if (auto e = make_dirs(root / "草稿")) return Error{"创建 drafts 失败: " + *e};
  if (auto e = make_dirs(root / kUserDataFolder)) return Error{"创建 userData 失败: " + *e};

  const fs::path meta_path = root / kUserDataFolder / "projectMeta.json";
  // Existing metadata is kept, so repeated calls do not reset createdAt. A dangling link of that
  // name also counts as present.
  if (entry_exists(meta_path)) return Null{};
  const std::string meta = initial_project_meta(root_path, now);
  std::string error;
  if (!write_file_atomic(meta_path, meta.data(), meta.size(), error))
    return Error{"写入 projectMeta.json 失败: " + error};
  return Null{};
}

namespace {

bool has_drive_prefix(const std::string& s) {
  return s.size() >= 2 && s[1] == ':' && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
}

struct DirsFailure {
  bool outside = false;  // a link on the way leads out of the root
  std::string error;     // else the system error
};

// Creates root/rel one folder at a time, each from the open handle of its parent, after testing that the
// parent's resolved path lies inside the root: a link inside the root that points out of it is never
// followed to create anything there.
std::optional<DirsFailure> make_dirs_inside(const fs::path& root, const std::string& rel) {
  std::error_code ec;
  fs::create_directories(root, ec);  // the root itself is the caller's choice
  if (ec) return DirsFailure{false, os_error_text(ec)};
  // The comparisons below use the system's resolved paths, which contain no links, so the root
  // must be in the same form.
  const fs::path canon_root = fs::canonical(root, ec);
  if (ec) return DirsFailure{false, os_error_text(ec)};
  int dir = ::open(canon_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return DirsFailure{false, os_error_text(errno)};
  for (const auto& seg : split(rel, false)) {
    if (seg.empty() || seg == ".") continue;
    if (!starts_with_components(resolved_path_of(dir), canon_root)) {
      ::close(dir);
      return DirsFailure{true, {}};
    }
    // EEXIST is accepted because the folder may already be there. If the name belongs to a plain
    // file, the O_DIRECTORY open below fails and reports it.
    if (::mkdirat(dir, seg.c_str(), 0777) != 0 && errno != EEXIST) {
      const int err = errno;
      ::close(dir);
      return DirsFailure{false, os_error_text(err)};
    }
    // A link to a folder is followed here. Where it led is tested before anything is created in
    // it, at the start of the next round or after the loop.
    const int next = ::openat(dir, seg.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Saved before close, which may overwrite errno.
    const int err = errno;
    ::close(dir);
    if (next < 0) return DirsFailure{false, os_error_text(err)};
    dir = next;
  }
  // The loop tests only the parent of each new segment, so the last folder opened still needs its
  // own test.
  const bool inside = starts_with_components(resolved_path_of(dir), canon_root);
  ::close(dir);
  if (!inside) return DirsFailure{true, {}};
  return std::nullopt;
}

}  // namespace

Result<> ensure_project_dirs(const std::string& root_path, const std::vector<std::string>& dirs) {
  const fs::path root(expand_home(root_path));
  std::error_code ec;
  const std::size_t root_length = fs::absolute(root, ec).string().size();
  // Entries are handled in order, and those before a refused one have already been created.
  for (const auto& entry : dirs) {
    std::string rel = trim_path_separators(entry);
    // "\" separates folders in the entries, as it does in category paths.
    for (char& c : rel)
      if (c == '\\') c = '/';
    bool bad = rel.empty() || rel[0] == '/' || has_drive_prefix(rel);
    // An entry is refused whole before any of its folders is made: a path the system cannot name is not
    // created half-way.
    bool too_long = root_length + 1 + rel.size() >= PATH_MAX;
    for (const auto& seg : split(rel, false)) {
      if (seg == "..") bad = true;
      if (seg.size() > NAME_MAX) too_long = true;
    }
    if (bad) return Error{"非法目录: " + entry};
    if (too_long)
      return Error{"创建目录失败: 路径过长 (" +
                   os_error_text(std::error_code(ENAMETOOLONG, std::generic_category())) + ")"};
    if (auto e = make_dirs_inside(root, rel)) {
      if (e->outside) return Error{"非法目录: " + entry};
      return Error{"创建目录 " + rel + " 失败: " + e->error};
    }
  }
  return Null{};
}

Result<bool> is_valid_project_root(const std::string& path) {
  // One entry decides: the user-data name must be reachable under the expanded root. Neither its
  // type nor the metadata file is examined.
  return metadata_readable(fs::path(expand_home(path)) / kUserDataFolder);
}

}  // namespace shop

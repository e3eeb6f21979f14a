// Fuzz harness: the shop's file and folder commands, called through their real command table on a sandbox
// shop beside an outside folder. The input is lines of one command each: a selector byte, then its texts
// separated by "|". The shop holds a link to the outside folder and one inside it; after every input the
// outside folder and the sandbox's other contents must be as they were, or the harness aborts.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ipc/dispatcher.h"
#include "platform/text.h"
#include "shop/shop_commands.h"

namespace fs = std::filesystem;

namespace {

// In memory where the system has it: saved files are flushed to disk, which would slow every run. One
// sandbox per process, so that parallel fuzzing processes never see each other's files.
const fs::path kSandbox = (fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::path("/tmp")) /
                          ("ambermoor-shop-fuzz-" + std::to_string(::getpid()));
const fs::path kRoot = kSandbox / "店铺";
const fs::path kOutside = kSandbox / "外部";

void write_file(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// Every entry below `dir` (links not followed) with a file's content or a mark for what else it is.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; it != end; it.increment(ec)) {
    const auto rel = fs::relative(it->path(), dir).string();
    if (it->is_symlink()) {
      out[rel] = "link:" + fs::read_symlink(it->path()).string();
    } else if (it->is_regular_file()) {
      std::ifstream in(it->path(), std::ios::binary);
      out[rel] = std::string(std::istreambuf_iterator<char>(in), {});
    } else {
      out[rel] = "folder";
    }
  }
  return out;
}

std::map<std::string, std::string>& outside_before() {
  static std::map<std::string, std::string> s;
  return s;
}

void reset_shop() {
  std::error_code ec;
  fs::remove_all(kRoot, ec);
  write_file(kRoot / "作品库" / "服装" / "a.png", "png");
  write_file(kRoot / "功能图" / "白底图生成" / "b.jpg", "jpg");
  write_file(kRoot / "用户数据" / "projectMeta.json", "{}");
  fs::create_directory_symlink(kOutside, kRoot / "外链");
  fs::create_directory_symlink(kRoot / "功能图", kRoot / "作品库" / "内链");
}

ipc::CommandTable& table() {
  static ipc::CommandTable t = [] {
    ipc::CommandTable built;
    shop::ShopCommandEnv env;
    env.pick_folder = [](const std::string&) { return std::optional<std::string>(); };
    shop::register_shop_commands(built, env);
    return built;
  }();
  return t;
}

std::vector<std::string> split(std::string_view s, char sep) {
  std::vector<std::string> out(1);
  for (char c : s) {
    if (c == sep) {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

// Texts arrive as parsed JSON, which is always UTF-8.
std::string text(const std::vector<std::string>& args, std::size_t i) {
  return i < args.size() ? platform::utf8_lossy(args[i]) : std::string();
}

// The shop commands that address something other than the shop folder by design (any path of the system,
// the network, the system's opener) are left out; every other command of the real table is fuzzed, so a
// command added to the table is fuzzed too.
bool fuzzed(const std::string& name) {
  static const std::vector<std::string> elsewhere = {
      "read_text_file", "save_text_file",         "open_path",         "download_file", "download_bytes",
      "pick_folder",    "save_image_with_rename", "scan_folder_images"};
  return std::find(elsewhere.begin(), elsewhere.end(), name) == elsewhere.end();
}

const std::vector<std::string>& commands() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& n : table().names())
      if (fuzzed(n)) out.push_back(n);
    std::sort(out.begin(), out.end());
    return out;
  }();
  return names;
}

// Commands that only read: an input of these alone leaves the shop as it was, and the next input needs no
// fresh shop (making one is most of an input's cost).
bool only_reads(const std::string& name) {
  static const std::vector<std::string> readers = {
      "list_files",           "file_exists",  "resolve_file_path",    "read_file", "read_image_as_data_url",
      "read_png_text_chunks", "list_subdirs", "is_valid_project_root"};
  return std::find(readers.begin(), readers.end(), name) != readers.end();
}

bool& shop_touched() {
  static bool touched = true;
  return touched;
}

// One call: the selector picks the command, the texts fill every argument the shop commands take (each
// command reads the keys it names): category, then the entry names, the bytes and the folder list.
void run_line(std::string_view line) {
  if (line.empty()) return;
  const auto selector = static_cast<unsigned char>(line[0]);
  const auto args = split(line.substr(1), '|');
  const std::string root = kRoot.string();
  const std::string& name = commands()[selector % commands().size()];
  ipc::Json::binary_t bytes;
  for (char b : text(args, 2)) bytes.push_back(static_cast<unsigned char>(b));
  std::vector<std::string> dirs;
  for (std::size_t i = 0; i < args.size(); ++i) dirs.push_back(text(args, i));
  ipc::Json call = {{"root_path", root},
                    {"path", root},
                    {"category", text(args, 0)},
                    {"file_name", text(args, 1)},
                    {"dir_name", text(args, 1)},
                    {"old_dir_name", text(args, 1)},
                    {"new_dir_name", text(args, 2)},
                    {"dirs", dirs}};
  // The bytes as the page sends them now (raw, a binary member) or as a list of numbers, by the selector.
  ipc::Json data = ipc::Json::binary(bytes);
  if (selector & 0x80) data = std::vector<int>(bytes.begin(), bytes.end());
  call["req"] = {
      {"root_path", root}, {"category", text(args, 0)}, {"file_name", text(args, 1)}, {"data", data}};
  if (!only_reads(name)) shop_touched() = true;
  const auto reply = table().dispatch(name, ipc::Payload{call});
  if (!reply) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    std::error_code ec;
    fs::remove_all(kSandbox, ec);
    std::atexit([] {
      std::error_code gone;
      fs::remove_all(kSandbox, gone);
    });
    write_file(kOutside / "a.png", "outside");
    write_file(kOutside / "服装" / "a.png", "outside");
    write_file(kOutside / "x" / "y.txt", "outside");
    outside_before() = snapshot(kOutside);
    return true;
  }();
  (void)ready;
  if (shop_touched()) {
    reset_shop();
    shop_touched() = false;
  }
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  int lines = 0;
  for (const auto& line : split(input, '\n')) {
    if (++lines > 16) break;
    run_line(line);
  }
  // Nothing outside the shop changed, and nothing new appeared beside it.
  if (snapshot(kOutside) != outside_before()) std::abort();
  for (const auto& e : fs::directory_iterator(kSandbox))
    if (e.path() != kRoot && e.path() != kOutside) std::abort();
  return 0;
}

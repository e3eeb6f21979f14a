// Fuzz harness: the shop's file and folder commands, called through their command table on a sandbox shop
// beside an outside folder. The input is lines of one command each: a selector byte, then its texts
// separated by "|". The shop holds a link to the outside folder and one inside it; after every input the
// outside folder and the sandbox's other contents must be as they were, or the harness aborts.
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

// In memory where the system has it: saved files are flushed to disk, which would slow every run.
const fs::path kSandbox =
    fs::is_directory("/dev/shm") ? "/dev/shm/ambermoor-shop-fuzz" : "/tmp/ambermoor-shop-fuzz";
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

void run_line(std::string_view line) {
  if (line.empty()) return;
  const auto selector = static_cast<unsigned char>(line[0]);
  const auto args = split(line.substr(1), '|');
  const std::string root = kRoot.string();
  ipc::Json call = {{"root_path", root}, {"category", text(args, 0)}};
  std::string name;
  switch (selector % 13) {
    case 0:
      name = "list_files";
      break;
    case 1:
      name = "delete_file";
      call["file_name"] = text(args, 1);
      break;
    case 2:
      name = "file_exists";
      call["file_name"] = text(args, 1);
      break;
    case 3:
      name = "resolve_file_path";
      call["file_name"] = text(args, 1);
      break;
    case 4:
      name = "read_file";
      call["file_name"] = text(args, 1);
      break;
    case 5:
      name = "read_image_as_data_url";
      call["file_name"] = text(args, 1);
      break;
    case 6: {
      name = "save_file";
      std::vector<int> bytes;
      for (char b : text(args, 2)) bytes.push_back(static_cast<unsigned char>(b));
      call = {{"req",
               {{"root_path", root},
                {"category", text(args, 0)},
                {"file_name", text(args, 1)},
                {"data", bytes}}}};
      break;
    }
    case 7:
      name = "create_directory";
      call["dir_name"] = text(args, 1);
      break;
    case 8:
      name = "list_subdirs";
      break;
    case 9:
      name = "rename_directory";
      call["old_dir_name"] = text(args, 1);
      call["new_dir_name"] = text(args, 2);
      break;
    case 10:
      name = "delete_directory_recursive";
      break;
    case 11: {
      name = "ensure_project_dirs";
      std::vector<std::string> dirs;
      for (std::size_t i = 0; i < args.size(); ++i) dirs.push_back(text(args, i));
      call = {{"root_path", root}, {"dirs", dirs}};
      break;
    }
    default:
      name = "create_project_structure";
      call = {{"root_path", root}};
      break;
  }
  const auto reply = table().dispatch(name, ipc::Payload{call});
  if (!reply) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    std::error_code ec;
    fs::remove_all(kSandbox, ec);
    write_file(kOutside / "a.png", "outside");
    write_file(kOutside / "服装" / "a.png", "outside");
    write_file(kOutside / "x" / "y.txt", "outside");
    outside_before() = snapshot(kOutside);
    return true;
  }();
  (void)ready;
  reset_shop();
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

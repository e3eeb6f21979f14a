// `list_files` through the command table (arguments decoded, reply encoded as JSON text) beside
// `find <dir> -maxdepth 1 -printf '%f %s %y\n'` on the same folder; prints the median of each and the ratio.
//
//   list_files_bench <shop root> <category> <folder the category names> [runs]
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ipc/dispatcher.h"
#include "shop/shop_commands.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double median_ms(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Runs find with an argument list and reads all its output; the bytes read.
std::size_t run_find(const std::string& dir) {
  int fds[2];
  if (::pipe(fds) != 0) return 0;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  std::vector<std::string> args = {"find", dir, "-maxdepth", "1", "-printf", "%f %s %y\n"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "find", &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(fds[1]);
  std::size_t total = 0;
  char buf[65536];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) total += static_cast<std::size_t>(n);
  ::close(fds[0]);
  if (rc == 0) ::waitpid(pid, nullptr, 0);
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <shop root> <category> <folder> [runs]\n", argv[0]);
    return 2;
  }
  const std::string root = argv[1], category = argv[2], folder = argv[3];
  const int runs = argc > 4 ? std::atoi(argv[4]) : 30;

  ipc::CommandTable table;
  shop::register_shop_commands(table, shop::ShopCommandEnv{});
  const ipc::Json args = {{"root_path", root}, {"category", category}};

  std::size_t entries = 0, reply_bytes = 0, find_bytes = 0;
  std::vector<double> ours, theirs;
  for (int i = 0; i < runs; ++i) {
    auto t0 = Clock::now();
    auto reply = table.dispatch("list_files", ipc::Payload{args});
    const std::string text = reply->value.dump();
    ours.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    entries = reply->value.size();
    reply_bytes = text.size();

    t0 = Clock::now();
    find_bytes = run_find(folder);
    theirs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  const double a = median_ms(ours), b = median_ms(theirs);
  std::printf("list_files: %zu entries, %zu bytes of JSON, median %.2f ms\n", entries, reply_bytes, a);
  std::printf("find -printf: %zu bytes, median %.2f ms (process start included)\n", find_bytes, b);
  std::printf("ratio list_files / find: %.2f\n", a / b);
  return 0;
}

/*
 * Runs a child to its end and collects its output through two pipes. run_process opens the pipes,
 * spawns the child under a shared lock on the environment, closes its own write ends, drains both
 * pipes and then reaps the child. That order matters: the pipes reach end of file after the write
 * ends are closed, and waiting before draining could leave the child stuck on a full pipe.
 */
#include "platform/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/environment.h"
#include "platform/files.h"

extern char** environ;

namespace platform {

namespace {

// Owns both descriptors; -1 marks an end that is not open, so the destructor leaves it alone.
struct Pipe {
  int r = -1;
  int w = -1;
  ~Pipe() {
    if (r >= 0) close(r);
    if (w >= 0) close(w);
  }
  bool open() {
    int fds[2];
    // Close-on-exec keeps these descriptors out of the started program; the copies that dup2 makes
    // on 1 and 2 do not carry the flag.
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    r = fds[0];
    w = fds[1];
    return true;
  }
};

// Reads both pipes until each reaches end of file, so a child that fills one never blocks.
void drain(int out_fd, int err_fd, std::string& out, std::string& err) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open_count = 2;
  char buf[16384];
  while (open_count > 0) {
    int n = poll(fds, 2, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // A hang-up without data also sets revents, and the read then returns 0 to end that pipe.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t got = read(fds[i].fd, buf, sizeof buf);
      if (got > 0) {
        sinks[i]->append(buf, static_cast<size_t>(got));
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        // poll ignores negative descriptors, so the other pipe can go on alone.
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

}  // namespace

SpawnResult run_process(const std::string& program, const std::vector<std::string>& args) {
  SpawnResult result;
  Pipe out, err;
  if (!out.open() || !err.open()) {
    result.start_error = os_error_text(errno);
    return result;
  }

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.w, 1);
  posix_spawn_file_actions_adddup2(&actions, err.w, 2);

  pid_t pid = -1;
  int rc = 0;
  {
    // The child takes the environment (and the PATH search reads it) while no change of it runs.
    std::shared_lock lock(environment_mutex());
    rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  }
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    result.start_error = os_error_text(rc);
    return result;
  }
  result.started = true;

  close(out.w);
  // Set to -1 so that the destructor does not close the number again after it may have been
  // reused.
  out.w = -1;
  close(err.w);
  err.w = -1;
  drain(out.r, err.r, result.out, result.err);

  int status = 0;
  // A signal can interrupt the wait, which is then repeated; other failures leave the exit status
  // unknown.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      result.exit_code = -1;
      return result;
    }
  }
  // A child killed by signal 9 gives 128 + 9 = 137.
  if (WIFEXITED(status))
    result.exit_code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    result.exit_code = 128 + WTERMSIG(status);
  return result;
}

}  // namespace platform

#pragma once
// A small pool of worker threads for the program's own commands: jobs start in the order given, at most one
// per thread at a time. Display-free; the GTK backend finishes each reply from its main loop.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace shell {

class WorkerPool {
 public:
  explicit WorkerPool(std::size_t threads);
  // Unless finish() ran before: drops the jobs not started and waits for the running ones.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues a job; false (and nothing queued) once the pool is finishing.
  bool post(std::function<void()> job);

  // Stops taking jobs, drops the ones not started and waits up to `grace` for the running ones. True when
  // every thread has ended; false when some job still runs: its thread is left to the end of the process,
  // which must then end without running static destructors the job could still use.
  bool finish(std::chrono::milliseconds grace);

  // Jobs running now.
  std::size_t running() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::vector<std::thread> threads_;
};

}  // namespace shell

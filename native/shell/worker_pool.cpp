/*
 * Runs queued jobs on a fixed number of threads that share one State under its mutex. post()
 * appends a job and wakes a thread, which takes the front job and runs it with the lock released.
 * finish() raises the flag that ends the thread loops, empties the queue and waits on `ended`
 * until no thread is alive, then joins the threads, or detaches them if the grace ran out.
 */
#include "shell/worker_pool.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace shell {

// Each thread's lambda holds its own shared_ptr to this, so a detached thread can still lock the
// mutex and count itself out after the pool object is gone.
struct WorkerPool::State {
  mutable std::mutex mutex;
  std::condition_variable wake;   // a job was queued, or the pool is finishing
  std::condition_variable ended;  // a job or a thread ended
  std::deque<std::function<void()>> queue;
  std::size_t running = 0;
  std::size_t threads_alive = 0;
  bool finishing = false;
};

WorkerPool::WorkerPool(std::size_t threads) : state_(std::make_shared<State>()) {
  if (threads == 0) threads = 1;
  // Set in full before the first thread starts, so finish() cannot read zero while a thread has
  // yet to begin.
  state_->threads_alive = threads;
  for (std::size_t i = 0; i < threads; ++i) {
    threads_.emplace_back([s = state_] {
      for (;;) {
        std::function<void()> job;
        {
          std::unique_lock lock(s->mutex);
          s->wake.wait(lock, [&] { return s->finishing || !s->queue.empty(); });
          if (s->finishing) break;
          job = std::move(s->queue.front());
          s->queue.pop_front();
          ++s->running;
        }
        job();
        job = nullptr;  // what the job holds goes before the pool counts it as ended
        std::lock_guard lock(s->mutex);
        --s->running;
        s->ended.notify_all();
      }
      std::lock_guard lock(s->mutex);
      --s->threads_alive;
      s->ended.notify_all();
    });
  }
}

WorkerPool::~WorkerPool() {
  // Threads left running by an earlier finish are not waited for.
  for (const auto& t : threads_)
    if (t.joinable()) {
      finish(std::chrono::milliseconds::max());
      return;
    }
}

bool WorkerPool::post(std::function<void()> job) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->finishing) return false;
    state_->queue.push_back(std::move(job));
  }
  state_->wake.notify_one();
  return true;
}

bool WorkerPool::finish(std::chrono::milliseconds grace) {
  std::unique_lock lock(state_->mutex);
  state_->finishing = true;
  state_->queue.clear();
  state_->wake.notify_all();
  auto all_ended = [&] { return state_->threads_alive == 0; };
  // max() takes the untimed wait, because wait_for would add it to the current time and overflow.
  bool ended = grace == std::chrono::milliseconds::max() ? (state_->ended.wait(lock, all_ended), true)
                                                         : state_->ended.wait_for(lock, grace, all_ended);
  lock.unlock();
  for (auto& t : threads_) {
    if (!t.joinable()) continue;
    if (ended)
      t.join();
    else
      t.detach();
  }
  return ended;
}

std::size_t WorkerPool::running() const {
  std::lock_guard lock(state_->mutex);
  return state_->running;
}

}  // namespace shell

/*
 * Hands batches of numbered tasks to a fixed set of threads. run publishes a batch under the
 * mutex, wakes the threads and draws tasks itself as worker 0, then waits for the last to finish.
 * There is one batch state, so calls of run must not overlap.
 */
#include "palette/search_workers.h"

namespace taviren::palette {

SearchWorkers::SearchWorkers(int count) : count_(count < 1 ? 1 : count) {
  for (int w = 1; w < count_; ++w) threads_.emplace_back([this, w] { work(w); });
}

SearchWorkers::~SearchWorkers() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void SearchWorkers::take_tasks(int worker) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (next_ < tasks_) {
    const size_t k = next_++;
    const auto* task = task_;
    // Unlocked while the task runs, or tasks would run one at a time.
    lock.unlock();
    (*task)(k, worker);
    lock.lock();
    if (++finished_ == tasks_) done_.notify_all();
  }
}

void SearchWorkers::work(int worker) {
  unsigned seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // A thread that wakes late finds no task left and waits again.
      wake_.wait(lock, [&] { return ending_ || batch_ != seen; });
      if (ending_) return;
      seen = batch_;
    }
    take_tasks(worker);
  }
}

void SearchWorkers::run(size_t tasks, const std::function<void(size_t, int)>& task) {
  if (tasks == 0) return;
  if (count_ == 1 || tasks == 1) {
    for (size_t k = 0; k < tasks; ++k) task(k, 0);
    return;
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    task_ = &task;
    tasks_ = tasks;
    next_ = 0;
    finished_ = 0;
    ++batch_;
  }
  wake_.notify_all();
  take_tasks(0);
  std::unique_lock<std::mutex> lock(mutex_);
  // Waits on finished_, not next_: a task already drawn may still be using the caller's function.
  done_.wait(lock, [&] { return finished_ == tasks_; });
  task_ = nullptr;
  tasks_ = 0;
}

}  // namespace taviren::palette

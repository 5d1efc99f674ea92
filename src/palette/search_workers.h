// The threads of a palette search: the caller's own and count - 1 more,
// kept for the whole search, each drawing one candidate after another from
// a batch until the batch is done. Which thread draws which candidate is
// left to chance; what each one gives is its own, so the batch's results
// are the same whoever drew them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace taviren::palette {

class SearchWorkers {
 public:
  explicit SearchWorkers(int count);
  ~SearchWorkers();
  SearchWorkers(const SearchWorkers&) = delete;
  SearchWorkers& operator=(const SearchWorkers&) = delete;

  int count() const { return count_; }
  // Runs task(k, worker) for k = 0 .. tasks - 1, each once, worker being
  // the number (0 .. count - 1) of the thread that runs it; returns when
  // all are done.
  void run(size_t tasks, const std::function<void(size_t task, int worker)>& task);

 private:
  void work(int worker);
  void take_tasks(int worker);

  int count_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(size_t, int)>* task_ = nullptr;
  size_t tasks_ = 0;
  size_t next_ = 0;
  size_t finished_ = 0;
  unsigned batch_ = 0;  // counts the batches, so that a thread takes part in each once
  bool ending_ = false;
};

}  // namespace taviren::palette

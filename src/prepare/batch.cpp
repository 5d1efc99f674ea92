/*
 * Plans and runs a batch. Planning makes sure the output folder exists and gives each input a
 * target, marking with a refusal those whose copies would collide. Running shares the plan among
 * worker threads that claim entries through an atomic index, while the calling thread keeps the
 * progress bar alive. Results meet in one set of counts under a mutex, which is returned once the
 * workers have been joined.
 */
#include "prepare/batch.h"

#include <sched.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "prepare/output_names.h"
#include "prepare/progress_bar.h"

namespace taviren::prepare {
namespace {

// A file's identity: its device and inode when it exists, else its name.
std::string identity(const std::string& path) {
  // Device and inode make two spellings of one file, or two hard links to it, compare equal; the
  // prefix keeps a name from ever matching such a number pair.
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  return "name:" + path;
}

}  // namespace

int default_jobs() {
  cpu_set_t set;
  // The affinity mask can be smaller than the machine, for example 2 under taskset on 8 cores.
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}

std::vector<PlannedFile> plan_batch(const PrepareOptions& options, std::string& error) {
  if (!options.out_dir.empty()) {
    struct stat st {};
    if (stat(options.out_dir.c_str(), &st) != 0) {
      // Only the last part of the path is made, so its parent must exist. EEXIST is accepted since
      // another process may make the folder after the stat.
      if (mkdir(options.out_dir.c_str(), 0777) != 0 && errno != EEXIST) {
        error = "cannot make the folder " + shown(options.out_dir) + ": " + std::strerror(errno);
        return {};
      }
    } else if (!S_ISDIR(st.st_mode)) {
      error = shown(options.out_dir) + " is not a folder";
      return {};
    }
  }
  std::vector<PlannedFile> plan;
  std::map<std::string, std::string> taken;  // target identity -> the input whose copy goes there
  for (const std::string& input : options.files) {
    PlannedFile p{{input, output_path(input, options.out_dir)}, ""};
    const std::string target = identity(p.job.target);
    if (!options.in_place && target == identity(input)) {
      p.refusal = "its copy would replace it (--out names its own folder; --in-place replaces files)";
    } else if (const auto earlier = taken.find(target); earlier != taken.end()) {
      p.refusal = options.in_place ? "it is given twice (as " + shown(earlier->second) + " before)"
                                   : "its copy would go where the copy of " + shown(earlier->second) + " goes";
    } else {
      // Only accepted inputs claim a target, so with a/x.jpg and b/x.jpg the first keeps out/x.jpg
      // and the second is refused.
      taken.emplace(target, input);
    }
    plan.push_back(std::move(p));
  }
  return plan;
}

BatchCounts run_batch(const std::vector<PlannedFile>& plan, const PrepareOptions& options,
                      const std::atomic<bool>& stop) {
  const int count = static_cast<int>(plan.size());
  ProgressBar bar(count);
  BatchCounts counts;
  std::mutex mutex;
  std::condition_variable all_done;
  int finished = 0;
  std::atomic<int> next{0};

  const auto report = [&](const PlannedFile& p, const FileResult& r) {
    const std::string name = shown(p.job.input);
    for (const std::string& note : r.notes) bar.line("taviren-prepare: " + name + ": " + note);
    if (r.status == FileStatus::failed) bar.line("taviren-prepare: " + name + ": not prepared: " + r.reason);
    const std::lock_guard lock(mutex);
    switch (r.status) {
      case FileStatus::written:
        ++counts.written;
        if (r.converted) ++counts.converted;
        break;
      case FileStatus::unchanged: ++counts.unchanged; break;
      case FileStatus::failed: ++counts.failed; break;
      case FileStatus::interrupted: ++counts.not_done; break;
    }
    if (r.status != FileStatus::interrupted) bar.file_done();
  };
  const auto work = [&] {
    for (;;) {
      const int i = next.fetch_add(1);
      if (i >= count) break;
      const PlannedFile& p = plan[static_cast<size_t>(i)];
      // After a stop the remaining entries are still claimed and reported, so the four outcome
      // counts add up to the plan's size.
      if (stop.load()) {
        report(p, {FileStatus::interrupted, "", {}});
        continue;
      }
      report(p, p.refusal.empty() ? prepare_file(p.job, options, stop) : FileResult{FileStatus::failed, p.refusal, {}});
    }
    const std::lock_guard lock(mutex);
    ++finished;
    all_done.notify_all();
  };

  // Three files on eight cores get three threads; an empty plan gets none, and the wait below ends
  // at once.
  const int jobs = std::min(options.jobs > 0 ? options.jobs : default_jobs(), count);
  std::vector<std::thread> workers;
  for (int k = 0; k < jobs; ++k) workers.emplace_back(work);
  {
    std::unique_lock lock(mutex);
    while (finished < jobs) {
      all_done.wait_for(lock, std::chrono::milliseconds(250));
      // Workers need this mutex to report, so it is not held while the bar draws.
      lock.unlock();
      bar.tick();
      lock.lock();
    }
  }
  for (std::thread& t : workers) t.join();
  bar.finish();
  return counts;
}

}  // namespace taviren::prepare

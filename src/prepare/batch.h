// A batch of files prepared in parallel threads of this process, each file
// a job of its own: one that fails is told with its reason and the others
// go on.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "prepare/prepare_file.h"
#include "prepare/prepare_options.h"

namespace taviren::prepare {

struct PlannedFile {
  FileJob job;
  std::string refusal;  // why it is not even tried ("" to prepare it)
};

// The jobs of the command line: each file's target, and the refusals that
// need the whole batch to see (two files onto one copy, a copy onto its own
// input). "" in `error` unless the batch cannot start at all.
std::vector<PlannedFile> plan_batch(const PrepareOptions& options, std::string& error);

struct BatchCounts {
  int written = 0;
  int converted = 0;  // of those written, the baseline files of progressive or arithmetic ones
  int unchanged = 0;
  int failed = 0;
  int not_done = 0;  // left when the batch was stopped
};

BatchCounts run_batch(const std::vector<PlannedFile>& plan, const PrepareOptions& options,
                      const std::atomic<bool>& stop);

// The number of jobs at once that --jobs leaves to the machine: the cores
// this process may run on.
int default_jobs();

}  // namespace taviren::prepare

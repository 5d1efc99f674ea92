// Saying again what a worker said.
#include "scan/worker_voice.h"

namespace taviren::scan {

void say_again(ScanRun& run, std::vector<std::string>& said) {
  for (const std::string& s : said) run.console.observer->message(s);
  said.clear();
}

}  // namespace taviren::scan

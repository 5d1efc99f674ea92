// Saying again what a worker said.
#include "scan/worker_voice.h"

namespace taviren::scan {

void say_again(ScanRun& run, std::vector<Said>& said) {
  Observer* out = run.console.observer;
  for (const Said& s : said) {
    if (s.explanation) out->explain(s.text);
    else out->message(s.text);
  }
  said.clear();
}

}  // namespace taviren::scan

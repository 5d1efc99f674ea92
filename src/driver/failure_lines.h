// The English line on standard error that says why a run failed: what
// happened to which file, the operating system's reason where there is one,
// and what to do where something can be done. The viewer's own Japanese
// message on standard output stays as it is.
#pragma once

#include <cstdarg>
#include <string>

#include "common/end_run.h"

namespace taviren {

struct RunState;

class RunExplainer final : public FailureExplainer {
 public:
  explicit RunExplainer(RunState& run) : run_(run) {}
  std::string explain(const char* format, va_list args, int os_error, const InputBuffer* reader) override;

 private:
  RunState& run_;
};

// What the first bytes of a file that is no JPEG say it is ("a PNG
// picture"), or "" when they say nothing known.
std::string kind_of_file(const unsigned char* bytes, size_t size);

}  // namespace taviren

// The header stage and the entropy decoder for a test.
#include "support/decode_stage.h"

#include "driver/run_sequence.h"
#include "support/stage_inputs.h"

namespace taviren::test {

// The observer and kernels are set only here; reset() leaves both as they are.
DecodeStage::DecodeStage(KernelLevel level) : kernels(kernel_table(level)) {
  console.observer = &stdout_observer();
  reset();
}

void DecodeStage::reset() {
  settings = viewer_defaults();
  decode::reset_entropy_decoder(entropy);
  scratch.fill(0);
  palette = Palette{};
  header_run.in_eoi_step = false;
}

// Success gives -1 and leaves step untouched; a failure is printed to the stage's console before
// its code is returned.
int exit_code_of(DecodeStage& stage, const std::function<Status()>& call, DisplayStep* step) {
  Status s = call();
  if (s.ok()) return -1;
  driver::print_failure(stage.console, s.failure());
  if (step != nullptr) *step = s.failure().step;
  return s.failure().exit_code;
}

int noted_exit_code_of(DecodeStage& stage, const std::function<void()>& call, DisplayStep* step) {
  // The call returns no status, so it must finish before the end noted in the entropy decoder is
  // taken.
  call();
  return exit_code_of(stage, [&stage] { return take_noted(stage.entropy.end); }, step);
}

}  // namespace taviren::test

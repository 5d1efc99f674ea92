// The palette optimiser's inputs for a test.
#include "support/palette_stage.h"

#include <cstdio>
#include <string_view>

#include "driver/settings.h"

namespace taviren::test {
namespace {

class StdoutObserver final : public Observer {
 public:
  void message(std::string_view bytes) override { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }
};

StdoutObserver stdout_observer;

}  // namespace

PaletteStage::PaletteStage() {
  console.observer = &stdout_observer;
  reset();
}

void PaletteStage::reset() {
  settings = Settings{};
  driver::apply_options(settings, Options{});
  settings.chroma_weight = 1;
  histogram.fill(0);
  image_width = image_height = 0;
  candidates = CandidateList{};
  palette = Palette{};
}

}  // namespace taviren::test

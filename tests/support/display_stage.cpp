// A display stage for a test.
#include "support/display_stage.h"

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

DisplayStage::DisplayStage(KernelLevel level) : kernels(kernel_table(level)) {
  console.observer = &stdout_observer;
  reset();
}

void DisplayStage::reset() {
  settings = Settings{};
  driver::apply_options(settings, Options{});
  settings.chroma_weight = 1;
  display::reset_pair_display(pair_display);
  pair_display.display.observer = nullptr;
  picture = PictureFrame{};
  for (auto& rows : strip.row_pointers) rows.fill(nullptr);
}

display::StripInput DisplayStage::strip_input() const {
  return display::StripInput{picture.image_width, picture.image_height, picture.max_v_sampling,
                             picture.exif_orientation, &strip.row_pointers};
}

}  // namespace taviren::test

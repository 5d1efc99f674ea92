// taviren/decoder.h: one run of the viewer at -i0 in the output mode of the
// content, whose strip observer hands the picture's rows on. The colour mode takes its palette from a .rgb file's
// bytes given with it, so that no prescan and no optimiser run: the strips
// are the same whichever palette the displaying pass reduces them to.
#include "taviren/decoder.h"

#include <exception>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "taviren/viewer.h"

namespace taviren {
namespace {

int16_t mode_of(DecodedContent content) {
  switch (content) {
    case DecodedContent::grey: return static_cast<int16_t>(OutputMode::mono);
    case DecodedContent::eighth_grey: return static_cast<int16_t>(OutputMode::eighth);
    default: return static_cast<int16_t>(OutputMode::color);
  }
}

DecodedContent content_of(StripContent content) {
  switch (content) {
    case StripContent::grey: return DecodedContent::grey;
    case StripContent::eighth_grey: return DecodedContent::eighth_grey;
    default: return DecodedContent::rgb;
  }
}

// The strips cut into the picture's rows, as the port's --decoded file
// takes them: an eighth_grey strip holds one row per block row of its MCU
// row; a strip's rows past the picture's last are left out.
class RowsOut final : public Observer {
 public:
  RowsOut(DecodeResult& result, const RowSink& on_row) : result_(result), on_row_(on_row) {}
  void message(std::string_view bytes) override { result_.messages.append(bytes); }
  void explain(std::string_view line) override { result_.explanation.append(line).append("\n"); }
  // A row that failed in the caller's hands ends the run as Ctrl-C would.
  bool take_break() override { return failure_ != nullptr; }
  bool wants_strips() override { return true; }
  void strip_converted(const StripView& s) override {
    if (failure_ != nullptr) return;
    const bool eighth = s.content == StripContent::eighth_grey;
    if (result_.row_count == 0) {
      result_.content = content_of(s.content);
      const int width = eighth ? (s.image_width + 7) / 8 : s.image_width;
      result_.row_bytes = s.content == StripContent::rgb ? 3 * width : width;
      result_.row_count = eighth ? (s.image_height + 7) / 8 : s.image_height;
      row_.resize(static_cast<size_t>(result_.row_bytes));
    }
    const int first = eighth ? s.y0 / 8 : s.y0;
    const int rows = eighth ? s.max_v_sampling : s.rows;
    try {
      for (int i = 0; i < rows && first + i < result_.row_count; ++i) {
        const size_t line = static_cast<size_t>(i);
        const uint8_t* row = s.content == StripContent::rgb ? interleaved(s, line) : s.row_pointers[0][line];
        on_row_(first + i, std::span<const uint8_t>(row, static_cast<size_t>(result_.row_bytes)));
        ++result_.rows;
      }
    } catch (...) {
      failure_ = std::current_exception();
    }
  }
  const std::exception_ptr& failure() const { return failure_; }

 private:
  const uint8_t* interleaved(const StripView& s, size_t line) {
    uint8_t* out = row_.data();
    for (int x = 0; x < result_.row_bytes / 3; ++x, out += 3)
      for (size_t c = 0; c < 3; ++c) out[c] = s.row_pointers[c][line][x];
    return row_.data();
  }

  DecodeResult& result_;
  const RowSink& on_row_;
  std::vector<uint8_t> row_;
  std::exception_ptr failure_;
};

}  // namespace

DecodeResult decode_rows(const uint8_t* jpeg, size_t size, DecodedContent content, const RowSink& on_row,
                         const ReadOptions& options) {
  DecodeResult result;
  result.content = content;
  RowsOut out(result, on_row);
  Options viewer;
  viewer.output_mode = mode_of(content);
  viewer.palette_source = static_cast<int16_t>(PaletteSource::rgb_file);
  viewer.detail_level = 0;

  RunRequest request;
  request.options = viewer;
  request.file_name = options.file_name;
  request.charset = options.charset;
  request.language = options.language;
  request.input = std::make_shared<const std::vector<uint8_t>>(jpeg, jpeg + (jpeg != nullptr ? size : 0));
  request.rgb_input = std::make_shared<const std::vector<uint8_t>>(48, uint8_t{0});
  request.threads = options.threads;
  Run run(std::move(request), out);
  result.exit_code = static_cast<ExitCode>(run.run());
  const Run::Frame frame = run.frame();
  result.width = frame.width;
  result.height = frame.height;
  result.components = frame.components;
  if (out.failure() != nullptr) std::rethrow_exception(out.failure());
  return result;
}

}  // namespace taviren

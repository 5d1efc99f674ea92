// All state of a run, in one record that the caller owns and passes to the
// stages. init_settings zeroes it and stores the defaults, so a test can
// reset everything with one call.
//
// Work areas that the original shared between phases (the file names, segment
// payloads and the candidate list in scratch; the histogram and the pair
// look-up in one block) are kept apart here: the phases never overlap, so the
// results are the same, and no phase can disturb another's data.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/end_run.h"
#include "common/settings.h"
#include "display/color_tables.h"
#include "display/display_model.h"
#include "display/fit_scaler.h"
#include "display/pair_display.h"
#include "driver/failure_lines.h"
#include "driver/kernel_tables.h"
#include "jpeg/decode/entropy_decoder.h"
#include "jpeg/decode/decoder_state.h"
#include "jpeg/decode/input_buffer.h"
#include "jpeg/decode/mcu_blocks.h"
#include "jpeg/header_run.h"
#include "palette/candidate_list.h"
#include "scan/scan_map.h"
#include "scan/scan_run.h"
#include "scan/strip_buffer.h"
#include "taviren/search.h"

namespace taviren {

namespace decode {
struct CodeCaches;
}
namespace display {
struct ShownCells;
}

inline constexpr size_t kMaxFileName = kScratchSize;

struct RunState {
  RunState() = default;
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  Settings settings;
  Scratch scratch;  // payloads, name forming
  // The original held 127 characters (all MS-DOS allowed); Linux paths are
  // longer, so the name may fill what scratch holds.
  std::array<char, kMaxFileName + 1> file_name;
  StripBuffer strip;
  ColorHistogram histogram;
  CandidateList candidates;
  // Passes begun over the picture, for the caller (Run::passes).
  int passes = 0;
  Console console;
  // The viewer's arguments as a command line gives them, or the options and
  // the file's name its caller gave already parsed.
  std::vector<std::string> arguments;
  std::optional<Options> given_options;
  std::string given_name;
  // The hook through which the display model tells the run's observer.
  DisplayObserver display_observer;
  // The picture's bytes when the caller gave them instead of a file.
  std::shared_ptr<const std::vector<uint8_t>> input_bytes;
  // The .rgb file's bytes when the caller gave them (-p0 reads them).
  std::shared_ptr<const std::vector<uint8_t>> rgb_bytes;
  // Told after each MCU row of a displaying pass was converted into the
  // strip, before the output routine reads it; null when nobody asked.
  Observer* strip_observer;
  // The kernels the run runs, chosen when it starts; kept by reset_run_state.
  KernelTable kernels = best_kernel_table();
  // Noted by the prescan for the displaying pass that follows it.
  scan::ScanMap scan_map;
  // Threads for the displaying pass (the caller's, kept by reset_run_state).
  int threads = 1;
  // The parts of the run each stage works on.
  // The run's own entropy decoder: the decoder's state, the input and the
  // MCU's blocks, and where its reads note a failure.
  decode::EntropyDecoder entropy{kernels.decode, settings, console};
  // The pair display owns the screen, the palette and its tables; the fit
  // request it keeps is the caller's (kept by reset_run_state).
  display::PairDisplay pair_display{settings, kernels.display, console};
  // The headers' stage: it keeps the count of tables loaded in the run's
  // life, which reset_run_state keeps too (the look-ups go by it).
  jpeg::HeaderRun header_run{entropy, scratch, pair_display.palette, settings, console};
  scan::ScanRun scan_run{entropy, pair_display, strip, scan_map, settings, kernels.convert, strip_observer, console, threads};
  // --search: whether the run searches, the options as given (the
  // optimiser lowers its copy), a palette searched before, what was
  // searched, and whether the run ends once it has searched.
  bool search = false;
  Settings given_settings{};
  std::optional<Palette> searched_palette;
  RunSearch search_report;
  bool search_only = false;
  // The pass reads the picture for the search, not to show it.
  bool search_reading = false;
  // The English line of a failure, when the code that fails knows it better
  // than the message does ("" when the observer has said it already).
  std::optional<std::string> explanation;
};

// Zeroes every field; observers are kept, since they belong to the port.
void reset_run_state(RunState& run);

}  // namespace taviren

// The header stage: the marker walk and the segment parsers, which fill the
// entropy decoder's state (frame, components, tables, restart interval)
// from the file. It keeps what is its own (whether the pass is in its EOI
// step, the count that stamps each loaded table) and reads and writes the
// stages and areas it is given.
#pragma once

#include <cstdint>

#include "common/console.h"
#include "common/end_run.h"
#include "common/settings.h"
#include "display/color_tables.h"
#include "jpeg/decode/entropy_decoder.h"
#include "jpeg/decode/input_buffer.h"

namespace taviren::jpeg {

struct HeaderRun {
  HeaderRun(decode::EntropyDecoder& entropy, Scratch& scratch, Palette& palette, Settings& settings, Console& console)
      : entropy(entropy), scratch(scratch), palette(palette), settings(settings), console(console) {}
  HeaderRun(const HeaderRun&) = delete;
  HeaderRun& operator=(const HeaderRun&) = delete;

  // Set while the pass runs its EOI step: a refused segment there comes
  // after a picture may have been drawn, so it restores the whole display.
  bool in_eoi_step = false;
  // Counts the Huffman tables loaded in the run's life, for their stamps.
  uint64_t table_stamps = 0;

  // The entropy decoder whose state the headers fill (frame, components,
  // tables, restart interval) and whose input they read; the work area the
  // payloads are read into; the palette a palette hint sets; the options (a
  // palette hint of a grey picture may change the output mode); the console.
  decode::EntropyDecoder& entropy;
  Scratch& scratch;
  Palette& palette;
  Settings& settings;
  Console& console;
};

}  // namespace taviren::jpeg

// APP0 (reported as JFIF or not), APP9 (the KORVA palette-hint segment, the
// one segment here that changes what the viewer does) and COM (a comment,
// shown at every detail level).
//
// Each payload lands in scratch, which earlier segments have filled before:
// every test below looks only at the bytes the segment's length covers, so a
// short segment can never pick up a stale palette or identifier left there.
#include "jpeg/app_segments.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/console.h"
#include "common/end_run.h"
#include "common/messages.h"
#include "jpeg/decode/byte_reader.h"
#include "jpeg/exif_orientation.h"
#include "jpeg/header_run.h"
#include "jpeg/marker_walk.h"

namespace taviren::jpeg {
namespace {

// Palette-hint codes.
constexpr uint8_t kHintText = 0x00;
constexpr uint8_t kHintPalette16 = 0x04;
constexpr uint8_t kHintPairTable = 0x08;
constexpr uint8_t kHintColorSpace = 0x80;
constexpr uint8_t kHintNo16 = 0x84;
constexpr uint8_t kHintNo256 = 0x88;

// Layout of the palette-hint payload.
constexpr uint16_t kIdentifierSize = 6;  // "KORVA" and a zero byte
constexpr uint16_t kCodeOffset = 6;
constexpr uint16_t kDataOffset = 7;
constexpr uint16_t kPaletteBytes = 16 * 3;
constexpr uint16_t kPairTableBytes = 256 * 3;

// The largest distance of a mixed colour from the mean of its two members
// that page switching can still show.
constexpr int kPairTolerance = 16;

uint8_t* payload(HeaderRun& run) { return reinterpret_cast<uint8_t*>(run.scratch.data()); }

bool first_pass(HeaderRun& run) { return run.entropy.decoder.pass <= 1; }

// The note of a palette-hint code: the report form from detail level 2 on,
// the "ＫＯＲＶＡ = " form below, so that one note prints at every level.
void hint_note(HeaderRun& run, const char* detail, const char* short_form) {
  console::put(run.console, run.settings.detail_level >= 2 ? detail : short_form);
}

void take_palette(HeaderRun& run, const uint8_t* table) {
  auto* bytes = reinterpret_cast<uint8_t*>(run.palette.data());
  std::memcpy(bytes, table, kPaletteBytes);
  run.entropy.decoder.palette_known = -1;
}

// Page switching shows a pair of colours i, j as their mean, so a pair table
// is usable only when each mixed entry 16 * i + j lies within 16 of the
// truncated mean of the diagonal entries 17 * i and 17 * j, channel by
// channel. Example: diagonal greens 100 and 51 have the mean 75 (75.5
// truncated); a mixed green of 91 passes (16 off), 92 fails (17 off).
bool pair_table_usable(const uint8_t* table) {
  for (int i = 0; i < 16; ++i) {
    for (int j = 0; j < 16; ++j) {
      const uint8_t* a = table + 3 * (17 * i);
      const uint8_t* b = table + 3 * (17 * j);
      const uint8_t* m = table + 3 * (16 * i + j);
      for (int c = 0; c < 3; ++c) {
        if (std::abs(m[c] - (a[c] + b[c]) / 2) > kPairTolerance) return false;
      }
    }
  }
  return true;
}

// The diagonal entry 17 * i of the pair table is palette colour i itself.
void take_pair_table_diagonal(HeaderRun& run, const uint8_t* table) {
  auto* bytes = reinterpret_cast<uint8_t*>(run.palette.data());
  for (int i = 0; i < 16; ++i) std::memcpy(bytes + 3 * i, table + 3 * (17 * i), 3);
  run.entropy.decoder.palette_known = -1;
}

void report_hint_palette(HeaderRun& run) {
  if (run.settings.detail_level < 3) return;
  for (int i = 0; i < 16; ++i) {
    const Rgb8& e = run.palette[static_cast<size_t>(i)];
    console::print(run.console, msg::report_hint_palette_entry, 3 * i, e.red, e.green, e.blue);
  }
}

void report_app0(HeaderRun& run, uint16_t length) {
  if (!first_pass(run)) return;
  const int16_t level = run.settings.detail_level;
  if (level >= 2) console::print(run.console, msg::report_app0, static_cast<unsigned>(length));
  if (level < 3) return;
  // The identifier and the two version bytes must all lie inside the
  // segment; a shorter one is not taken for JFIF.
  const uint8_t* p = payload(run);
  if (length >= 7 && std::memcmp(p, "JFIF", 5) == 0) {
    console::print(run.console, msg::report_jfif_version, p[5], p[6]);
  } else {
    console::put(run.console, msg::report_not_jfif);
  }
}

void take_app9(HeaderRun& run, uint16_t length) {
  if (!first_pass(run)) return;
  uint8_t* p = payload(run);
  p[length] = 0;  // ends the text of code 0x00 at the segment's end

  const int16_t level = run.settings.detail_level;
  if (level >= 2) console::print(run.console, msg::report_app9, static_cast<unsigned>(length));
  if (length < kIdentifierSize || std::memcmp(p, "KORVA", kIdentifierSize) != 0) {
    if (level >= 3) console::put(run.console, msg::report_not_korva);
    return;
  }
  // Identifier without a code: nothing to act on.
  if (length <= kCodeOffset) return;
  const uint8_t code = p[kCodeOffset];
  if (level >= 3) console::print(run.console, msg::report_korva_code, code);

  const uint8_t* data = p + kDataOffset;
  const uint16_t data_size = static_cast<uint16_t>(length - kDataOffset);
  switch (code) {
    case kHintText: {
      const char* text = console::file_text(run.console, reinterpret_cast<const char*>(data));
      console::print(run.console, level >= 2 ? msg::korva_text_detail : msg::korva_text_short, text);
      return;
    }
    case kHintPalette16:
      // A palette cut short by the segment's end is ignored whole: its
      // missing entries would have to come from outside the segment.
      if (data_size < kPaletteBytes) return;
      hint_note(run, msg::korva_palette_detail, msg::korva_palette_short);
      take_palette(run, data);
      report_hint_palette(run);
      return;
    case kHintPairTable:
      if (data_size < kPairTableBytes) return;
      hint_note(run, msg::korva_pairs_detail, msg::korva_pairs_short);
      if (!pair_table_usable(data)) {
        hint_note(run, msg::korva_pairs_refused_detail, msg::korva_pairs_refused_short);
        return;
      }
      take_pair_table_diagonal(run, data);
      report_hint_palette(run);
      return;
    case kHintColorSpace:
      hint_note(run, msg::korva_color_space_detail, msg::korva_color_space_short);
      return;
    case kHintNo16:
      hint_note(run, msg::korva_no_16_detail, msg::korva_no_16_short);
      run.settings.output_mode = 1;
      // Monochrome needs no palette, so no second pass either.
      run.entropy.decoder.palette_known = -1;
      return;
    case kHintNo256:
      hint_note(run, msg::korva_no_256_detail, msg::korva_no_256_short);
      run.settings.output_mode = 1;
      return;
    default:
      // No line end: the next output continues on this line.
      console::put(run.console, msg::korva_unknown_code);
      return;
  }
}

// Nothing is reported of an APP1 segment; only an Exif block's orientation
// is kept, from the first block that gives one.
void take_app1(HeaderRun& run, uint16_t length) {
  if (run.entropy.decoder.exif_orientation != 0) return;
  const size_t stored = length < kScratchSize ? length : kScratchSize;
  run.entropy.decoder.exif_orientation = exif_orientation(reinterpret_cast<const uint8_t*>(run.scratch.data()), stored);
}

void report_com(HeaderRun& run, uint16_t length) {
  // A comment cut to the work area keeps 4095 bytes and its terminator.
  const uint16_t end = length > kScratchSize ? kScratchSize - 1 : length;
  char* text = run.scratch.data();
  text[end] = '\0';
  if (!first_pass(run)) return;
  // 0x1A is the MS-DOS end-of-text mark.
  if (char* eof = std::strchr(text, 0x1A)) *eof = '\0';
  const char* shown = console::file_text(run.console, text);
  if (run.settings.detail_level >= 2) {
    console::print(run.console, msg::report_com, static_cast<unsigned>(length));
    console::print(run.console, msg::report_com_text, shown);
  } else {
    console::print(run.console, msg::comment_line, shown);
  }
}

// A segment of any length read into scratch, then handed to `take`.
Status with_segment(HeaderRun& run, void (*take)(HeaderRun&, uint16_t)) {
  uint16_t length = 0;
  TAVIREN_TRY(read_segment_any_length(run, length));
  take(run, length);
  return {};
}

}  // namespace

Status parse_app0(HeaderRun& run) { return with_segment(run, report_app0); }
Status parse_app1(HeaderRun& run) { return with_segment(run, take_app1); }

Status parse_app9(HeaderRun& run) {
  uint16_t length = 0;
  TAVIREN_TRY(read_length(run, length));
  if (length > kScratchSize) return failure(kExitData, segment_step(run), msg::app9_too_long, length);
  TAVIREN_TRY(read_bytes(run, length));
  take_app9(run, length);
  return {};
}

Status parse_com(HeaderRun& run) { return with_segment(run, report_com); }

}  // namespace taviren::jpeg

// The command line of taviren-prepare: its own "--" options, the viewer's
// palette options (-p -v -j -w -s -e, read as the viewer reads them) and the
// files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "prepare/korva_segment.h"
#include "taviren/viewer.h"

namespace taviren::prepare {

struct PrepareOptions {
  std::vector<std::string> files;
  std::string out_dir;     // --out=DIR ("" with --in-place)
  bool in_place = false;
  bool strip = false;
  bool write_rgb = false;  // --rgb
  bool search = false;     // --search
  HintKind hint = HintKind::palette;
  std::string text;        // of --hint=text:STRING
  int jobs = 0;            // 0: one per core
  int64_t max_memory = 0;  // --max-memory=MB, in bytes; 0: the conversion's default
  Options viewer;          // the viewer's options the palette is chosen with
  std::string lang;        // --lang=ja|en ("" = from the locale)
  Language language = Language::ja;  // of the viewer's messages: --lang, else the locale's
  bool help = false;
  bool version = false;
};

struct ParsedCommandLine {
  PrepareOptions options;
  std::string error;  // "" when the command line is good
};

ParsedCommandLine parse_command_line(int argc, char** argv);

void print_help();

}  // namespace taviren::prepare

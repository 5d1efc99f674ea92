// The table segments DHT, DQT, DNL and DRI. Each parser is called right after
// its two marker bytes and consumes the whole segment.
//
// A payload longer than the 4096-byte work area ends the run, in both passes.
// Within the payload, a definition that runs past the segment's end reads the
// missing bytes as 0: scratch may still hold an earlier segment there, and
// none of that may leak into a table.
#pragma once

#include "common/end_run.h"

namespace taviren::jpeg {
struct HeaderRun;
}

namespace taviren::jpeg {

// Huffman tables (two DC, two AC); first pass only.
Status parse_dht(HeaderRun& run);
// Quantisation tables (four), stored times 16; first pass only.
Status parse_dqt(HeaderRun& run);
// The number of lines, replacing image_height; first pass only.
Status parse_dnl(HeaderRun& run);
// The restart interval; both passes, so that the second re-arms the count.
Status parse_dri(HeaderRun& run);

}  // namespace taviren::jpeg

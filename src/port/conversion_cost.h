// What converting a progressive or arithmetic-coded file to baseline would
// cost, read from the file's own headers before libjpeg sees it: the frame
// header gives the coefficient memory, the scan headers the work.
//
// Memory. libjpeg holds every block of every component at once while it
// reads such a file, 128 bytes each (64 coefficients of 16 bits). A
// 4000x3000 photo sampled 4:2:0, say: luminance 500 x 375 blocks, kept as
// 500 x 376 (a whole number of its 2x2 sampling), and chrominance 250 x 188
// twice: 282000 blocks, 34 MB (of 1048576 bytes).
//
// Work. Every scan walks every block of the components it names, whether
// or not its data says anything of them, and inside each block the
// coefficients of its band (Ss to Se; a DC scan has one, a sequential scan
// all 64). The work is counted in steps: 8 for each block a scan walks, and
// for each coefficient of its band 1 when Huffman-coded, 64 when
// arithmetic-coded. Measured on libjpeg-turbo 2.1, a step costs at most
// about half a nanosecond, whatever the data: a block of a DC scan with no
// data behind it 4 ns, one of a Huffman refinement scan 30 ns (it looks at
// all 63 coefficients for the bits that refine them), one of an
// arithmetic-coded scan whose data ran out 1.9 us (the decoder goes on
// decoding zero bytes into coefficients, as the standard wants it).
//
// The photo above as an ordinary progressive file (the luminance in six
// scans, bands 0, 1-5, 6-63, 1-63 twice and 0 again; each chrominance in
// four, 0, 1-63, 1-63, 0): 88 million steps. Made arithmetic-coded, the
// coefficients weigh 64 times as much: 5.6 billion steps, which take 1.1 s
// of real data. A hostile 12 KB file declares 22000 x 22000 grey (923 MB)
// and repeats a ten-byte DC scan a thousand times: 68 billion steps.
#pragma once

#include <cstddef>
#include <cstdint>

namespace taviren::port {

struct ConversionCost {
  // The first frame marker (SOFn) after SOI; 0 when the segments end, run
  // into a scan or stop making sense before one.
  int frame_marker = 0;
  // Whether the whole frame header was there to read: without it nothing
  // below is known.
  bool frame_read = false;
  // Whether the walk ended with the bytes, before EOI or anything else that
  // ends it: more bytes may tell more.
  bool ran_out = false;
  int precision = 0;
  int width = 0;
  int height = 0;
  int64_t coefficient_bytes = 0;  // what libjpeg holds at once
  int scans = 0;
  int64_t steps = 0;  // the work of all the scans together
};

// The steps of one scan: `blocks` walked, a band of `coefficients`.
int64_t scan_steps(int64_t blocks, int coefficients, bool arithmetic);

// The cost of the whole file's bytes (or of its first bytes: then the scans
// seen so far).
ConversionCost conversion_cost(const uint8_t* data, size_t size);

}  // namespace taviren::port

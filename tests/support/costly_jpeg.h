// Files whose conversion to baseline costs far more than their size says,
// made from small libjpeg-turbo files by changing their headers and
// repeating their scans: the shapes hostile files take.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace taviren::test {

// The bytes with the frame header's height and width set.
std::vector<uint8_t> with_frame_size(std::vector<uint8_t> jpeg, int width, int height);

// Everything before the first scan, that scan `times` over, and EOI.
std::vector<uint8_t> first_scan_repeated(const std::vector<uint8_t>& jpeg, int times);

// A flat 8x8 grey picture, progressive or arithmetic-coded (or both).
std::vector<uint8_t> small_grey(bool progressive, bool arithmetic);

// A grey progressive file of side x side made of `scans` refinement scans of
// all 63 AC coefficients, whose data say "nothing to refine" in EOB runs of
// 32767 blocks: for every byte, the costliest Huffman-coded scans there are
// (each looks at every coefficient of every block).
std::vector<uint8_t> refinement_scans(int side, int scans);

// A grey arithmetic-coded file of 64x64 noise that declares side x side:
// once its data are used up, the decoder goes on decoding zero bytes into
// dense coefficients, the dearest work per block of all.
std::vector<uint8_t> arithmetic_run_dry(int side);

struct CostlyFile {
  std::string name;
  std::vector<uint8_t> bytes;
};

// The three that showed what conversion without bounds costs: a 12 KB
// progressive file of 1000 scans declaring 22000 x 22000, an arithmetic one
// of about 140 bytes declaring 16000 x 16000, and a progressive one of about
// 280 bytes declaring the same.
std::vector<CostlyFile> hostile_files();

}  // namespace taviren::test

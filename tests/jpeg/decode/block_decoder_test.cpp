// The block decoders over hand-made scans: tables from real DHT and DQT
// segments, entropy-coded data spelled out bit by bit, fed through the input
// buffer. Frame and scan fields are set by hand. Every case runs on the
// block decoders of every kernel table this processor runs, with the
// transform taken out, so that a block holds its dequantised coefficients
// (the transform is checked on its own).
#include "jpeg/decode/block_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "driver/kernel_tables.h"
#include "driver/run_state.h"
#include "driver/settings.h"
#include "jpeg/table_segments.h"
#include "support/entropy_bytes.h"
#include "support/every_table.h"
#include "support/decode_stage.h"
#include "support/kernel_levels.h"

namespace taviren::decode {
namespace {

using test::Bytes;

// DC table 0 (symbol = size category):
//   00 -> 0    01 -> 3    10 -> 4    110 -> 16 (only a corrupt table has it)
// AC table 0 (symbol = run << 4 | size):
//   00 -> EOB    01 -> 0/1    100 -> ZRL    101 -> 3/1    110 -> 15/1
const Bytes kDht = test::huffman_table(0x00, {0, 3, 1}, {0, 3, 4, 16}) +
                   test::huffman_table(0x10, {0, 2, 3}, {0x00, 0x01, 0xF0, 0x31, 0xF1});

// Quantisation table 0: 16 at zig-zag position 0 (stored 256), k + 1 at k.
Bytes quant_segment() {
  Bytes payload = {0x00, 16};
  for (uint8_t k = 1; k < 64; ++k) payload.push_back(static_cast<uint8_t>(k + 1));
  return payload;
}
int16_t quant(int k) { return static_cast<int16_t>((k == 0 ? 16 : k + 1) * 16); }

struct Sampling {
  int16_t h, v;
};

// A transform that leaves the coefficients as they are.
void keep_coefficients(int16_t*) {}
void keep_pair(int16_t*, int16_t*) {}

// A scan of components with these samplings, all on the tables above, for
// the block decoders of one kernel table. (init_settings comes first: it
// also resets the input buffer.)
struct Scan {
  Scan(test::DecodeStage& run, KernelLevel level, const std::vector<Sampling>& sampling, const std::string& bits)
      : kernels(run, level),
        input(run.entropy.input, (run.reset(), test::segment_body(kDht) + test::segment_body(quant_segment()) +
                                                                   test::entropy_bits(bits))) {
    run.kernels.decode.inverse_dct = keep_coefficients;
    run.kernels.decode.inverse_dct_pair = keep_pair;
    EXPECT_TRUE(jpeg::parse_dht(run.header_run).ok());
    EXPECT_TRUE(jpeg::parse_dqt(run.header_run).ok());
    DecoderState& d = run.entropy.decoder;
    d.component_count = static_cast<int16_t>(sampling.size());
    for (size_t c = 0; c < sampling.size(); ++c) {
      d.components[c] = ComponentInfo{static_cast<int16_t>(c + 1), sampling[c].h, sampling[c].v, 0, 0};
      d.scan_components[c] = ScanComponent{static_cast<int16_t>(c + 1), 0, 0, static_cast<int16_t>(c)};
    }
    // A value no decoder writes, to see what is left alone.
    for (auto& component : run.entropy.mcu.blocks)
      for (Block& block : component) block.fill(kUntouched);
  }
  static constexpr int16_t kUntouched = 0x5555;
  test::KernelsFor<test::DecodeStage> kernels;
  test::FedInput input;
};


// What decode_mcu should give before the transform: the coefficients
// (natural index, value before dequantisation, zig-zag position for the
// quantisation entry), dequantised, in natural order.
struct Coefficient {
  int natural;
  int zigzag;
  int16_t value;
};
Block dequantised(int16_t dc, const std::vector<Coefficient>& ac) {
  Block b{};
  b[0] = static_cast<int16_t>(dc * quant(0));
  for (const Coefficient& c : ac) b[static_cast<size_t>(c.natural)] = static_cast<int16_t>(c.value * quant(c.zigzag));
  return b;
}

Block filled(int16_t v) {
  Block b;
  b.fill(v);
  return b;
}

TEST(BlockDecoder, BlockWithoutAcCoefficients) {
  test::DecodeStage run;
  test::on_every_table(run, [&](KernelLevel level) {
    // DC 01 100 = +4; EOB. 4 * 256 = 1024, and 1024 / 8 = 128 in every place,
    // where the transform would floor it to 127.
    const char* bits = "01 100 00";
    {
      Scan scan(run, level, {{1, 1}}, bits);
      decode_mcu(run.entropy);
      EXPECT_EQ(run.entropy.mcu.blocks[0][0], filled(128));
      EXPECT_EQ(run.entropy.decoder.components[0].dc_predictor, 4);
    }
    {
      Scan scan(run, level, {{1, 1}}, bits);
      decode_mcu_dc(run.entropy);
      EXPECT_EQ(run.entropy.mcu.blocks[0][0][0], 128);
      EXPECT_EQ(run.entropy.mcu.blocks[0][0][1], Scan::kUntouched);
    }
  });
}

TEST(BlockDecoder, CoefficientsRunsAndEnds) {
  test::DecodeStage run;
  test::on_every_table(run, [&](KernelLevel level) {
    struct Case {
      const char* what;
      std::string bits;  // two blocks of a 2x1 component: blocks 0 and 4
      Block block0, block4;
    };
    const Case cases[] = {
        {"coefficient, ZRL, run, EOB",
         // DC +4; 0/1 +1 at k 1; ZRL (k 2..17); 3/1 -1 at k 21; EOB. Then DC 0, EOB.
         "01 100  01 1  100  101 0  00    00 00",
         dequantised(4, {{1, 1, 1}, {48, 21, -1}}), filled(128)},
        {"ZRL then EOB",
         // DC 0; 0/1 -1 at k 1; ZRL; EOB: everything after k 1 is 0.
         "00  01 0  100  00    10 1000 00",
         dequantised(0, {{1, 1, -1}}), filled(static_cast<int16_t>(8 * 256 / 8))},
        {"run past position 63 ends the block",
         // 15/1 at k 16, 32, 48; the fourth would land at k 64: its bit is
         // read, the coefficient dropped. The next block decodes in step.
         "00  110 1  110 0  110 1  110 1    01 111 00",
         dequantised(0, {{12, 16, 1}, {35, 32, -1}, {58, 48, 1}}), filled(static_cast<int16_t>(7 * 256 / 8))},
        {"ZRL past position 63 ends the block",
         // 0/1 at k 1, ZRL to k 18, 34, 50, then one reaching past 63.
         "00  01 1  100 100 100 100    01 101 00",
         dequantised(0, {{1, 1, 1}}), filled(static_cast<int16_t>(5 * 256 / 8))},
        {"coefficient at k 63 ends the block without EOB",
         // ZRL to k 17, 33, 49; 3/1 at k 52, 56, 60; 0/1 at k 61, 62, 63.
         "00  100 100 100  101 1  101 1  101 1  01 1  01 1  01 0    01 100 00",
         dequantised(0, {{38, 52, 1}, {53, 56, 1}, {47, 60, 1}, {55, 61, 1}, {62, 62, 1}, {63, 63, -1}}), filled(128)},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      Scan scan(run, level, {{2, 1}}, c.bits);
      decode_mcu(run.entropy);
      EXPECT_EQ(run.entropy.mcu.blocks[0][0], c.block0);
      EXPECT_EQ(run.entropy.mcu.blocks[0][4], c.block4);
      EXPECT_EQ(run.entropy.mcu.blocks[0][1], filled(Scan::kUntouched));
    }
  });
}

TEST(BlockDecoder, DcSizeAboveFifteenReadsNothing) {
  test::DecodeStage run;
  test::on_every_table(run, [&](KernelLevel level) {
    // +4, then the size 16 of a corrupt table (no bits, difference 0), then +7.
    Scan scan(run, level, {{1, 1}, {1, 1}, {1, 1}}, "01 100 00   110 00   01 111 00");
    decode_mcu(run.entropy);
    EXPECT_EQ(run.entropy.mcu.blocks[0][0], filled(128));
    EXPECT_EQ(run.entropy.mcu.blocks[1][0], filled(0));
    EXPECT_EQ(run.entropy.mcu.blocks[2][0], filled(224));
  });
}

// 2x2, 1x1, 1x1: luminance blocks in rows, left to right: 0, 4, 1, 5; then
// the chrominance blocks. Every block ends at once, so each holds its DC
// predictor * 256 / 8 (decode_mcu everywhere, decode_mcu_dc in value 0).
TEST(BlockDecoder, BlockOrderOfAnMcu) {
  test::DecodeStage run;
  test::on_every_table(run, [&](KernelLevel level) {
    // Y +4 +5 +6 +7 (predictors 4, 9, 15, 22), Cb +7, Cr +4.
    const char* bits = "01 100 00  01 101 00  01 110 00  01 111 00   01 111 00   01 100 00";
    for (bool dc_only : {false, true}) {
      SCOPED_TRACE(dc_only ? "decode_mcu_dc" : "decode_mcu");
      Scan scan(run, level, {{2, 2}, {1, 1}, {1, 1}}, bits);
      dc_only ? decode_mcu_dc(run.entropy) : decode_mcu(run.entropy);
      const struct {
        int component, block;
        int16_t value;
      } expected[] = {{0, 0, 128}, {0, 4, 288}, {0, 1, 480}, {0, 5, 704}, {1, 0, 224}, {2, 0, 128},
                      {0, 2, Scan::kUntouched}, {0, 8, Scan::kUntouched}, {1, 4, Scan::kUntouched}};
      for (const auto& e : expected) {
        const Block& b = run.entropy.mcu.blocks[static_cast<size_t>(e.component)][static_cast<size_t>(e.block)];
        EXPECT_EQ(b[0], e.value) << e.component << "/" << e.block;
        if (!dc_only) {
          EXPECT_EQ(b, filled(e.value)) << e.component << "/" << e.block;
        }
      }
    }
  });
}

// The decoders that keep less still read every bit: the next MCU decodes
// right. decode_mcu_luma leaves the chrominance blocks and predictors alone.
TEST(BlockDecoder, SkippedDataKeepsTheDecoderInStep) {
  test::DecodeStage run;
  test::on_every_table(run, [&](KernelLevel level) {
    // MCU 1: Y +4 EOB; Cb +7, 0/1 +1, 3/1 -1, EOB; Cr +5, ZRL, 0/1 -1, 15/1
    // twice, 15/1 past the end (no EOB). MCU 2: Y +5, 0/1 +1, EOB; Cb 0 EOB;
    // Cr 0 EOB.
    const char* bits =
        "01 100 00   01 111 01 1 101 0 00   01 101 100 01 0 110 1 110 1 110 1"
        "   01 101 01 1 00   00 00   00 00";
    {
      SCOPED_TRACE("decode_mcu_luma");
      Scan scan(run, level, {{1, 1}, {1, 1}, {1, 1}}, bits);
      decode_mcu_luma(run.entropy);
      EXPECT_EQ(run.entropy.mcu.blocks[0][0], filled(128));
      decode_mcu_luma(run.entropy);
      EXPECT_EQ(run.entropy.mcu.blocks[0][0], dequantised(9, {{1, 1, 1}}));
      EXPECT_EQ(run.entropy.mcu.blocks[1][0], filled(Scan::kUntouched));
      EXPECT_EQ(run.entropy.mcu.blocks[2][0], filled(Scan::kUntouched));
      EXPECT_EQ(run.entropy.decoder.components[1].dc_predictor, 0);
      EXPECT_EQ(run.entropy.decoder.components[2].dc_predictor, 0);
    }
    {
      SCOPED_TRACE("decode_mcu_dc");
      Scan scan(run, level, {{1, 1}, {1, 1}, {1, 1}}, bits);
      decode_mcu_dc(run.entropy);
      EXPECT_EQ(run.entropy.mcu.blocks[0][0][0], 128);
      EXPECT_EQ(run.entropy.mcu.blocks[1][0][0], 224);
      EXPECT_EQ(run.entropy.mcu.blocks[2][0][0], 160);
      decode_mcu_dc(run.entropy);
      EXPECT_EQ(run.entropy.mcu.blocks[0][0][0], 288);
      EXPECT_EQ(run.entropy.mcu.blocks[1][0][0], 224);
      EXPECT_EQ(run.entropy.mcu.blocks[2][0][0], 160);
      EXPECT_EQ(run.entropy.mcu.blocks[0][0][1], Scan::kUntouched);
    }
    {
      SCOPED_TRACE("decode_mcu");
      Scan scan(run, level, {{1, 1}, {1, 1}, {1, 1}}, bits);
      decode_mcu(run.entropy);
      EXPECT_EQ(run.entropy.mcu.blocks[1][0], dequantised(7, {{1, 1, 1}, {2, 5, -1}}));
      EXPECT_EQ(run.entropy.mcu.blocks[2][0], dequantised(5, {{19, 17, -1}, {42, 33, 1}, {59, 49, 1}}));
    }
  });
}

}  // namespace
}  // namespace taviren::decode

// The prescan's map of the scan: a displaying pass after a prescan that jumps
// over the MCUs it does not show must give what reading all of them gives
// (the plain path, which maps nothing): the same pages, messages and exit
// code, with restarts and in both colour modes at several offsets. A map
// that no longer fits (another file, a state that differs on the way) must
// not be followed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "driver/decode_pass.h"
#include "driver/run_sequence.h"
#include "driver/run_state.h"
#include "driver/settings.h"
#include "jpeg/decode/byte_reader.h"
#include "support/entropy_bytes.h"
#include "support/jpeg_maker.h"
#include "support/stage_run.h"

namespace taviren {
namespace {

using test::Bytes;

Bytes wide_picture(int w, int h, test::Sampling luma, int restart) {
  return Bytes(test::grainy_jpeg(w, h, 3, luma, restart));
}

struct Outcome {
  int exit_code = 0;
  std::string out;
  std::vector<uint8_t> pages;
  int rows_on_map = 0;  // MCU rows the displaying pass began by jumping
};

// The stage run's observer while it lives: passes the messages on, and at
// the console poll before each MCU row notes whether the pass follows the
// map there.
class MapWatcher final : public Observer {
 public:
  explicit MapWatcher(RunState& run) : run_(run), messages_(*run.console.observer) { run.console.observer = this; }
  ~MapWatcher() override { run_.console.observer = &messages_; }
  MapWatcher(const MapWatcher&) = delete;
  MapWatcher& operator=(const MapWatcher&) = delete;

  void message(std::string_view bytes) override { messages_.message(bytes); }
  bool key_waiting() override {
    if (run_.scan_map.active) ++rows_on_map;
    return messages_.key_waiting();
  }
  int rows_on_map = 0;

 private:
  RunState& run_;
  Observer& messages_;
};

struct Options {
  int16_t mode = 0;
  int16_t offset = 0;
  int16_t level = 0;
};

// Both passes as the viewer runs them after its options, with `between`
// called once the second pass is prepared.
Outcome two_passes(RunState& run, const Bytes& jpeg, const Options& options, bool fast,
                   const std::function<void()>& between = {}) {
  const test::KernelsFor kernels(run, fast ? best_kernel_level() : KernelLevel::plain);
  driver::init_settings(run);
  run.settings.output_mode = options.mode;
  run.settings.left_offset = options.offset;
  run.settings.detail_level = options.level;
  Outcome o;
  MapWatcher watcher(run);
  {
    const test::FedInput input{run.entropy.input, jpeg};
    o.out = test::printed([&] {
      o.exit_code = test::exit_code_of(run, [&]() -> Status {
        TAVIREN_TRY(driver::decode_pass(run));
        if (run.entropy.decoder.palette_known != 0) return {};
        lseek(run.entropy.input.handle, 0, SEEK_SET);
        driver::prepare_second_pass(run);
        if (between) between();
        return driver::decode_pass(run);
      });
    });
  }
  o.rows_on_map = watcher.rows_on_map;
  for (const auto& page : run.pair_display.display.planes)
    for (const auto& plane : page) o.pages.insert(o.pages.end(), plane.begin(), plane.end());
  return o;
}

void expect_same(const Outcome& fast, const Outcome& plain) {
  EXPECT_EQ(fast.exit_code, plain.exit_code);
  EXPECT_EQ(fast.out, plain.out);
  EXPECT_TRUE(fast.pages == plain.pages) << "pages differ";
}

TEST(ScanMap, JumpingOverHiddenMcusChangesNothing) {
  test::OwnRun own;
  RunState& run = own.run;
  const struct {
    const char* name;
    Bytes jpeg;
    bool restarts;
    int mcu_rows;
  } pictures[] = {
      {"2x2 1400x40", wide_picture(1400, 40, {2, 2}, 0), false, 3},
      {"1x1 1500x24, restart 5", wide_picture(1500, 24, {1, 1}, 5), true, 3},
      {"2x1 2700x16, restart 1", wide_picture(2700, 16, {2, 1}, 1), true, 2},
  };
  for (const auto& p : pictures) {
    for (const int16_t mode : {int16_t{0}, int16_t{2}}) {
      for (const int16_t offset : {int16_t{0}, int16_t{13}, int16_t{300}, int16_t{-1}}) {
        for (const int16_t level : {int16_t{0}, int16_t{5}}) {
          SCOPED_TRACE(std::string(p.name) + ", -m" + std::to_string(mode) + " -o" + std::to_string(offset) + " -i" +
                       std::to_string(level));
          const Options options{mode, offset, level};
          const Outcome plain = two_passes(run, p.jpeg, options, false);
          const Outcome fast = two_passes(run, p.jpeg, options, true);
          expect_same(fast, plain);
          EXPECT_EQ(plain.rows_on_map, 0);
          // Every row jumps, unless restart markers are reported one by one
          // (they are all read again).
          EXPECT_EQ(fast.rows_on_map, p.restarts && level >= 5 ? 0 : p.mcu_rows);
        }
      }
    }
  }
}

// Corrupt entropy-coded data that still decodes to the end (no 0xFF and no
// marker made): odd runs, codes that are no codes, blocks ending early.
TEST(ScanMap, CorruptDataIsJumpedOverTheSameWay) {
  test::OwnRun own;
  RunState& run = own.run;
  const Bytes good = wide_picture(1400, 48, {2, 2}, 0);
  const size_t start = test::scan_data_start(good);
  std::mt19937 random(7);
  for (int round = 0; round < 6; ++round) {
    Bytes bad = good;
    for (int i = 0; i < 30; ++i) {
      const size_t at = start + random() % (bad.size() - start - 2);
      if (bad[at] != 0xFF && bad[at - 1] != 0xFF) bad[at] = static_cast<uint8_t>(random() % 0xFF);
    }
    for (const int16_t offset : {int16_t{0}, int16_t{300}}) {
      SCOPED_TRACE("round " + std::to_string(round) + ", -o" + std::to_string(offset));
      const Options options{0, offset, 0};
      const Outcome plain = two_passes(run, bad, options, false);
      const Outcome fast = two_passes(run, bad, options, true);
      expect_same(fast, plain);
      // The prescan read the same damage: where the file still decodes to
      // the end, every row jumps.
      EXPECT_EQ(fast.rows_on_map, plain.exit_code == -1 ? 3 : 0);
    }
  }
}

TEST(ScanMap, AMapThatNoLongerFitsIsNotFollowed) {
  test::OwnRun own;
  RunState& run = own.run;
  const Bytes jpeg = wide_picture(1400, 48, {2, 2}, 0);
  const Options options{};
  const Outcome plain = two_passes(run, jpeg, options, false);
  ASSERT_EQ(run.scan_map.enter.size(), 0u);
  // As if the file had changed after row 1: the state noted where the row's
  // shown MCUs end differs, and so does the one where row 2's begin.
  const auto changed_after_row_1 = [&] {
    ASSERT_GE(run.scan_map.leave.size(), 3u);
    run.scan_map.leave[1].bit_buffer ^= 0x5A5A;
    run.scan_map.enter[2].offset += 3;
  };
  const Outcome after_row_1 = two_passes(run, jpeg, options, true, changed_after_row_1);
  expect_same(after_row_1, plain);
  // Rows 0 and 1 jump to where their shown MCUs begin; the mismatch at the
  // end of row 1's ends the map's use.
  EXPECT_EQ(after_row_1.rows_on_map, 2);
  // Another modification time: the map is for another file.
  const auto touched = [&] {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
    ASSERT_EQ(futimens(run.entropy.input.handle, times), 0);
    run.scan_map.enter[1].offset += 3;
  };
  const Outcome after_touch = two_passes(run, jpeg, options, true, touched);
  expect_same(after_touch, plain);
  EXPECT_EQ(after_touch.rows_on_map, 0);
}

}  // namespace
}  // namespace taviren

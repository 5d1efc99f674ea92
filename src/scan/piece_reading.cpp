// The pieces of a scan read on several threads, and their join.
#include "scan/piece_reading.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <thread>

#include "common/console.h"
#include "common/fixed16.h"
#include "jpeg/decode/byte_reader.h"
#include "scan/row_reader.h"

namespace taviren::scan {
namespace {

constexpr size_t kNone = std::numeric_limits<size_t>::max();

// A piece is about kPieceBytes, with a few pieces a thread at least so that
// the threads finish together.
constexpr int64_t kPieceBytes = int64_t{192} << 10;
constexpr int64_t kLeastPieceBytes = int64_t{16} << 10;
// Past this much data the records would take more memory than the threads
// save (and a reader's positions would not fit 32 bits).
constexpr int64_t kMostBytes = int64_t{256} << 20;
// MCUs the reader of a piece reads on past its end between two looks for a
// meeting, and the run's thread between two looks at the console.
constexpr size_t kMeetingStep = 4;
constexpr size_t kReadAgainStep = 256;

// The predictor of position c before block j of the records: the last
// block of that position before it (every MCU's worth of blocks holds one),
// or the reader's predictor before its first block.
int16_t predictor_before(const decode::SymbolLayout& layout, const decode::BlockRecords& r, size_t j, int c) {
  const auto blocks = static_cast<size_t>(layout.blocks);
  for (size_t q = j; q > 0 && j - q < blocks; --q)
    if (layout.position[(q - 1) % blocks] == c) return r.dc[q - 1];
  return r.first_predictors[static_cast<size_t>(c)];
}

// The first of own's blocks from `from` on that begins where one of theirs
// begins, at the same place in the MCU (every record begins at an MCU's
// start, so the place is the block's number modulo the MCU's blocks);
// their block comes back in j, which moves on with own's positions. kNone
// when none does; `passed` when own's blocks went past all of theirs.
// `shift` is added to their positions (where the origins are not yet set).
size_t find_meeting(const decode::BlockRecords& own, size_t from, const decode::BlockRecords& theirs, uint64_t shift,
                    size_t& j, size_t blocks, bool& passed) {
  passed = false;
  for (size_t a = from; a < own.count; ++a) {
    const uint64_t x = own.begins(a);
    while (j < theirs.count && theirs.begins(j) + shift < x) ++j;
    if (j == theirs.count) {
      passed = true;
      return kNone;
    }
    if (theirs.begins(j) + shift == x && j % blocks == a % blocks) return a;
  }
  return kNone;
}

bool irregular_from(const decode::BlockRecords& r, size_t from) {
  return !r.irregular.empty() && r.irregular.back() >= from;
}

void read_piece(PiecedScan& scan, size_t i, decode::SymbolBytes& source) {
  Piece& p = scan.pieces[i];
  decode::SymbolReader r;
  decode::start_symbol_reader(r, source, p.from);
  r.stuffed = &p.stuffed;
  r.noted_below = p.to;
  // Room for three times what the piece's share of the bytes would hold:
  // the pages not written are never given memory, and a piece of flat
  // blocks holds many more than its share.
  const uint64_t blocks = scan.total_mcus * static_cast<uint64_t>(scan.layout.blocks);
  const auto bytes = static_cast<uint64_t>(scan.file.end - scan.file.start);
  const uint64_t share = bytes > 0 ? blocks * static_cast<uint64_t>(p.to - p.from) / bytes : 0;
  decode::make_room(p.records, static_cast<size_t>(std::min(3 * share + 4096, blocks + 4096)));
  // Every piece reads all of its bytes, however many blocks they hold:
  // where its 0xFF data bytes are places the pieces after it. The last
  // reads on to the end of the data.
  const bool last = i + 1 == scan.pieces.size();
  decode::read_mcus(r, scan.layout, p.records, last ? INT64_MAX : p.to, SIZE_MAX);
  const int64_t end = r.marker_at >= 0 && r.marker_at < p.to ? r.marker_at : p.to;
  p.length = static_cast<uint64_t>(end - p.from) - p.stuffed.size();
  r.stuffed = nullptr;
  p.after = r;
}

// Piece i's reader on past its end until one of its boundaries meets one
// of piece i + 1's, it passes all of them, reads a block out of the
// ordinary, or the data ends.
void read_on(PiecedScan& scan, size_t i, decode::SymbolBytes& source) {
  Piece& p = scan.pieces[i];
  const Piece& next = scan.pieces[i + 1];
  if (p.after.source == nullptr) return;  // a piece past the end of the data, not read
  decode::SymbolReader r = p.after;
  decode::move_symbol_reader(r, source);
  p.overrun.first_predictors = r.predictors;
  const auto blocks = static_cast<size_t>(scan.layout.blocks);
  size_t j = 0;
  for (;;) {
    const size_t from = p.overrun.count;
    const size_t got = decode::read_mcus(r, scan.layout, p.overrun, INT64_MAX, kMeetingStep);
    bool passed = false;
    const size_t a = find_meeting(p.overrun, from, next.records, p.length * 8, j, blocks, passed);
    if (a != kNone) {
      p.meeting = std::make_pair(a, j);
      break;
    }
    if (passed || got < kMeetingStep || irregular_from(p.overrun, from)) break;
  }
  p.overrun_after = r;
}

// The work of one thread: the next piece not taken, then the readings on
// of the pieces on either side whose next piece is read.
struct PieceWork {
  explicit PieceWork(size_t n) : read(new std::atomic<bool>[n]), claimed(new std::atomic<bool>[n]) {
    for (size_t i = 0; i < n; ++i) {
      read[i].store(false);
      claimed[i].store(false);
    }
  }
  std::atomic<size_t> next{0};
  std::unique_ptr<std::atomic<bool>[]> read;
  std::unique_ptr<std::atomic<bool>[]> claimed;
  std::atomic<bool> short_of_memory{false};
  std::atomic<int64_t> data_end{INT64_MAX};  // the first marker found so far
};

void read_on_once(PiecedScan& scan, PieceWork& w, size_t i, decode::SymbolBytes& source) {
  if (!w.claimed[i].exchange(true)) read_on(scan, i, source);
}

void work_on_pieces(PiecedScan& scan, PieceWork& w, const std::atomic<bool>& stop) {
  const size_t n = scan.pieces.size();
  try {
    decode::SymbolBytes source;
    if (!decode::open_symbol_bytes(source, scan.file.memory, scan.file.memory_size, scan.file.handle)) {
      w.short_of_memory.store(true);
      return;
    }
    for (;;) {
      if (stop.load() || w.short_of_memory.load()) return;
      const size_t i = w.next.fetch_add(1);
      if (i >= n) return;
      // Pieces past the end of the data hold nothing the scan needs.
      if (scan.pieces[i].from > w.data_end.load()) {
        w.read[i].store(true);
        continue;
      }
      read_piece(scan, i, source);
      if (const int64_t m = scan.pieces[i].after.marker_at; m >= 0)
        for (int64_t seen = w.data_end.load(); m < seen && !w.data_end.compare_exchange_weak(seen, m);) {
        }
      // Whichever of two neighbours is read second reads the first on.
      w.read[i].store(true);
      if (i > 0 && w.read[i - 1].load()) read_on_once(scan, w, i - 1, source);
      if (i + 1 < n && w.read[i + 1].load()) read_on_once(scan, w, i, source);
    }
  } catch (const std::bad_alloc&) {
    w.short_of_memory.store(true);
  }
}

// The stretches of the join, cut where a block was read out of the ordinary
// and where the scan's blocks end.
struct Joining {
  PiecedScan& scan;
  uint64_t total_blocks;
  uint64_t known_blocks = 0;

  // Blocks [from, to) of r, the scan's block `base` being r's block 0;
  // false when the known reading ends here.
  bool take(const decode::BlockRecords& r, size_t from, size_t to, int64_t base,
            const std::array<int16_t, 3>& offset) {
    bool goes_on = true;
    const auto irregular = std::lower_bound(r.irregular.begin(), r.irregular.end(), from);
    if (irregular != r.irregular.end() && *irregular < to) {
      to = *irregular;
      goes_on = false;
    }
    if (base + static_cast<int64_t>(to) >= static_cast<int64_t>(total_blocks)) {
      to = static_cast<size_t>(static_cast<int64_t>(total_blocks) - base);
      goes_on = false;
    }
    if (to > from) {
      scan.known.push_back({&r, from, to, static_cast<uint64_t>(base + static_cast<int64_t>(from)), offset});
      known_blocks = static_cast<uint64_t>(base + static_cast<int64_t>(to));
    }
    return goes_on;
  }

  // Where the reading of `own` (true from `base`, `offset`) met theirs at
  // (a, b): their base and offsets.
  void met(const decode::BlockRecords& own, size_t a, int64_t& base, std::array<int16_t, 3>& offset,
           const decode::BlockRecords& theirs, size_t b) const {
    std::array<int16_t, 3> next{};
    for (int c = 0; c < scan.layout.positions; ++c) {
      const int16_t truth = fixed16::add(predictor_before(scan.layout, own, a, c), offset[static_cast<size_t>(c)]);
      next[static_cast<size_t>(c)] = fixed16::sub(truth, predictor_before(scan.layout, theirs, b, c));
    }
    base = base + static_cast<int64_t>(a) - static_cast<int64_t>(b);
    offset = next;
  }
};

}  // namespace

Status on_threads(Console* console, size_t count, std::atomic<bool>& stop, const std::function<void()>& work,
                  const std::function<Status()>& meanwhile) {
  std::mutex mutex;
  std::condition_variable finished;
  size_t done = 0;
  std::vector<std::thread> threads;
  // One part on a test's thread needs no thread of its own; the run's
  // thread always waits, to notice Ctrl-C.
  for (size_t i = 0; i < count && (count > 1 || console != nullptr); ++i) {
    try {
      threads.emplace_back([&] {
        work();
        {
          const std::lock_guard<std::mutex> held(mutex);
          ++done;
        }
        finished.notify_all();
      });
    } catch (const std::system_error&) {
      break;
    }
  }
  if (threads.empty()) {
    work();
    return meanwhile ? meanwhile() : Status{};
  }
  Status result = meanwhile ? meanwhile() : Status{};
  if (!result.ok()) stop.store(true);
  if (result.ok()) {
    std::unique_lock<std::mutex> held(mutex);
    while (done < threads.size()) {
      if (finished.wait_for(held, std::chrono::milliseconds(50), [&] { return done == threads.size(); })) break;
      if (console == nullptr) continue;
      held.unlock();
      const bool broken = console::take_break(*console);
      held.lock();
      if (broken) {
        stop.store(true);
        result = broken_off();
        break;
      }
    }
  }
  for (std::thread& t : threads) t.join();
  return result;
}

uint8_t byte_at(const ScanFile& file, int64_t offset, FileWindow& window) {
  if (offset < 0 || offset >= file.end) return 0;
  if (file.memory != nullptr) return file.memory[offset];
  if (offset < window.offset || offset >= window.offset + static_cast<int64_t>(window.size)) {
    // From a little before: the bytes before a place are read too.
    window.offset = std::max(file.start, offset - 8);
    window.size = 0;
    while (window.size < window.bytes.size()) {
      const ssize_t n = pread(file.handle, window.bytes.data() + window.size, window.bytes.size() - window.size,
                              static_cast<off_t>(window.offset + static_cast<int64_t>(window.size)));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      window.size += static_cast<size_t>(n);
    }
    if (offset >= window.offset + static_cast<int64_t>(window.size)) return 0;
  }
  return window.bytes[static_cast<size_t>(offset - window.offset)];
}

int64_t offset_of_data_byte(const ScanFile& file, uint64_t q) {
  // The k-th 0xFF data byte is data byte stuffed[k] - start - k.
  size_t lo = 0, hi = file.stuffed.size();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (static_cast<uint64_t>(file.stuffed[mid] - file.start) - mid < q) lo = mid + 1;
    else hi = mid;
  }
  return file.start + static_cast<int64_t>(q + lo);
}

uint64_t data_byte_at(const ScanFile& file, int64_t offset) {
  const auto before = std::lower_bound(file.stuffed.begin(), file.stuffed.end(), offset) - file.stuffed.begin();
  return static_cast<uint64_t>(offset - file.start - before);
}

bool reads_in_pieces(ScanRun& run) {
  const DecoderState& d = run.entropy.decoder;
  if (run.threads <= 1 || d.restart_interval != 0 || d.bits_left != 0) return false;
  if (d.component_count != 1 && d.component_count != 3) return false;
  if (int64_t{d.image_width} * int64_t{d.image_height} < kPiecedPixels) return false;
  for (int c = 0; c < d.component_count; ++c) {
    const ScanComponent& s = d.scan_components[static_cast<size_t>(c)];
    for (const HuffmanTable* t : {&d.dc_tables[static_cast<size_t>(s.dc_table) & 1], &d.ac_tables[static_cast<size_t>(s.ac_table) & 1]})
      if (t->min_length < 1 || t->min_length > 16) return false;
  }
  return reads_anywhere(run) && decode::input_position(run.entropy.input) >= 0;
}

bool lay_out(const DecoderState& d, PiecedScan& scan) {
  decode::SymbolLayout& l = scan.layout;
  l = {};
  const int count = std::clamp<int>(d.component_count, 0, 3);
  std::array<bool, 4> used{};
  for (int c = 0; c < count; ++c) {
    const ScanComponent& s = d.scan_components[static_cast<size_t>(c)];
    const auto component = static_cast<size_t>(s.component) & 3;
    const ComponentInfo& info = d.components[component];
    const int h = std::clamp<int>(info.h_sampling, 0, 4);
    const int v = std::clamp<int>(info.v_sampling, 0, 4);
    if (h == 0 || v == 0) return false;
    const auto dc = static_cast<size_t>(s.dc_table) & 1;
    const auto ac = 2 + (static_cast<size_t>(s.ac_table) & 1);
    if (!used[dc]) build_symbol_table(scan.tables[dc], d.dc_tables[dc], false);
    if (!used[ac]) build_symbol_table(scan.tables[ac], d.ac_tables[ac - 2], true);
    used[dc] = used[ac] = true;
    // The block decoders' order: rows of blocks, left to right.
    for (int vb = 0; vb < v; ++vb) {
      for (int hb = 0; hb < h; ++hb) {
        const auto b = static_cast<size_t>(l.blocks++);
        l.position[b] = static_cast<uint8_t>(c);
        l.slot[b] = static_cast<uint8_t>(hb * 4 + vb);
        l.dc[b] = &scan.tables[dc];
        l.ac[b] = &scan.tables[ac];
      }
    }
    scan.components[static_cast<size_t>(c)] = component;
    scan.start_predictors[static_cast<size_t>(c)] = info.dc_predictor;
  }
  l.positions = count;
  return count > 0;
}

void cut_pieces(PiecedScan& scan, const std::vector<int64_t>& starts) {
  const ScanFile& file = scan.file;
  FileWindow window;
  std::vector<int64_t> at;
  for (int64_t s : starts) {
    // Never between a 0xFF and its stuffed zero.
    if (s > file.start && s < file.end && byte_at(file, s - 1, window) == 0xFF) ++s;
    if ((at.empty() && s == file.start) || (!at.empty() && s > at.back() && s < file.end)) at.push_back(s);
  }
  if (at.empty()) at.push_back(file.start);
  scan.pieces = std::vector<Piece>(at.size());
  for (size_t i = 0; i < at.size(); ++i) {
    scan.pieces[i].from = at[i];
    scan.pieces[i].to = i + 1 < at.size() ? at[i + 1] : file.end;
  }
}

void read_pieces(PiecedScan& scan, size_t threads, const std::atomic<bool>& stop) {
  PieceWork w(scan.pieces.size());
  std::atomic<bool> unused{false};
  static_cast<void>(on_threads(nullptr, threads, unused, [&] { work_on_pieces(scan, w, stop); }));
}

Status join_pieces(PiecedScan& scan, Console& console) {
  scan.known.clear();
  scan.read_again.clear();
  scan.file.stuffed.clear();
  const size_t n = scan.pieces.size();
  // The pieces placed one after another in the data, up to the one where
  // the data ends.
  uint64_t origin = 0;
  for (Piece& p : scan.pieces) {
    p.origin = p.records.origin = p.overrun.origin = origin;
    origin += p.length * 8;
    scan.file.stuffed.insert(scan.file.stuffed.end(), p.stuffed.begin(), p.stuffed.end());
    if (p.after.marker_at >= 0 && p.after.marker_at < p.to) break;
  }
  const auto blocks = static_cast<size_t>(scan.layout.blocks);
  Joining join{scan, scan.total_mcus * blocks};
  size_t i = 0;
  const decode::BlockRecords* r = &scan.pieces[0].records;
  size_t from = 0;
  int64_t base = 0;  // the scan's block of r's block 0
  std::array<int16_t, 3> offset = scan.start_predictors;
  while (n > 0) {
    Piece& p = scan.pieces[i];
    if (!join.take(*r, from, r->count, base, offset) || i + 1 == n) break;
    // The reading on continues the piece's own.
    int64_t on_base = base + static_cast<int64_t>(r->count);
    if (p.meeting) {
      const auto [a, b] = *p.meeting;
      if (!join.take(p.overrun, 0, a, on_base, offset)) break;
      join.met(p.overrun, a, on_base, offset, scan.pieces[i + 1].records, b);
      base = on_base;
      ++i;
      r = &scan.pieces[i].records;
      from = b;
      continue;
    }
    // The next piece was not met: its range is known from the reading on;
    // from there this thread reads on until it meets a piece after it.
    if (!join.take(p.overrun, 0, p.overrun.count, on_base, offset)) break;
    decode::SymbolBytes source;
    if (!decode::open_symbol_bytes(source, scan.file.memory, scan.file.memory_size, scan.file.handle)) break;
    decode::BlockRecords& again = scan.read_again.emplace_back();
    decode::SymbolReader reader = p.overrun_after;
    decode::move_symbol_reader(reader, source);
    again.origin = p.origin;
    again.first_predictors = reader.predictors;
    int64_t again_base = on_base + static_cast<int64_t>(p.overrun.count);
    size_t k = i + 2, j = 0, a = kNone;
    for (bool more = true; more && a == kNone;) {
      TAVIREN_TRY(honour_break(console));
      const size_t at = again.count;
      const auto read_mcus = static_cast<uint64_t>(again_base + static_cast<int64_t>(at)) / blocks;
      if (read_mcus >= scan.total_mcus) break;
      const auto step = static_cast<size_t>(std::min<uint64_t>(kReadAgainStep, scan.total_mcus - read_mcus));
      const size_t got = decode::read_mcus(reader, scan.layout, again, INT64_MAX, step);
      while (k < n) {
        bool passed = false;
        a = find_meeting(again, at, scan.pieces[k].records, 0, j, blocks, passed);
        if (a != kNone || !passed) break;
        ++k;
        j = 0;
      }
      more = got == step && !irregular_from(again, at);
    }
    if (a == kNone) {
      join.take(again, 0, again.count, again_base, offset);
      break;
    }
    if (!join.take(again, 0, a, again_base, offset)) break;
    join.met(again, a, again_base, offset, scan.pieces[k].records, j);
    base = again_base;
    i = k;
    r = &scan.pieces[i].records;
    from = j;
  }
  scan.known_mcus = join.known_blocks / blocks;
  return {};
}

Status read_in_pieces(ScanRun& run, PiecedScan& scan, uint64_t total_mcus, bool& read,
                      const std::function<Status(const PiecedScan&)>& meanwhile) {
  read = false;
  if (!lay_out(run.entropy.decoder, scan)) return {};
  scan.start = reader_landmark(run);
  scan.total_mcus = total_mcus;
  const InputBuffer& in = run.entropy.input;
  ScanFile& file = scan.file;
  file.memory = in.memory;
  file.memory_size = in.memory_size;
  file.handle = in.handle;
  file.start = decode::input_position(in);
  file.end = -1;
  if (in.memory != nullptr) {
    file.end = in.memory_size;
  } else {
    struct stat st {};
    if (fstat(in.handle, &st) == 0) file.end = static_cast<int64_t>(st.st_size);
  }
  const auto threads = static_cast<size_t>(std::clamp(run.threads, 1, 16));
  const int64_t bytes = file.end - file.start;
  if (file.start < 0 || bytes < kLeastPieceBytes * static_cast<int64_t>(threads) || bytes > kMostBytes) return {};
  const auto count = static_cast<size_t>(
      std::min<int64_t>(std::max<int64_t>(2 * static_cast<int64_t>(threads), bytes / kPieceBytes), bytes / kLeastPieceBytes));
  std::vector<int64_t> starts(count);
  for (size_t i = 0; i < count; ++i) starts[i] = file.start + bytes * static_cast<int64_t>(i) / static_cast<int64_t>(count);
  cut_pieces(scan, starts);
  std::atomic<bool> stop{false};
  PieceWork w(scan.pieces.size());
  std::function<Status()> beside;
  if (meanwhile) beside = [&] { return meanwhile(scan); };
  TAVIREN_TRY(on_threads(&run.console, threads, stop, [&] { work_on_pieces(scan, w, stop); }, beside));
  if (w.short_of_memory.load()) return {};
  TAVIREN_TRY(join_pieces(scan, run.console));
  read = true;
  return {};
}

namespace {

// The stretch that holds the scan's block g, or that ends at g where none
// holds it.
const KnownStretch& stretch_of(const PiecedScan& scan, uint64_t g) {
  const auto& known = scan.known;
  auto it = std::upper_bound(known.begin(), known.end(), g, [](uint64_t v, const KnownStretch& s) { return v < s.block; });
  return it == known.begin() ? known.front() : *(it - 1);
}

}  // namespace

int16_t predictor_at(const PiecedScan& scan, uint64_t g, int c) {
  const KnownStretch& s = stretch_of(scan, g);
  const size_t j = s.first + static_cast<size_t>(g - s.block);
  return fixed16::add(predictor_before(scan.layout, *s.records, j, c), s.offset[static_cast<size_t>(c)]);
}

int16_t block_dc(const PiecedScan& scan, uint64_t g) {
  const KnownStretch& s = stretch_of(scan, g);
  const size_t j = s.first + static_cast<size_t>(g - s.block);
  const auto blocks = static_cast<size_t>(scan.layout.blocks);
  return fixed16::add(s.records->dc[j], s.offset[scan.layout.position[j % blocks]]);
}

uint64_t block_position(const PiecedScan& scan, uint64_t g) {
  const KnownStretch& s = stretch_of(scan, g);
  return s.records->begins(s.first + static_cast<size_t>(g - s.block));
}

ReaderLandmark landmark_at(const PiecedScan& scan, uint64_t m, int positions, FileWindow& window) {
  const uint64_t g = m * static_cast<uint64_t>(scan.layout.blocks);
  const ScanFile& file = scan.file;
  ReaderLandmark mark = scan.start;
  if (g == 0 || scan.known.empty()) return mark;
  // The 16-bit reader takes a byte only when a request needs its bits: with
  // b bits of data byte q used it has taken q and the zero after a 0xFF, and
  // its bit_buffer holds the last two data bytes taken (the ones before the
  // scan's first: what it held at the scan's start).
  const uint64_t at = block_position(scan, g);
  const auto q = static_cast<int64_t>(at / 8);
  const auto b = static_cast<int>(at % 8);
  const auto byte = [&](int64_t i) -> uint16_t {
    if (i >= 0) return byte_at(file, offset_of_data_byte(file, static_cast<uint64_t>(i)), window);
    return i == -1 ? static_cast<uint16_t>(scan.start.bit_buffer & 0xFF) : static_cast<uint16_t>(scan.start.bit_buffer >> 8);
  };
  const int64_t place = offset_of_data_byte(file, static_cast<uint64_t>(q));
  if (b == 0) {
    mark.offset = place;
    mark.bits_left = 0;
    mark.bit_buffer = static_cast<uint16_t>(byte(q - 2) << 8 | byte(q - 1));
  } else {
    mark.offset = place + (byte_at(file, place, window) == 0xFF ? 2 : 1);
    mark.bits_left = static_cast<int16_t>(8 - b);
    mark.bit_buffer = static_cast<uint16_t>(byte(q - 1) << 8 | byte(q));
  }
  for (int c = 0; c < positions && c < scan.layout.positions; ++c)
    mark.dc_predictors[scan.components[static_cast<size_t>(c)]] = predictor_at(scan, g, c);
  return mark;
}

}  // namespace taviren::scan

// The viewer run in-process with its standard output caught.
#include "support/in_process_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <sstream>

#include <gtest/gtest.h>

#include "common/messages.h"
#include "host/host_options.h"
#include "host/run_outputs.h"
#include "support/png_read.h"
#include "taviren/viewer.h"

namespace taviren::test {
namespace {

// Messages into the result; no key is ever waiting and every wait ends at
// once, as with standard input at its end; strips to --decoded.
class CapturingObserver final : public Observer {
 public:
  CapturingObserver(InProcessResult& result, bool strips) : result_(result), strips_(strips) {}
  void message(std::string_view bytes) override { result_.out.append(bytes); }
  bool wants_strips() override { return strips_; }
  void strip_converted(const StripView& strip) override {
    ++result_.strips;
    host::record_decoded_strip(strip);
  }
  bool write_file(const std::string& name, std::string_view bytes) override { return host::write_run_file(name, bytes); }

 private:
  InProcessResult& result_;
  bool strips_;
};

// Matches t against a printf format by trying lengths: a number or string conversion takes the
// shortest run that lets the rest match. For "w=12 h=3" and "w=%d h=%d" the first %d tries "1",
// fails on the "2" left over, then takes "12". Text and format must end together.
bool match_from(const char* t, const char* f) {
  while (*f != '\0') {
    if (*f != '%') {
      if (*t != *f) return false;
      ++t, ++f;
      continue;
    }
    ++f;
    if (*f == '%') {
      if (*t != '%') return false;
      ++t, ++f;
      continue;
    }
    while (*f != '\0' && std::strchr("-+ #0123456789.hlzj", *f) != nullptr) ++f;
    const char conversion = *f++;
    if (conversion == 'c') {
      if (*t == '\0') return false;
      ++t;
      continue;
    }
    const char* digits = conversion == 'x' || conversion == 'X' ? "0123456789abcdefABCDEF- "
                         : conversion == 's'                    ? nullptr
                                                                : "0123456789- ";
    // Take one character or more, as few as let the rest match.
    for (const char* end = t + (digits != nullptr ? 1 : 0); end <= t + std::strlen(t); ++end) {
      // A number needs one character or more, and its run ends at the first that is not allowed;
      // %s may take none and accepts any.
      if (digits != nullptr && std::strchr(digits, end[-1]) == nullptr) break;
      if (match_from(end, f)) return true;
    }
    return false;
  }
  return *t == '\0';
}

}  // namespace

InProcessViewer::InProcessViewer() {
  picture = dir.file("in.jpg");
  std::vector<uint8_t> rgb(48);
  // Sixteen triples with values from 0 to 15: byte 47 is 47 / 3 + 47 % 3 * 5 = 15 + 10 = 25, and
  // 25 & 15 = 9.
  for (int i = 0; i < 48; ++i) rgb[static_cast<size_t>(i)] = static_cast<uint8_t>((i / 3 + i % 3 * 5) & 15);
  dir.write("in.rgb", rgb);
}

InProcessViewer::~InProcessViewer() = default;

InProcessResult InProcessViewer::run(const std::string& options, const std::vector<uint8_t>& jpeg) {
  dir.write("in.jpg", jpeg);
  host::HostOptions outputs;
  RunRequest request;
  std::istringstream split(options);
  // Options are split at white space, with no quoting. --decoded and --fit are taken here and do
  // not reach the run's arguments.
  for (std::string w; split >> w;) {
    if (w == "--decoded") outputs.decoded_file = dir.file("decoded.png");
    else if (w == "--fit") request.fit = Fit::shrink;
    else request.arguments.push_back(w);
  }
  // A file left by an earlier run of this viewer would make decoded true for a run that wrote
  // none.
  std::remove(dir.file("decoded.png").c_str());
  request.arguments.push_back(picture);

  InProcessResult result;
  CapturingObserver observer(result, !outputs.decoded_file.empty());
  // The run is declared after the observer, so it is destroyed first; request has been moved from
  // and must not be used below.
  Run run(std::move(request), observer);
  // The capture spans the run and finish_run_outputs(), so err holds what either printed.
  testing::internal::CaptureStderr();
  result.exit_code = run.run();
  host::finish_run_outputs(outputs, run);
  result.err = testing::internal::GetCapturedStderr();
  if (!outputs.decoded_file.empty()) result.decoded = read_png(outputs.decoded_file).width > 0;
  return result;
}

bool matches_format(const std::string& text, const char* format) { return match_from(text.c_str(), format); }

std::string last_line(const std::string& out) {
  if (out.empty()) return "";
  // The line keeps its own line end. In "a\nb\n" before is 3, the search from 2 finds the line end
  // at 1, and "b\n" comes back. For a lone line end before is 0, and before - 1 would wrap round.
  const size_t before = out.back() == '\n' ? out.size() - 1 : out.size();
  const size_t start = before == 0 ? std::string::npos : out.rfind('\n', before - 1);
  return start == std::string::npos ? out : out.substr(start + 1);
}

std::string failure_message_at_end(const std::string& out) {
  static const char* const names[] = {
      "bad_parameter",         "jpeg_ended_early",      "jpeg_read_error",          "bad_marker",           "unsupported_format",
      "no_picture",            "frame_not_found",          "sof_too_long",         "bad_precision",
      "no_12_bit",             "bad_image_size",           "too_many_components",  "bad_h_sampling",
      "bad_v_sampling",        "bad_quant_table_id",       "no_sos",               "unexpected_marker",
      "sos_too_long",          "too_many_scan_components", "undefined_dc_table",   "undefined_ac_table",
      "undefined_component",   "undefined_quant_table",    "dht_too_long",         "dqt_too_long",
      "dnl_too_long",          "dri_too_long",             "bad_dc_table_number",  "bad_ac_table_number",
      "bad_quant_table_number", "bad_quant_precision",     "app9_too_long",        "marker_in_data",
      "unexpected_marker_in_data", "unknown_color_space",  "out_of_memory",        "non_interleave_unsupported",
      "cannot_open_rgb",       "rgb_too_short"};
  // The message may follow a report item that has no line end of its own
  // (the restart items at detail level 5).
  const std::string line = last_line(out);
  // Names are tried in the order listed, so the first that fits wins where two texts could match.
  // Each start in the line is tried, and the match must reach the end of the line, its line end
  // included.
  for (const char* name : names)
    for (const msg::MessageText& m : msg::all_messages)
      if (std::strcmp(m.name, name) == 0)
        for (size_t start = 0; start < line.size(); ++start)
          if (matches_format(line.substr(start), m.sjis)) return name;
  return "";
}

}  // namespace taviren::test

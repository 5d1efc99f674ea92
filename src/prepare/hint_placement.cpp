#include "prepare/hint_placement.h"

#include "prepare/korva_segment.h"

namespace taviren::prepare {

Placed place_hint(const std::vector<uint8_t>& input, const Layout& layout, const std::vector<uint8_t>& hint) {
  Placed out;
  out.bytes.reserve(input.size() + hint.size());
  size_t copied = 0;  // input bytes before this offset are done with
  // The hint goes in front of the first kept segment after SOI that is not
  // one of the APP0 segments following it; a KORVA segment among those does
  // not end the run, since it goes.
  bool placed = hint.empty();
  bool in_leading_app0 = true;
  const auto place_here = [&](size_t at) {
    out.bytes.insert(out.bytes.end(), input.begin() + static_cast<long>(copied), input.begin() + static_cast<long>(at));
    copied = at;
    out.bytes.insert(out.bytes.end(), hint.begin(), hint.end());
    placed = true;
  };
  for (size_t k = 1; k < layout.segments.size(); ++k) {
    const Segment& s = layout.segments[k];
    bool drop = false;
    if (s.marker == 0xE9) {
      const App9Judgement j = judge_app9(input.data() + s.payload, s.end - s.payload);
      drop = j.verdict != App9Verdict::foreign;
      if (j.verdict == App9Verdict::malformed)
        out.notes.push_back("dropped " + j.why + " (at offset " + std::to_string(s.start) + ")");
    }
    if (drop) {
      out.bytes.insert(out.bytes.end(), input.begin() + static_cast<long>(copied),
                       input.begin() + static_cast<long>(s.start));
      copied = s.end;
      continue;
    }
    if (in_leading_app0 && s.marker == 0xE0) continue;
    in_leading_app0 = false;
    if (!placed) place_here(s.start);
  }
  if (!placed) {
    // Nothing follows SOI and its APP0 segments: the hint goes behind them.
    size_t at = 2;
    for (const Segment& s : layout.segments)
      if (s.marker == 0xE0 && s.end > at) at = s.end;
    place_here(at < copied ? copied : at);
  }
  out.bytes.insert(out.bytes.end(), input.begin() + static_cast<long>(copied), input.end());
  return out;
}

}  // namespace taviren::prepare

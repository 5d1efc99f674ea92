// PLACEHOLDER until the frame and scan header parsers land.
#include "jpeg/frame_header.h"

#include "driver/end_run.h"
#include "jpeg/byte_reader.h"

namespace taviren::jpeg {

void parse_sof(FrameKind) {
  skip_segment();
  fail(DisplayStep::text_on, kExitPicture, "frame decoding is not built yet\n");
}
void parse_sos() {}
int16_t find_component(int16_t) { return -1; }

}  // namespace taviren::jpeg

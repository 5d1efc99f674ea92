// PLACEHOLDER until the application and comment parsers land.
#include "jpeg/app_segments.h"

#include "jpeg/byte_reader.h"

namespace taviren::jpeg {

void parse_app0() { skip_segment(); }
void parse_app9() { skip_segment(); }
void parse_com() { skip_segment(); }

}  // namespace taviren::jpeg

// PLACEHOLDER until the table parsers land: segments are skipped whole.
#include "jpeg/table_segments.h"

#include "jpeg/byte_reader.h"

namespace taviren::jpeg {

void parse_dht() { skip_segment(); }
void parse_dqt() { skip_segment(); }
void parse_dnl() { skip_segment(); }
void parse_dri() { skip_segment(); }

}  // namespace taviren::jpeg

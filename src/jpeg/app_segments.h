// APP0 (JFIF report), APP9 (the KORVA palette-hint segment) and COM (comment).
// Each parser is called right after its two marker bytes and consumes the
// whole segment.
#pragma once

namespace taviren::jpeg {

void parse_app0();
void parse_app9();
void parse_com();

}  // namespace taviren::jpeg

// APP0 (JFIF report), APP1 (the Exif orientation), APP9 (the KORVA palette-hint segment) and COM (comment).
// Each parser is called right after its two marker bytes and consumes the
// whole segment.
#pragma once

#include "common/end_run.h"

namespace taviren::jpeg {
struct HeaderRun;
}

namespace taviren::jpeg {

Status parse_app0(HeaderRun& run);
Status parse_app1(HeaderRun& run);
Status parse_app9(HeaderRun& run);
Status parse_com(HeaderRun& run);

}  // namespace taviren::jpeg

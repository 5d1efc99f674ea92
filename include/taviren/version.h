/* The library's version: the viewer's own version words, and the generation
   of its binary interface (the shared library's SONAME number). The build
   takes its version from here. */
#ifndef TAVIREN_VERSION_H
#define TAVIREN_VERSION_H

#define TAVIREN_VERSION_MAJOR 1
#define TAVIREN_VERSION_MINOR 4
#define TAVIREN_VERSION_STRING "1.04"
#define TAVIREN_ABI_VERSION 2

#ifdef __cplusplus
#include "taviren/export.h"
namespace taviren {
// The version of the library the program runs with (TAVIREN_VERSION_STRING
// is the one it was built against).
TAVIREN_API const char* version();
}  // namespace taviren
#endif

#endif

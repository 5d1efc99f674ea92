/* The viewer as a C library: one call shows a JPEG picture on the model of
   the PC-9801 screen and returns everything the viewer would have shown
   (its exit code, its messages, both graphics pages and their palette).
   For C, and for any language that calls C (Python's ctypes, Rust's FFI).

     const char* options[] = {"-m1", "photo.jpg"};
     taviren_result* r = taviren_show(jpeg, jpeg_size, options, 2, NULL, 0);
     if (taviren_exit_code(r) == TAVIREN_EXIT_NORMAL && taviren_page(r, 0) != NULL)
       use(taviren_page(r, 0), taviren_page(r, 1), taviren_palette(r));
     fputs(taviren_messages(r), stdout);
     taviren_free(r);

   Nothing here prints, exits, waits for a key or keeps state between
   calls: any number of calls may run at once on different threads. */
#ifndef TAVIREN_TAVIREN_H
#define TAVIREN_TAVIREN_H

#include <stddef.h>

#include "taviren/export.h"
#include "taviren/version.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The viewer's exit codes. */
#define TAVIREN_EXIT_NORMAL 0    /* also a picture refused for too many colours */
#define TAVIREN_EXIT_USAGE 1     /* "-?": the usage text is in the messages */
#define TAVIREN_EXIT_ARGUMENTS 2 /* bad option or file name, no file */
#define TAVIREN_EXIT_DATA 3      /* damaged or unsupported JPEG data, .rgb problems */
#define TAVIREN_EXIT_PICTURE 4   /* a picture the display cannot handle, no memory */

/* The screen's size: each page is TAVIREN_SCREEN_WIDTH * TAVIREN_SCREEN_HEIGHT
   palette indices, row after row. */
#define TAVIREN_SCREEN_WIDTH 640
#define TAVIREN_SCREEN_HEIGHT 400

typedef struct taviren_result taviren_result;

/* Shows a picture as `taviren OPTIONS` would.
   - `options`: the viewer's own options ("-m1", "/p3", "-f1", ...), as on
     its command line, and at most one file name. The name is shown in the
     messages and forms the .rgb file's name; without one the picture is
     called "picture.jpg". Of the port's options, "--fit", "--fit=grow",
     "--orientation=ignore", "--lang=ja", "--lang=en" and "--threads=N" are
     taken; any other "--" option ends the call with exit code 2. Without
     --lang the messages are the viewer's own Japanese: a library call reads
     no locale.
   - `jpeg`, `size`: the file's bytes; NULL reads the named file instead.
   - `rgb_file`, `rgb_size`: the .rgb file that -p0 reads; NULL reads the
     one beside the named file.
   Returns NULL only when memory runs out; free the result with taviren_free. */
TAVIREN_API taviren_result* taviren_show(const unsigned char* jpeg, size_t size, const char* const* options,
                                         int option_count, const unsigned char* rgb_file, size_t rgb_size);

/* The exit code the viewer would have ended with (TAVIREN_EXIT_...). */
TAVIREN_API int taviren_exit_code(const taviren_result* result);

/* Page 0 or 1 as the screen shows it (its scroll applied): 640 * 400
   palette indices 0..15, row after row; NULL when the run ended before the
   picture display was set up, or for another page number. */
TAVIREN_API const unsigned char* taviren_page(const taviren_result* result, int page);

/* The 16 palette colours of the pages, red, green and blue, 8 bits each:
   the screen's 4-bit hardware values times 17. NULL when taviren_page is. */
TAVIREN_API const unsigned char* taviren_palette(const taviren_result* result);

/* The viewer's messages as it prints them, in UTF-8 (in English with
   "--lang=en"), ended by a NUL. */
TAVIREN_API const char* taviren_messages(const taviren_result* result);

/* Why a run that did not end well ended, in English, one line each ended by
   a line feed, as the command prints them on standard error ("" for none). */
TAVIREN_API const char* taviren_explanation(const taviren_result* result);

/* The 48 bytes of the .rgb file that -f1 wrote, or NULL (no file is written:
   the caller decides where they go). */
TAVIREN_API const unsigned char* taviren_rgb_file(const taviren_result* result, size_t* size);

TAVIREN_API void taviren_free(taviren_result* result);

/* The library's version, as TAVIREN_VERSION_STRING. */
TAVIREN_API const char* taviren_version(void);

#ifdef __cplusplus
}
#endif

#endif

/* Shows a JPEG picture through the C API as the taviren command would, and
   keeps both graphics pages as PGM files of palette indices (0..15) with
   the palette beside them:

     cc show.c $(pkg-config --cflags --libs taviren) -o show
     ./show OUT -m1 photo.jpg     # OUT-0.pgm, OUT-1.pgm, OUT.pal (48 bytes)
     ./show OUT -f1 photo.jpg     # also OUT.rgb: the palette file of -f1

   The messages go to standard output and the English lines to standard
   error, and the program ends with the viewer's exit code. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <taviren/taviren.h>

static int write_page(const char* prefix, int page, const unsigned char* indices) {
  char name[4096];
  snprintf(name, sizeof name, "%s-%d.pgm", prefix, page);
  FILE* f = fopen(name, "wb");
  if (f == NULL) return 0;
  fprintf(f, "P5\n%d %d\n15\n", TAVIREN_SCREEN_WIDTH, TAVIREN_SCREEN_HEIGHT);
  const size_t n = (size_t)TAVIREN_SCREEN_WIDTH * TAVIREN_SCREEN_HEIGHT;
  const int ok = fwrite(indices, 1, n, f) == n;
  return fclose(f) == 0 && ok;
}

static int write_bytes(const char* prefix, const char* extension, const unsigned char* bytes, size_t size) {
  char name[4096];
  snprintf(name, sizeof name, "%s%s", prefix, extension);
  FILE* f = fopen(name, "wb");
  if (f == NULL) return 0;
  const int ok = fwrite(bytes, 1, size, f) == size;
  return fclose(f) == 0 && ok;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s OUT [viewer options] FILE.jpg (libtaviren %s)\n", argv[0], taviren_version());
    return 1;
  }
  /* The run reads the named file itself (the first argument NULL). */
  taviren_result* r = taviren_show(NULL, 0, (const char* const*)(argv + 2), argc - 2, NULL, 0);
  if (r == NULL) {
    fputs("out of memory\n", stderr);
    return 4;
  }
  fputs(taviren_messages(r), stdout);
  fputs(taviren_explanation(r), stderr);
  const int code = taviren_exit_code(r);
  int written = 1;
  if (taviren_page(r, 0) != NULL)
    written = write_page(argv[1], 0, taviren_page(r, 0)) && write_page(argv[1], 1, taviren_page(r, 1)) &&
              write_bytes(argv[1], ".pal", taviren_palette(r), 48);
  size_t rgb_size = 0;
  const unsigned char* rgb = taviren_rgb_file(r, &rgb_size);
  if (rgb != NULL) written = written && write_bytes(argv[1], ".rgb", rgb, rgb_size);
  taviren_free(r);
  if (!written) {
    fprintf(stderr, "cannot write the pages of %s\n", argv[1]);
    return 3;
  }
  return code;
}

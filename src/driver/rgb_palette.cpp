// The .rgb palette file: 48 bytes, byte 3 * i + c the 4-bit component c
// (red, green, blue) of entry i.
#include "driver/rgb_palette.h"

#include <cstdio>
#include <cstring>

#include "display/display_model.h"
#include "driver/end_run.h"
#include "driver/messages.h"
#include "driver/program_state.h"
#include "driver/run_sequence.h"

namespace taviren::driver {

void form_rgb_name() {
  char* name = g.scratch.data();
  std::strcpy(name, g.file_name.data());
  const int dot = find_extension_dot(name);
  if (dot >= 0) name[dot] = '\0';
  std::strcat(name, ".rgb");
}

void read_rgb_palette() {
  form_rgb_name();
  std::FILE* file = std::fopen(g.scratch.data(), "rb");
  if (file == nullptr) fail(DisplayStep::text_on, kExitData, msg::cannot_open_rgb);
  auto* bytes = reinterpret_cast<uint8_t*>(g.palette.data());
  for (int i = 0; i < 48; ++i) {
    const int v = std::fgetc(file);
    if (v == EOF) {
      std::fclose(file);
      fail(DisplayStep::text_on, kExitData, msg::rgb_too_short);
    }
    bytes[i] = static_cast<uint8_t>(17 * v);  // kept to 8 bits: 16 gives 16
  }
  g.decoder.palette_known = -1;
  std::fclose(file);
}

void write_rgb_palette() {
  form_rgb_name();
  std::FILE* file = std::fopen(g.scratch.data(), "wb");
  if (file == nullptr) fail(DisplayStep::restore_display, kExitData, msg::cannot_create_rgb);
  const auto* bytes = reinterpret_cast<const uint8_t*>(g.palette.data());
  for (int i = 0; i < 48; ++i) std::fputc(bytes[i] / 16, file);
  std::fclose(file);
}

}  // namespace taviren::driver

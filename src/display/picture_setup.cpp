// PLACEHOLDER until palette programming and the pseudo-colour tables land.
#include "display/picture_setup.h"

#include "display/display_model.h"

namespace taviren::display {

void setup_picture_display() {
  graphics_on();
  clear_graphics_pages();
  install_vsync_flip();
}
void build_pseudo_color_tables() {}

}  // namespace taviren::display

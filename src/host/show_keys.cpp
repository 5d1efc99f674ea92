// Terminal bytes as slideshow keys.
#include "host/show_keys.h"

namespace taviren::host {

ShowKey key_of_byte(uint8_t byte) {
  switch (byte) {
    case ' ': case 'n': case 'N': case '\r': case '\n': return ShowKey::next;
    case 'p': case 'P': case 0x7F: case 0x08: return ShowKey::previous;
    case 'q': case 'Q': case 0x1B: return ShowKey::quit;
    default: return ShowKey::other;
  }
}

// After ESC: "[C" or "OC" Right, "[D" or "OD" Left, "[6~" Page Down, "[5~"
// Page Up; anything else is some other key.
ShowKey key_of_sequence(const uint8_t* bytes, int count) {
  if (count <= 0) return ShowKey::quit;
  if (bytes[0] != '[' && bytes[0] != 'O') return ShowKey::other;
  if (count == 2 && bytes[1] == 'C') return ShowKey::next;
  if (count == 2 && bytes[1] == 'D') return ShowKey::previous;
  if (count == 3 && bytes[0] == '[' && bytes[2] == '~') {
    if (bytes[1] == '6') return ShowKey::next;
    if (bytes[1] == '5') return ShowKey::previous;
  }
  return ShowKey::other;
}

}  // namespace taviren::host

// What the terminal says it can show, asked once: the kitty graphics query,
// the sixel geometry limit (XTSMGRAPHICS), the cell size in pixels, and the
// primary device attributes (DA1) last, which every terminal answers, so
// that their answer ends the wait. A terminal that answers nothing costs at
// most the wait's limit.
#pragma once

#include <string>
#include <string_view>

namespace taviren::host {

// The bytes written, in one write.
std::string terminal_queries();

struct TerminalAnswers {
  bool attributes_seen = false;  // DA1 answered: nothing more is coming
  bool kitty = false;            // the kitty graphics query was answered OK
  bool sixel = false;            // DA1 lists attribute 4
  int sixel_max_width = 0;       // XTSMGRAPHICS: the largest sixel image (0: not told)
  int sixel_max_height = 0;
  int cell_width = 0;            // CSI 16 t: one cell in pixels (0: not told)
  int cell_height = 0;
};

// Reads every answer found in the bytes the terminal sent (other bytes, keys
// typed meanwhile among them, are skipped).
TerminalAnswers parse_answers(std::string_view bytes);

// Asks the controlling terminal (/dev/tty) and reads its answers until DA1
// or until timeout_ms; the terminal's mode is put back before it returns.
// All false when there is no controlling terminal.
TerminalAnswers probe_terminal(int timeout_ms);

}  // namespace taviren::host

// The terminal view with libchafa, in the terminal's module (see
// presenter_module.h).
#include "host/terminal_view.h"

#include <chafa.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "host/presenter_module.h"
#include "host/terminal_probe.h"
#include "taviren/screen.h"

extern char** environ;

namespace taviren::host {
namespace {

struct TerminalSize {
  int columns = 80, rows = 24;
  int cell_width = 0, cell_height = 0;  // 0: not told
};

TerminalSize terminal_size() {
  TerminalSize t;
  winsize ws = {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    t.columns = ws.ws_col;
    t.rows = ws.ws_row;
    if (ws.ws_xpixel > 0 && ws.ws_ypixel > 0) {
      t.cell_width = ws.ws_xpixel / ws.ws_col;
      t.cell_height = ws.ws_ypixel / ws.ws_row;
    }
    return t;
  }
  // Not a terminal (--display=terminal into a pipe): what the shell says.
  for (auto [name, target] : {std::pair{"COLUMNS", &t.columns}, std::pair{"LINES", &t.rows}}) {
    const char* value = std::getenv(name);
    const int n = value != nullptr ? std::atoi(value) : 0;
    if (n > 0 && n < 10000) *target = n;
  }
  return t;
}

// The graphics the terminal speaks, by what libchafa knows of it.
ChafaPixelMode pixel_mode(const ChafaTermInfo* info) {
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1)) return CHAFA_PIXEL_MODE_KITTY;
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE)) return CHAFA_PIXEL_MODE_ITERM2;
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS)) return CHAFA_PIXEL_MODE_SIXELS;
  return CHAFA_PIXEL_MODE_SYMBOLS;
}

// The sequences of a terminal that speaks what the probe found: those of a
// terminal known to speak it, the rest from the environment's.
ChafaTermInfo* info_speaking(ChafaTermDb* db, ChafaTermInfo* from_environment, ChafaPixelMode mode) {
  char term_kitty[] = "TERM=xterm-kitty";
  char term_sixel[] = "TERM=mlterm";
  char* env[] = {mode == CHAFA_PIXEL_MODE_KITTY ? term_kitty : term_sixel, nullptr};
  ChafaTermInfo* info = chafa_term_db_detect(db, env);
  chafa_term_info_supplement(info, from_environment);
  chafa_term_info_unref(from_environment);
  return info;
}

}  // namespace

ViewChoice choose_view(const TerminalAnswers& answers, bool environment_has_pixels, int columns, int rows,
                       int cell_width, int cell_height) {
  ViewChoice v;
  v.protocol = answers.kitty                 ? ViewProtocol::kitty
               : answers.sixel               ? ViewProtocol::sixel
               : environment_has_pixels      ? ViewProtocol::from_environment
                                             : ViewProtocol::half_blocks;
  v.cell_width = cell_width > 0 ? cell_width : answers.cell_width;
  v.cell_height = cell_height > 0 ? cell_height : answers.cell_height;
  if (v.protocol != ViewProtocol::half_blocks && (v.cell_width <= 0 || v.cell_height <= 0)) {
    v.cell_width = 8;  // pixels need a cell size; a common one
    v.cell_height = 16;
  }
  // A sixel image may not exceed the terminal's limit (xterm's is 1000 x
  // 1000 by default): fewer cells, the same shape.
  if (v.protocol == ViewProtocol::sixel && answers.sixel_max_width > 0 && answers.sixel_max_height > 0) {
    const int most_columns = answers.sixel_max_width / v.cell_width;
    const int most_rows = answers.sixel_max_height / v.cell_height + 1;  // one line stays for the cursor
    if (most_columns < columns) columns = most_columns;
    if (most_rows < rows) rows = most_rows;
  }
  v.area = picture_cells(columns, rows, v.protocol == ViewProtocol::half_blocks ? cell_width : v.cell_width,
                         v.protocol == ViewProtocol::half_blocks ? cell_height : v.cell_height);
  return v;
}

CellArea picture_cells(int columns, int rows, int cell_width, int cell_height) {
  const int usable_rows = rows > 1 ? rows - 1 : 1;
  if (columns < 1) columns = 1;
  if (cell_width <= 0 || cell_height <= 0) {
    // Most fonts are twice as tall as wide.
    cell_width = 1;
    cell_height = 2;
  }
  // columns * cell_width : rows * cell_height = 4 : 3, rounded to a cell.
  int w = columns;
  int h = (3 * w * cell_width + 2 * cell_height) / (4 * cell_height);
  if (h > usable_rows) {
    h = usable_rows;
    w = (4 * h * cell_height + (3 * cell_width) / 2) / (3 * cell_width);
    if (w > columns) w = columns;
  }
  return {w < 1 ? 1 : w, h < 1 ? 1 : h};
}

void show_terminal_view(const uint8_t* rgb) {
  // Asked once a process: a slideshow draws many pictures on one terminal.
  static const TerminalAnswers answers = probe_terminal(250);
  ChafaTermDb* db = chafa_term_db_get_default();
  ChafaTermInfo* info = chafa_term_db_detect(db, environ);
  const ChafaPixelMode guessed = pixel_mode(info);
  const TerminalSize t = terminal_size();
  const ViewChoice v = choose_view(answers, guessed != CHAFA_PIXEL_MODE_SYMBOLS, t.columns, t.rows, t.cell_width,
                                   t.cell_height);
  ChafaPixelMode mode = guessed;
  if (v.protocol == ViewProtocol::kitty) mode = CHAFA_PIXEL_MODE_KITTY;
  if (v.protocol == ViewProtocol::sixel) mode = CHAFA_PIXEL_MODE_SIXELS;
  if (v.protocol == ViewProtocol::half_blocks) mode = CHAFA_PIXEL_MODE_SYMBOLS;
  if ((v.protocol == ViewProtocol::kitty || v.protocol == ViewProtocol::sixel) && pixel_mode(info) != mode)
    info = info_speaking(db, info, mode);
  if (mode == CHAFA_PIXEL_MODE_SYMBOLS) {
    // 24-bit colour everywhere: add what the terminal's entry lacks.
    ChafaTermInfo* fallback = chafa_term_db_get_fallback_info(db);
    chafa_term_info_supplement(info, fallback);
    chafa_term_info_unref(fallback);
  }
  const CellArea area = v.area;

  ChafaSymbolMap* symbols = chafa_symbol_map_new();
  // Upper and lower half blocks: two pixels a cell, in two colours.
  chafa_symbol_map_add_by_tags(symbols, CHAFA_SYMBOL_TAG_VHALF);
  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
  chafa_canvas_config_set_pixel_mode(config, mode);
  chafa_canvas_config_set_symbol_map(config, symbols);
  chafa_canvas_config_set_geometry(config, area.columns, area.rows);
  if (v.cell_width > 0 && v.cell_height > 0) chafa_canvas_config_set_cell_geometry(config, v.cell_width, v.cell_height);
  ChafaCanvas* canvas = chafa_canvas_new(config);
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, rgb, kScreenWidth, kScreenHeight, kScreenWidth * 3);
  GString* text = chafa_canvas_print(canvas, info);

  std::fflush(stdout);
  std::fwrite(text->str, 1, text->len, stdout);
  std::fputs("\033[0m\n", stdout);
  std::fflush(stdout);

  g_string_free(text, TRUE);
  chafa_canvas_unref(canvas);
  chafa_canvas_config_unref(config);
  chafa_symbol_map_unref(symbols);
  chafa_term_info_unref(info);
}

namespace {
constexpr PresenterModule kModule = {kPresenterInterface, sizeof(WindowLink), sizeof(DisplayModel), nullptr,
                                     show_terminal_view};
}  // namespace

}  // namespace taviren::host

extern "C" const taviren::host::PresenterModule* taviren_presenter_module() { return &taviren::host::kModule; }

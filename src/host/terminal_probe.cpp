// The terminal's answers: kitty "ESC _G i=31;OK ESC \", XTSMGRAPHICS
// "ESC [ ? 2 ; 0 ; W ; H S", the cell size "ESC [ 6 ; H ; W t", DA1
// "ESC [ ? 62 ; 4 ; 22 c".
#include "host/terminal_probe.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <vector>

namespace taviren::host {
namespace {

// Numbers separated by ';' in a CSI answer's parameters.
std::vector<int> numbers(std::string_view p) {
  std::vector<int> out;
  int n = 0;
  bool any = false;
  for (const char c : p) {
    if (c >= '0' && c <= '9') {
      if (n < 100000) n = n * 10 + (c - '0');
      any = true;
    } else if (c == ';') {
      out.push_back(any ? n : 0);
      n = 0;
      any = false;
    }
  }
  out.push_back(any ? n : 0);
  return out;
}

}  // namespace

std::string terminal_queries() {
  return "\033_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\033\\"  // kitty: a 1x1 image, only asked about
         "\033[?2;1;0S"                              // XTSMGRAPHICS: sixel geometry, read the limit
         "\033[16t"                                  // the cell's size in pixels
         "\033[c";                                   // DA1, the sentinel
}

TerminalAnswers parse_answers(std::string_view b) {
  TerminalAnswers a;
  for (size_t i = 0; i + 1 < b.size(); ++i) {
    if (b[i] != '\033') continue;
    if (b[i + 1] == '_') {  // APC: kitty's answer, up to ESC backslash
      const size_t end = b.find("\033\\", i + 2);
      if (end == std::string_view::npos) break;
      const std::string_view body = b.substr(i + 2, end - i - 2);
      if (body.substr(0, 1) == "G" && body.find("i=31") != std::string_view::npos &&
          body.find(";OK") != std::string_view::npos)
        a.kitty = true;
      i = end + 1;
      continue;
    }
    if (b[i + 1] != '[') continue;
    // CSI: parameters, then the final byte.
    size_t j = i + 2;
    while (j < b.size() && ((b[j] >= '0' && b[j] <= '9') || b[j] == ';' || b[j] == '?')) ++j;
    if (j >= b.size()) break;
    const std::string_view params = b.substr(i + 2, j - i - 2);
    const bool private_mode = !params.empty() && params[0] == '?';
    const std::vector<int> n = numbers(private_mode ? params.substr(1) : params);
    switch (b[j]) {
      case 'c':
        if (private_mode) {
          a.attributes_seen = true;
          for (size_t k = 1; k < n.size(); ++k) a.sixel = a.sixel || n[k] == 4;
        }
        break;
      case 'S':
        if (private_mode && n.size() >= 4 && n[0] == 2 && n[1] == 0) {
          a.sixel_max_width = n[2];
          a.sixel_max_height = n[3];
        }
        break;
      case 't':
        if (!private_mode && n.size() >= 3 && n[0] == 6) {
          a.cell_height = n[1];
          a.cell_width = n[2];
        }
        break;
      default: break;
    }
    i = j;
  }
  return a;
}

TerminalAnswers probe_terminal(int timeout_ms) {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {};
  termios saved{};
  if (tcgetattr(fd, &saved) != 0) {
    close(fd);
    return {};
  }
  // No echo and no line editing, so that the answers come as they are sent
  // and never show.
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &raw);
  const std::string q = terminal_queries();
  std::string got;
  if (write(fd, q.data(), q.size()) == static_cast<ssize_t>(q.size())) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) break;
      pollfd p = {fd, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buffer[256];
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
      if (parse_answers(got).attributes_seen || got.size() > 65536) break;
    }
  }
  const TerminalAnswers answers = parse_answers(got);
  // Answers that come after the limit would read as keys: what has come is
  // dropped with the terminal's mode put back.
  tcsetattr(fd, TCSAFLUSH, &saved);
  close(fd);
  return answers;
}

}  // namespace taviren::host

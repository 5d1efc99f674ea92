/*
 * Runs child processes under time limits, over pipes, and looks at a private X server as one of
 * its clients. A test starts Xvfb first, checks started(), then gives viewer_environment() to a
 * BackgroundViewer and display() to an XClient. After a fork the parent closes the pipe ends the
 * child uses, since end of file comes only when no process holds the write end. A child's exit
 * status can be collected once, so BackgroundViewer keeps it in exit_code_ and ended_. Its output
 * crosses from a reader thread to the test under mutex_.
 */
#include "support/desktop.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace taviren::test {
namespace {

using Clock = std::chrono::steady_clock;

// The pointers borrow from v, which must stay alive and unchanged until exec has used them; the
// closing null is how exec finds the end of the list.
std::vector<char*> c_strings(const std::vector<std::string>& v) {
  std::vector<char*> out;
  for (const std::string& s : v) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

// Waits for a child for at most timeout_ms; kills it then. Returns the exit
// code (128 + signal for a signal), or -1 when it had to be killed.
int wait_child(pid_t pid, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  int status = 0;
  for (;;) {
    // WNOHANG gives 0 while the child runs, so the loop goes on; a child ended by SIGKILL (9)
    // comes back as 137.
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (r < 0) return -1;
    if (Clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    usleep(5000);
  }
}

}  // namespace

std::vector<std::string> clean_environment(const std::vector<std::string>& extra_asked) {
  // The messages' charset follows the locale: C, for the viewer's own bytes.
  std::vector<std::string> extra = {"LC_ALL=C"};
  extra.insert(extra.end(), extra_asked.begin(), extra_asked.end());
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    // Only inherited entries are dropped here: a DISPLAY in extra_asked is still added below,
    // which viewer_environment() relies on.
    if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0) continue;
    bool replaced = false;
    for (const std::string& x : extra)
      if (entry.substr(0, entry.find('=') + 1) == x.substr(0, x.find('=') + 1)) replaced = true;
    if (!replaced) env.push_back(entry);
  }
  for (const std::string& x : extra) {
    // Of two extra entries with one name the later wins: a caller's LC_ALL erases the LC_ALL=C put
    // in before it. The '=' is part of the compared text, so PATH does not match PATHX.
    std::erase_if(env, [&](const std::string& e) { return e.substr(0, e.find('=') + 1) == x.substr(0, x.find('=') + 1); });
    env.push_back(x);
  }
  return env;
}

bool have_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = dirs.find(':', start);
    const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

ToolResult run_tool(const std::vector<std::string>& argv, const std::vector<std::string>& env, int timeout_ms) {
  int out_pipe[2];
  if (pipe(out_pipe) != 0) return {-1, ""};
  std::vector<char*> args = c_strings(argv), envp = c_strings(env);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(out_pipe[1], 1);
    dup2(null, 2);
    close(out_pipe[0]);
    close(out_pipe[1]);
    // execvpe searches the calling process's PATH, as have_program() does, not a PATH given in
    // env. It returns only on failure, and _exit then ends the copy of the test program without
    // running its exit handlers.
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
  }
  close(out_pipe[1]);
  ToolResult result{-1, ""};
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    if (left <= 0) break;
    pollfd p = {out_pipe[0], POLLIN, 0};
    if (poll(&p, 1, left) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(out_pipe[0], buffer, sizeof buffer);
    if (n <= 0) break;
    result.out.append(buffer, static_cast<size_t>(n));
  }
  close(out_pipe[0]);
  const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
  // With no time left, wait_child still looks once before it kills, so a tool that has already
  // ended keeps its own exit code.
  result.exit_code = wait_child(pid, left > 0 ? left : 0);
  return result;
}

// Xvfb -displayfd writes the number of the display it took, once it accepts
// clients.
Xvfb::Xvfb(int width, int height) {
  if (!have_program("Xvfb")) return;
  int fds[2];
  if (pipe(fds) != 0) return;
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  pid_ = fork();
  if (pid_ == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    close(fds[0]);
    // The descriptor stays open across exec, as pipe() sets no close-on-exec flag, so Xvfb can
    // write to it by this number.
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  const auto deadline = Clock::now() + std::chrono::seconds(15);
  while (Clock::now() < deadline && number.find('\n') == std::string::npos) {
    pollfd p = {fds[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[32];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  // The text 7 and a line end becomes ":7". Without a line end display_ stays empty and started()
  // is false, though pid_ is still set for the destructor to stop the server.
  if (number.find('\n') != std::string::npos) display_ = std::to_string(std::atoi(number.c_str())).insert(0, 1, ':');
}

Xvfb::~Xvfb() {
  // A pid of -1 given to kill would signal every process this user may signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  if (wait_child(pid_, 5000) < 0) kill(pid_, SIGKILL);
}

std::vector<std::string> Xvfb::viewer_environment() const { return clean_environment({"DISPLAY=" + display_}); }

struct XClient::Library {
  void* handle = nullptr;
  decltype(&XOpenDisplay) open_display = nullptr;
  decltype(&XCloseDisplay) close_display = nullptr;
  decltype(&XQueryTree) query_tree = nullptr;
  decltype(&XFetchName) fetch_name = nullptr;
  decltype(&XFree) free = nullptr;
  decltype(&XGetWindowAttributes) get_attributes = nullptr;
  decltype(&XGetImage) get_image = nullptr;
  decltype(&XInternAtom) intern_atom = nullptr;
  decltype(&XSendEvent) send_event = nullptr;
  decltype(&XSync) sync = nullptr;
  decltype(&XSetErrorHandler) set_error_handler = nullptr;

  template <typename F>
  bool load(F& f, const char* name) {
    f = reinterpret_cast<F>(dlsym(handle, name));
    return f != nullptr;
  }
  bool load_all() {
    return load(open_display, "XOpenDisplay") && load(close_display, "XCloseDisplay") &&
           load(query_tree, "XQueryTree") && load(fetch_name, "XFetchName") && load(free, "XFree") &&
           load(get_attributes, "XGetWindowAttributes") && load(get_image, "XGetImage") &&
           load(intern_atom, "XInternAtom") && load(send_event, "XSendEvent") && load(sync, "XSync") &&
           load(set_error_handler, "XSetErrorHandler");
  }
};

XClient::XClient(const std::string& display) : x_(std::make_unique<Library>()) {
  x_->handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  // display_ stays null on either failure, so ok() is false and the other methods return at once.
  if (x_->handle == nullptr || !x_->load_all()) return;
  // Windows come and go while the test looks at them (a viewer that ended
  // takes its window along): a request about one that is gone fails, and
  // the call reports it, instead of Xlib ending the test program.
  x_->set_error_handler([](Display*, XErrorEvent*) { return 0; });
  display_ = x_->open_display(display.c_str());
}

XClient::~XClient() {
  if (display_ != nullptr) x_->close_display(static_cast<Display*>(display_));
  // libX11 stays loaded: it registers handlers that outlive the connection.
}

unsigned long XClient::find_window(const std::string& prefix, int timeout_ms) {
  if (!ok()) return 0;
  Display* d = static_cast<Display*>(display_);
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  do {
    Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
    unsigned int count = 0;
    unsigned long found = 0;
    if (x_->query_tree(d, root, &root, &parent, &children, &count) != 0) {
      // XQueryTree lists children from the bottom of the stack up, so of several matches the
      // lowest one is taken.
      for (unsigned int i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        XWindowAttributes a;
        if (x_->fetch_name(d, children[i], &name) != 0 && name != nullptr) {
          // A window can have its name before it is on the screen; XGetImage, which capture()
          // uses, needs it viewable.
          if (std::strncmp(name, prefix.c_str(), prefix.size()) == 0 && x_->get_attributes(d, children[i], &a) != 0 &&
              a.map_state == IsViewable)
            found = children[i];
          x_->free(name);
        }
      }
      if (children != nullptr) x_->free(children);
    }
    if (found != 0) return found;
    usleep(20000);
  } while (Clock::now() < deadline);
  return 0;
}

std::string XClient::name_of(unsigned long window) {
  if (!ok()) return "";
  char* name = nullptr;
  std::string out;
  if (x_->fetch_name(static_cast<Display*>(display_), window, &name) != 0 && name != nullptr) {
    out = name;
    x_->free(name);
  }
  return out;
}

bool XClient::capture(unsigned long window, Capture& out) {
  if (!ok()) return false;
  Display* d = static_cast<Display*>(display_);
  XWindowAttributes a;
  if (x_->get_attributes(d, window, &a) == 0) return false;
  XImage* image = x_->get_image(d, window, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                                AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  // The loop below reads four-byte pixels with red, green and blue in fixed places; with any other
  // layout capture() returns false and leaves out untouched.
  const bool usable = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                      image->blue_mask == 0xFF;
  if (usable) {
    out.width = image->width;
    out.height = image->height;
    out.rgb.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 3);
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) {
        uint32_t p;
        // Rows are bytes_per_line apart, which may be more than width * 4. With 256 bytes per
        // line, pixel x = 3, y = 2 lies at 512 + 12 = 524; a value of 0x112233 gives the bytes
        // 0x11, 0x22, 0x33.
        std::memcpy(&p, image->data + static_cast<ptrdiff_t>(y) * image->bytes_per_line + x * 4, 4);
        uint8_t* o = &out.rgb[(static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)) * 3];
        o[0] = static_cast<uint8_t>(p >> 16);
        o[1] = static_cast<uint8_t>(p >> 8);
        o[2] = static_cast<uint8_t>(p);
      }
  }
  image->f.destroy_image(image);
  return usable;
}

bool XClient::close_window(unsigned long window) {
  if (!ok()) return false;
  Display* d = static_cast<Display*>(display_);
  XEvent e = {};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = x_->intern_atom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(x_->intern_atom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server sends the event to the client that created the window.
  // XSendEvent only queues the request; XSync pushes it out and waits until the server has handled
  // it. True does not mean that the window has closed.
  const bool sent = x_->send_event(d, window, False, NoEventMask, &e) != 0;
  x_->sync(d, False);
  return sent;
}

BackgroundViewer::BackgroundViewer(const std::vector<std::string>& args, const std::vector<std::string>& env,
                                   const std::string& cwd) {
  int in_pipe[2], out_pipe[2];
  if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0) return;
  std::vector<std::string> full = {TAVIREN_BINARY};
  full.insert(full.end(), args.begin(), args.end());
  std::vector<char*> argv = c_strings(full), envp = c_strings(env);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    // The copies at 0, 1 and 2 stay open. The child must give up in_pipe[1] above all: holding the
    // write end of its own standard input, it would never see the end that end_input() makes.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], null}) close(fd);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    execve(TAVIREN_BINARY, argv.data(), envp.data());
    _exit(127);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  stdin_fd_ = in_pipe[1];
  const int out_fd = out_pipe[0];
  // Reading all the time keeps the viewer from blocking on a full pipe. The lock is held for the
  // append, not during read, so output() does not wait for the viewer.
  reader_ = std::thread([this, out_fd] {
    char buffer[4096];
    ssize_t n;
    while ((n = read(out_fd, buffer, sizeof buffer)) > 0) {
      std::lock_guard<std::mutex> lock(mutex_);
      out_.append(buffer, static_cast<size_t>(n));
    }
    close(out_fd);
  });
}

void BackgroundViewer::end_input() {
  if (stdin_fd_ >= 0) close(stdin_fd_);
  stdin_fd_ = -1;
}

BackgroundViewer::~BackgroundViewer() {
  // The kill comes before the join: the reader ends only at the end of the output, and it uses
  // mutex_ and out_, so it must be gone before they are.
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGKILL);
    wait_child(pid_, 5000);
  }
  if (stdin_fd_ >= 0) close(stdin_fd_);
  if (reader_.joinable()) reader_.join();
}

bool BackgroundViewer::wait_for_output(const std::string& text, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  do {
    if (output().find(text) != std::string::npos) return true;
    usleep(10000);
  } while (Clock::now() < deadline);
  return false;
}

bool BackgroundViewer::running() {
  if (ended_ || pid_ <= 0) return false;
  int status = 0;
  // A successful waitpid uses the status up, so it is kept for wait_exit(), which then does not
  // wait again.
  if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
  ended_ = true;
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return false;
}

int BackgroundViewer::wait_exit(int timeout_ms) {
  if (pid_ <= 0) return -1;
  if (!ended_) {
    // After a timeout the child is killed and collected as well, so ended_ holds either way and
    // later calls return the same -1. The reader may still be taking in the last output when this
    // returns.
    exit_code_ = wait_child(pid_, timeout_ms);
    ended_ = true;
  }
  return exit_code_;
}

std::string BackgroundViewer::output() {
  std::lock_guard<std::mutex> lock(mutex_);
  return out_;
}

}  // namespace taviren::test

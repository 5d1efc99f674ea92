// Every file a run writes (-f1's .rgb file, the two pages, the screen and
// the decoded picture) against whatever stands at its name: the exit code,
// the messages, what the name holds afterwards, its mode and owner, and that
// nothing else appeared beside it. Each case runs as the tester and, when
// the tester is root, as an unprivileged user too.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/desktop.h"
#include "support/jpeg_maker.h"
#include "support/png_read.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

constexpr uid_t kNobody = 65534;
// The runs' umask: a new file must come out 0640, which a writer that
// ignores the umask (or assumes 022) gets wrong.
constexpr mode_t kUmask = 027;
// A run that takes longer than this is taken for a hang and killed.
constexpr auto kRunLimit = std::chrono::seconds(5);

enum class Who { tester, nobody };

void PrintTo(Who who, std::ostream* os) { *os << (who == Who::nobody ? "as nobody" : "as the tester"); }

uid_t uid_of(Who who) { return who == Who::nobody ? kNobody : geteuid(); }

bool can_run_as_nobody() { return geteuid() == 0 && test::have_program("setpriv"); }

std::string read_all(int fd, std::chrono::steady_clock::time_point deadline, bool* timed_out = nullptr) {
  std::string bytes;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) == 0) {
      if (timed_out != nullptr) *timed_out = true;
      return bytes;
    }
    char buffer[65536];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return bytes;
    bytes.append(buffer, static_cast<size_t>(n));
  }
}

struct ViewerRun {
  int exit_code = -1;
  std::string out;
  std::string err;
  bool timed_out = false;
};

// Runs the viewer as `who` with the umask kUmask. `before` gets the process
// id before the viewer starts (setpriv keeps it). Standard output goes to
// out_fd when one is given, else into ViewerRun::out.
ViewerRun run_viewer(Who who, const std::vector<std::string>& args, const std::function<void(pid_t)>& before = {},
               int out_fd = -1) {
  std::vector<std::string> words;
  if (who == Who::nobody) words = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", TAVIREN_BINARY};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  int go[2], out[2], err[2];
  if (pipe2(go, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    char byte;
    if (read(go[0], &byte, 1) != 1) _exit(126);
    umask(kUmask);
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out_fd >= 0 ? out_fd : out[1], 1);
    dup2(err[1], 2);
    if (who == Who::tester) test::exec_taviren(args);
    test::pin_locale();
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(go[0]);
  close(out[1]);
  close(err[1]);
  if (before) before(pid);
  const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
  ViewerRun run;
  if (write(go[1], "x", 1) != 1) ADD_FAILURE() << "the viewer's process did not start";
  close(go[1]);
  // Standard error is small and written last; standard output is read first
  // so that a full pipe cannot stop the viewer.
  run.out = read_all(out[0], deadline, &run.timed_out);
  run.err = read_all(err[0], deadline, &run.timed_out);
  if (run.timed_out) kill(pid, SIGKILL);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// A child process that reads a FIFO to its end. The FIFO is opened here,
// before the child exists, so a writer never finds it without its reader.
class FifoReader {
 public:
  explicit FifoReader(const std::string& path) {
    const int fifo = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int result[2];
    if (fifo < 0 || pipe2(result, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "cannot read " << path;
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      close(result[0]);
      // Linux reports a FIFO readable (or hung up) only once a writer came.
      for (;;) {
        pollfd p{fifo, POLLIN, 0};
        poll(&p, 1, -1);
        char buffer[65536];
        const ssize_t n = read(fifo, buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) _exit(0);
        for (ssize_t done = 0; n > 0 && done < n;) {
          const ssize_t w = write(result[1], buffer + done, static_cast<size_t>(n - done));
          if (w <= 0) _exit(1);
          done += w;
        }
      }
    }
    close(fifo);
    close(result[1]);
    fd_ = result[0];
  }
  ~FifoReader() { bytes(); }
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;

  // What it read; a reader still waiting (nobody wrote) is ended.
  std::string bytes() {
    if (fd_ >= 0) {
      bool timed_out = false;
      read_ = read_all(fd_, std::chrono::steady_clock::now() + std::chrono::seconds(1), &timed_out);
      if (timed_out) kill(pid_, SIGKILL);
      close(fd_);
      fd_ = -1;
      waitpid(pid_, nullptr, 0);
    }
    return read_;
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string read_;
};

std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (const dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

std::string text_of(const std::string& path) {
  const std::vector<uint8_t> bytes = test::read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

std::string octal(mode_t mode) {
  char text[16];
  std::snprintf(text, sizeof text, "0%o", static_cast<unsigned>(mode));
  return text;
}

std::string base_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::vector<std::string> sorted_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The names a run writes in `place`, and the arguments that make it write
// them, all five at once.
std::vector<std::string> targets_in(const std::string& place) {
  return {place + "/p.rgb", place + "/pages-0.png", place + "/pages-1.png", place + "/screen.png",
          place + "/decoded.png"};
}
std::vector<std::string> arguments_for(const std::string& place) {
  return {"--display=none", "-i0", "-f1", "--pages=" + place + "/pages", "--screen=" + place + "/screen.png",
          "--decoded=" + place + "/decoded.png", place + "/p.jpg"};
}

const std::vector<uint8_t>& picture() {
  static const std::vector<uint8_t> bytes = test::make_jpeg(test::JpegRecipe{});
  return bytes;
}

// What each of the five files holds after a run that writes them all to new
// names: what every other way of writing them must deliver too.
const std::map<std::string, std::string>& reference() {
  static const std::map<std::string, std::string> files = [] {
    test::TempDir dir;
    dir.write("p.jpg", picture());
    const ViewerRun run = run_viewer(Who::tester, arguments_for(dir.path()));
    EXPECT_EQ(run.exit_code, 0) << run.err;
    std::map<std::string, std::string> bytes;
    for (const std::string& t : targets_in(dir.path())) bytes[base_name(t)] = text_of(t);
    const auto size_of = [&](const char* name) {
      const test::PngImage png = test::read_png(dir.file(name));
      return std::to_string(png.width) + "x" + std::to_string(png.height) + "x" + std::to_string(png.channels);
    };
    EXPECT_EQ(size_of("pages-0.png"), "640x400x1");
    EXPECT_EQ(size_of("pages-1.png"), "640x400x1");
    EXPECT_EQ(size_of("screen.png"), "640x400x3");
    EXPECT_EQ(size_of("decoded.png"), "64x48x3");
    EXPECT_EQ(bytes["p.rgb"].size(), 48u);
    for (char c : bytes["p.rgb"]) EXPECT_LT(static_cast<unsigned char>(c), 16);
    return bytes;
  }();
  return files;
}

enum class Kind { absent, file, symlink, fifo_read, fifo_unread, device, planted_links, full_disk, directory };
enum class Owner { runner, root, nobody };

struct Row {
  const char* name;
  Kind kind;
  mode_t mode;   // of what stands at each name (for a link: of the file it names)
  Owner owner;   // likewise
  const char* reason;            // why every name is refused; nullptr: each is written
  const char* reason_as_nobody;  // the same for the unprivileged run
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

constexpr const char* kDenied = "Permission denied";
constexpr const char* kNoReader = "No such device or address";
constexpr const char* kFull = "No space left on device";
constexpr const char* kFolder = "Is a directory";

const Row kRows[] = {
    {"NewName", Kind::absent, 0, Owner::runner, nullptr, nullptr},
    // Owned by nobody: a run as root must leave the file that owner.
    {"FileOfMode600", Kind::file, 0600, Owner::nobody, nullptr, nullptr},
    {"FileWithSetIdBits", Kind::file, 06750, Owner::nobody, nullptr, nullptr},
    {"ReadOnlyFile", Kind::file, 0444, Owner::runner, kDenied, kDenied},
    // In a folder anyone may write: nobody could rename over it, and must not.
    {"RootsFileOfMode644", Kind::file, 0644, Owner::root, nullptr, kDenied},
    {"SymlinkToAFile", Kind::symlink, 0600, Owner::nobody, nullptr, nullptr},
    {"FifoWithAReader", Kind::fifo_read, 0620, Owner::runner, nullptr, nullptr},
    {"FifoWithoutAReader", Kind::fifo_unread, 0620, Owner::runner, kNoReader, kNoReader},
    {"CharacterDevice", Kind::device, 0666, Owner::root, nullptr, nullptr},
    {"PlantedSymlinksBeside", Kind::planted_links, 0600, Owner::runner, nullptr, nullptr},
    {"FullFileSystem", Kind::full_disk, 0600, Owner::runner, kFull, kFull},
    {"Directory", Kind::directory, 0755, Owner::runner, kFolder, kFolder},
};

struct TmpfsMount {
  std::string path;
  bool mounted = false;
  ~TmpfsMount() {
    if (mounted) umount2(path.c_str(), MNT_DETACH);
  }
};

// Links at the names a writer might use beside `target` for its temporary
// file; each points into `victims`, at a file or at nothing.
std::vector<std::string> planted_names(const std::string& target, pid_t pid) {
  const std::string b = base_name(target), p = std::to_string(pid);
  return {b + ".tmp",  b + ".tmp-" + p, b + ".tmp." + p, b + "." + p,    b + ".tmp-0",     b + ".tmp-XXXXXX",
          b + ".new",  b + ".part",     b + "~",         "." + b + ".tmp", "." + b + ".swp", ".taviren-XXXXXX",
          ".taviren-" + p, ".taviren.tmp", "taviren.tmp-" + p};
}

class OutputFile : public testing::TestWithParam<std::tuple<Row, Who>> {
 protected:
  const Row& row() const { return std::get<0>(GetParam()); }
  Who who() const { return std::get<1>(GetParam()); }

  uid_t owner_uid() const {
    switch (row().owner) {
      case Owner::runner: return uid_of(who());
      case Owner::root: return 0;
      case Owner::nobody: return geteuid() == 0 ? kNobody : geteuid();
    }
    return 0;
  }
  void own(const std::string& path, uid_t uid) {
    if (uid != geteuid()) { ASSERT_EQ(lchown(path.c_str(), uid, uid == 0 ? 0 : uid), 0) << path; }
  }
  // What stands at `path` before the run, for the row's kind.
  void stand(const std::string& path) {
    const mode_t mode = row().mode;
    switch (row().kind) {
      case Kind::absent: return;
      case Kind::file:
      case Kind::planted_links:
      case Kind::full_disk:
        dir_.write(path.substr(dir_.path().size() + 1), "old " + path);
        break;
      case Kind::symlink: {
        const std::string real = dir_.file("linked/" + base_name(path));
        dir_.write("linked/" + base_name(path), "old " + real);
        ASSERT_EQ(symlink(("linked/" + base_name(path)).c_str(), path.c_str()), 0);
        own(real, owner_uid());
        ASSERT_EQ(chmod(real.c_str(), mode), 0);
        return;
      }
      case Kind::fifo_read:
      case Kind::fifo_unread: ASSERT_EQ(mkfifo(path.c_str(), mode), 0); break;
      case Kind::device:
        if (mknod(path.c_str(), S_IFCHR | mode, makedev(1, 3)) != 0) GTEST_SKIP() << "mknod: " << strerror(errno);
        break;
      case Kind::directory: ASSERT_EQ(mkdir(path.c_str(), mode), 0); break;
    }
    own(path, owner_uid());
    // After the owner: changing it clears the set-id bits.
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  }

  void SetUp() override {
    if (who() == Who::nobody && !can_run_as_nobody()) GTEST_SKIP() << "needs root and setpriv";
    if (row().owner == Owner::root && geteuid() != 0) GTEST_SKIP() << "needs root to own a file";
    reference();  // made before this case's folders exist
    const mode_t folder_mode = who() == Who::nobody ? 0777 : 0755;
    ASSERT_EQ(chmod(dir_.path().c_str(), folder_mode), 0);
    place_ = dir_.path();
    if (row().kind == Kind::full_disk) {
      if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a tmpfs";
      place_ = mount_.path = dir_.file("full");
      ASSERT_EQ(mkdir(place_.c_str(), 0755), 0);
      mount_.mounted = mount("taviren-test", place_.c_str(), "tmpfs", MS_NOSUID, "size=64k,mode=0777") == 0;
      if (!mount_.mounted) GTEST_SKIP() << "cannot mount a tmpfs: " << strerror(errno);
    }
    if (row().kind == Kind::symlink) folder(dir_.file("linked"), folder_mode);
    if (row().kind == Kind::planted_links) folder(dir_.file("victims"), 0777);
    if (row().kind == Kind::device) {
      struct statvfs fs {};
      if (statvfs(place_.c_str(), &fs) == 0 && (fs.f_flag & ST_NODEV) != 0) GTEST_SKIP() << "devices are off here";
    }
    const std::string jpeg = place_ + "/p.jpg";
    dir_.write(jpeg.substr(dir_.path().size() + 1), picture());
    ASSERT_EQ(chmod(jpeg.c_str(), 0644), 0);
    for (const std::string& t : targets_in(place_)) {
      stand(t);
      if (IsSkipped() || HasFatalFailure()) return;
    }
    if (row().kind == Kind::full_disk) fill(place_ + "/filler");
  }

  void folder(const std::string& path, mode_t mode) {
    ASSERT_EQ(mkdir(path.c_str(), mode), 0);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);  // past the tester's umask
  }

  void fill(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'x');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    close(fd);
    struct statvfs fs {};
    ASSERT_EQ(statvfs(place_.c_str(), &fs), 0);
    ASSERT_EQ(fs.f_bavail, 0u) << "the tmpfs did not fill";
  }

  void plant(pid_t pid) {
    int n = 0;
    for (const std::string& t : targets_in(place_))
      for (const std::string& name : planted_names(t, pid)) {
        const std::string link = place_ + "/" + name;
        if (planted_.count(link) != 0) continue;  // a name shared by the targets
        const std::string victim = dir_.file("victims/" + std::to_string(n));
        // Every other victim exists (a writer would overwrite it), the rest
        // do not (a writer would create them).
        if (n++ % 2 == 0) {
          dir_.write("victims/" + base_name(victim), "victim");
          own(victim, uid_of(who()));
          chmod(victim.c_str(), 0666);
        }
        ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0) << link;
        planted_[link] = victim;
      }
  }

  // Every folder the run may touch, by name.
  std::map<std::string, std::set<std::string>> folders() const {
    std::map<std::string, std::set<std::string>> all;
    for (const std::string& f : {dir_.path(), place_, dir_.file("linked"), dir_.file("victims")}) all[f] = names_in(f);
    return all;
  }

  test::TempDir dir_;
  TmpfsMount mount_;  // after dir_: unmounted before the folder goes
  std::string place_;
  std::map<std::string, std::string> planted_;  // link -> victim
};

TEST_P(OutputFile, WritesOrRefusesEveryOutput) {
  const Row& r = row();
  const char* reason = who() == Who::nobody ? r.reason_as_nobody : r.reason;
  const bool written = reason == nullptr;
  const std::vector<std::string> targets = targets_in(place_);
  std::vector<std::unique_ptr<FifoReader>> readers;
  if (r.kind == Kind::fifo_read)
    for (const std::string& t : targets) readers.push_back(std::make_unique<FifoReader>(t));
  std::map<std::string, std::set<std::string>> before;
  const ViewerRun run = run_viewer(who(), arguments_for(place_), [&](pid_t pid) {
    if (r.kind == Kind::planted_links) plant(pid);
    before = folders();
  });
  ASSERT_FALSE(HasFatalFailure());

  EXPECT_FALSE(run.timed_out) << "the run did not end within " << kRunLimit.count() << " s";
  EXPECT_EQ(run.exit_code, written ? 0 : 3) << run.err;
  std::string expected_err;
  if (!written)
    for (const std::string& t : targets) expected_err += "taviren: cannot write " + t + ": " + reason + "\n";
  EXPECT_EQ(sorted_lines(run.err), sorted_lines(expected_err));
  // -f1's own message, in the viewer's words.
  EXPECT_EQ(run.out.find(test::sjis("パレットファイルをオープンできません。\n")) != std::string::npos, !written);

  const uid_t owner = r.kind == Kind::absent ? uid_of(who()) : owner_uid();
  const mode_t mode = r.kind == Kind::absent ? (0666 & ~kUmask) : r.mode;
  for (size_t i = 0; i < targets.size(); ++i) {
    const std::string& t = targets[i];
    SCOPED_TRACE(t);
    const std::string& want = reference().at(base_name(t));
    std::string holder = t;  // the file that holds the bytes
    struct stat st {};
    ASSERT_EQ(lstat(t.c_str(), &st), 0);
    switch (r.kind) {
      case Kind::symlink: {
        ASSERT_TRUE(S_ISLNK(st.st_mode));
        char text[256] = {};
        ASSERT_GT(readlink(t.c_str(), text, sizeof text - 1), 0);
        EXPECT_EQ(std::string(text), "linked/" + base_name(t));
        holder = dir_.file("linked/" + base_name(t));
        ASSERT_EQ(lstat(holder.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        break;
      }
      case Kind::fifo_read:
      case Kind::fifo_unread: EXPECT_TRUE(S_ISFIFO(st.st_mode)); break;
      case Kind::device:
        EXPECT_TRUE(S_ISCHR(st.st_mode));
        EXPECT_EQ(st.st_rdev, makedev(1, 3));
        break;
      case Kind::directory:
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_TRUE(names_in(t).empty());
        break;
      default: EXPECT_TRUE(S_ISREG(st.st_mode)); break;
    }
    EXPECT_EQ(octal(st.st_mode & 07777), octal(mode));
    EXPECT_EQ(st.st_uid, owner);
    if (S_ISREG(st.st_mode)) { EXPECT_EQ(text_of(holder), written ? want : "old " + holder); }
    if (r.kind == Kind::fifo_read) { EXPECT_EQ(readers[i]->bytes(), want); }
  }

  // Nothing but the new names appeared, nothing went.
  std::map<std::string, std::set<std::string>> expected = before;
  if (r.kind == Kind::absent && written)
    for (const std::string& t : targets) expected[place_].insert(base_name(t));
  EXPECT_EQ(folders(), expected);
  for (const auto& [link, victim] : planted_) {
    char text[4096] = {};
    EXPECT_GT(readlink(link.c_str(), text, sizeof text - 1), 0) << link << " is no longer a link";
    EXPECT_EQ(std::string(text), victim);
    EXPECT_EQ(test::file_exists(victim) ? text_of(victim) : "(none)",
              std::stoi(base_name(victim)) % 2 == 0 ? "victim" : "(none)")
        << "written through " << link;
  }
}

INSTANTIATE_TEST_SUITE_P(, OutputFile, testing::Combine(testing::ValuesIn(kRows), testing::Values(Who::tester, Who::nobody)),
                         [](const testing::TestParamInfo<std::tuple<Row, Who>>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == Who::nobody ? "_AsNobody" : "_AsTester");
                         });

// Standard output, by any of its names, is written where it stands: into
// the pipe or the file it is, never replaced, the PNG whole after whatever
// of the viewer's text stayed there (the rest goes to standard error).
TEST(OutputFileStandardOutput, GetsTheWholePngWhereItStands) {
  test::TempDir dir, outs;
  const std::string jpeg = dir.write("p.jpg", picture());
  const std::string link = dir.file("link.png");
  ASSERT_EQ(symlink("/dev/stdout", link.c_str()), 0);
  const ViewerRun plain = run_viewer(Who::tester, {"--display=none", "-i0", jpeg});
  ASSERT_EQ(plain.exit_code, 0);
  const std::string& png = reference().at("screen.png");
  const struct {
    std::string name;
    bool to_file;  // standard output is a regular file, else a pipe
  } cases[] = {
      {"-", false}, {"/dev/stdout", false}, {"/dev/fd/1", false}, {link, false},
      {"-", true},  {"/dev/stdout", true},  {link, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + (c.to_file ? " as a file" : " as a pipe"));
    const std::string out_file = outs.file("out");
    const int out_fd = c.to_file ? open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    struct stat before {};
    if (c.to_file) {
      ASSERT_EQ(fstat(out_fd, &before), 0);
    }
    const ViewerRun run = run_viewer(Who::tester, {"--display=none", "-i0", "--screen=" + c.name, jpeg}, {}, out_fd);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    std::string out = run.out;
    if (c.to_file) {
      close(out_fd);
      struct stat after {};
      ASSERT_EQ(stat(out_file.c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
      EXPECT_EQ(names_in(outs.path()), std::set<std::string>{"out"});
      out = text_of(out_file);
      unlink(out_file.c_str());
    }
    // EXPECT_TRUE on the comparisons: a mismatch should not print kilobytes of PNG.
    const bool ends_with_png = out.size() >= png.size() && out.compare(out.size() - png.size(), png.size(), png) == 0;
    EXPECT_TRUE(ends_with_png) << "standard output has " << out.size() << " bytes";
    if (ends_with_png) {
      EXPECT_EQ(out.substr(0, out.size() - png.size()) + run.err, plain.out);
    }
    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"p.jpg", "link.png"}));
  }
}

// Another process's descriptor, named through /proc, is opened as the
// kernel follows it (its link reads "pipe:[N]", no name to write beside).
TEST(OutputFileStandardOutput, AnotherProcesssDescriptorIsWrittenWhereItStands) {
  test::TempDir dir;
  const std::string jpeg = dir.write("p.jpg", picture());
  int pipe_ends[2];
  ASSERT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0);
  const std::string name = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(pipe_ends[1]);
  const ViewerRun run = run_viewer(Who::tester, {"--display=none", "-i0", "--screen=" + name, jpeg});
  close(pipe_ends[1]);
  const std::string got = read_all(pipe_ends[0], std::chrono::steady_clock::now() + std::chrono::seconds(1));
  close(pipe_ends[0]);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(got == reference().at("screen.png")) << "the pipe got " << got.size() << " bytes";
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"p.jpg"});
}

}  // namespace
}  // namespace taviren

// The output writer.
#include "port/output_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace taviren::port {
namespace {

// Links are followed at most this often, as the kernel does.
constexpr int kMaxLinks = 40;

std::string reason_of(int error) { return std::strerror(error); }

std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Where a name leads once every symbolic link on its last part is followed,
// as opening it would; a link to nowhere gives the name it points to, which
// is created.
struct Destination {
  std::string path;
  // The links of /proc/PID/fd (where /dev/stdout and /dev/fd/N lead) name
  // an open file, not a path: reading them gives "pipe:[123]" or a name the
  // file may no longer have. Only the kernel follows them.
  bool open_file = false;
  int descriptor = -1;  // this process's own descriptor, when it is one
};

// Whether the link `path` is one of /proc's links to an open file, and then
// which descriptor of this process it is (-1 when another process's).
bool is_open_file_link(const std::string& path, int& descriptor) {
  const std::string folder = folder_of(path);
  struct statfs fs {};
  if (statfs(folder.c_str(), &fs) != 0 || fs.f_type != PROC_SUPER_MAGIC) return false;
  descriptor = -1;
  const std::string base = path.substr(path.rfind('/') + 1);
  char real[PATH_MAX];
  const bool own = realpath(folder.c_str(), real) != nullptr &&
                   std::string(real) == "/proc/" + std::to_string(getpid()) + "/fd";
  if (own && !base.empty() && base.size() < 10 && base.find_first_not_of("0123456789") == std::string::npos)
    descriptor = std::atoi(base.c_str());
  return true;
}

Destination followed(std::string path) {
  for (int i = 0; i < kMaxLinks; ++i) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {path};
    Destination open_file{path, true};
    if (is_open_file_link(path, open_file.descriptor)) return open_file;
    std::string text(PATH_MAX, '\0');
    const ssize_t n = readlink(path.c_str(), text.data(), text.size());
    if (n <= 0) return {path};
    text.resize(static_cast<size_t>(n));
    path = text[0] == '/' ? text : folder_of(path) + "/" + text;
  }
  return {path};
}

// The umask of the process, read without changing it (other threads may be
// creating files).
mode_t process_umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  return 022;
}

// A name in the folder that no one can guess.
std::string unguessable_name(const std::string& folder) {
  unsigned char random[9];
  if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
    for (unsigned char& b : random) b = static_cast<unsigned char>(std::rand());
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string name = folder + "/.taviren-";
  for (unsigned char b : random) name += kDigits[b % 36];
  return name;
}

// Gives the unnamed file a name: `name` itself when it must not exist yet.
bool link_unnamed(int fd, const std::string& name) {
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != ENOENT) return false;
  // No /proc: the kernel's own way, open to those who may read any folder.
  return linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
}

struct Identity {
  bool exists;
  dev_t device;
  ino_t inode;
  std::string place;  // folder resolved, then the last part
};

Identity identity_of(const std::string& name) {
  if (name == "-") return identity_of("/dev/stdout");
  Identity id{false, 0, 0, {}};
  struct stat st {};
  if (stat(name.c_str(), &st) == 0) {
    id.exists = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    return id;
  }
  const std::string target = followed(name).path;
  char folder[PATH_MAX];
  const std::string base = target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
  id.place = (realpath(folder_of(target).c_str(), folder) != nullptr ? std::string(folder) : folder_of(target)) + "/" + base;
  return id;
}

}  // namespace

OutputFile::~OutputFile() { discard(); }

bool OutputFile::fail(const std::string& why, OutputStep step) {
  reason_ = why;
  step_ = step;
  discard();
  return false;
}

void OutputFile::discard() {
  if (stream_ != nullptr) std::fclose(stream_);
  else if (fd_ >= 0) close(fd_);
  stream_ = nullptr;
  fd_ = -1;
  if (!named_temp_.empty()) unlink(named_temp_.c_str());
  named_temp_.clear();
}

bool OutputFile::open(const std::string& name, const OutputRules& rules) {
  discard();
  reason_.clear();
  rules_ = rules;
  step_ = OutputStep::none;
  mode_ = 0;
  const Destination to = name == "-" ? Destination{"-", true, STDOUT_FILENO} : followed(name);
  target_ = to.path;
  if (to.descriptor >= 0) {
    // Its own descriptor (standard output): a copy of it goes on where the
    // process's text ended, where opening it anew would start the file at 0
    // (and a socket cannot be opened at all).
    direct_ = true;
    fd_ = fcntl(to.descriptor, F_DUPFD_CLOEXEC, 0);
    if (fd_ < 0) return fail(reason_of(errno), OutputStep::open);
  } else {
    struct stat st {};
    const bool exists = stat(target_.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return fail(reason_of(errno), OutputStep::open);
    if (exists && S_ISDIR(st.st_mode)) return fail(reason_of(EISDIR), OutputStep::open);
    if (to.open_file || (exists && !S_ISREG(st.st_mode))) {
      // A FIFO with no reader would block the open: it fails instead.
      direct_ = true;
      fd_ = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
      if (fd_ < 0) return fail(reason_of(errno), OutputStep::open);
      fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    } else {
      direct_ = false;
      replaces_ = exists;
      if (exists && !rules_.replace) return fail(reason_of(EEXIST), OutputStep::open);
      // Renaming would not ask whether the old file may be written.
      if (rules_.refuse_read_only && exists && (access(target_.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0)) return fail(reason_of(EACCES), OutputStep::open);
      const std::string folder = folder_of(target_);
      fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
      if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        std::string temp = folder + "/.taviren-XXXXXX";
        fd_ = mkostemp(temp.data(), O_CLOEXEC);
        if (fd_ >= 0) {
          named_temp_ = temp;
          if (!exists) fchmod(fd_, 0666 & ~process_umask());
        }
      }
      if (fd_ < 0) return fail(reason_of(errno), OutputStep::open);
      if (exists) {
        // The owner stays where the process may keep it (as root); else a
        // file of another owner becomes this process's, as a copy would.
        static_cast<void>(fchown(fd_, st.st_uid, st.st_gid) == 0 || fchown(fd_, static_cast<uid_t>(-1), st.st_gid) == 0);
        // The mode after the owner: changing the owner clears the set-user
        // and set-group bits (and so does writing, see commit).
        mode_ = st.st_mode & 07777;
      }
      if (rules_.mode >= 0) mode_ = static_cast<mode_t>(rules_.mode) & 07777;
      if ((exists || rules_.mode >= 0) && fchmod(fd_, mode_) != 0) return fail(reason_of(errno), OutputStep::open);
    }
  }
  stream_ = fdopen(fd_, "wb");
  if (stream_ == nullptr) return fail(reason_of(errno), OutputStep::open);
  return true;
}

bool OutputFile::commit() {
  if (stream_ == nullptr)
    return fail(reason_.empty() ? reason_of(EBADF) : reason_, step_ == OutputStep::none ? OutputStep::write : step_);
  errno = 0;
  const bool written = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
  if (!written) return fail(reason_of(errno != 0 ? errno : EIO), OutputStep::write);
  if (direct_) {
    std::FILE* stream = stream_;
    stream_ = nullptr;
    fd_ = -1;
    if (std::fclose(stream) != 0) return fail(reason_of(errno), OutputStep::write);
    return true;
  }
  if (rules_.sync && fsync(fd_) != 0) return fail(reason_of(errno), OutputStep::write);
  // Writing cleared the set-user and set-group bits of a process that may not
  // keep them: the old file's mode is given again now that the bytes are out.
  if ((mode_ & 06000) != 0 && fchmod(fd_, mode_) != 0) return fail(reason_of(errno), OutputStep::write);
  bool placed = false;
  if (!named_temp_.empty() && !rules_.replace) {
    // A hard link fails where a file stands; rename would replace it.
    placed = link(named_temp_.c_str(), target_.c_str()) == 0;
    const int error = errno;
    unlink(named_temp_.c_str());
    named_temp_.clear();
    errno = error;
  } else if (!named_temp_.empty()) {
    placed = std::rename(named_temp_.c_str(), target_.c_str()) == 0;
    if (placed) named_temp_.clear();
  } else if (!replaces_ && link_unnamed(fd_, target_)) {
    placed = true;  // a new name: linked in one step
  } else if (!replaces_ && (errno != EEXIST || !rules_.replace)) {
    return fail(reason_of(errno), OutputStep::place);
  } else {
    // Replacing: the new file gets a name beside the old one, then takes its
    // place in one rename.
    const std::string temp = unguessable_name(folder_of(target_));
    if (!link_unnamed(fd_, temp)) return fail(reason_of(errno), OutputStep::place);
    placed = std::rename(temp.c_str(), target_.c_str()) == 0;
    if (!placed) {
      const int error = errno;
      unlink(temp.c_str());
      errno = error;
    }
  }
  if (!placed) return fail(reason_of(errno), OutputStep::place);
  std::FILE* stream = stream_;
  stream_ = nullptr;
  fd_ = -1;
  std::fclose(stream);
  return true;
}

bool write_output_file(const std::string& name, const void* bytes, size_t size, std::string& reason,
                       const OutputRules& rules, OutputStep* step) {
  OutputFile out;
  const bool opened = out.open(name, rules);
  const bool ok = opened && std::fwrite(bytes, 1, size, out.stream()) == size && out.commit();
  if (!ok) reason = out.reason().empty() ? reason_of(errno != 0 ? errno : EIO) : out.reason();
  if (!ok && step != nullptr) *step = out.reason().empty() ? OutputStep::write : out.failed_step();
  return ok;
}

bool same_file(const std::string& a, const std::string& b) {
  const Identity x = identity_of(a), y = identity_of(b);
  if (x.exists != y.exists) return false;
  if (x.exists) return x.device == y.device && x.inode == y.inode;
  return x.place == y.place;
}

}  // namespace taviren::port

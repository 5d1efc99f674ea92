/*
 * Replaces a file by filling a temporary one beside it and renaming that over the target, since
 * rename works only within one file system. Each temporary's name stays in a shared set, guarded
 * by a mutex, from its creation until it is renamed or removed, so that another thread can clear
 * up what unfinished writers hold.
 */
#include "prepare/safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

namespace taviren::prepare {
namespace {

// The temporaries being written, so that the way out after a signal can
// remove those whose writers it did not wait for.
std::mutex temporaries_mutex;
// Callers hold temporaries_mutex for as long as they use the set.
std::set<std::string>& temporaries() {
  static std::set<std::string> names;
  return names;
}

void forget(const std::string& name) {
  const std::lock_guard lock(temporaries_mutex);
  temporaries().erase(name);
}

// "a.jpg" gives ".", "/a.jpg" gives "/" and "d/a.jpg" gives "d".
std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool fail(std::string& reason, const std::string& what, int error) {
  reason = what + ": " + std::strerror(error);
  return false;
}

bool write_all(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of zero bytes sets no errno, and the caller reports errno.
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool write_safely(const std::string& given, const std::vector<uint8_t>& bytes, mode_t mode, std::string& reason) {
  std::string target = given;
  struct stat st {};
  if (lstat(given.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    // realpath needs the file to exist, so a dangling link fails here.
    if (realpath(given.c_str(), resolved) == nullptr) return fail(reason, "cannot follow the link " + given, errno);
    target = resolved;
  }
  const bool exists = stat(target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    reason = target + " is not a regular file, and is left alone";
    return false;
  }
  std::string temp = folder_of(target) + "/.taviren-prepare-XXXXXX";
  int fd = -1;
  {
    // Registered before it exists, so that no signal finds it unknown.
    const std::lock_guard lock(temporaries_mutex);
    // mkostemp writes the real name into temp. The lock covers creation and registration together,
    // so remove_temporaries cannot run between them.
    fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return fail(reason, "cannot make a temporary file in " + folder_of(target), errno);
    temporaries().insert(temp);
  }
  // The error comes in by value, before close and unlink can change errno.
  const auto discard = [&](const std::string& what, int error) {
    close(fd);
    unlink(temp.c_str());
    forget(temp);
    return fail(reason, what, error);
  };
  // mkostemp creates the file for its owner only; fchmod, unlike open, ignores the umask.
  if (fchmod(fd, mode & 07777) != 0) return discard("cannot set the mode of " + temp, errno);
  // Root keeps the replaced file's owner too (others cannot give a file away).
  if (exists && geteuid() == 0 && fchown(fd, st.st_uid, st.st_gid) != 0)
    return discard("cannot set the owner of " + temp, errno);
  if (!write_all(fd, bytes)) return discard("cannot write " + target, errno);
  // Flushed before the rename, so that the target's name does not come to stand for data not yet
  // on the disk.
  if (fsync(fd) != 0) return discard("cannot write " + target, errno);
  // close can report a late write error. discard would close the descriptor a second time, so the
  // cleanup is written out here.
  if (close(fd) != 0) {
    fd = -1;
    const int error = errno;
    unlink(temp.c_str());
    forget(temp);
    return fail(reason, "cannot write " + target, error);
  }
  if (rename(temp.c_str(), target.c_str()) != 0) {
    const int error = errno;
    unlink(temp.c_str());
    forget(temp);
    return fail(reason, "cannot put " + target + " in place", error);
  }
  // Forgotten only after the rename; a removal in between finds no file under the old name.
  forget(temp);
  return true;
}

// Takes a mutex, so it must not be called from a signal handler.
void remove_temporaries() {
  const std::lock_guard lock(temporaries_mutex);
  for (const std::string& name : temporaries()) unlink(name.c_str());
  temporaries().clear();
}

}  // namespace taviren::prepare

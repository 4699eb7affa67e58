// Replacing a file whole through an exclusive temporary beside it.
#include "data/ZFileReplacement.h"

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace {

// As the kernel's own limit on links followed.
constexpr int MaxLinks = 40;
constexpr int MaxTries = 100;
// The longest name of a folder entry (NAME_MAX of the usual file systems).
constexpr size_t MaxName = 255;

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// Follows symbolic links to the file a save replaces; empty when there are
// too many.
std::string FinalTarget(std::string path) {
  for (int hop = 0; hop < MaxLinks; ++hop) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string link(size_t(info.st_size > 0 ? info.st_size : PATH_MAX) + 1, '\0');
    const ssize_t got = ::readlink(path.c_str(), link.data(), link.size());
    if (got < 0 || size_t(got) >= link.size()) return std::string();
    link.resize(size_t(got));
    path = !link.empty() && link[0] == '/' ? link : FolderOf(path) + "/" + link;
  }
  return std::string();
}

// A name nobody can guess: the clock, a counter and the object's address
// mixed (splitmix64), as mkstemp draws its letters.
unsigned long long Unpredictable(const void* salt) {
  static std::atomic<unsigned long long> counter{0};
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  unsigned long long x = (unsigned long long)now.tv_nsec ^ ((unsigned long long)now.tv_sec << 30) ^
                         (unsigned long long)(uintptr_t)salt ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 31;
  return x;
}

// Whether text from position is digits up to stop (at least one); moves
// position past stop and gives the number, saturating.
bool ReadDigits(const std::string& text, size_t& position, char stop, unsigned long long& number) {
  const size_t start = position;
  number = 0;
  while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
    number = number > ULLONG_MAX / 16 ? ULLONG_MAX / 16 : number * 10 + unsigned(text[position] - '0');
    ++position;
  }
  if (position == start || position >= text.size() || text[position] != stop) return false;
  ++position;
  return true;
}

// Removes the temporaries "<name>.<pid>-<n>.tmp" that saves of the target
// left behind when their process was killed. Only those of processes that
// no longer run go: a save of another process may be under way. Failures
// are ignored; the save itself does not depend on them.
void RemoveLeftoverTemporaries(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = FolderOf(path);
  const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".";
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return;
  const pid_t self = ::getpid();
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name(entry->d_name);
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    size_t position = prefix.size();
    unsigned long long pid = 0, count = 0;
    if (!ReadDigits(name, position, '-', pid) || !ReadDigits(name, position, '.', count)) continue;
    if (name.compare(position, std::string::npos, "tmp") != 0) continue;
    if (pid == 0 || pid > (unsigned long long)INT_MAX || pid_t(pid) == self) continue;
    if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
    ::unlink((folder + "/" + name).c_str());
  }
  ::closedir(listing);
}

}  // namespace

ZFileReplacement::Result ZFileReplacement::Begin(const std::string& path) {
  Abandon();
  Target = FinalTarget(path);
  if (Target.empty()) {
    Target = path;
    return NotCreated;
  }
  struct stat old;
  const bool exists = ::stat(Target.c_str(), &old) == 0;
  if (exists && (S_ISCHR(old.st_mode) || S_ISFIFO(old.st_mode))) return BeginThrough();
  // A block device, folder or socket is never renamed over.
  if (exists && !S_ISREG(old.st_mode)) return NotRegular;
  // Root may write anything: the missing write bits still say read-only.
  if (exists && S_ISREG(old.st_mode) && ((old.st_mode & 0222) == 0 || ::access(Target.c_str(), W_OK) != 0))
    return ReadOnly;
  // A new file's mode comes from the umask through open; an old one's is
  // set once the owner is (a change of owner clears set-id bits).
  const mode_t createMode = exists ? 0600 : 0666;
  // The temporary's own name fits where the target's does: a name near the
  // system's limit gives up its end.
  const size_t slash = Target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : Target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? Target : Target.substr(slash + 1);
  for (int attempt = 0; attempt < MaxTries && Descriptor < 0; ++attempt) {
    // Appended piece by piece: g++ 12 warns wrongly of an overlap in a
    // literal + temporary string.
    std::string suffix(1, '.');
    suffix += std::to_string((long long)::getpid());
    suffix += '-';
    suffix += std::to_string(Unpredictable(this) % 1000000000ull);
    suffix += ".tmp";
    Temporary = folder + base.substr(0, base.size() + suffix.size() > MaxName ? MaxName - suffix.size() : base.size()) +
                suffix;
    int fd;
    do {
      fd = ::open(Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0)
      Descriptor = fd;
    else if (errno != EEXIST)
      break;
  }
  if (Descriptor < 0) {
    Temporary.clear();
    return NotCreated;
  }
  if (exists && S_ISREG(old.st_mode)) {
    if (::fchown(Descriptor, old.st_uid, old.st_gid) != 0) {
      // Not permitted: at least the group, where this user belongs to it.
      [[maybe_unused]] const int ignored = ::fchown(Descriptor, uid_t(-1), old.st_gid);
    }
    if (::fchmod(Descriptor, old.st_mode & 07777) != 0) {
      Abandon();
      return NotCreated;
    }
  }
  return Done;
}

// A character device or FIFO takes the bytes itself: renaming over it
// would replace the node with a plain file. A FIFO nobody reads refuses at
// once (ENXIO) rather than waiting for a reader.
ZFileReplacement::Result ZFileReplacement::BeginThrough() {
  int fd;
  do {
    fd = ::open(Target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == EACCES || errno == EROFS ? ReadOnly : errno == ENXIO ? NoReader : NotCreated;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return NotCreated;
  }
  Descriptor = fd;
  Through = true;
  Temporary = Target;
  return Done;
}

ZFileReplacement::Result ZFileReplacement::Finish() {
  if (Descriptor < 0) return NotCreated;
  if (Through) {
    const bool closed = ::close(Descriptor) == 0 || errno == EINTR;
    Descriptor = -1;
    Through = false;
    return closed ? Done : NotWritten;
  }
  // Devices without storage to sync (EINVAL, EROFS) have nothing to lose.
  const bool synced = ::fsync(Descriptor) == 0 || errno == EINVAL || errno == EROFS || errno == EINTR;
  const bool closed = ::close(Descriptor) == 0 || errno == EINTR;
  Descriptor = -1;
  if (!synced || !closed) {
    ::unlink(Temporary.c_str());
    Temporary.clear();
    return NotWritten;
  }
  if (::rename(Temporary.c_str(), Target.c_str()) != 0) {
    ::unlink(Temporary.c_str());
    return NotRenamed;
  }
  RemoveLeftoverTemporaries(Target);
  return Done;
}

void ZFileReplacement::Abandon() {
  if (Descriptor < 0) return;
  ::close(Descriptor);
  Descriptor = -1;
  // What was written through stays written; the node itself is kept.
  if (!Through) ::unlink(Temporary.c_str());
  Through = false;
}

long ZFileReplacement::WriteNoSignal(int descriptor, const void* data, size_t size) {
  sigset_t pipe, old, pending;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  // A SIGPIPE pending before this write is not this write's to take.
  const bool before = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipe, &old);
  const ssize_t put = ::write(descriptor, data, size);
  const int error = errno;
  // The reader gone, a pipe raises the signal even for a write that put
  // part of its bytes through (and returns their count): taken here.
  if (!before && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
    const timespec now{0, 0};
    while (sigtimedwait(&pipe, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = error;
  return long(put);
}

ZFileReplacement::Result ZFileReplacement::WriteWhole(const std::string& path, const void* data, size_t size) {
  ZFileReplacement file;
  const Result begun = file.Begin(path);
  if (begun != Done) return begun;
  size_t total = 0;
  while (total < size) {
    const long put = WriteNoSignal(file.Descriptor, static_cast<const char*>(data) + total, size - total);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return put < 0 && errno == EPIPE ? ReaderGone : NotWritten;  // the destructor drops the temporary
    total += size_t(put);
  }
  return file.Finish();
}

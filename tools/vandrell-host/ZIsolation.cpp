#include "ZIsolation.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

extern char** environ;

namespace vhost {
namespace {

constexpr size_t NoteLength = 120;
// The shared notes: characters one by one, so that two threads of the
// child may note calls at once.
struct Notes {
  std::atomic<char> Step[NoteLength];
  std::atomic<char> Call[NoteLength];
};
static_assert(std::atomic<char>::is_always_lock_free);

const char* const NotesVariable = "VANDRELL_HOST_ISOLATION_NOTES";

// The child's notes, mapped from the file the parent named; null outside a
// child.
Notes* ChildNotes() {
  static Notes* notes = [] () -> Notes* {
    // The parent's descriptor of the notes, inherited (the file itself is
    // unlinked already).
    const char* number = std::getenv(NotesVariable);
    if (!number || !*number) return nullptr;
    char* end = nullptr;
    const long fd = std::strtol(number, &end, 10);
    if (*end || fd < 0 || fd > 65535) return nullptr;
    void* block = mmap(nullptr, sizeof(Notes), PROT_READ | PROT_WRITE, MAP_SHARED, int(fd), 0);
    close(int(fd));
    return block == MAP_FAILED ? nullptr : static_cast<Notes*>(block);
  }();
  return notes;
}

void Store(std::atomic<char>* into, const char* text) {
  size_t i = 0;
  for (; text[i] && i + 1 < NoteLength; ++i) into[i].store(text[i], std::memory_order_relaxed);
  into[i].store(0, std::memory_order_relaxed);
}

// Whether the note reads text (cut as Store cuts it); allocates nothing.
bool Holds(const std::atomic<char>* note, const char* text) {
  size_t i = 0;
  for (; text[i] && i + 1 < NoteLength; ++i)
    if (note[i].load(std::memory_order_relaxed) != text[i]) return false;
  return note[i].load(std::memory_order_relaxed) == 0;
}

std::string Load(const std::atomic<char>* from) {
  std::string text;
  for (size_t i = 0; i < NoteLength; ++i) {
    const char c = from[i].load(std::memory_order_relaxed);
    if (!c) break;
    text += c;
  }
  return text;
}

// The running child, whose process group (its own) ends with the host.
std::atomic<pid_t> gChild{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);

void EndChildGroup() {
  if (const pid_t child = gChild.load()) kill(-child, SIGKILL);
}

// A signal that ends the host ends the child's group first, then the host
// as the signal would have.
void EndWithChild(int signal) {
  EndChildGroup();
  ::signal(signal, SIG_DFL);
  raise(signal);
}

void EndChildrenWithHost() {
  static const bool installed = [] {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM,
                       SIGPROF}) {
      struct sigaction current{};
      // One a caller ignores stays ignored.
      if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
      struct sigaction action{};
      action.sa_handler = EndWithChild;
      sigemptyset(&action.sa_mask);
      sigaction(signal, &action, nullptr);
    }
    std::atexit(EndChildGroup);
    return true;
  }();
  (void)installed;
}

std::string SignalName(int signal) {
  const char* name = sigabbrev_np(signal);
  return "signal " + std::to_string(signal) + (name ? std::string(" (SIG") + name + ")" : std::string());
}

}  // namespace

// A step noted again (the audio thread notes its step every block) keeps
// the last call, which may be the other thread's call that hangs.
void NoteStep(const char* step) {
  if (Notes* notes = ChildNotes()) {
    if (Holds(notes->Step, step)) return;
    Store(notes->Step, step);
    Store(notes->Call, "");
  }
}

void NoteCall(const char* call) {
  if (Notes* notes = ChildNotes()) Store(notes->Call, call);
}

IsolatedResult RunIsolated(const std::vector<std::string>& arguments, const std::string& group, double seconds,
                           bool statusFails) {
  IsolatedResult result;
  // The notes live in a file of $TMPDIR that is unlinked at once: the
  // parent holds its mapping and the child inherits the descriptor, so no
  // kill of either leaves the file behind.
  const char* directory = std::getenv("TMPDIR");
  std::string notesPath = std::string(directory && *directory ? directory : "/tmp") + "/vandrell-host-notes.XXXXXX";
  const int notesFile = mkostemp(notesPath.data(), 0);
  if (notesFile >= 0) unlink(notesPath.c_str());
  Notes* notes = nullptr;
  if (notesFile >= 0 && ftruncate(notesFile, sizeof(Notes)) == 0) {
    void* block = mmap(nullptr, sizeof(Notes), PROT_READ | PROT_WRITE, MAP_SHARED, notesFile, 0);
    if (block != MAP_FAILED) notes = static_cast<Notes*>(block);
  }
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
    if (notes) munmap(notes, sizeof(Notes));
    if (notesFile >= 0) close(notesFile);
    std::cout << "FAIL " << group << ": the check's process could not be started" << std::endl;
    result.Failures = 1;
    return result;
  }
  std::cout.flush();
  EndChildrenWithHost();
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) {
    // A group of its own, which the host ends with itself; a host killed
    // outright ends it through the kernel.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    dup2(pipeEnds[1], STDOUT_FILENO);
    setenv(NotesVariable, notes ? std::to_string(notesFile).c_str() : "", 1);
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execve("/proc/self/exe", argv.data(), environ);
    _exit(127);
  }
  if (child > 0) {
    setpgid(child, child);
    gChild.store(child);
  }
  close(pipeEnds[1]);
  if (notesFile >= 0) close(notesFile);
  // The limit runs from the child's last sign of progress (a line, a new
  // step or call in its notes), so that a group that goes slowly on a
  // loaded machine is not a hang; at most four limits in all.
  using Clock = std::chrono::steady_clock;
  const auto limit = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  const auto started = Clock::now();
  auto progress = started;
  std::string seenStep, seenCall;
  auto noteProgress = [&] {
    if (!notes) return;
    std::string step = Load(notes->Step), call = Load(notes->Call);
    if (step == seenStep && call == seenCall) return;
    seenStep = std::move(step);
    seenCall = std::move(call);
    progress = Clock::now();
  };
  std::string line;
  bool timedOut = false;
  auto take = [&](const std::string& text) {
    std::cout << text << std::endl;
    if (text.rfind("FAIL ", 0) == 0) ++result.Failures;
    if (text.rfind("WARN ", 0) == 0) ++result.Warnings;
  };
  for (;;) {
    noteProgress();
    const auto deadline = std::min(progress + limit, started + 4 * limit);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd wait{pipeEnds[0], POLLIN, 0};
    const int ready = poll(&wait, 1, int(std::min<long long>(left.count(), 1000)));
    if (ready <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    progress = Clock::now();
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] == '\n') {
        take(line);
        line.clear();
      } else {
        line += buffer[i];
      }
    }
  }
  if (timedOut && child > 0) kill(-child, SIGKILL);
  close(pipeEnds[0]);
  int status = 0;
  if (child > 0) {
    // Ended but not yet reaped, so that its group's number is still its
    // own: what the plug-in started in the group ends with it.
    siginfo_t ended{};
    waitid(P_PID, id_t(child), &ended, WEXITED | WNOWAIT);
    kill(-child, SIGKILL);
    waitpid(child, &status, 0);
    gChild.store(0);
  }
  if (!line.empty()) take(line);
  const std::string step = notes ? Load(notes->Step) : std::string();
  const std::string call = notes ? Load(notes->Call) : std::string();
  std::string where;
  if (!step.empty()) where += " in \"" + step + "\"";
  if (!call.empty()) where += ", last call " + call;
  if (child < 0) {
    std::cout << "FAIL " << group << ": the check's process could not be started" << std::endl;
    ++result.Failures;
  } else if (timedOut) {
    std::cout << "FAIL " << group << ": no answer within " << int(seconds)
              << " s of its last progress (a hang or a deadlock)" << where
              << std::endl;
    ++result.Failures;
  } else if (WIFSIGNALED(status)) {
    std::cout << "FAIL " << group << ": the plug-in crashed with " << SignalName(WTERMSIG(status)) << where
              << std::endl;
    ++result.Failures;
  } else if (WIFEXITED(status)) {
    result.ExitStatus = WEXITSTATUS(status);
    // A sanitizer's report or an exit of the plug-in's own, with no FAIL.
    if (statusFails && result.ExitStatus != 0 && result.Failures == 0) {
      std::cout << "FAIL " << group << ": the check's process ended with status " << result.ExitStatus
                << " and no report line (a sanitizer's report or an exit of the plug-in's own: see standard error)"
                << where << std::endl;
      ++result.Failures;
    }
  }
  if (notes) munmap(notes, sizeof(Notes));
  return result;
}

}  // namespace vhost

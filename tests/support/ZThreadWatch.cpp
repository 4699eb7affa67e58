/*
 * Keeps per-thread tallies of allocations and waits, one slot per kind, which a reading copies out
 * and a subtraction of two readings turns into what happened between them. Events reported one by
 * one go into thread-local slots, unless the thread is inside a suppressing scope; within a
 * tracing scope they may also print a stack. List storage and lock waits come instead from the
 * framework's counters, which are only read here, so a restore shifts them by thread-local
 * offsets.
 */
#include "support/ZThreadWatch.h"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "core/ZTypes.h"

// Weak, so that an executable without the framework (the offline host,
// whose modules carry their own) links; those counts are then 0.
namespace ZPrivate {
long long ListThreadAllocations() __attribute__((weak));
}
int64 ZLockWaitCount() __attribute__((weak));

namespace {
thread_local long long Counts[ZWatchKinds] = {};
// What a restore took off the counts read from the framework.
thread_local long long ListBias = 0, LockBias = 0;
thread_local int InsideDepth = 0;

thread_local int TraceDepth = 0;
// Traces left to print; read once at start-up.
std::atomic<long> TracesLeft{[] {
  const char* text = std::getenv("VANDRELL_WATCH_TRACE");
  return text ? std::strtol(text, nullptr, 10) : 0L;
}()};

void Trace(ZWatchKind kind) {
  // The plain load stops the counter from sinking further once it is spent; fetch_sub then settles
  // races. With 1 left, two threads may both pass the load, but one gets 1 and prints while the
  // other gets 0 and returns.
  if (TracesLeft.load(std::memory_order_relaxed) <= 0 || TracesLeft.fetch_sub(1) <= 0) return;
  // What backtrace itself allocates (its first call loads the unwinder) is
  // neither counted nor traced.
  ++InsideDepth;
  void* frames[48];
  const int n = backtrace(frames, 48);
  const char* name = ZThreadWatchKindName(kind);
  const char head[] = "== watched: ";
  [[maybe_unused]] ssize_t written = write(2, head, sizeof head - 1);
  written = write(2, name, std::strlen(name));
  written = write(2, "\n", 1);
  backtrace_symbols_fd(frames, n, 2);
  --InsideDepth;
}

long long Lists() { return ZPrivate::ListThreadAllocations ? ZPrivate::ListThreadAllocations() : 0; }
long long Locks() { return ZLockWaitCount ? ZLockWaitCount() : 0; }
}  // namespace

void ZThreadWatchCountOne(ZWatchKind kind) noexcept {
  if (InsideDepth != 0) return;
  ++Counts[kind];
  if (TraceDepth > 0) Trace(kind);
}

ZThreadWatchInside::ZThreadWatchInside() noexcept { ++InsideDepth; }
ZThreadWatchInside::~ZThreadWatchInside() { --InsideDepth; }

ZThreadWatchTraceScope::ZThreadWatchTraceScope() noexcept { ++TraceDepth; }
ZThreadWatchTraceScope::~ZThreadWatchTraceScope() { --TraceDepth; }

ZThreadWatchCount ZThreadWatchRead() {
  ZThreadWatchCount count;
  for (int k = 0; k < ZWatchKinds; ++k) count.Kinds[k] = Counts[k];
  // These two replace what the loop copied, since the slots for list storage and lock waits are
  // not kept current.
  count.Kinds[ZWatchList] = Lists() - ListBias;
  count.Kinds[ZWatchLock] = Locks() - LockBias;
  return count;
}

void ZThreadWatchRestore(const ZThreadWatchCount& count) {
  for (int k = 0; k < ZWatchKinds; ++k) Counts[k] = count.Kinds[k];
  // If Lists() stands at 10 and the count is restored to 4, the bias becomes 6; when Lists()
  // reaches 12, a reading gives 6.
  ListBias = Lists() - count.Kinds[ZWatchList];
  LockBias = Locks() - count.Kinds[ZWatchLock];
}

long long ZThreadWatchCount::Allocations() const {
  return Kinds[ZWatchNew] + Kinds[ZWatchAlignedNew] + Kinds[ZWatchMalloc] + Kinds[ZWatchList];
}

long long ZThreadWatchCount::Waits() const {
  long long waits = 0;
  // Relies on the enum's order: the kinds from ZWatchLock on are waits, and ZWatchMutexFree stays
  // out by standing just before it.
  for (int k = ZWatchLock; k < ZWatchKinds; ++k) waits += Kinds[k];
  return waits;
}

ZThreadWatchCount ZThreadWatchCount::operator-(const ZThreadWatchCount& earlier) const {
  ZThreadWatchCount difference;
  for (int k = 0; k < ZWatchKinds; ++k) difference.Kinds[k] = Kinds[k] - earlier.Kinds[k];
  return difference;
}

const char* ZThreadWatchKindName(ZWatchKind kind) {
  // Same order as ZWatchKind; a kind added without a name would leave a null pointer here, which
  // Describe would append.
  static const char* const names[ZWatchKinds] = {"new",       "aligned new", "malloc",         "list storage",
                                                 "free mutex", "lock wait",   "spin wait",      "mutex",
                                                 "condition wait", "yield",   "sleep"};
  return kind >= 0 && kind < ZWatchKinds ? names[kind] : "?";
}

std::string ZThreadWatchCount::Describe() const {
  std::string text;
  for (int k = 0; k < ZWatchKinds; ++k) {
    if (!Kinds[k]) continue;
    if (!text.empty()) text += ", ";
    text += std::to_string(Kinds[k]) + " " + ZThreadWatchKindName(ZWatchKind(k));
  }
  return text.empty() ? "nothing" : text;
}

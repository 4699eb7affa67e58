#pragma once
// Crash isolation of the offline host: a command or a check group runs in a
// child process (this executable again, with --no-isolation), whose
// standard output is passed on line by line; a child that crashes, aborts
// or makes no progress (no line, no new step or call noted) for its time
// limit becomes a FAIL line naming the group, the signal and the last step
// and plug-in call the child noted. The notes live in a small block of
// memory shared with the parent. The child runs in a process group of its
// own, which ends with the host: on its exit, on each signal that ends it
// and can be caught, and (the child itself) through the kernel when the
// host is killed outright.
#include <string>
#include <vector>

namespace vhost {

// The step the child is in (a check's name). Main thread of the child;
// does nothing outside a child.
void NoteStep(const char* step);
// The plug-in call about to be made (a format call's name, a string that
// outlives the call). Any thread; never allocates or waits.
void NoteCall(const char* call);

struct IsolatedResult {
  int Failures = 0;
  int Warnings = 0;
  // The child's exit status (-1 when it did not exit on its own).
  int ExitStatus = -1;
};

// Runs arguments (argv[0] is replaced by this executable) as a child until
// it makes no progress for seconds (four times seconds at most), printing
// its output as it comes. A crash or a hang is
// reported as "FAIL <group>: ..." and counted as a failure; so is a failing
// exit status without a FAIL line when statusFails is set.
IsolatedResult RunIsolated(const std::vector<std::string>& arguments, const std::string& group, double seconds,
                           bool statusFails = true);

}  // namespace vhost

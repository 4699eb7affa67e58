#pragma once
// The host's checks of a module, modelled on plug-in validators.
#include <iosfwd>
#include <string>
#include <vector>

#include "ZHostFormat.h"

namespace vhost {

struct ConformanceOptions {
  // Comma-separated groups to run (open, rates, restart, state, automation,
  // parameters, concurrent, stress, editorstress); empty runs all but the
  // two stresses, which run only when named.
  std::string Only;
  unsigned Seed = 44;
  // How long the stress runs.
  double Seconds = 2.0;
  // The command line without the groups (for the isolated children) and
  // how long each group may go without progress before it counts as hung.
  std::vector<std::string> Command;
  double GroupSeconds = 300.0;
  // Warnings count as failures.
  bool Strict = false;
  // Checks reported as skipped whatever they find, comma-separated (a fault
  // known and fixed elsewhere).
  std::string Skipped;
  // What every check's name begins with (the class, where a module holds
  // several).
  std::string Prefix;
};

// Runs the suite over one loaded format, printing a line per check ("ok",
// "FAIL" with the reason when the format's rules are broken, "WARN" when
// what it does is allowed but unusual, "skip" with why); 0 when no check
// failed, else 1.
int RunConformance(Format& format, const ConformanceOptions& options);
// The same with each group in a process of its own (this executable again,
// with the command line of the options and --no-isolation): a group that
// crashes or hangs is a FAIL line, and the rest still run. Prints a last
// line with the counts; 0 when nothing failed (and, with Strict, nothing
// warned).
int RunConformanceIsolated(const ConformanceOptions& options);

// State saved through each format loads through every other, with equal
// values and equal bytes (outputs skipped); a latency change the plug-in
// offers is reported alike by each format in its own unit. Formats the
// module has no entry point of are skipped; each audio class is gone over
// (the one named, when named), formats of one plug-in taking part with
// the first class as render does. 0 when all passed, 1 when a check
// failed, 2 when no class has that name.
int RunMatrix(const std::string& module, const std::string& named = std::string());

// The values of every parameter.
std::vector<double> ParameterValues(Instance& instance);
// The parameters that are no state: those the format marks read-only, and
// those whose value moved from before while the instance processed audio,
// unless set marks them as set by the host meanwhile.
std::vector<bool> OutputParameters(Instance& instance, const std::vector<double>& before,
                                   const std::vector<bool>& set);
// Lists them, a "skip" line per module (the group a title names in its
// closing parentheses) and reason; a title without a module alone.
void PrintSkippedOutputs(Instance& instance, const std::vector<bool>& outputs, std::ostream& out);

}  // namespace vhost

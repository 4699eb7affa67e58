#pragma once
// The host's checks of a module, modelled on plug-in validators.
#include <string>

#include "ZHostFormat.h"

namespace vhost {

struct ConformanceOptions {
  // Comma-separated groups to run (open, rates, restart, state, automation,
  // parameters, concurrent); empty runs all.
  std::string Only;
  unsigned Seed = 44;
};

// Runs the suite over one loaded format, printing a line per check ("ok"
// or "FAIL" with the reason); 0 when every check passed, else 1.
int RunConformance(Format& format, const ConformanceOptions& options);

// State saved through each format loads through every other, with equal
// values and equal bytes; a "Latency" of 128 samples is reported by each
// format in its own unit. 0 when all passed, else 1.
int RunMatrix(const std::string& module);

}  // namespace vhost

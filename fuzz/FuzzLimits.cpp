// Linked into every fuzz target: limits that bound work are lowered so that
// one input stays well within the fuzzer's timeout under the sanitizers.
#include "graphics/ZBitmap.h"

namespace {
struct FuzzLimits {
  FuzzLimits() { ZBaseBitmap::MaxPixelCount = int64(1) << 18; }
} fuzzLimits;
}  // namespace

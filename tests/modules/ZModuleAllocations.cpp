// Allocations of the module tests' executable, counted per thread (the
// one source of the executable that replaces operator new).
#include "support/ZAllocationCounter.h"

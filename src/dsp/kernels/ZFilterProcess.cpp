#include "dsp/kernels/ZFilterProcess.h"

#include "dsp/ZFilter.h"

ZFILTER_PROCESS_KERNELS(ZKERNEL_DEFINE_DISPATCH)

// The fusion step lives beside the dispatchers: the cascades of every build
// call it, and it must exist once, compiled for the baseline.
ZFilterOrder4* ZFilter::InitializeFilterOrder4Optimization(ZFilter& next, ZFilterState* first, ZFilterState* second) {
  if (!changed && !next.changed && order4) return order4;
  if (!order4) {
    order4 = new ZFilterOrder4();
    if (first) *first = ZFilterState();
    if (second) *second = ZFilterState();
  }
  if (!matrices || changed) ZFilterUpdateArraysPtr(*this);
  if (!next.matrices || next.changed) ZFilterUpdateArraysPtr(next);
  ZFilterOrder4InitializePtr(*order4, *this, next);
  return order4;
}

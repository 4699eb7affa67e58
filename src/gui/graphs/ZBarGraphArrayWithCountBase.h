#pragma once
// The bar-graph base over a borrowed array of values and a borrowed bar
// count: both belong to the owner of the data (an oscillator's harmonic
// arrays and count, say), which must keep them alive while the graph is
// shown. The count may change at any time between paints; the array must
// hold at least that many values. User-interface thread; nothing here
// allocates or throws.
#include "gui/graphs/ZGraph.h"

template <class T>
class ZBarGraphArrayWithCountBase : public ZGraph {
public:
  // The number of bars: the count, or 0 while the array or the count is
  // missing.
  int GetBarCount() const { return Values && Count ? *Count : 0; }

  T* Values = nullptr;    // not owned
  int* Count = nullptr;  // not owned
};

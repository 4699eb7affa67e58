#include "dsp/kernels/ZArrayGain.h"

ZARRAY_GAIN_KERNELS(ZKERNEL_DEFINE_DISPATCH)

namespace {
constexpr ZArrayRampIndexTable RampIndices() {
  constexpr int order[8] = {0, 1, 4, 5, 2, 3, 6, 7};
  ZArrayRampIndexTable table{};
  for (int j = 0; j < kZArrayRampIndices; ++j) table.Values[j] = double((j & ~7) + order[j & 7]);
  return table;
}
} // namespace

constinit const ZArrayRampIndexTable ZArrayRampIndices = RampIndices();

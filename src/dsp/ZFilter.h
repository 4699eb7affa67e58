#pragma once
// ZFilter: one filter section (biquad or first order) designed in double
// precision, with its per-channel history ZFilterState; ZFilterOrder4 is two
// consecutive sections of a cascade fused into one fourth-order section.
// The kernels that run them are dsp/kernels/ZFilterProcess.h.
//
// The records are read by the kernel builds as plain header-only data; only
// the design (Initialize, InitializeWithMultiplier) and the name lookup live
// in the DSP library.
//
// Threads: a filter is designed on its owner's set-up path or between
// blocks on the processing thread, never while a kernel runs it. Design
// allocates nothing and throws ZException for an unknown type.
// InitializeFilterOrder4Optimization allocates the fused section the first
// time only: owners that fuse call it once while setting up.
#include <cstdint>

#include "core/ZTypes.h"
#include "dsp/ZFilterType.h"
#include "dsp/kernels/ZFilterProcess.h"

#include <mach/sync.h>

// One channel's history of one section: last output, last input, the
// output and input before those.
struct ZFilterState {
  double y1 = 0.0;
  double x1 = 0.0;
  double y2 = 0.0;
  double x2 = 0.0;
};

// History of a fused section, newest first. A fused pair keeps it in the
// pair's two states: the first holds x1, x2, y1, y2, the second x3, x4, y3, y4.
struct ZFilterOrder4State {
  double x1 = 0.0, x2 = 0.0, x3 = 0.0, x4 = 0.0;
  double y1 = 0.0, y2 = 0.0, y3 = 0.0, y4 = 0.0;
};

// y[n] = c0 x[n] + ... + c4 x[n-4] + d1 y[n-1] + ... + d4 y[n-4].
struct ZFilterOrder4 {
  double c0 = 0.0, c1 = 0.0, c2 = 0.0, c3 = 0.0, c4 = 0.0;
  double d1 = 0.0, d2 = 0.0, d3 = 0.0, d4 = 0.0;
  // Set by each fusion, cleared when the block matrices are rebuilt.
  bool changed = false;
  alignas(32) double matrixStorage[48] = {};
  double* matrices = nullptr;
  // Guards the rebuild of the matrices in the vector kernels (tried, never
  // waited for).
  volatile OSSpinLock lock = OS_SPINLOCK_INIT;
};

class ZFilter {
public:
  ZFilter() = default;
  ZFilter(const ZFilter&) = delete;
  ZFilter& operator=(const ZFilter&) = delete;
  ~ZFilter() { delete order4; }

  // Designs the section. gain (dB) serves the peak and shelf types, q every
  // second-order type. Throws ZException "Invalid filter type." (code 2)
  // for a type outside 0..15, after storing the settings.
  void Initialize(ZFilterType::Enum type, double gain, double frequency, double sampleRate, double q);
  // Recomputes a second-order design (types 0..5, 8..10) from the stored
  // type, w, cosW, alpha and q with amplitude multiplier 10^(gain/40).
  // Throws as Initialize for any other type; the coefficients then stay.
  void InitializeWithMultiplier(double multiplier);

  // The fused section of this filter followed by next, created the first
  // time (clearing both states, either may be null) and refreshed when
  // either filter changed; the states keep their history on a refresh.
  ZFilterOrder4* InitializeFilterOrder4Optimization(ZFilter& next, ZFilterState* first, ZFilterState* second);

  double gain = 0.0;
  double frequency = 0.0;
  double sampleRate = 0.0;
  double q = 0.0;
  double b0 = 0.0;
  double p1 = 0.0;  // -a1 / a0
  double b1 = 0.0;
  double p2 = 0.0;  // -a2 / a0
  double b2 = 0.0;
  // Set by every design, cleared when the block matrices are rebuilt.
  bool changed = false;
  // Set on the first section of a cascade whose owner lets pairs fuse.
  bool allowOrder4 = false;
  int32 type = ZFilterType::Peak;
  double cosW = 0.0;
  double alpha = 0.0;
  double w = 0.0;
  alignas(32) double matrixStorage[40] = {};
  double* matrices = nullptr;
  ZFilterOrder4* order4 = nullptr;
};

// Section Q values of the Butterworth cascades of order 2k (k sections),
// largest first.
struct ZHigherOrderFilterDefinition {
  int32 count;
  double q[10];
};
inline constexpr ZHigherOrderFilterDefinition ZHigherOrderFilterDefinitions[10] = {
    {1, {0.7071067812}},
    {2, {1.3065629649, 0.5411961001}},
    {3, {1.9318516526, 0.7071067812, 0.5176380902}},
    {4, {2.5629154477, 0.8999762231, 0.6013448869, 0.5097955791}},
    {5, {3.1962266107, 1.1013446323, 0.7071067812, 0.5611631188, 0.5062325629}},
    {6, {3.8306487878, 1.3065629649, 0.8213398159, 0.630236207, 0.5411961001, 0.5043144803}},
    {7, {4.4657021352, 1.5138713215, 0.93979296, 0.7071067812, 0.5905110548, 0.5297264863, 0.5031637883}},
    {8,
     {5.1011486187, 1.7224470982, 1.060677686, 0.7881546235, 0.6468217834, 0.5669440348, 0.5224986149,
      0.5024192862}},
    {9,
     {5.7368566228, 1.9318516526, 1.1831007916, 0.8717233978, 0.7071067812, 0.6103872944, 0.5516889595,
      0.5176380902, 0.5019099188}},
    {10,
     {6.3727474216, 2.1418287849, 1.3065629649, 0.9569404277, 0.7698845216, 0.6575434999, 0.5864138483,
      0.5411961001, 0.5142075968, 0.5015460992}},
};

#pragma once
// The record through which table-reading code sees one single-cycle table:
// 8192 samples of one period, with one readable guard sample before sample
// 0 and two after sample 8191. Plain data, so vector kernels can include it.
struct ZOscillatorInterpolator {
  static constexpr int TableSize = 8192;
  // Sample 0 of the table; Table[-1] .. Table[8193] are readable.
  const float* Table = nullptr;
};

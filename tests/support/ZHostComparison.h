#pragma once
// An adapter's test host against the recording host, block by block: the
// same tone goes into both, and the outputs must agree to the bit.
#include <gtest/gtest.h>

#include <cmath>

#include "support/ZRecordingHost.h"

// Block b of the tone (a sine left, its negative right) into the adapter
// host's two channels (any two indexable channels) and the recording
// host's first bus.
template <class Channels>
void ZComparisonTone(int b, int block, Channels& adapterIn, ZHostBuffers& in) {
  for (int i = 0; i < block; ++i) {
    const float s = float(std::sin(0.01 * (b * block + i)));
    adapterIn[0][size_t(i)] = in.Channel(0, 0)[i] = s;
    adapterIn[1][size_t(i)] = in.Channel(0, 1)[i] = -s;
  }
}

// The adapter host's output against the recording host's, sample by sample.
template <class Channels>
::testing::AssertionResult ZSameOutput(const Channels& adapterOut, ZHostBuffers& out, int block) {
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < block; ++i)
      if (adapterOut[c][size_t(i)] != out.Channel(0, c)[i])
        return ::testing::AssertionFailure() << "channel " << c << " at " << i << ": " << adapterOut[c][size_t(i)]
                                             << " against " << out.Channel(0, c)[i];
  return ::testing::AssertionSuccess();
}

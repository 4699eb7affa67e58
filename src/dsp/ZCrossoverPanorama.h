#pragma once
// ZCrossoverPanorama splits a stereo pair into bands by fixed channel
// weights ("Panorama": band 0 takes most of the first channel, the last band
// most of the second) or by weights of the mid and side signals
// ("Mid/Side"). The bands add up to the input. A re-initialisation with the
// same band count ramps every band from its old weights to the new ones over
// that band's next block; another band count applies the new weights at once.
//
// Threads: Initialize runs on the set-up path (or on the audio thread under
// the owner's state lock: it allocates nothing for up to 8 bands). Process
// runs on the audio thread: no allocation, no lock, nothing thrown.
#include "core/ZList.h"
#include "core/ZTypes.h"

class ZCrossoverPanorama {
public:
  // positions holds bands - 1 values in [0, 1]; midSide picks the mode.
  void Initialize(int bands, const double* positions, bool midSide);
  // Band of count samples from the pair (in1, in2) into (out1, out2); the
  // outputs may be the inputs.
  void Process(int band, const float* in1, const float* in2, float* out1, float* out2, int count) noexcept;
  // Drops the pending ramps and forgets the band count, so the next
  // Initialize applies at once.
  void Reset();

  int32 Bands = 0;
  bool MidSide = false;
  ZStaticList<uint8, 8> Ramp;
  ZStaticList<double, 8> First;
  ZStaticList<double, 8> Second;
  ZStaticList<double, 8> PreviousFirst;
  ZStaticList<double, 8> PreviousSecond;
};

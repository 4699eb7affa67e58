#pragma once
// ZFrequencyTransformer: the per-bin analysis of the spectral modules on
// top of the pitch FFT base: the spectral envelope, four double arrays for
// resynthesis (output magnitudes, output phases, sines, cosines) and the
// detected peaks with their boundaries, each half an FFT size long.
//
// Initialize is the set-up path (it allocates when the size grows); the
// arrays are then filled per frame by the modules without allocation.
#include <vector>

#include "core/ZTypes.h"
#include "dsp/ZAnalysisUtils.h"
#include "dsp/ZPitchDetectorFFT.h"

class ZFrequencyTransformer : public ZPitchFFTBase {
public:
  // The frame maximum below which a frame counts as silent.
  static constexpr float SilentLimit = 1.0f;

  // One voice's running phases, a phase accumulator per bin.
  struct Voice {
    // Resizes to fftSize / 2 accumulators and zeroes them and both flags.
    void Clear(int fftSize) {
      Phases.assign(std::size_t(fftSize > 0 ? fftSize / 2 : 0), 0.0);
      Silent = false;
      WorkingCopy = false;
    }
    std::vector<double> Phases;
    bool Silent = false;
    bool WorkingCopy = false;
  };

  // The pitch FFT base for the framing, then every array sized to
  // fftSize / 2 entries (contents left to the next frame).
  void Initialize(double overlap, double sampleRate, int fftSize) {
    InitializePitchDetector(overlap, sampleRate, fftSize);
    const std::size_t half = std::size_t(fftSize > 0 ? fftSize / 2 : 0);
    SpectralEnvelope.resize(half);
    EnvelopeScratch.resize(std::size_t(ZSpectralUtils::EnvelopeScratchSize(int(half))));
    OutputMagnitudes.resize(half);
    OutputPhases.resize(half);
    PeakBins.resize(half);
    // One boundary more than peaks.
    PeakBounds.resize(half + 1);
  }

  std::vector<float> SpectralEnvelope;
  // Work room of the envelope's split passes for `half` bins, or null when
  // the arrays were sized for fewer (the envelope is then made serially).
  float* EnvelopeWork(int half) {
    return EnvelopeScratch.size() >= std::size_t(ZSpectralUtils::EnvelopeScratchSize(half)) ? EnvelopeScratch.data()
                                                                                            : nullptr;
  }
  std::vector<float> EnvelopeScratch;
  std::vector<double> OutputMagnitudes;
  std::vector<double> OutputPhases;
  int32 PeakCount = 0;
  std::vector<int32> PeakBins;
  std::vector<int32> PeakBounds;
  // Asks the frame's owner to run the pitch decision after the bin
  // analysis; the owner clears it before each analysis. Frame thread.
  uint8 PitchRequest = 0;
  // Voices the owner runs over this analysis; set-up clears it.
  int32 VoiceCount = 0;
};

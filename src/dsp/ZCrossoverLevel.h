#pragma once
// ZCrossoverSpectral splits a signal into bands by level (or, in transient
// mode, by how fast each bin's level rises) in FFT frames: every bin goes to
// the bands by its level in dB, softly around each crossover level, keeping
// its phase. At a crossover level both neighbouring bands carry the bin at
// half amplitude (-6 dB). Latency: the FFT size.
//
// Threads: Initialize and ResetCrossover are the set-up path (they allocate
// and may throw ZException; an Initialize that FitsWithoutAllocation neither
// allocates nor throws). Process runs on the audio thread and allocates
// nothing, takes no lock and throws nothing, as long as its blocks are no
// longer than the settings' maximum block (a longer block grows the band
// outputs once, as a host's first long block does elsewhere).
#include "core/ZList.h"
#include "core/ZTypes.h"
#include "dsp/ZArrayOfBusses.h"
#include "dsp/ZAudioFFTProcessor.h"
#include "dsp/ZRMS.h"
#include "dsp/ZTransientDetector.h"

// Soft thresholds of a level crossover: each crossover level +- 6 dB / slope.
class ZCrossoverLevel {
public:
  // levels holds bands - 1 values in dB, lowest first. A slope of 0 gives
  // thresholds equal to the levels (and no attenuation at all, see
  // ZCrossoverSpectral).
  void Initialize(int bands, const double* levels, double slope);
  // Band (0 = lowest) of count samples with levels[i] the level of sample i
  // in dB: the band's gain falls by the slope per dB outside its span, so at
  // a crossover level both neighbours pass -6 dB. One band copies. in and
  // out may be the same buffer. Audio thread: no allocation, no lock.
  void Process(int band, const float* in, float* out, int count, const float* levels) const noexcept;
  // The gain in dB that Process gives every sample of a constant level.
  double GetGain(int band, double level) const noexcept;

  int32 Bands = 0;
  ZStaticList<double, 8> Upper;
  ZStaticList<double, 8> Lower;
  double Slope = 0.0;
};

class ZTransientDetectorC : public ZTransientDetector {
public:
  // Sets the windows, limits and release for a frame rate.
  void Setup(double windowTime, double releaseTime, double frameRate);
  void Reset();
  // Feeds one frame's level; returns the detector output, 0 ... 1.
  float Process(float level) noexcept;

  double ReleaseTime = 0.0;
  double ReleaseCoefficient = 0.0;
  double Value = 0.0;
};

class ZCrossoverSpectral : public ZAudioFFTProcessorMultiChannel {
public:
  struct Settings {
    int32 Mode = 0;      // 0 split by level, 1 split by transients
    int32 Channels = 1;  // per bus
    int32 Stride = 1;    // raised to at least Channels by Initialize
    int32 FFTSize = 2048;
    int32 Bands = 2;
    double SampleRate = 44100.0;
    double Overlap = 0.75;
    ZStaticList<double, 8> Levels;  // Bands - 1 crossover levels in dB, lowest first
    double Slope = 0.0;             // dB of attenuation per dB of level distance
    double Tilt = 0.0;              // dB per octave above 20 Hz before measuring; 0 = off
    int32 Smoothing = 0;            // moving-average width in bins; 0 = off
    double TransientWindow = 0.05;  // seconds
    double TransientRelease = 0.01; // seconds
    int32 MaximumBlock = 4096;      // longest block Process takes without allocating
    // Room made for later re-initialisations (transient mode): detector
    // windows for transient windows up to this long (seconds) at overlaps up
    // to MaximumOverlap. 0: what these settings need.
    double MaximumTransientWindow = 0.0;
    double MaximumOverlap = 0.0;
  };

  // Configures everything; writes the corrected stride back into s. Throws
  // ZException for fewer than one band, fewer levels than Bands - 1 or an
  // unsupported FFT size.
  void Initialize(Settings& s);
  // Whether Initialize(s) would reuse all storage the last Initialize made
  // (same FFT size, mode, channels, stride and band count, blocks and
  // detector windows within the room made): then it allocates nothing and
  // may run on the audio thread.
  bool FitsWithoutAllocation(const Settings& s) const;
  // Clears the frames and every detector.
  void ResetCrossover();
  // Band 0 runs the FFT processing of n samples of the input channels into
  // the band outputs; every band then copies its n samples of each channel
  // to out[0 ... channels - 1]. Band 0 comes first in each block, and all
  // bands of a block have the same n.
  void Process(int band, float** in, float** out, int n) noexcept;
  void ProcessFFT(float** inSpectra, float** outSpectra, int n) noexcept override;

  const Settings& GetSettings() const { return mSettings; }
  const ZCrossoverLevel& GetLevels() const { return mLevels; }

private:
  ZCrossoverLevel mLevels;
  Settings mSettings;
  ZArrayOfBussesT<float, 8> mBandOutputs;
  ZList<ZList<ZTransientDetectorC, 0>, 2> mDetectors;
  // Magnitudes, phases, levels and gains of one frame, N/2 floats each.
  ZStaticList<float, 0> mWork;
  // Values each detector window has room for (transient mode).
  int32 mReservedWindow = 0;
};

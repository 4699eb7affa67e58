#pragma once
// The instrument tuners. ZTuner follows one pitch and names its nearest
// equal-tempered note; ZPolyTuner measures up to eight strings at once by
// finding each string's harmonic series among the spectral peaks;
// ZTunerProcessors is the pair a tuner slot of the plug-in feeds.
//
// Threads: Initialize and UpdateFrequencies are the set-up path (they
// allocate; FFT sizes stop at the largest the FFT takes). The
// feed (Process, and so the per-frame analysis) runs on the audio thread:
// it allocates nothing, waits on nothing and throws nothing. The view reads
// the tuners on the user-interface thread: the mono tuner under its own
// lock (GetState), the polyphonic one through relaxed atomics, so it may
// mix two frames for one repaint.
#include <atomic>
#include <cmath>
#include <vector>

#include "core/ZLocale.h"
#include "core/ZLock.h"
#include "core/ZString.h"
#include "core/ZTypes.h"
#include "dsp/ZFrequencyTransformer.h"
#include "dsp/ZPitchDetectorFFT.h"

// The power of two nearest to n, the smaller one on a tie; n itself below 3.
inline int ZTunerNearestPowerOfTwo(int n) {
  if (n < 3) return n;
  int p = 1;
  while (p < n && p < (1 << 30)) p <<= 1;
  const int h = p / 2;
  return std::abs(p - n) < std::abs(h - n) ? p : h;
}

// A monophonic tuner: the pitch detector tuned for tuning work.
class ZTuner : public ZPitchDetectorFFT {
public:
  ZTuner();

  // Under Lock (waits). Nothing below a sample rate of 1. A size other
  // than 0 sets the FFT size to the power of two nearest to that size
  // scaled from 48 kHz to the rate; then the detector is set up afresh.
  void Initialize(double sampleRate, int size);

  // Under Lock (waits; user-interface thread). frequency gets the current
  // pitch; without one (0 or less) returns 0 and leaves the rest alone.
  // Else deviation gets the distance to the nearest equal-tempered note in
  // semitones (-0.5 ... 0.5) and note its name with octave ("A4"); returns 1.
  char GetState(double& frequency, double& deviation, ZStringT<60>& note) {
    double f, reference;
    {
      ZLockerT<1> held(Lock, true, 1);
      f = GetPitch();
      reference = ReferencePitch;
    }
    frequency = f;
    if (!(f > 0.0)) return 0;
    // 1200 semitones above MIDI keeps c positive for every audible pitch.
    const double c = std::log(f / reference) * 17.31234049066756 + 1269.0;
    const double n = std::nearbyint(c);
    deviation = c - n;
    note = ZNoteToString(int(n) - 1200);
    return 1;
  }

  // Taken by Initialize, GetState and by the owner around Process.
  ZLock Lock;
  // The frequency of MIDI note 69 in Hz; written and read under Lock.
  double ReferencePitch = 440.0;
};

// A polyphonic (string) tuner over the frame reader.
class ZPolyTuner : public ZAudioFFTReader {
public:
  static constexpr int StringCount = 8;
  static constexpr int MaxCandidates = 256;

  ZPolyTuner();

  // Each string's frequency from its note and the reference pitch; -1 for
  // an empty slot (negative note).
  void UpdateFrequencies();
  // FFT size for the rate (16384 at 44.1 and 48 kHz), then the reader, the
  // analysis and the frame's candidate storage. Nothing below 1 Hz.
  void Initialize(double sampleRate);
  // One frame: finds every string with a note among the spectral peaks.
  void ProcessFFT(int n, float* spectrum) noexcept override;

  // Readers for the view (any thread).
  bool IsFound(int slot) const { return Found[slot].load(std::memory_order_relaxed) != 0; }
  double GetDeviation(int slot) const { return Deviations[slot].load(std::memory_order_relaxed); }

  double SampleRate = 0.0;
  ZFrequencyTransformer Transformer;
  // MIDI note numbers; -1 leaves the slot empty. Set-up path only.
  int32 Notes[StringCount] = {-1, 40, 45, 50, 55, 59, 64, -1};
  double Frequencies[StringCount] = {};
  // Semitones from the string's frequency, published when two successive
  // frames agree within 0.1 semitone.
  std::atomic<double> Deviations[StringCount] = {};
  double LastRawDeviations[StringCount] = {};
  // Found in the last frame.
  std::atomic<uint8> Found[StringCount] = {};
  double ReferencePitch = 440.0;
  // Candidate peaks reach at least this share of the strongest (-50 dB).
  double PeakThreshold = 0.003162277660168379;
  double MinimalAmplitude = 0.01;
  int32 HarmonicCount = 8;
  // Relative frequency error a harmonic may have.
  double HarmonicTolerance = 0.05;

private:
  struct Candidate {
    double Frequency;
    double Amplitude;
    bool Used;
  };
  void ClearFound() noexcept;
  // The best base candidate for the window [low, high) assuming it is
  // harmonic q, or -1; its harmonics' candidates go to mBest.
  int FindBase(int count, double low, double high, int q, bool includeUsed) noexcept;

  std::vector<Candidate> mCandidates;
  // Per harmonic 1 ... B: the candidate of the search and of the best base.
  std::vector<int32> mAssigned;
  std::vector<int32> mBest;
  std::vector<double> mEstimates;
};

// The tuners of one tuner slot of the plug-in with the feed's switches,
// which follow the flags of the tuner view that shows them.
class ZTunerProcessors {
public:
  // The view's flag bits the feed follows: on, and the polyphonic display
  // (and tuner) off.
  static constexpr uint8 ViewOn = 0x08;
  static constexpr uint8 ViewPolyOff = 0x20;

  // Set-up path: the reference pitch into both tuners, the string
  // frequencies, the mono tuner at size 4096 and the polyphonic tuner.
  void Initialize(double sampleRate);
  // Audio thread. While On: the mono tuner when its lock is free (a busy
  // lock skips its block), then the polyphonic tuner unless PolyOff.
  void Process(const float* samples, int count) noexcept;
  // The view's flags changed (user-interface thread): On and PolyOff take
  // their bits, for the feed's next block.
  void FollowView(uint8 flags) {
    On.store((flags & ViewOn) != 0, std::memory_order_relaxed);
    PolyOff.store((flags & ViewPolyOff) != 0, std::memory_order_relaxed);
  }
  // The view's reference pitch changed (user-interface thread): the next
  // Initialize tunes to it.
  void FollowReference(double pitch) { ReferencePitch.store(pitch, std::memory_order_relaxed); }
  // The view should repaint (user-interface tick); counted until the
  // editor's tuner view takes it.
  void Invalidate() { ++mInvalidations; }
  int GetInvalidations() const { return mInvalidations; }

  ZTuner Mono;
  ZPolyTuner Poly;
  // The shown view's reference pitch, Hz (the set-up reads it on its own
  // thread).
  std::atomic<double> ReferencePitch{440.0};
  std::atomic<bool> On{true};
  std::atomic<bool> PolyOff{false};

private:
  int32 mInvalidations = 0;
};

#pragma once
// ZCrossoverGeneralized: the analog (IIR) crossover bank. Splits one channel
// into 2 to 6 bands at ascending frequencies; each band runs its own cascade
// with its own memory, and the bands sum to an all-pass (Linkwitz-Riley
// slopes) or to the input (the two 6 dB/oct slopes).
//
// Threads: Initialize is the set-up path (no allocation; the owner holds the
// state lock the audio path also holds). The Process entries run on the
// audio thread: no allocation, no lock, nothing thrown, except that
// ProcessOptimized grows its work buffer when a block is longer than any
// before (call StateOptimized::Reserve on the set-up path to avoid that).
#include "core/ZString.h"
#include "core/ZTypes.h"
#include "dsp/ZFilter.h"

#include <vector>

enum ZCrossoverGeneralizedType : int32 {
  ZCrossoverGeneralized6A = 0,
  ZCrossoverGeneralized6B,
  ZCrossoverGeneralized12,
  ZCrossoverGeneralized24,
  ZCrossoverGeneralized48,
  ZCrossoverGeneralized72,
  ZCrossoverGeneralized96,
  ZCrossoverGeneralized120,
};
inline constexpr int ZCrossoverGeneralizedTypeCount = 8;
// "6dB/oct A" ... "120dB/oct", by value.
extern const char* const ZCrossoverGeneralizedTypeNames[ZCrossoverGeneralizedTypeCount];
// The slope whose name is the whole text (case and diacritics ignored), -1
// for none. Any thread.
int ZCrossoverGeneralizedTypeParseString(const ZStringT<60>& text);

// A cascade of up to N sections run in order.
template <int N>
class ZMultiFilter {
public:
  struct State {
    ZFilterState Sections[N];
  };
  ZFilter Sections[N];
  int32 Count = N;
};

class ZCrossoverGeneralized {
public:
  static constexpr int MaxBands = 6;
  static constexpr int MaxRecords = 4 * MaxBands * MaxBands;

  // Filter memory of one channel: 4 * N^2 records addressed as
  // (4 * band + group) * N + slot; groups 0 high-pass, 1 all-pass,
  // 2 and 3 the two low-pass passes.
  class State {
  public:
    // Zeroes every record when the count differs from the one sized for.
    void SetBandCount(int bands);
    // Zeroes all memory and forgets the band count.
    void Clear();
    ZMultiFilter<5>::State& Record(int band, int group, int slot) {
      return Records[(4 * band + group) * BandCount + slot];
    }
    ZMultiFilter<5>::State Records[MaxRecords];
    int32 BandCount = 0;
  };

  class StateOptimized : public State {
  public:
    // Set-up path: room for blocks of up to count samples.
    void Reserve(int count);
    void Clear();
    std::vector<float> Work;
  };

  // frequencies holds bands - 1 ascending values in Hz. bands is limited to
  // 1..6, slope to the eight types. Leaves every State alone.
  void Initialize(int bands, const double* frequencies, double sampleRate, ZCrossoverGeneralizedType slope);

  // Band (0 = lowest) of count samples; in and out may be the same buffer.
  template <typename T>
  void Process(State& state, int band, const T* in, T* out, int count);
  // As Process without the all-pass compensation of the lower splits.
  void ProcessNoAP(State& state, int band, const float* in, float* out, int count);
  // Real-time form: call for bands 0 .. N-1 in this order each block with
  // the same input and count; equals Process within float rounding.
  void ProcessOptimized(StateOptimized& state, int band, const float* in, float* out, int count);
  // The all-pass response of the whole bank (a copy for the 6 dB/oct
  // slopes); slot picks the band whose all-pass memory is used (< N).
  void ProcessBypassed(State& state, int slot, const float* in, float* out, int count);

  int32 BandCount = 0;
  ZMultiFilter<5> HighPass[MaxBands - 1];
  ZMultiFilter<5> LowPass[MaxBands - 1];
  ZMultiFilter<5> AllPass[MaxBands];
  ZCrossoverGeneralizedType Slope = ZCrossoverGeneralized24;

private:
  // Room for the longest cascade: 10 sections per split.
  static constexpr int MaxCascade = 10 * (MaxBands - 1) + 5;
  struct Cascade {
    ZFilter* Filters[MaxCascade];
    ZFilterState* States[MaxCascade];
    int Count = 0;
    void Add(const ZMultiFilter<5>& filter, ZMultiFilter<5>::State& state);
  };
  void AddBandFilters(Cascade& cascade, State& state, int band);
  static void Run(const Cascade& cascade, const float* in, float* out, int count);
  bool IsFirstOrder() const { return Slope <= ZCrossoverGeneralized6B; }
};

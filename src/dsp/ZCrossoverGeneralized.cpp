#include "dsp/ZCrossoverGeneralized.h"

#include "core/ZKeywordResolver.h"

#include "dsp/kernels/ZArrayGain.h"

#include <algorithm>
#include <cstring>

const char* const ZCrossoverGeneralizedTypeNames[ZCrossoverGeneralizedTypeCount] = {
    "6dB/oct A", "6dB/oct B", "12dB/oct", "24dB/oct", "48dB/oct", "72dB/oct", "96dB/oct", "120dB/oct"};

void ZCrossoverGeneralized::State::SetBandCount(int bands) {
  if (bands == BandCount) return;
  BandCount = bands;
  std::memset(static_cast<void*>(Records), 0, sizeof(Records));
}

void ZCrossoverGeneralized::State::Clear() {
  BandCount = 0;
  std::memset(static_cast<void*>(Records), 0, sizeof(Records));
}

void ZCrossoverGeneralized::StateOptimized::Reserve(int count) {
  if (count > static_cast<int>(Work.size())) Work.resize(static_cast<size_t>(count));
}

void ZCrossoverGeneralized::StateOptimized::Clear() {
  State::Clear();
  std::vector<float>().swap(Work);
}

void ZCrossoverGeneralized::Initialize(int bands, const double* frequencies, double sampleRate,
                                       ZCrossoverGeneralizedType slope) {
  bands = std::clamp(bands, 1, MaxBands);
  slope = static_cast<ZCrossoverGeneralizedType>(std::clamp<int>(slope, 0, ZCrossoverGeneralizedTypeCount - 1));
  BandCount = bands;
  Slope = slope;
  for (int e = 0; e < bands - 1; ++e) {
    const double f = frequencies[e];
    ZMultiFilter<5>& hp = HighPass[e];
    ZMultiFilter<5>& lp = LowPass[e];
    ZMultiFilter<5>& ap = AllPass[e];
    if (slope <= ZCrossoverGeneralized6B) {
      const bool a = slope == ZCrossoverGeneralized6A;
      hp.Sections[0].Initialize(a ? ZFilterType::HighPass6A : ZFilterType::HighPass6B, 0.0, f, sampleRate, 0.5);
      lp.Sections[0].Initialize(a ? ZFilterType::LowPass6A : ZFilterType::LowPass6B, 0.0, f, sampleRate, 0.5);
      hp.Count = lp.Count = 1;
      ap.Count = 0;
    } else if (slope == ZCrossoverGeneralized12) {
      hp.Sections[0].Initialize(ZFilterType::HighPass, 0.0, f, sampleRate, 0.5);
      lp.Sections[0].Initialize(ZFilterType::LowPass, 0.0, f, sampleRate, 0.5);
      ap.Sections[0].Initialize(ZFilterType::AllPass6, 0.0, f, sampleRate, 0.5);
      hp.Count = lp.Count = ap.Count = 1;
    } else {
      const ZHigherOrderFilterDefinition& row = ZHigherOrderFilterDefinitions[slope - 3];
      for (int j = 0; j < row.count; ++j) {
        hp.Sections[j].Initialize(ZFilterType::HighPass, 0.0, f, sampleRate, row.q[j]);
        lp.Sections[j].Initialize(ZFilterType::LowPass, 0.0, f, sampleRate, row.q[j]);
        ap.Sections[j].Initialize(ZFilterType::AllPass, 0.0, f, sampleRate, row.q[j]);
      }
      hp.Count = lp.Count = ap.Count = row.count;
    }
  }
}

void ZCrossoverGeneralized::Cascade::Add(const ZMultiFilter<5>& filter, ZMultiFilter<5>::State& state) {
  for (int i = 0; i < filter.Count; ++i) {
    // The kernel takes mutable sections: it may rebuild their block matrices.
    Filters[Count] = const_cast<ZFilter*>(&filter.Sections[i]);
    States[Count] = &state.Sections[i];
    ++Count;
  }
}

void ZCrossoverGeneralized::Run(const Cascade& cascade, const float* in, float* out, int count) {
  if (count <= 0) return;
  if (cascade.Count == 0) {
    if (in != out) std::memmove(out, in, sizeof(float) * static_cast<size_t>(count));
    return;
  }
  ZFilterMultiProcessSamples_PointersPtr(const_cast<ZFilter**>(cascade.Filters),
                                         const_cast<ZFilterState**>(cascade.States), cascade.Count, in, out, count,
                                         1);
}

// The high-pass and low-pass part of band's cascade, with band's memory.
void ZCrossoverGeneralized::AddBandFilters(Cascade& cascade, State& state, int band) {
  const int last = BandCount - 1;
  if (IsFirstOrder()) {
    for (int e = 0; e < band; ++e) cascade.Add(HighPass[e], state.Record(band, 0, e));
    if (band < last) cascade.Add(LowPass[band], state.Record(band, 2, 0));
    return;
  }
  const bool twice = Slope != ZCrossoverGeneralized12;
  if (band >= 1) {
    cascade.Add(HighPass[band - 1], state.Record(band, 0, 0));
    if (twice) cascade.Add(HighPass[band - 1], state.Record(band, 0, 1));
  }
  for (int e = band; e < last; ++e) {
    cascade.Add(LowPass[e], state.Record(band, 2, e));
    if (twice) cascade.Add(LowPass[e], state.Record(band, 3, e));
  }
}

template <typename T>
void ZCrossoverGeneralized::Process(State& state, int band, const T* in, T* out, int count) {
  state.SetBandCount(BandCount);
  if (count <= 0 || band < 0 || band >= BandCount) return;
  Cascade cascade;
  if (!IsFirstOrder())
    for (int e = 0; e + 2 <= band; ++e) cascade.Add(AllPass[e], state.Record(band, 1, e));
  AddBandFilters(cascade, state, band);
  Run(cascade, in, out, count);
  if (Slope == ZCrossoverGeneralized12 && (band & 1)) ZArray_NegI_FloatPtr(out, count);
}
template void ZCrossoverGeneralized::Process<float>(State&, int, const float*, float*, int);

void ZCrossoverGeneralized::ProcessNoAP(State& state, int band, const float* in, float* out, int count) {
  state.SetBandCount(BandCount);
  if (count <= 0 || band < 0 || band >= BandCount) return;
  Cascade cascade;
  AddBandFilters(cascade, state, band);
  Run(cascade, in, out, count);
  if (Slope == ZCrossoverGeneralized12 && (band & 1)) ZArray_NegI_FloatPtr(out, count);
}

void ZCrossoverGeneralized::ProcessOptimized(StateOptimized& state, int band, const float* in, float* out,
                                             int count) {
  state.SetBandCount(BandCount);
  if (count <= 0 || band < 0 || band >= BandCount) return;
  const int last = BandCount - 1;
  auto sizeWork = [&] {
    if (count > static_cast<int>(state.Work.size())) {
      size_t size = static_cast<size_t>(count);
      if (count >= 3) size = size_t{1} << (64 - __builtin_clzll(static_cast<unsigned long long>(count - 1)));
      state.Work.resize(size);
    }
  };
  if (IsFirstOrder()) {
    if (band == 0) {
      Cascade c;
      c.Add(LowPass[0], state.Record(0, 2, 0));
      Run(c, in, out, count);
      return;
    }
    float* work;
    Cascade h;
    if (band == 1) {
      sizeWork();
      work = state.Work.data();
      h.Add(HighPass[0], state.Record(0, 0, 0));
      Run(h, in, work, count);
    } else {
      work = state.Work.data();
      h.Add(HighPass[band - 1], state.Record(band - 1, 0, 0));
      Run(h, work, work, count);
    }
    if (band < last) {
      Cascade l;
      l.Add(LowPass[band], state.Record(band, 2, 0));
      Run(l, work, out, count);
    } else {
      std::memmove(out, work, sizeof(float) * static_cast<size_t>(count));
    }
    return;
  }
  if (band < 2) {
    Process(state, band, in, out, count);
    return;
  }
  if (band == 2) sizeWork();
  float* work = state.Work.data();
  Cascade a;
  a.Add(AllPass[band - 2], state.Record(band, 1, band - 2));
  Run(a, band == 2 ? in : work, work, count);
  Cascade rest;
  AddBandFilters(rest, state, band);
  Run(rest, work, out, count);
  if (Slope == ZCrossoverGeneralized12 && (band & 1)) ZArray_NegI_FloatPtr(out, count);
}

void ZCrossoverGeneralized::ProcessBypassed(State& state, int slot, const float* in, float* out, int count) {
  if (count <= 0) return;
  if (IsFirstOrder()) {
    if (in != out) std::memmove(out, in, sizeof(float) * static_cast<size_t>(count));
    return;
  }
  state.SetBandCount(BandCount);
  // A slot beyond the bands (a channel past the band count) uses slot 0.
  if (slot < 0 || slot >= BandCount) slot = 0;
  Cascade cascade;
  for (int e = 0; e + 1 < BandCount; ++e) cascade.Add(AllPass[e], state.Record(slot, 1, e));
  Run(cascade, in, out, count);
}

int ZCrossoverGeneralizedTypeParseString(const ZStringT<60>& text) {
  static ZKeywordResolver<ZCrossoverGeneralizedTypeCount, 2, int> resolver(ZCrossoverGeneralizedTypeNames);
  return resolver.Get(text);
}

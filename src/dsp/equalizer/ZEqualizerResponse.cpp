// The equalizer's response curves: copies of the sections taken under the
// equalizer lock, then magnitudes computed from the copies alone.
#include <algorithm>
#include <cmath>

#include "core/ZComplex.h"
#include "dsp/ZEqualizer.h"

namespace {
// The design and coefficients of a section; the copy's matrices are
// rebuilt when it is first run.
void EqualizerCopySection(ZFilter& to, const ZFilter& from) {
  to.gain = from.gain;
  to.frequency = from.frequency;
  to.sampleRate = from.sampleRate;
  to.q = from.q;
  to.b0 = from.b0;
  to.p1 = from.p1;
  to.b1 = from.b1;
  to.p2 = from.p2;
  to.b2 = from.b2;
  to.allowOrder4 = from.allowOrder4;
  to.type = from.type;
  to.cosW = from.cosW;
  to.alpha = from.alpha;
  to.w = from.w;
  to.changed = true;
}

void EqualizerCopyFilter(ZEqualizerProcessorFilter::Filter& to, const ZEqualizerProcessorFilter::Filter& from) {
  EqualizerCopySection(to.Section, from.Section);
  to.Left = from.Left;
  to.Right = from.Right;
  to.Band = from.Band;
}

using EqualizerComplex = ZComplexT<double>;

// H = (b0 + b1 z1 + b2 z2) / (1 - (p1 z1 + p2 z2)).
EqualizerComplex EqualizerSectionResponse(const ZFilter& f, const EqualizerComplex& z1, const EqualizerComplex& z2) {
  EqualizerComplex num = EqualizerComplex(f.b0) + z1 * f.b1 + z2 * f.b2;
  const EqualizerComplex feedback = z1 * f.p1 + z2 * f.p2;
  num /= EqualizerComplex(1.0 - feedback.re, -feedback.im);
  return num;
}
}  // namespace

// Takes the snapshot that GetValue reads, so it must run before evaluation and again once the
// bands change. The lock is held to the end, so the copied sections, cut cascades and counts
// belong to one state.
void ZEqualizerShapeGraph::Prepare() {
  SampleRate = Equalizer->SampleRate;
  if (SampleRate < 1.0) return;
  ZLockerT<1> lock(Equalizer->Lock, true, 1);
  // The sections to show: the owner's when current, else built here from
  // the bands, leaving the owner's sections and flag to the owner.
  const ZList<ZEqualizerProcessorFilter::Filter, 0>* source = &Equalizer->Sections;
  int sourceCount = Equalizer->ActiveSectionCount;
  bool highOn = Equalizer->HighPassOn, lowOn = Equalizer->LowPassOn;
  const ZFilter* high = Equalizer->HighPass;
  const ZFilter* low = Equalizer->LowPass;
  int32 highCount = Equalizer->HighPassCount, lowCount = Equalizer->LowPassCount;
  // BuildCascades overwrites the cut flags and counts read above, so the filter pointers must
  // switch to the built set along with them.
  if (Equalizer->NeedsInitialize()) {
    if (Built.GetCount() < Equalizer->MaxSections()) Built.SetCount(Equalizer->MaxSections(), 0);
    sourceCount = Equalizer->BuildSections(Built);
    source = &Built;
    Equalizer->BuildCascades(highOn, BuiltHigh, highCount, lowOn, BuiltLow, lowCount);
    high = BuiltHigh;
    low = BuiltLow;
  }
  // Kept as log10 of Hz, the unit of x in GetValue: 48000 Hz gives log10(24000), about 4.38.
  NyquistX = std::log10(SampleRate * 0.5);
  SectionCount = 0;
  // A disabled band copies nothing, and GetValue then returns a flat 0 dB for it.
  const bool enabled = !Band || Band->Enabled;
  for (int i = 0; i < sourceCount && enabled; ++i) {
    const ZEqualizerProcessorFilter::Filter& f = *(*source)[i];
    if (!f.Band || f.Band->Mute) continue;
    if (Band && f.Band != Band) continue;
    // The list only grows here; SectionCount, not the list's length, tells how many copies are
    // valid.
    if (Sections.GetCount() <= SectionCount) Sections.SetCount(SectionCount + 1, 0);
    EqualizerCopyFilter(*Sections[SectionCount++], f);
  }
  if (Equalizer->Parallel) Mode = Equalizer->CombinationMode;
  HighPassOn = LowPassOn = false;
  // The cut cascades belong to the whole curve, so a single band's graph leaves them out.
  if (!Band) {
    HighPassOn = highOn;
    LowPassOn = lowOn;
    HighPassCount = HighPassOn ? highCount : 0;
    LowPassCount = LowPassOn ? lowCount : 0;
    for (int i = 0; i < HighPassCount; ++i) EqualizerCopySection(HighPass[i], high[i]);
    for (int i = 0; i < LowPassCount; ++i) EqualizerCopySection(LowPass[i], low[i]);
  }
  CascadeOn = HighPassOn || LowPassOn;
}

// Returns the level in dB at x, the log10 of a frequency in Hz: x = 3 means 1000 Hz.
double ZEqualizerShapeGraph::GetValue(double x) const {
  if (Band && SectionCount == 0) return 0.0;
  if (x >= NyquistX) return -200.0;
  const double f = std::exp(x * 2.302585092994046);
  double magnitude = 1.0;
  if (SectionCount > 0 || CascadeOn) {
    const double w = 6.283185307179586 * f / SampleRate;
    const double c = std::cos(w), s = std::sin(w);
    EqualizerComplex z1(1.0), z2(1.0);
    // z1 is 1 / e^(jw), a delay of one sample; z2 is two samples, from the double-angle formulas
    // without further trigonometric calls.
    z1 /= EqualizerComplex(c, s);
    z2 /= EqualizerComplex(c * c - s * s, 2.0 * s * c);
    const bool right = (Channel % 2) != 0;
    const bool parallel = Equalizer->Parallel && Mode != 0;
    EqualizerComplex sum;
    for (int k = 0; k < SectionCount; ++k) {
      const ZEqualizerProcessorFilter::Filter& section = *Sections[k];
      const bool on = right ? section.Right : section.Left;
      // A section switched off for this channel passes the signal unchanged, so it counts as 1 in
      // the sum as well as in the product.
      const EqualizerComplex h = on ? EqualizerSectionResponse(section.Section, z1, z2) : EqualizerComplex(1.0);
      if (parallel)
        sum += h;
      else
        magnitude *= h.Abs();
    }
    // The sum is complex so that phases count, then averaged unless Mode is 2. Two sections of
    // response 1 give 0 dB averaged, or about 6 dB in mode 2.
    if (parallel && SectionCount > 0) magnitude = sum.Abs() / (Mode == 2 ? 1.0 : double(SectionCount));
    auto cascade = [&](const ZFilter* filters, int count) {
      EqualizerComplex product(1.0);
      for (int j = 0; j < count; ++j) product *= EqualizerSectionResponse(filters[j], z1, z2);
      magnitude *= product.Abs();
    };
    if (HighPassOn) cascade(HighPass, HighPassCount);
    if (LowPassOn) cascade(LowPass, LowPassCount);
  }
  // Equals 20 * log10(magnitude); the 1e-10 floor avoids log(0) and gives -200 dB, the value also
  // returned from Nyquist upwards.
  return std::log(std::max(magnitude, 1e-10)) * 8.685889638065037;
}

void ZEqualizerShapeGraph::Paint(ZGraphEditor&, ZDrawer&) {
  // Draws nothing itself; it only refreshes the copies that Evaluate works from.
  if (Equalizer) Prepare();
}

void ZEqualizerShapeGraph::Evaluate(const double* x, double* y, int count) const {
  for (int i = 0; i < count; ++i) {
    try {
      y[i] = GetValue(x[i]);
    } catch (const ZException&) {
      // A point that throws becomes NaN, and the remaining points are still computed.
      y[i] = std::nan("");
    }
  }
}

void ZEqualizerShapeGraph::ReadRanges(double& minX, double& maxX, double& minY, double& maxY) const {
  minX = ZEqualizer::MINEQFREQUENCYLOG;
  maxX = ZEqualizer::MAXEQFREQUENCYLOG;
  minY = -24.0;
  maxY = 24.0;
  if (!Equalizer) return;
  if (!Equalizer->SymmetricRange) {
    minY = Equalizer->ResponseMin;
    maxY = Equalizer->ResponseMax;
  } else if (Equalizer->ResponseRange) {
    // A range of 12 gives -12 .. 12 dB; with no range set, the 24 dB defaults stand.
    minY = -*Equalizer->ResponseRange;
    maxY = *Equalizer->ResponseRange;
  }
}

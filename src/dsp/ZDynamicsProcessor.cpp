#include "dsp/ZDynamicsProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "accelerate/vForce.h"

namespace {
// Scratch of the sample path lives on the stack in pieces of this many.
constexpr int DynamicsPiece = 1024;
constexpr float DynamicsLevelOffset = 1e-15f;
}  // namespace

const char* const ZDynamicsProcessor::ZShapeProcessor::Mode::Names[Count] = {"Linear", "Squared", "Logarithmic"};

// --- Reports and states -------------------------------------------------------------------

void ZDynamicsProcessor::Report::SetCount(int n) {
  count = n < 0 ? 0 : n;
  Reserve(count);
}

void ZDynamicsProcessor::Report::Reserve(int n) {
  if (values.GetCount() < n) values.SetCountZeroIfChanged(n);
}

void ZDynamicsProcessor::Report::Free() {
  values.Clear(0, 1);
  count = 0;
}

void ZDynamicsProcessor::State::Reserve(int count) {
  levelReport.Reserve(count);
  gainReport.Reserve(count);
}

void ZDynamicsProcessor::State::Clear() {
  envelope = holdLevel = blockPeak = 0.0;
  attackCoefficient = releaseCoefficient = autoReleaseTime = 0.0;
  updateCounter = 0;
  logStale = true;
  releaseRun = 0;
  rms.Clear();
  peakHold = ZRunningMaximumT<float>();
  levelReport.Free();
  gainReport.Free();
}

// --- Set-up ---------------------------------------------------------------------------------

namespace {
void DynamicsConvertShape(ZEnvelope& shape, int mode) {
  const int n = shape.GetCount();
  if (mode == ZDynamicsProcessor::ZShapeProcessor::Mode::Squared) {
    for (int i = 0; i < n; ++i) {
      ZEnvelopeItem& p = shape.GetItem(i);
      p.x = std::sqrt(p.x);
      p.y = std::sqrt(p.y);
    }
  } else if (mode == ZDynamicsProcessor::ZShapeProcessor::Mode::Logarithmic) {
    for (int i = 0; i < n; ++i) {
      ZEnvelopeItem& p = shape.GetItem(i);
      p.x = std::log(std::max(p.x, 1e-30));
      p.y = std::log(std::max(p.y, 1e-30));
    }
    shape.MinX = shape.MinY = -690.0;
    shape.MaxX = shape.MaxY = 690.0;
    shape.Repair();
  }
  shape.BumpChangeCounter();
}
}  // namespace

void ZDynamicsProcessor::Initialize(Settings& s) {
  ZDynamicsProcessorFollower::Initialize(s);
  mix = s.Mix;
  dryGain = 1.0 - s.Mix;
  inputGain = s.InputGain;
  outputGain = s.OutputGain;
  if (s.AutoGain > 1e-8 && s.Shape.GetCount() > 0) {
    const double g1 = std::max(s.Shape.Get(1.0), 1e-5);
    outputGain = s.OutputGain * (s.AutoGain / g1 + 1.0 - s.AutoGain);
  }
  gainMultiplier = s.Mix * s.InputGain * s.OutputScale * outputGain;
  if (s.Invert) gainMultiplier = -gainMultiplier;
  shapeMode = s.ShapeMode;

  using SP = ZShapeProcessor;
  switch (shapeMode) {
    case SP::Mode::Linear:
      shapeFunction = SP::Linear;
      showFunction = SP::LinearShow;
      break;
    case SP::Mode::Squared:
      shapeFunction = SP::Squared;
      showFunction = SP::SquaredShow;
      break;
    case SP::Mode::Logarithmic:
      shapeFunction = SP::Logarithmic;
      showFunction = SP::LogarithmicShow;
      break;
    default:
      break;
  }
  if (shapeMode == SP::Mode::Squared || shapeMode == SP::Mode::Logarithmic) {
    DynamicsConvertShape(s.Shape, shapeMode);
    if (s.UseShowShape) DynamicsConvertShape(s.ShowShape, shapeMode);
  }
  shapeParams.shapeComputer.Initialize(s.Shape, 0, 1);
  if (s.UseShowShape) {
    if (s.ShowShape.GetCount() == 0) s.ShowShape = s.Shape;
    shapeParams.showComputer.Initialize(s.ShowShape, 0, 0);
  }
  if (!shapeFunction) {
    shapeFunction = SP::Linear;
    showFunction = SP::LinearShow;
  }
}

// --- Single levels ----------------------------------------------------------------------------

namespace {
double DynamicsLinear(const ZEnvelopeComputer& c, double v) { return c.Get(v) / v; }
double DynamicsSquared(const ZEnvelopeComputer& c, double v) {
  const double y = c.Get(std::sqrt(v));
  return y * y / v;
}
double DynamicsLogarithmic(const ZEnvelopeComputer& c, double v) {
  if (v <= 1e-10) return 1.0;
  return std::exp(c.Get(std::log(v))) / v;
}
}  // namespace

double ZDynamicsProcessor::ZShapeProcessor::Linear(Params& p, double v) { return DynamicsLinear(p.shapeComputer, v); }
double ZDynamicsProcessor::ZShapeProcessor::Squared(Params& p, double v) {
  return DynamicsSquared(p.shapeComputer, v);
}
double ZDynamicsProcessor::ZShapeProcessor::Logarithmic(Params& p, double v) {
  return DynamicsLogarithmic(p.shapeComputer, v);
}
double ZDynamicsProcessor::ZShapeProcessor::LinearShow(Params& p, double v) {
  return DynamicsLinear(p.showComputer, v);
}
double ZDynamicsProcessor::ZShapeProcessor::SquaredShow(Params& p, double v) {
  return DynamicsSquared(p.showComputer, v);
}
double ZDynamicsProcessor::ZShapeProcessor::LogarithmicShow(Params& p, double v) {
  return DynamicsLogarithmic(p.showComputer, v);
}

// --- Blocks -----------------------------------------------------------------------------------

void ZDynamicsProcessor::ApplyCurve(float* x, float* g, int n) noexcept {
  const ZEnvelopeComputer& curve = shapeParams.shapeComputer;
  float positions[DynamicsPiece];
  for (int i = 0; i < n; ++i) x[i] += DynamicsLevelOffset;
  if (shapeMode == ZShapeProcessor::Mode::Linear) {
    curve.GetByIndices(g, x, n);
  } else if (shapeMode == ZShapeProcessor::Mode::Squared) {
    vvsqrtf(positions, x, &n);
    curve.GetByIndices(g, positions, n);
    for (int i = 0; i < n; ++i) g[i] *= g[i];
  } else {
    for (int i = 0; i < n; ++i) positions[i] = std::log(x[i]);
    curve.GetByIndices(g, positions, n);
    for (int i = 0; i < n; ++i) g[i] = std::exp(g[i]);
  }
  for (int i = 0; i < n; ++i) x[i] = g[i] / x[i];
}

void ZDynamicsProcessor::ProcessPiece(State& state, float* x, int start, int k, int n) noexcept {
  if (reportLevel) state.levelReport.SetCount(n);
  if (reportGain) state.gainReport.SetCount(n);
  if (followerEnabled) {
    ProcessFollower(state, x, k);
  } else {
    for (int i = 0; i < k; ++i) x[i] = std::max(x[i], DynamicsLevelOffset);
    state.envelope = x[k - 1];
    state.logStale = true;
    state.releaseRun = 0;
  }
  if (reportLevel) std::memcpy(state.levelReport.GetData() + start, x, size_t(k) * sizeof(float));
  float g[DynamicsPiece];
  ApplyCurve(x, g, k);
  const float m = float(gainMultiplier), dry = float(dryGain), wet = float(mix);
  if (reportGain) {
    float* report = state.gainReport.GetData() + start;
    for (int i = 0; i < k; ++i) report[i] = x[i] * wet + dry;
  }
  for (int i = 0; i < k; ++i) x[i] = x[i] * m + dry;
}

void ZDynamicsProcessor::ProcessSamples(State& state, float* x, int n) noexcept {
  for (int start = 0; start < n; start += DynamicsPiece)
    ProcessPiece(state, x + start, start, std::min(DynamicsPiece, n - start), n);
}

void ZDynamicsProcessor::ProcessChannels(float** detector, float** audio, int n, int channels, State** states,
                                         double link, char gainsOnly) noexcept {
  if (n <= 0 || channels <= 0) return;
  const double b = inputGain;
  const bool powers = followerEnabled != 0;
  auto apply = [&](const float* gains, float* out, int k) {
    if (gainsOnly)
      std::memcpy(out, gains, size_t(k) * sizeof(float));
    else
      for (int i = 0; i < k; ++i) out[i] *= gains[i];
  };
  float t[DynamicsPiece];
  const bool fullLink = std::fabs(link - 1.0) < 1e-10;
  const bool noLink = channels == 1 || std::fabs(link) < 1e-10;
  reportChannels = fullLink ? 1 : channels;
  // Pieces keep each follower running on and write the reports at their
  // offset, so a long block gives the same result as one piece.
  for (int start = 0; start < n; start += DynamicsPiece) {
    const int k = std::min(DynamicsPiece, n - start);
    if (fullLink) {
      const float scale = float((powers ? b * b : b) / channels);
      for (int i = 0; i < k; ++i) {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c) {
          const float d = detector[c][start + i];
          sum += powers ? d * d : d;
        }
        t[i] = sum * scale;
      }
      ProcessPiece(*states[0], t, start, k, n);
      for (int c = 0; c < channels; ++c) apply(t, audio[c] + start, k);
    } else if (noLink) {
      const float scale = float(powers ? b * b : b);
      for (int c = 0; c < channels; ++c) {
        const float* d = detector[c] + start;
        for (int i = 0; i < k; ++i) t[i] = powers ? scale * d[i] * d[i] : scale * d[i];
        ProcessPiece(*states[c], t, start, k, n);
        apply(t, audio[c] + start, k);
      }
    } else {
      const double b2 = powers ? b * b : b;
      const float own = float((1.0 - link + link / channels) * b2);
      const float other = float(link / channels * b2);
      for (int c = 0; c < channels; ++c) {
        const float* d = detector[c] + start;
        for (int i = 0; i < k; ++i) t[i] = powers ? d[i] * own * d[i] : own * d[i];
        for (int o = 0; o < channels; ++o) {
          if (o == c) continue;
          const float* e = detector[o] + start;
          for (int i = 0; i < k; ++i) t[i] += powers ? e[i] * other * e[i] : e[i] * other;
        }
        ProcessPiece(*states[c], t, start, k, n);
        apply(t, audio[c] + start, k);
      }
    }
  }
}

void ZDynamicsProcessor::ProcessSamplesSilence(State& state, int n) noexcept {
  if (n <= 0) return;
  float t[DynamicsPiece];
  if (reportLevel) state.levelReport.SetCount(n);
  if (reportGain) {
    state.gainReport.SetCount(n);
    std::fill_n(state.gainReport.GetData(), n, 1.0f);
  }
  for (int start = 0; start < n; start += DynamicsPiece) {
    const int k = std::min(DynamicsPiece, n - start);
    std::fill_n(t, k, 0.0f);
    if (followerEnabled)
      ProcessFollower(state, t, k);
    else
      state.envelope = 0.0;
    state.logStale = true;
    state.releaseRun = 0;
    if (reportLevel) std::memcpy(state.levelReport.GetData() + start, t, size_t(k) * sizeof(float));
  }
}

void ZDynamicsProcessor::GenerateNullReports(State& state, int n) noexcept {
  reportChannels = 1;
  if (n < 0) n = 0;
  if (reportLevel) {
    state.levelReport.SetCount(n);
    std::fill_n(state.levelReport.GetData(), n, 0.0f);
  }
  if (reportGain) {
    state.gainReport.SetCount(n);
    std::fill_n(state.gainReport.GetData(), n, 1.0f);
  }
}

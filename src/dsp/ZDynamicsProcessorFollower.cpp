#include "dsp/ZDynamicsProcessorFollower.h"

#include <algorithm>
#include <cmath>

#include "accelerate/vForce.h"
#include "core/ZKeywordResolver.h"
#include "dsp/ZDspStoreAttributes.h"
#include "dsp/ZFilter.h"
#include "dsp/kernels/ZArrayExtra.h"

namespace {
// The longest time any owner's parameter offers; loaded times are kept in it.
constexpr double FollowerMaxStoredSeconds = 10.0;
// Logarithms are taken of levels offset by this much.
constexpr double FollowerLogOffset = 1e-15;
}  // namespace

double ZTimeToCoefficient(double time, double sampleRate) {
  const double samples = time * sampleRate;
  if (std::fabs(samples) < 1e-10) return 0.0;
  return std::exp(-1.0 / samples);
}

// --- Names --------------------------------------------------------------------------------

const char* const ZDynamicsProcessorFollower::ZReleaseTimeProcessor::Mode::Names[Count] = {
    "Manual", "Automatic", "Automatic fast", "Linear 1", "Linear 2", "Opto"};
const char* const ZDynamicsProcessorFollower::ZAttackReleaseProcessor::Mode::Names[Count] = {
    "Slowest", "Slow", "Medium", "Fast", "Fastest", "Extreme", "Custom", "Custom (logarithmic)"};

int ZDynamicsProcessorFollower::ZReleaseTimeProcessor::Mode::ParseString(const ZStringT<60>& text) {
  static ZKeywordResolver<6, 2, int> resolver(Names);
  // An unknown or empty name is "Manual".
  return std::max(resolver.Get(text), 0);
}

int ZDynamicsProcessorFollower::ZAttackReleaseProcessor::Mode::ParseString(const ZStringT<60>& text) {
  static ZKeywordResolver<8, 2, int> resolver(Names);
  return resolver.Get(text);
}

// --- Settings -----------------------------------------------------------------------------

void ZDynamicsProcessorFollower::Settings::InitDefaults() {
  const double rate = SampleRate;
  *this = Settings();
  SampleRate = rate;
}

void ZDynamicsProcessorFollower::Settings::Store(ZXmlStore& store) {
  using ZDspStore::Time;
  Time(store, "Attack", Attack, 0.001, FollowerMaxStoredSeconds);
  Time(store, "Release", Release, 0.01, FollowerMaxStoredSeconds);
  Time(store, "ReleaseMin", ReleaseMin, 0.0, FollowerMaxStoredSeconds);
  ZDspStore::Double(store, "AutoReleaseSpeed", AutoReleaseSpeed, 0.1);
  ZDspStore::Double(store, "Threshold", Threshold, 0.3);
  Time(store, "RMSLength", RMSLength, 0.0, FollowerMaxStoredSeconds);
  Time(store, "PeakHold", PeakHold, 0.0, FollowerMaxStoredSeconds);
  ZDspStore::Flag(store, "TrueRMS", TrueRMS, true);
  // Stored against off although the settings start on: documents without
  // the key load with true hold off.
  ZDspStore::Flag(store, "TrueHold", TrueHold, false);
  ZDspStore::Flag(store, "LimitLevel", LimitLevel, false);
  using RT = ZReleaseTimeProcessor::Mode;
  using AR = ZAttackReleaseProcessor::Mode;
  ZDspStore::Name(store, "ReleaseTimeMode", ReleaseTimeMode, 0, RT::Names, RT::Count, 0, RT::ParseString);
  ZDspStore::Name(store, "AttackMode", AttackMode, 3, AR::Names, AR::Count, 3, AR::ParseString);
  ZDspStore::Name(store, "ReleaseMode", ReleaseMode, 3, AR::Names, AR::Count, 3, AR::ParseString);
}

// --- Follower -----------------------------------------------------------------------------

ZDynamicsProcessorFollower::State::State() {
  rms.Clear();
  rms.SetWindowSize(1.0);
  peakHold.SetWindowSize(1, false);
}

ZDynamicsProcessorFollower::ZDynamicsProcessorFollower() { InitDefaults(); }

void ZDynamicsProcessorFollower::InitDefaults() {
  for (ZEnvelope* shape : {&attackShape, &releaseShape}) {
    shape->DeleteAll();
    shape->BumpChangeCounter();
    shape->MinY = 0.0;
    shape->MaxY = 4.0;
    shape->AddEnvelopePoints(1.0, 1.0);
  }
}

void ZDynamicsProcessorFollower::Initialize(Settings& s) {
  sampleRate = s.SampleRate;
  attackCoefficient = ZTimeToCoefficient(s.Attack, sampleRate);
  floorLevel = s.FloorLevel;

  rmsSamples = s.RMSLength * sampleRate;
  trueRMS = s.TrueRMS;
  rmsOff = std::fabs(rmsSamples) < 1e-10;
  if (!rmsOff && !trueRMS) {
    const double h = std::exp(-1.0 / rmsSamples);
    rmsInput = 1.0 - h;
    rmsFeedback = h;
  }

  holdCoefficient = ZTimeToCoefficient(s.PeakHold, sampleRate);
  peakHoldSamples = int32(std::nearbyint(s.PeakHold * sampleRate));
  trueHold = s.TrueHold && peakHoldSamples >= 2;
  limitLevel = s.LimitLevel;

  using AR = ZAttackReleaseProcessor;
  if (s.AttackMode == AR::Mode::Custom || s.AttackMode == AR::Mode::CustomLogarithmic)
    attackShapeComputer.Initialize(attackShape, 0, 0);
  if (s.ReleaseMode == AR::Mode::Custom || s.ReleaseMode == AR::Mode::CustomLogarithmic)
    releaseShapeComputer.Initialize(releaseShape, 0, 0);

  struct Pair {
    AttackReleaseFunction attack;
    uint8 attackLog;
    AttackReleaseFunction release;
    uint8 releaseLog;
  };
  static constexpr Pair pairs[AR::Mode::Count] = {
      {AR::Logarithmic, 1, AR::Sqr, 0},
      {AR::Sqrt, 0, AR::Linear, 0},
      {AR::DistanceLinearAttack, 1, AR::Sqrt, 0},
      {AR::Linear, 0, AR::Logarithmic, 1},
      {AR::Sqr, 0, AR::DistanceLinearRelease, 1},
      {AR::DistanceSqrAttack, 1, AR::DistanceSqrRelease, 1},
      {AR::CustomAttack, 0, AR::CustomRelease, 0},
      {AR::CustomAttackLogarithmic, 1, AR::CustomReleaseLogarithmic, 1},
  };
  auto mode = [](int32 m) { return m >= 0 && m < AR::Mode::Count ? m : int32(AR::Mode::Fast); };
  attackProcessor = pairs[mode(s.AttackMode)].attack;
  attackLogarithmic = pairs[mode(s.AttackMode)].attackLog;
  releaseProcessor = pairs[mode(s.ReleaseMode)].release;
  releaseLogarithmic = pairs[mode(s.ReleaseMode)].releaseLog;

  using RT = ZReleaseTimeProcessor;
  releaseTimeMode = s.ReleaseTimeMode >= 0 && s.ReleaseTimeMode < RT::Mode::Count ? s.ReleaseTimeMode : 0;
  params = ReleaseTimeParams();
  params.releaseMin = std::max({s.Attack, 0.001, s.ReleaseMin});
  params.releaseMax = s.Release;
  params.threshold = s.Threshold;
  params.sampleRate = sampleRate;
  const double aboveThreshold = std::max(1.0 - s.Threshold, 1e-10);
  switch (releaseTimeMode) {
    case RT::Mode::Manual:
      releaseTimeProcessor = RT::Manual;
      manualReleaseCoefficient = ZTimeToCoefficient(s.Release, sampleRate);
      break;
    case RT::Mode::Automatic:
    case RT::Mode::AutomaticFast:
      releaseTimeProcessor = releaseTimeMode == RT::Mode::Automatic ? RT::AutomaticProportional : RT::Automatic;
      params.releaseMax *= sampleRate;
      params.releaseMin *= sampleRate;
      params.coefB = 16.0 * s.AutoReleaseSpeed;
      params.coefA = -16.0 * s.AutoReleaseSpeed;
      break;
    case RT::Mode::Linear1:
      releaseTimeProcessor = RT::Nonlinear;
      params.coefA = 1.0 / aboveThreshold;
      params.coefB = std::max(0.0, s.Release - params.releaseMin);
      break;
    default:  // "Linear 2" and "Opto"
      releaseTimeProcessor = std::fabs(s.Threshold) < 1e-10 ? RT::LinearWithThreshold0 : RT::Linear;
      if (releaseTimeMode == RT::Mode::Linear2) {
        params.coefA = (s.Release - params.releaseMin) / aboveThreshold;
      } else {
        params.coefA = (params.releaseMin - s.Release) / aboveThreshold;
        params.releaseMin = s.Release;
      }
      break;
  }
}

void ZDynamicsProcessorFollower::ResetState(State& state) {
  state.envelope = state.holdLevel = state.blockPeak = 0.0;
  state.attackCoefficient = state.releaseCoefficient = state.autoReleaseTime = 0.0;
  state.updateCounter = 0;
  state.logStale = true;
  state.releaseRun = 0;
  state.rms.Reset();
  state.peakHold.SetWindowSize(state.peakHold.GetWindowSize(), true);
}

void ZDynamicsProcessorFollower::InitializeState(State& state) {
  state.updateCounter = 0;
  state.owner = this;
  state.attackCoefficient = attackCoefficient;
  if (!rmsOff && trueRMS) state.rms.SetWindowSize(rmsSamples);
  if (trueHold) state.peakHold.SetWindowSize(peakHoldSamples + 1, false);
  if (releaseTimeMode == ZReleaseTimeProcessor::Mode::Automatic ||
      releaseTimeMode == ZReleaseTimeProcessor::Mode::AutomaticFast)
    state.autoReleaseTime = 0.0;
  if (releaseTimeMode == ZReleaseTimeProcessor::Mode::Manual) state.releaseCoefficient = manualReleaseCoefficient;
}

void ZDynamicsProcessorFollower::ProcessFollower(State& state, float* x, int n) noexcept {
  if (n <= 0) return;
  // 1. Averaging and exponential hold on the powers.
  const bool expHold = peakHoldSamples > 0 && !trueHold;
  const double hc = holdCoefficient;
  double v = state.holdLevel;
  if (rmsOff) {
    if (expHold) {
      for (int i = 0; i < n; ++i) {
        v = std::max(v * hc, double(x[i]));
        x[i] = float(v);
      }
    }
  } else if (expHold) {
    if (trueRMS) {
      const double inverse = state.rms.GetInverseLength();
      for (int i = 0; i < n; ++i) {
        double before, after;
        state.rms.Push(x[i], before, after);
        v = std::max({v * hc, 0.0, after * inverse});
        x[i] = float(v);
      }
    } else {
      const float in = float(rmsInput);
      for (int i = 0; i < n; ++i) {
        const double level = double(x[i] * in);
        v = std::max(v * hc, rmsFeedback * v + level);
        x[i] = float(v);
      }
    }
  } else if (trueRMS) {
    state.rms.ProcessSamplesLinear(x, x, n);
  } else {
    v = ZFilterOrder1ProcessSamplesPtr(x, x, n, rmsInput, rmsFeedback, v);
  }
  state.holdLevel = v;

  // 2. Levels from powers; 3. sliding-window hold.
  vvsqrtf(x, x, &n);
  if (trueHold)
    for (int i = 0; i < n; ++i) x[i] = state.peakHold.Process(x[i]);

  // 4. Attack and release. The running logarithm is taken again only
  // where a logarithmic step follows a run of linear ones (until then it
  // would be ln(1e-15 + e) of each of them in turn, read by none).
  const bool limit = floorLevel <= 1e-5 && limitLevel;
  const bool floor = floorLevel > 1e-5;
  const bool fixedRelease = releaseTimeProcessor == ZReleaseTimeProcessor::Manual;
  // A logarithmic release at a fixed coefficient is a chain of its own in
  // the running logarithm: once a run of release steps has lasted a few
  // samples, it takes the exponentials of several samples ahead in one
  // vector call (each one otherwise waits for the envelope before it) and
  // keeps those up to the first sample that turns out to attack. Short
  // runs, common on fast-moving levels, go step by step.
  const bool releaseAhead = fixedRelease && releaseProcessor == ZAttackReleaseProcessor::Logarithmic;
  // A window reaches as far ahead as the run has lasted, so a run ending
  // soon wastes little.
  constexpr int RunBeforeAhead = 4, MostAhead = 16;
  // The levels' logarithms are taken a piece at a time through the vector
  // kernel, before the steps that read them: ln(x + 1e-15) in single
  // precision (float lanes in the vector builds, within 2 ulp).
  constexpr int Piece = 256;
  const bool anyLog = attackLogarithmic || releaseLogarithmic;
  double logs[Piece];
  int releaseRun = state.releaseRun;
  double e = state.envelope;
  double rc = state.releaseCoefficient;
  const double ac = state.attackCoefficient;
  double L = state.logEnvelope;
  bool logStale = state.logStale;
  auto clamp = [&](double result) {
    if (limit) result = std::min(result, 1.0);
    if (floor) result = std::max(result, floorLevel);
    return result;
  };
  // One piece's steps with the two processors given: the usual pair is
  // called directly, so that its steps (defined in the header, always
  // inline) join the loop; the same operations as through the pointers.
  auto steps = [&](int first, int last, auto attackStep, auto releaseStep) {
    for (int i = first; i < last;) {
      const double in = x[i];
      const bool attack = e < in;
      if (!attack && releaseAhead && releaseRun >= RunBeforeAhead) {
        if (logStale) {
          L = std::log(FollowerLogOffset + e);
          logStale = false;
        }
        const int w = std::min({releaseRun, MostAhead, last - i});
        // Whole vectors of exponentials: the lanes past the window hold 0.
        const int lanes = (w + 3) & ~3;
        double runs[MostAhead], exps[MostAhead];
        double l = L;
        for (int j = 0; j < w; ++j) {
          const double lx = logs[i - first + j];
          l = lx + rc * (l - lx);
          runs[j] = l;
        }
        for (int j = w; j < lanes; ++j) runs[j] = 0.0;
        ZArray_Exp_DoublePtr(exps, runs, lanes);
        int j = 0;
        do {
          e = clamp(exps[j]);
          L = runs[j];
          x[i + j] = float(e);
          ++j;
        } while (j < w && !(e < double(x[i + j])));
        i += j;
        releaseRun = j == w ? releaseRun + j : 0;
        continue;
      }
      releaseRun = attack ? 0 : releaseRun + 1;
      const bool logStep = attack ? attackLogarithmic : releaseLogarithmic;
      double lx = 0.0;
      if (logStep) {
        if (logStale) {
          L = std::log(FollowerLogOffset + e);
          logStale = false;
        }
        lx = logs[i - first];
      } else {
        logStale = true;
      }
      e = clamp(attack ? attackStep(state, e, in, ac, lx, L) : releaseStep(state, e, in, rc, lx, L));
      if (!fixedRelease) rc = releaseTimeProcessor(params, state, rc, e);
      x[i] = float(e);
      ++i;
    }
  };
  using AR = ZAttackReleaseProcessor;
  const bool usualPair = attackProcessor == &AR::Linear && releaseProcessor == &AR::Logarithmic;
  for (int first = 0; first < n; first += Piece) {
    const int last = std::min(n, first + Piece);
    const float* levels = x + first;
    if (anyLog) {
      ZArray_LogOffset_FloatPtr(logs, levels, float(FollowerLogOffset), last - first);
    }
    if (usualPair)
      steps(
          first, last,
          [](State& st, double env, double v, double c, double lv, double& l) {
            return AR::Linear(st, env, v, c, lv, l);
          },
          [](State& st, double env, double v, double c, double lv, double& l) {
            return AR::Logarithmic(st, env, v, c, lv, l);
          });
    else
      steps(first, last, attackProcessor, releaseProcessor);
  }
  // The block's peak in a pass of its own, off the steps' chain: it starts
  // at 0 and only a larger level replaces it (a NaN never does), so the
  // order of the comparisons does not change it.
  float most[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  int k = 0;
  for (; k + 4 <= n; k += 4)
    for (int j = 0; j < 4; ++j) most[j] = std::max(most[j], x[k + j]);
  for (; k < n; ++k) most[0] = std::max(most[0], x[k]);
  state.envelope = e;
  state.releaseCoefficient = rc;
  state.releaseRun = releaseRun;
  state.logEnvelope = L;
  state.logStale = logStale;
  state.blockPeak = std::max(std::max(most[0], most[1]), std::max(most[2], most[3]));
}

// --- Release-time processors ------------------------------------------------------------

namespace {
// True on every 16th call since the counter was reset.
inline bool FollowerUpdateDue(ZDynamicsProcessorFollower::State& state) {
  if (++state.updateCounter < 16) return false;
  state.updateCounter = 0;
  return true;
}
}  // namespace

using ZFollowerRT = ZDynamicsProcessorFollower::ZReleaseTimeProcessor;

double ZFollowerRT::Manual(const Params&, State&, double current, double) { return current; }

double ZFollowerRT::AutomaticProportional(const Params& p, State& state, double current, double e) {
  if (!FollowerUpdateDue(state)) return current;
  double& t = state.autoReleaseTime;
  if (e > p.threshold)
    t = std::min(t + p.coefB * (e - p.threshold), p.releaseMax);
  else
    t = std::max(t + p.coefA * (p.threshold - e), p.releaseMin);
  return ZTimeToCoefficient(t, 1.0);
}

double ZFollowerRT::Automatic(const Params& p, State& state, double current, double e) {
  if (!FollowerUpdateDue(state)) return current;
  double& t = state.autoReleaseTime;
  if (e > p.threshold)
    t = std::min(t + p.coefB, p.releaseMax);
  else
    t = std::max(t + p.coefA, p.releaseMin);
  return ZTimeToCoefficient(t, 1.0);
}

double ZFollowerRT::Nonlinear(const Params& p, State& state, double current, double e) {
  if (!FollowerUpdateDue(state)) return current;
  const double t = p.releaseMin + (e > p.threshold ? std::sqrt((e - p.threshold) * p.coefA) * p.coefB : 0.0);
  return ZTimeToCoefficient(t, p.sampleRate);
}

double ZFollowerRT::Linear(const Params& p, State& state, double current, double e) {
  if (!FollowerUpdateDue(state)) return current;
  double t = p.releaseMin + (e > p.threshold ? std::min(e - p.threshold, 1.0) * p.coefA : 0.0);
  t = std::max(t, 0.0001);
  return ZTimeToCoefficient(t, p.sampleRate);
}

double ZFollowerRT::LinearWithThreshold0(const Params& p, State& state, double current, double e) {
  if (!FollowerUpdateDue(state)) return current;
  return ZTimeToCoefficient(p.releaseMin + std::min(e, 1.0) * p.coefA, p.sampleRate);
}

// --- Attack and release processors ------------------------------------------------------

using ZFollowerAR = ZDynamicsProcessorFollower::ZAttackReleaseProcessor;

namespace {
inline double FollowerLogStep(double k, double lx, double& L) {
  L = L + k * (lx - L);
  return std::exp(L);
}
inline double FollowerCustomK(ZEnvelopeComputer& computer, double d, double c) {
  const double y = computer.GetCached(d);
  return std::min(1.0, (1.0 - c) * (y * y + 1e-10));
}
}  // namespace

double ZFollowerAR::Sqrt(State&, double e, double x, double c, double, double&) {
  const double sx = std::sqrt(x);
  const double r = sx + c * (std::sqrt(e) - sx);
  return r * r;
}

double ZFollowerAR::Sqr(State&, double e, double x, double c, double, double&) {
  return std::sqrt(x * x + c * (e * e - x * x));
}

double ZFollowerAR::DistanceLinearAttack(State&, double e, double x, double c, double lx, double& L) {
  return FollowerLogStep(std::min(1.0, (1.0 - c) * (0.9 + x - e)), lx, L);
}

double ZFollowerAR::DistanceSqrAttack(State&, double e, double x, double c, double lx, double& L) {
  return FollowerLogStep(std::min(1.0, (1.0 - c) * (0.9 + 4.0 * (x - e))), lx, L);
}

double ZFollowerAR::DistanceLinearRelease(State&, double e, double x, double c, double lx, double& L) {
  return FollowerLogStep(std::min(1.0, (1.0 - c) * (0.9 + e - x)), lx, L);
}

double ZFollowerAR::DistanceSqrRelease(State&, double e, double x, double c, double lx, double& L) {
  const double m = std::max(2.1 * (e - x) + 0.7, 0.9);
  return FollowerLogStep(std::min(1.0, (1.0 - c) * m * m), lx, L);
}

double ZFollowerAR::CustomAttack(State& s, double e, double x, double c, double, double&) {
  const double d = x - e;
  return e + FollowerCustomK(s.owner->attackShapeComputer, d, c) * d;
}

double ZFollowerAR::CustomAttackLogarithmic(State& s, double e, double x, double c, double lx, double& L) {
  return FollowerLogStep(FollowerCustomK(s.owner->attackShapeComputer, x - e, c), lx, L);
}

double ZFollowerAR::CustomRelease(State& s, double e, double x, double c, double, double&) {
  const double d = e - x;
  return e - FollowerCustomK(s.owner->releaseShapeComputer, d, c) * d;
}

double ZFollowerAR::CustomReleaseLogarithmic(State& s, double e, double x, double c, double lx, double& L) {
  return FollowerLogStep(FollowerCustomK(s.owner->releaseShapeComputer, e - x, c), lx, L);
}

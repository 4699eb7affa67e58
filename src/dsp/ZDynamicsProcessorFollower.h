#pragma once
// ZDynamicsProcessorFollower: the level detector of the dynamics blocks.
// It turns a block of detector powers (squared samples) into a level
// envelope in place: optional RMS averaging and peak hold, a square root,
// an optional sliding-window hold, then per-sample attack and release
// through selectable curve processors, with a release time that may adapt
// to the level.
//
// Threads: Initialize, InitializeState and ResetState are the set-up path
// (InitializeState may allocate the RMS and hold windows); the owner does
// not process while it runs them. ProcessFollower runs on the audio thread,
// allocates nothing, takes no lock and throws nothing. Nothing here throws
// except Settings::Store (document errors of the store).
#include <cmath>

#include "core/ZTypes.h"
#include "dsp/ZEnvelope.h"
#include "dsp/ZRMS.h"
#include "dsp/ZRunningMaximum.h"

class ZSynchronizer;
class ZXmlStore;

class ZDynamicsProcessorFollower {
public:
  struct ZReleaseTimeProcessor;
  struct ZAttackReleaseProcessor;

  struct Settings {
    double SampleRate = 44100.0;
    double Attack = 0.001;
    double FloorLevel = 0.0;
    double Release = 0.01;
    double ReleaseMin = 0.0;
    double AutoReleaseSpeed = 0.1;
    double Threshold = 0.3;
    double RMSLength = 0.0;
    double PeakHold = 0.0;
    uint8 TrueRMS = 1;
    uint8 TrueHold = 1;
    uint8 LimitLevel = 0;
    int32 ReleaseTimeMode = 0;
    int32 AttackMode = 3;
    int32 ReleaseMode = 3;

    // The defaults above (SampleRate untouched).
    void InitDefaults();
    // Saves or loads the thirteen keys. Times load clamped to 0 .. 10 s; a
    // document without "TrueHold" loads with true hold off.
    void Store(ZXmlStore& store);
  };

  // One detector channel.
  struct State {
    State();
    double holdLevel = 0.0;
    double envelope = 0.0;
    double blockPeak = 0.0;
    double attackCoefficient = 0.0;
    double releaseCoefficient = 0.0;
    double autoReleaseTime = 0.0;
    ZRMS rms;
    ZRunningMaximumT<float> peakHold;
    int8 updateCounter = 0;
    // The attack and release chain's place carried from block to block, so
    // that where the blocks fall changes no step: the running logarithm of
    // the envelope (stale when something else set the envelope) and how
    // long the release has run.
    double logEnvelope = 0.0;
    bool logStale = true;
    int32 releaseRun = 0;
    ZDynamicsProcessorFollower* owner = nullptr;
  };

  ZDynamicsProcessorFollower();
  ZDynamicsProcessorFollower(const ZDynamicsProcessorFollower&) = delete;
  ZDynamicsProcessorFollower& operator=(const ZDynamicsProcessorFollower&) = delete;

  // Both custom shapes back to a flat line at 1 (y range 0 .. 4).
  void InitDefaults();
  // Derives the processing values and selects the processors. The modes
  // must lie within their enumerations (others are treated as the default).
  void Initialize(Settings& settings);
  void ResetState(State& state);
  void InitializeState(State& state);
  // Replaces count power values by envelope values.
  void ProcessFollower(State& state, float* levels, int count) noexcept;

  // Meaning per release-time mode: see Initialize.
  struct ReleaseTimeParams {
    double coefA = 0.0;
    double coefB = 0.0;
    double releaseMin = 0.0;
    double releaseMax = 0.0;
    double threshold = 0.0;
    double sampleRate = 0.0;
  };
  using ReleaseTimeFunction = double (*)(const ReleaseTimeParams&, State&, double, double);
  using AttackReleaseFunction = double (*)(State&, double, double, double, double, double&);

  // Processing values.
  double sampleRate = 0.0;
  uint8 trueRMS = 1;
  uint8 rmsOff = 0;
  double rmsSamples = 0.0;
  double rmsInput = 0.0;
  double rmsFeedback = 0.0;
  uint8 trueHold = 1;
  uint8 limitLevel = 0;
  double holdCoefficient = 0.0;
  int32 peakHoldSamples = 0;
  double attackCoefficient = 0.0;
  double floorLevel = 0.0;
  int32 releaseTimeMode = 0;
  double manualReleaseCoefficient = 0.0;

  // The user-drawn curves of the "Custom" modes and their evaluators.
  ZEnvelope attackShape;
  ZEnvelope releaseShape;
  ZEnvelopeComputer attackShapeComputer;
  ZEnvelopeComputer releaseShapeComputer;

  ReleaseTimeParams params;

  ReleaseTimeFunction releaseTimeProcessor = nullptr;
  AttackReleaseFunction attackProcessor = nullptr;
  AttackReleaseFunction releaseProcessor = nullptr;
  uint8 attackLogarithmic = 0;
  uint8 releaseLogarithmic = 0;
  // The owner's lock; the follower never enters it (the advanced
  // processor hands it to its side-chain equalizer).
  ZSynchronizer* synchronizer = nullptr;
};

// exp(-1 / (time * sampleRate)), 0 when |time * sampleRate| < 1e-10.
double ZTimeToCoefficient(double time, double sampleRate);

struct ZDynamicsProcessorFollower::ZReleaseTimeProcessor {
  struct Mode {
    enum Enum : int32 { Manual, Automatic, AutomaticFast, Linear1, Linear2, Opto, Count };
    static const char* const Names[Count];
    // Value of a name (any case); Manual (0) for an unknown or empty text.
    static int ParseString(const ZStringT<60>& text);
  };

  using Params = ZDynamicsProcessorFollower::ReleaseTimeParams;
  static double Manual(const Params&, State&, double current, double envelope);
  static double AutomaticProportional(const Params&, State&, double current, double envelope);
  static double Automatic(const Params&, State&, double current, double envelope);
  static double Nonlinear(const Params&, State&, double current, double envelope);
  static double Linear(const Params&, State&, double current, double envelope);
  static double LinearWithThreshold0(const Params&, State&, double current, double envelope);
};

struct ZDynamicsProcessorFollower::ZAttackReleaseProcessor {
  struct Mode {
    enum Enum : int32 { Slowest, Slow, Medium, Fast, Fastest, Extreme, Custom, CustomLogarithmic, Count };
    static const char* const Names[Count];
    static int ParseString(const ZStringT<60>& text);
  };

  // (state, envelope, input, coefficient, log input, log envelope) -> new
  // envelope.
  // The usual pair (Linear attack, Logarithmic release) is defined here so
  // that the follower's loop takes their steps inline.
  [[gnu::always_inline]] static double Logarithmic(State&, double, double, double c, double lx, double& L) {
    L = lx + c * (L - lx);
    return std::exp(L);
  }
  static double Sqrt(State&, double e, double x, double c, double lx, double& L);
  [[gnu::always_inline]] static double Linear(State&, double e, double x, double c, double, double&) {
    return x + c * (e - x);
  }
  static double Sqr(State&, double e, double x, double c, double lx, double& L);
  static double DistanceLinearAttack(State&, double e, double x, double c, double lx, double& L);
  static double DistanceSqrAttack(State&, double e, double x, double c, double lx, double& L);
  static double DistanceLinearRelease(State&, double e, double x, double c, double lx, double& L);
  static double DistanceSqrRelease(State&, double e, double x, double c, double lx, double& L);
  static double CustomAttack(State&, double e, double x, double c, double lx, double& L);
  static double CustomAttackLogarithmic(State&, double e, double x, double c, double lx, double& L);
  static double CustomRelease(State&, double e, double x, double c, double lx, double& L);
  static double CustomReleaseLogarithmic(State&, double e, double x, double c, double lx, double& L);
};

#pragma once
// ZDynamicsProcessor: the gain computer of the dynamics blocks. The
// follower it derives from turns detector powers into a level, a transfer
// curve (output level over input level, both linear) maps it to an output
// level, and the gain output / input is mixed with unity and scaled by the
// make-up. CreateShape builds such a curve from compressor and expander
// items and an optional gate.
//
// Threads: Initialize, CreateShape and State::Reserve are the set-up path
// (they allocate; CreateShape not when it rebuilds a curve in place); the
// owner does not process meanwhile. ProcessSamples,
// ProcessChannels, ProcessSamplesSilence and GenerateNullReports run on the
// audio thread: they allocate nothing once the states' reports are reserved
// for the longest block (a longer block grows them), take no lock and throw
// nothing.
#include "core/ZList.h"
#include "dsp/ZDynamicsProcessorFollower.h"
#include "dsp/ZEnvelope.h"

class ZDynamicsProcessor : public ZDynamicsProcessorFollower {
public:
  struct ZShapeProcessor;

  struct Settings : ZDynamicsProcessorFollower::Settings {
    Settings() { InitDefaults(); }
    double Mix = 1.0;
    double InputGain = 1.0;
    double OutputGain = 1.0;
    double OutputScale = 1.0;
    double AutoGain = 0.0;
    uint8 Invert = 0;
    int32 ShapeMode = 1;
    uint8 UseShowShape = 0;
    ZEnvelope Shape;
    ZEnvelope ShowShape;
  };

  // A growable float array of the per-channel reports.
  struct Report {
    // Storage: only grows, so a shorter block never reallocates.
    ZStaticList<float, 0> values;
    int32 count = 0;
    int GetCount() const { return count; }
    const float* GetData() const { return values.GetData(); }
    float* GetData() { return values.GetData(); }
    // Count n; the storage grows when it holds fewer.
    void SetCount(int n);
    void Reserve(int n);
    void Free();
  };

  struct State : ZDynamicsProcessorFollower::State {
    Report levelReport;
    Report gainReport;
    // Sizes both reports for blocks of up to count samples.
    void Reserve(int count);
    // Follower values as after a reset, windows and reports freed.
    void Clear();
  };

  ZDynamicsProcessor() = default;

  void Initialize(Settings& settings);
  // Replaces count detector values by gains (powers with the follower on,
  // levels without it).
  void ProcessSamples(State& state, float* levels, int count) noexcept;
  // Gains of all channels from the detector channels (read only), linked by
  // link (0 .. 1); written into audio (gainsOnly) or multiplied into it.
  void ProcessChannels(float** detector, float** audio, int count, int channels, State** states, double link,
                       char gainsOnly) noexcept;
  void ProcessSamplesSilence(State& state, int count) noexcept;
  void GenerateNullReports(State& state, int count) noexcept;

  // --- Transfer curves ---
  struct ItemSettings {
    double threshold;  // linear
    double ratio;      // 20 means infinite
    double knee;
    double range;  // dB; 96 means unlimited
    uint8 above;   // compressor (set) or expander
  };
  struct GateSettings {
    double threshold;
    double knee;
    double range;
    double floor;
  };
  struct ShapePoint {
    double x;
    double ratioBelow;
    double ratioAbove;
    double knee;
    double range;
    double y;
  };
  // Makes shape the curve; the points it already holds are reused, so a
  // rebuild of a curve no longer than the last allocates nothing (up to
  // 16 points). With spare, points come from it before any is made and
  // surplus ones go back to it (a holder of points only), so a curve
  // whose point count changes allocates nothing either while the spare
  // holds enough. Returns the lowest item threshold (linear), 1.7e308
  // without items. gate may be null.
  static double CreateShape(ItemSettings* items, int count, GateSettings* gate, ZEnvelope& shape, double topLevel,
                            char extend, ZEnvelope* spare = nullptr);

  double mix = 1.0;
  double dryGain = 0.0;
  double inputGain = 1.0;
  double outputGain = 1.0;
  double gainMultiplier = 1.0;
  uint8 reportLevel = 0;
  uint8 reportGain = 0;
  int32 reportChannels = 0;
  int32 shapeMode = 1;
  struct ShapeParams {
    ZEnvelopeComputer shapeComputer;
    ZEnvelopeComputer showComputer;
  } shapeParams;
  using ShapeFunction = double (*)(ShapeParams&, double);
  ShapeFunction shapeFunction = nullptr;
  ShapeFunction showFunction = nullptr;
  uint8 followerEnabled = 1;
  uint8 disabled = 0;

private:
  // One piece (at most 1024 values) at offset start of a block of n.
  void ProcessPiece(State& state, float* x, int start, int k, int n) noexcept;
  // g = curve(x) in the mode's domain, then x = g / x; n at most a piece.
  void ApplyCurve(float* x, float* g, int n) noexcept;
};

struct ZDynamicsProcessor::ZShapeProcessor {
  struct Mode {
    enum Enum : int32 { Linear, Squared, Logarithmic, Count };
    static const char* const Names[Count];
  };
  using Params = ZDynamicsProcessor::ShapeParams;
  static double Linear(Params&, double level);
  static double Squared(Params&, double level);
  static double Logarithmic(Params&, double level);
  static double LinearShow(Params&, double level);
  static double SquaredShow(Params&, double level);
  static double LogarithmicShow(Params&, double level);
};

#pragma once
// ZSaturation: the framework's waveshaper. A memoryless curve chosen from
// ten modes, linear below a threshold, with optional wave folding, an output
// normalised to full scale, an even-order square term and a dry/wet mix. The
// antialiased form (thresholdless soft and clip modes) outputs the first-
// order antiderivative difference of the curve, keeping one ZSaturationState
// per channel.
//
// A plain value: the owner embeds and copies it, calls Initialize right
// after construction and whenever a setting may have changed (cheap when
// nothing did). One thread at a time per object and state; nothing
// allocates, locks or throws. The block kernels (dsp/kernels/
// ZSaturationProcess.h) read the fields from DryWet to FoldScale.
#include "core/ZTypes.h"

struct ZSaturationMode {
  enum Enum : int32 { Soft1 = 0, Soft2, Soft3, Soft4, Clip1, Clip2, Clip3, Folder1, Folder2, Disabled, Count };
  static constexpr const char* Names[Count + 1] = {"Soft 1", "Soft 2", "Soft 3",   "Soft 4",   "Clip 1", "Clip 2",
                                                   "Clip 3", "Folder 1", "Folder 2", "Disabled", nullptr};
};

// The seven curves; modes 7 and 8 fold over Soft 2 and Clip 3.
struct ZSaturationCurve {
  enum Enum : int32 { Soft1 = 0, Soft2, Soft3, Soft4, Clip1, Clip2, Clip3, Count };
  static constexpr int OfMode(int mode) { return mode == 7 ? Soft2 : mode == 8 ? Clip3 : mode; }
};

// One channel's state of the antialiased routines; zero is the reset.
struct ZSaturationState {
  double LastInput = 0.0;
  double LastIntegral = 0.0;
  double LastOutput = 0.0;
};

// The curves by name, for lists over all of them.
#define ZSATURATION_CURVES(X) X(Soft1) X(Soft2) X(Soft3) X(Soft4) X(Clip1) X(Clip2) X(Clip3)

class ZSaturation;
using ZSaturationProcessSamplesFnType = void (*)(const ZSaturation&, ZSaturationState&, const float* in, float* out,
                                                 int count);

class ZSaturationBase {
public:
  float DryWet = 1.0f;
  float Threshold = 0.0f;
  float EvenHarmonics = 0.0f;
  int32 Mode = -1;
  bool Antialiasing = true;
  bool Normalize = true;
  float CurveTop = 1.0f;
  float Normalization = 1.0f;
  float SaturatedLevel = 1.0f;
  float InputScale = 1.0f;
  float OutputScale = 1.0f;
  float FoldScale = 1.0f;

  using ProcessSampleFnType = float (ZSaturationBase::*)(ZSaturationState&, float) const;
  // The per-sample routine set by Initialize.
  ProcessSampleFnType ProcessSampleFn = &ZSaturationBase::ProcessSampleDisabled;
  ZSaturationProcessSamplesFnType ProcessSamplesFn = nullptr;

  // One sample through the per-sample routine.
  float ProcessSample(ZSaturationState& state, float x) const { return (this->*ProcessSampleFn)(state, x); }

  // The per-sample rule over the antialiasing, knee and fold flags and a
  // ZSaturationCurve; the antialiased form ignores knee and fold.
  template <bool AA, bool Knee, bool Fold, int Curve>
  float ProcessSampleT(ZSaturationState& state, float x) const;
  float ProcessSampleDisabled(ZSaturationState&, float x) const { return x; }

  // Curve values v(d) of a magnitude; the state is ignored.
#define ZSATURATION_CURVE_ROUTINES(Name)                          \
  float Process##Name(ZSaturationState&, float d) const;          \
  float Process##Name##_NoState(float d) const;                   \
  float Process##Name##AA(ZSaturationState& state, float x) const;
  ZSATURATION_CURVES(ZSATURATION_CURVE_ROUTINES)
#undef ZSATURATION_CURVE_ROUTINES
};

class ZSaturation : public ZSaturationBase {
public:
  // Sets up curve, scales, routines and block kernel. threshold 0..1;
  // antialiasing only takes effect without a threshold, in modes 0..6 and
  // while ZWindows::SaturationAntialiasing is on. Modes outside 0..8 pass
  // the input through.
  void Initialize(int mode, double threshold, bool normalize, bool antialiasing);

  // One channel (in may be out): the block kernel at a constant dryWet, or
  // the per-sample routine while dryWet ramps by dryWetStep per sample.
  void ProcessSamples(ZSaturationState& state, const float* in, float* out, int count, double dryWet,
                      double dryWetStep);
  // channels channels with one state each (in[c] may be out[c]). perSample
  // ramps dry/wet, even harmonics and the input gain per sample; otherwise
  // only the gain ramps and the block kernel runs in place on out.
  void ProcessChannels(ZSaturationState* states, float** in, float** out, int count, int channels, bool perSample,
                       double dryWet, double dryWetStep, double gain, double gainStep, double evenHarmonics,
                       double evenHarmonicsStep);
};

// The block kernel of "Disabled": copies in to out when they differ.
void ZSaturationProcessSamplesDisabled(const ZSaturation&, ZSaturationState&, const float* in, float* out, int count);

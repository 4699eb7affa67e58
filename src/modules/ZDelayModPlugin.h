#pragma once
// The delay-with-modulation module ("Tervask"): a variable delay line per
// channel whose delay follows the side-chain: the side-chain sample mapped
// from Min..Max onto 0..1, times Depth, times the maximum delay. The
// delayed signal is the whole output; Feedback returns it into the line.
// Reads are cubic (3 samples of latency) or, with the plug-in's Sinc
// setting, windowed sinc (20 samples).
//
// The lines' storage is made on the main thread (set-up, AllocateVoice)
// for the longest "Max delay"; a change of "Max delay" on the audio thread
// only re-derives the ring inside it and clears it. Processing allocates
// nothing and never waits. Without a side-chain bus the side-chain reads
// silence; a non-finite side-chain sample, or Min equal to Max, gives the
// shortest delay.
#include <memory>

#include "dsp/ZDelay.h"
#include "dsp/ZSampleGlide.h"
#include "gui/values/ZValueUnits.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameterDouble.h"
#include "plugin/ZVoice.h"

class ZDelayModPlugin : public ZAudioPlugin {
public:
  // Longest "Max delay" in seconds: the lines' storage is made for it.
  static constexpr double MaxDelaySeconds = 10.0;

  // One delay line: a ring of a power-of-two length inside storage made
  // once for the longest delay.
  class ZLine : public ZDelayInterpolated<float> {
  public:
    // Storage for a ring of samples (main thread; allocates when the
    // storage changes size, and only then zero-fills).
    void Reserve(int samples);
    // The ring becomes size samples (a power of two within the storage),
    // cleared, with margin taps of interpolation reserve; no allocation.
    void Arrange(int size, int margin, bool sinc);
  };

  // A voice's lines (the module keeps one for the block path).
  class ZVoice : public ZVoiceData {
  public:
    // (Re)derives the lines from "Max delay" when it moved since the last
    // time, or always with force. Audio thread safe: no allocation.
    void Setup(ZDelayModPlugin& plugin, bool force);
    // Storage for channels lines of the longest delay at rate (main
    // thread); lines and storage already of that size are kept as they are.
    void Reserve(int channels, double rate);

    std::unique_ptr<ZLine[]> Lines;
    int LineCount = 0;
    double MaxDelay = -1.0;
    int MaxDelaySamples = -1;
  };

  explicit ZDelayModPlugin(const ZPluginCreateParams& params);
  ~ZDelayModPlugin() override;

  void InitializePluginFeatures() override;
  void SetupBasicPlugin() override;
  void ProcessBasicPlugin(float** inputs, float** outputs, int samples) override;
  // 20 with Sinc, else 3: where the reads sit behind the slot written.
  int GetLatency() override;
  int GetTailSamples() override;
  int GetSilenceDetectionSamples() override { return GetTailSamples(); }
  int AllocateVoice(ZVoiceData* voice) override;
  bool CreateVoice(const ZVoiceInfo& info, ZVoiceData* voice) override;
  void ProcessVoicesBefore(int samples) override;
  int ProcessVoice(const ZVoiceInfo& info, ZVoiceData* voice, float** inputs, float** outputs, int samples,
                   bool first) override;

  ZParameterDoubleT<ZPrivate::ZValueTimeMSPower4, double> MaxDelay;
  ZParameterDoubleT<ZValuePercents, double> Depth;
  ZParameterDoubleT<ZValueDouble2, double> Min;
  ZParameterDoubleT<ZValueDouble2, double> Max;
  ZParameterDoubleT<ZValuePercents, double> Feedback;

private:
  bool IsSinc() const { return GetShared().Sinc != 0; }
  // The delay loop of both paths over samples first .. first + length - 1
  // of the channels (length at most Piece): depth and feedback per sample
  // (arrays of length values) or one value each (element 0).
  void ProcessBlock(ZVoice& voice, float** inputs, float** outputs, int first, int length, const float* depth,
                    bool depthArray, const float* feedback, bool feedbackArray);
  // Samples per pass of the delay loop; its values live on the stack.
  static constexpr int Piece = 256;

  ZVoice mVoice;
  double mPreviousDepth = 1.0;
  double mPreviousFeedback = 0.0;
  // New depths and feedbacks glide over a fixed count of samples.
  ZSampleGlide mDepthGlide, mFeedbackGlide;
};

class ZDelayModPluginBasic : public ZDelayModPlugin {
public:
  using ZDelayModPlugin::ZDelayModPlugin;
  ~ZDelayModPluginBasic() override;
};

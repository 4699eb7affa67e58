#pragma once
// ZS_TransformerPlugin: the spectral transformer's core, run per FFT frame
// by the spectral wrapper (ZAudioPluginSpectralT<ZS_TransformerPlugin, 1>).
// A peak-based phase vocoder: each frame's working spectrum (the input,
// optionally smeared with earlier frames and fed back from the previous
// output) is analysed into bins with true frequencies; every spectral peak
// gets a new frequency (pitch and frequency shift, a mapping graph, random
// variation) and level (level graph, formants, spectral-envelope graph),
// and its region of bins is copied there with phases that continue from
// frame to frame. "Keep below pitch" and "Kill below pitch" (at most one
// on after an edit) spare or drop the peaks below the detected pitch.
//
// Set-up makes the whole smearing history, 1 s (ZSpectralFrameList): a
// longer "Length" is met at the next frame whatever the host's timing.
//
// Threads: construction, InitializePluginFeatures, SetupBasicPlugin and
// Store on the main thread (they allocate; Store throws what documents
// throw); the pitch-switch handlers on the thread that edits the switch;
// ProcessUpdate on the user-interface thread (swallows everything);
// ProcessBasicPlugin (per frame) and ProcessRawOutputSamples on the audio
// thread: no allocation, no waiting (the graphs are re-read only when
// their lock is free), nothing thrown.
#include <vector>

#include "dsp/ZAnalyzer.h"
#include "dsp/ZEnvelope.h"
#include "dsp/ZFrequencyTransformer.h"
#include "modules/ZAudioPluginFFTFrames.h"
#include "gui/graphs/ZAxisRenderer.h"
#include "gui/graphs/ZGraphEditor.h"
#include "plugin/ZParameterExtEnvelope.h"
#include "plugin/ZParameterGain.h"

class ZS_TransformerPlugin : public ZAudioPlugin, public ZAudioPluginSpectralBaseMethods {
public:
  enum Graph : int { GraphTransform, GraphLevel, GraphSpectralEnvelope, GraphCount };
  // Stored sub-items and parameter-set names of the graphs.
  static constexpr const char* GraphItemNames[GraphCount] = {"Transform", "LevelTransform", "SpectralEnvelope"};
  static constexpr const char* GraphSetNames[GraphCount] = {"Transform", "Level", "Spectral envelope"};
  // The smearing history holds at most this long.
  static constexpr double MaximumLength = 1.0;
  // Graph points the audio thread can re-read without allocating.
  static constexpr int ReservedGraphPoints = 256;

  explicit ZS_TransformerPlugin(const ZPluginCreateParams& params);
  ~ZS_TransformerPlugin() override;

  // After the base: "Transform", "LevelTransform", "SpectralEnvelope" (a
  // flat graph when absent on loading), "SpectralEnvelopeEnabled",
  // "SelectedTab", "Analyzer".
  void Store(ZXmlStore& store) override;
  // One frame: spectra of every channel in, spectra out (size = N).
  void ProcessBasicPlugin(float** inputs, float** outputs, int size) override;
  void ProcessUpdate() override;
  void InitializePluginFeatures() override;
  void SetupBasicPlugin() override;
  void ProcessRawOutputSamples(float** inputs, float** outputs, int samples) override;
  // The axis renderers and unit texts of the editor showing graph (a
  // Graph; others leave the editor as it is). User-interface thread.
  void SetGraphAxes(ZGraphEditor& editor, int graph);

  // Switching one pitch switch turns the other off.
  void OnKeepBelowPitch(ZOnNotifyParams& params);
  void OnKillBelowPitch(ZOnNotifyParams& params);

  // History frames in use and held (tests read them).
  int GetHistorySize() const { return mHistorySize; }
  int GetHistoryFramesHeld() const { return mHistory.GetCount(); }

  ZParameterDoubleT<ZValuePercents, double> DryWet;
  ZParameterGainT<ZValueGainCO> Gain;
  ZParameterGroup Globals;
  ZParameterDoubleT<ZValuePercents, double> Transform;
  ZParameterDoubleT<ZValuePercents, double> TransformLevel;
  ZParameterDoubleT<ZValuePercents, double> Variate;
  ZParameterDoubleT<ZValuePercents, double> Smearing;
  ZParameterDoubleT<ZValuePercents, double> Feedback;
  ZParameterDoubleT<ZValuePitch, double> PitchShift;
  ZParameterDoubleT<ZPrivate::ZValueFrequencyShift1000, double> FreqShift;
  ZParameterDoubleT<ZValuePercents, double> KeepFormants;
  ZParameterDoubleT<ZValuePitch, double> FormantShift;
  ZParameterDoubleT<ZValuePercentsCO, double> SpectralEnvelopeDepth;
  ZParameterBool KeepBelowPitch;
  ZParameterBool KillBelowPitch;
  ZParameterBool KeepAbove20k;
  ZParameterGroup SmearingSettings;
  ZParameterDoubleT<ZPrivate::ZValueTimeMSPower2, double> Length;
  ZParameterDoubleT<ZValuePercents, double> Blur;
  ZParameterBool KeepPhase;

  // The axes of the graph editors, each renderer with its own lock: log
  // frequency 20 Hz ... 20 kHz, dB volume, percent -100 ... 100 % labelled
  // every 20.
  ZAxisRendererFrequencyLn FrequencyAxis{20, 20000};
  ZAxisRendererVolumedB VolumeAxis{0};
  ZAxisRendererPercents PercentAxis;
  ZEnvelope Envelopes[GraphCount];
  ZEnvelopeComputer Computers[GraphCount];
  ZParameterExtEnvelope EnvelopeSets[GraphCount];
  ZSpectralAnalyzerAdvancedT<float, 1024> Analyzer;
  // Editor state, kept by Store.
  int32 SelectedTab = 0;
  char SpectralEnvelopeEnabled = 0;

private:
  // Turns other off as an edit would; nothing while a handler runs.
  void SwitchOff(ZParameterBool& other);

  ZSpectralChannels mChannels;
  ZArrayOfBussesT<float, 8> mFeedback;
  ZArrayOfBussesT<float, 8> mWork;
  ZSpectralFrameList mHistory;
  int32 mHistorySize = 0;
  int32 mWrite = 0;
  ZSpectralRandom mRandom;
  int32 mHandlerDepth = 0;
};

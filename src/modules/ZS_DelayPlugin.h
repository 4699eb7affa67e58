#pragma once
// ZS_DelayPlugin: the spectral delay's core, run per FFT frame by the
// spectral wrapper (ZAudioPluginSpectralT<ZS_DelayPlugin, 1>). Every bin
// has its own delay, feedback, equalisation and stereo position, taken
// from six editable graphs over the frequency; the fed-back signal can be
// transformed (pitch and frequency shift, frequency mapping, level curve,
// formants, random variation) by a peak-based phase vocoder.
//
// The delay line is a ring of past spectra, one frame per hop; a delay
// beyond whole frames blends two frames, each turned in phase onto the
// delay, so that echoes keep time. Set-up makes the whole ring, 10 s of
// delay (ZSpectralFrameList): a longer delay, from "Delay", the sync or
// the host's tempo, is met at the next frame whatever the host's timing.
// Only frames written take memory: set-up makes those of the current delay
// resident, a longer delay's frames fault in as it first writes them.
//
// Threads: construction, InitializePluginFeatures, SetupBasicPlugin and
// Store on the main thread (they allocate; Store throws what documents
// throw); ProcessUpdate on the user-interface thread (swallows
// everything); AnyChangeNotify, ProcessBasicPlugin (per frame) and
// ProcessRawOutputSamples on the audio thread: no allocation, no waiting
// (the graphs are re-read only when their lock is free), nothing thrown.
#include <vector>

#include "dsp/ZAnalyzer.h"
#include "dsp/ZEnvelope.h"
#include "dsp/ZFrequencyTransformer.h"
#include "gui/graphs/ZAxisRenderer.h"
#include "gui/graphs/ZGraphEditor.h"
#include "modules/ZAudioPluginFFTFrames.h"
#include "plugin/ZAudioPluginHostSync.h"
#include "plugin/ZParameterExtEnvelope.h"
#include "plugin/ZParameterGain.h"

class ZS_DelayPlugin : public ZAudioPlugin, public ZAudioPluginSpectralBaseMethods {
public:
  enum Graph : int { GraphDelay, GraphFeedback, GraphTransform, GraphLevel, GraphPanorama, GraphEQ, GraphCount };
  // Also the stored sub-items and the parameter sets' names.
  static constexpr const char* GraphNames[GraphCount] = {"Delay", "Feedback", "Transform", "Level", "Panorama", "EQ"};
  static constexpr const char* ModeNames[3] = {"Normal", "Ping-pong", nullptr};
  // The ring holds at most this much delay.
  static constexpr double MaximumDelay = 10.0;
  // Graph points the audio thread can re-read without allocating; a graph
  // with more keeps its previous shape there.
  static constexpr int ReservedGraphPoints = 256;

  explicit ZS_DelayPlugin(const ZPluginCreateParams& params);
  ~ZS_DelayPlugin() override;

  // The host-sync note length.
  void AnyChangeNotify() override;
  // After the base: "SelectedGraph", a sub-item per graph, "PanoramaEnabled",
  // "EQEnabled", "Analyzer".
  void Store(ZXmlStore& store) override;
  // One frame: spectra of every channel in, spectra out (size = N).
  void ProcessBasicPlugin(float** inputs, float** outputs, int size) override;
  void ProcessUpdate() override;
  void InitializePluginFeatures() override;
  void SetupBasicPlugin() override;
  // Ten seconds: echoes are not cut by the sleep on silence.
  int GetSilenceDetectionSamples() override;
  // Feeds the analyser while the window shows or it runs hidden.
  void ProcessRawOutputSamples(float** inputs, float** outputs, int samples) override;
  // The axis renderers and unit texts of the editor showing graph (a
  // Graph; others leave the editor as it is). User-interface thread.
  void SetGraphAxes(ZGraphEditor& editor, int graph);

  // The delay asked for with the host transport of state, in samples at
  // the processing rate: half the synchronised cycle (0 without a tempo,
  // then 1) or "Delay", at least 1.
  int GetDelaySamples(const ZMIDIState& state) const;
  // The spacing of the echoes that delay gives: the delay itself from one
  // hop on, while the ring holds it; one hop below that, whole frames
  // for a delay longer than the ring (10 s). Audio thread, or any thread
  // while no block runs.
  int GetEchoSamples(const ZMIDIState& state) const;

  // Whole frames of delay in use and ring frames held (tests read them).
  int GetRingSize() const { return mRingSize; }
  int GetRingFramesHeld() const { return mRing.GetCount(); }

  ZParameterGroup Globals;
  ZParameterDoubleT<ZValuePercents, double> DryWet;
  ZParameterGainT<ZValueGainCO> Gain;
  ZParameterDoubleT<ZPrivate::ZValueTimeMSPower2, double> Delay;
  ZParameterDoubleT<ZValueVolume, double> Feedback;
  ZParameterDoubleT<ZValuePercents, double> MicroDelay;
  ZParameterStringList Mode;
  ZParameterGroup TransformationEnabled;
  ZParameterBool KeepAbove20k;
  ZParameterDoubleT<ZValuePercents, double> Transform;
  ZParameterDoubleT<ZValuePercents, double> Variate;
  ZParameterDoubleT<ZValuePitch, double> PitchShift;
  ZParameterDoubleT<ZPrivate::ZValueFrequencyShift1000, double> FreqShift;
  ZParameterDoubleT<ZValuePercents, double> KeepFormants;
  ZParameterDoubleT<ZValuePitch, double> FormantShift;

  ZEnvelope Envelopes[GraphCount];
  ZEnvelopeComputer Computers[GraphCount];
  ZParameterExtEnvelope EnvelopeSets[GraphCount];
  ZAudioPluginHostSync Sync;
  // The axes of the graph editors, each renderer with its own lock: log
  // frequency 20 Hz ... 20 kHz, dB volume over the square-root scale of a
  // squared gain, two percent axes 0 ... 100 % labelled every 20.
  ZAxisRendererFrequencyLn FrequencyAxis{20, 20000};
  ZAxisRendererVolumedB VolumeAxis{0};
  ZAxisRendererPercents PercentAxis;
  ZAxisRendererPercents PercentAxis2;
  ZSpectralAnalyzerAdvancedT<float, 1024> Analyzer;
  // Editor state, kept by Store.
  int32 SelectedGraph = 0;
  char PanoramaEnabled = 0;
  char EQEnabled = 0;

private:
  void Transformation(float** outputs, int size, double sampleRate, int hop) noexcept;

  ZSpectralFrameList mRing;
  int32 mRingSize = 0;
  int32 mWrite = 0;
  ZSpectralChannels mChannels;
  ZSpectralRandom mRandom;
  // How many frames back each bin reads (less one), sized at set-up.
  ZStaticList<int32, 0> mBacks;
  // Where each run of bins reading one ring frame starts, and its end;
  // mRunCount runs.
  ZStaticList<int32, 0> mRuns;
  int32 mRunCount = 0;
  // The ring size the distances and runs were laid out for, and the
  // feedback and switches the gains were made for (see the frame's
  // processing: made again when the graphs were rebuilt or these moved).
  int32 mLaidRing = 0;
  double mLaidFeedback = 0.0;
  bool mLaidEQ = false, mLaidPanorama = false;
  // The delay, feedback, equalisation and panorama graphs per bin, from
  // the last build of their evaluators.
  ZStaticList<double, 0> mCurves;
  bool mCurvesValid = false;
  ZStaticList<float, 0> mFeedbackGains;
  ZStaticList<float, 0> mEQGains;
  ZStaticList<float, 0> mPanorama;
  ZStaticList<float, 0> mPhaseFactors;
  // The factors of the two frames a delay beyond whole frames blends,
  // each 2 x half floats, made for mLaidRest samples at mLaidRestHop (0:
  // not made since set-up).
  ZStaticList<float, 0> mRestFactors;
  int32 mLaidRest = 0, mLaidRestHop = 0;
  // Envelope ratio of each bin times its magnitude while formants are not
  // kept (the ratio's bin then does not depend on the destination), and
  // the bin of each ratio's numerator.
  ZStaticList<double, 0> mRatios;
  ZStaticList<int32, 0> mEnvelopeBins;
  // The formant ratio and bin count the numerator bins were made for (a
  // count of 0 until they are made, and again after every set-up).
  double mEnvelopeBinsRatio = 0.0;
  int32 mEnvelopeBinsHalf = 0;
  // Every placed peak of a frame's channel without formant keeping: where
  // its region starts and ends, its move, phase change and gain, all taken
  // before any spreading, which then writes the voice's phases in place.
  ZStaticList<int32, 0> mPlacedStarts, mPlacedEnds, mPlacedMoves;
  ZStaticList<double, 0> mPlacedDeltas, mPlacedGains;
};

/*
 * Runs audio through an optional compressor, a saturation curve, clipping, generated harmonics and
 * the inverse of the compression, then the output gain. The chain is one function,
 * ProcessSaturator, with two callers: ProcessBasicPlugin passes the plug-in's own mVoice,
 * ProcessVoice passes separately allocated voices when a modulation manager is present.
 * InitializePluginFeatures comes first, because its flags choose between the full and the reduced
 * variant; SetupBasicPlugin then sizes scratch memory and per-channel states. AnyChangeNotify
 * rebuilds the compander and publishes mode and threshold through atomics, from which the editor
 * draws its own copy of the curve.
 */
#include "modules/ZSaturatorPlugin.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <new>

#include "dsp/ZPhaseShifter.h"
#include "dsp/kernels/ZArrayGain.h"
#include "modules/ZModuleParameters.h"

namespace {
// dB to natural log: g dB is exp(g * k).
constexpr double SaturatorDbToLog = 0.11512925464970228;
// A compander ratio this close to 20 means infinite.
constexpr double SaturatorInfiniteRatio = 1.7e308;
// The compander panel's colour.
constexpr ZColor SaturatorCompanderColor{127, 93, 0, 255};

// Start and per-sample step of a value that ramps over the block when it
// moved by 1e-10 or more since the last block; previous follows it.
bool SaturatorRamp(double value, double& previous, int samples, double& start, double& step) {
  // Going from 0 to 1 over 4 samples gives start 0 and step 0.25, so the samples see 0, 0.25, 0.5
  // and 0.75 and the next block starts at 1. A smaller move leaves previous alone, so slow drift
  // adds up until it crosses the limit. samples must not be zero.
  if (std::fabs(value - previous) >= 1e-10) {
    start = previous;
    step = (value - previous) / samples;
    previous = value;
    return true;
  }
  start = value;
  step = 0.0;
  return false;
}

// Works in place on full scale, -1 to 1. Both clipper positions in ProcessSaturator use it, and at
// most one of them runs in a block.
void SaturatorLimit(float** channels, int count, int samples) {
  for (int c = 0; c < count; ++c) ZArray_Limit_FloatPtr(channels[c], channels[c], samples, -1.0f, 1.0f);
}
}  // namespace

// --- Voice --------------------------------------------------------------------------------

ZSaturatorPlugin::ZVoice::ZVoice() { Saturation.Initialize(0, 0.0, true, true); }

// Grows but never shrinks, and allocates, so it belongs to set-up and voice allocation. A request
// for zero channels still reserves one.
void ZSaturatorPlugin::ZVoice::Reserve(int channels) {
  channels = std::max(channels, 1);
  if (channels <= Capacity) return;
  SaturationStates.reset(new ZSaturationState[size_t(channels)]);
  FollowerStates.reset(new ZDynamicsProcessor::State[size_t(channels)]);
  Capacity = channels;
  // The new states are not initialised for use yet. With Count at 0 ProcessSaturator returns at
  // once, until Setup has run.
  Count = 0;
}

// Restarts the voice without allocating: Count is cut to Capacity, so channels beyond the last
// Reserve are left out instead of overrunning the arrays. The followers are initialised from the
// compander processor, which therefore has to be built before.
void ZSaturatorPlugin::ZVoice::Setup(ZSaturatorPlugin& plugin) noexcept {
  Count = std::min(std::max(plugin.GetChannelCount(), 0), Capacity);
  for (int c = 0; c < Count; ++c) {
    SaturationStates[c] = ZSaturationState();
    plugin.mCompanderProcessor.InitializeState(FollowerStates[c]);
  }
}

// --- Construction and features ----------------------------------------------------------

ZSaturatorPlugin::ZSaturatorPlugin(const ZPluginCreateParams& params) : ZAudioPlugin(params), Harmonic2(-1.0, 1.0),
      Harmonic3(-1.0, 1.0), Harmonic4(-1.0, 1.0), Harmonic5(-1.0, 1.0) {
  InitializePluginID(ZStringT<60>("Ombrisk"), ZStringT<60>("Distortion"));
  SetFurtherNames(ZStringT<60>("Faldren"));
  SetOption(OptionGainReductionReport, true);
  SetOption(OptionLevelDetector, true);
  SetOption(OptionCeilingDeclared, true);
}

ZSaturatorPlugin::~ZSaturatorPlugin() = default;
ZSaturatorPluginBasic::~ZSaturatorPluginBasic() = default;

// Selects the voiced path. When true, gain and mix are applied by ProcessVoice, mVoice is not set
// up and the meters stay off.
bool ZSaturatorPlugin::IsModulated() const {
  const ZInstrumentSettings* settings = GetInstrumentSettings();
  return settings && settings->ModulationManager;
}

bool ZSaturatorPlugin::MetersOn() const {
  return ZAudioPlugin_Meters && !IsModulated() && HasOption(OptionGainReductionReport);
}

void ZSaturatorPlugin::InitializePluginFeatures() {
  ZAudioPlugin::InitializePluginFeatures();
  const ZPlugin* parent = GetParentPlugin();
  // CompareCS returns 0 on a match, so this holds for a parent with exactly that ID. A modulated
  // instance never counts as hosted, whatever its parent.
  const bool hosted =
      !IsModulated() && parent && parent->GetPluginID().CompareCS(ZStringT<60>("FaldrenMB")) == 0;
  // The four flags move together, and CeilingMode is their opposite. Code below relies on this:
  // InputGain, for example, is registered without CeilingMode and read for processing with
  // FullFeatures.
  ShowCurve = FullFeatures = ClipOptions = CompanderAvailable = hosted ? 0 : 1;
  CeilingMode = hosted ? 1 : 0;
  const double r = GetGainRange();

  if (!CeilingMode) {
    ZModuleRegister(*this, InputGain, -r, r, 0.0, "Gain", "Gain", "<name>Input gain</name> defines the input gain.");
    InputGain.SetShortName("Input");
    ZModuleRegister(*this, OutputGain, -r, r, 0.0, "Output gain", "OutputGain",
                    "<name>Output gain</name> defines the gain applied to the output.");
    OutputGain.SetShortName("Output");
  } else {
    // The range ends at 0 dB, so in this mode the gain can only lower the signal. That is what
    // lets ProcessBasicPlugin report the same value as the ceiling.
    OutputGain.Value.Origin = 1.0;
    ZModuleRegister(*this, OutputGain, -r, 0.0, 0.0, "Ceiling", "OutputGain",
                    "<name>Ceiling</name> defines the gain applied to the output after the saturation, hence this "
                    "is the maximal level that the output can reach.");
  }
  ZModuleRegister(*this, DryWet, 0.0, 1.0, CeilingMode ? 0.2 : 1.0, "Dry/Wet", "depth",
                  "<name>Dry/Wet</name> defines ratio between dry and wet signals. 100% means fully processed, 0% "
                  "means no processing at all.");
  // The lower bound is tiny but above zero. The parameter is an amplitude; its readers square it
  // before handing it to the curve, so 0.5 becomes 0.25.
  ZModuleRegister(*this, Threshold, 1e-40, 1.0, 1e-40, "Threshold", "threshold",
                  "<name>Threshold</name> determines the minimal signal level above which the effect starts to "
                  "apply. By lowering the threshold you increase loudness and also distortion.");
  ZModuleRegister(*this, EvenHarmonics, 0.0, 5.0, 0.5, "Even harmonics", "evenharmonics",
                  "<name>Analog</name> determines the amount of even harmonics added to the signal in addition to "
                  "the main saturation, which is typical for analogue saturation. The amount of the harmonics is "
                  "dependent on the saturation signal, unlike the full harmonic control in the "
                  "<reference>Harmonics</reference> panel, which is completely independent of the actual "
                  "saturation processing.");
  EvenHarmonics.SetShortName("Analog");
  // The reduced variant leaves the last mode out of the list. It also never consults
  // SaturationEnabled, so there the curve runs in every block.
  Mode.SetNames(ZSaturationMode::Names, FullFeatures ? ZSaturationMode::Count : ZSaturationMode::Count - 1);
  Mode.SetE(this, "Mode", "mode",
            FullFeatures ? ZStringT<4>("<name>Mode</name> defines the limiting shape. When disabled the whole "
                                       "saturation unit is disabled leaving only the harmonics processor.")
                         : ZStringT<4>("<name>Mode</name> defines the limiting shape."),
            0);
  if (ClipOptions) {
    Clip.SetB(this, "Enable clipping", "Clip",
              "<name>Enable clipping</name> activates the clipper performed after the saturation and before the "
              "harmonics generator.",
              true);
    ClipAtEnd.SetB(this, "Clipping at the end", "ClipAtEnd",
                   "<name>Clipping at the end</name> makes the optional clipping performed at the end of the "
                   "signal chain as opposed to after saturation.",
                   false);
    Clip.SetVersion(110000);
    ClipAtEnd.SetVersion(140400);
  }
  if (FullFeatures) {
    Antialiasing.SetB(this, "Antialiasing", "Antialiasing",
                      "<name>Antialiasing</name> activates the integrated antialiasing system which lowers the "
                      "level of aliasing without the need for oversampling.",
                      true);
    Harmonics.SetG(this, "Harmonics", "Harmonics",
                   "<name>Harmonics panel</name> provides a generator of additional harmonics. This processing is "
                   "applied after the saturation. It is well-known phenomenon, that transistors and digital shaping "
                   "devices generate only odd harmonics (3rd, 5th), while tubes, tapes and other nonlinear analog "
                   "devices create even harmonics (2nd, 4th) too.",
                   false, false);
    ZModuleRegister(*this, HarmonicsGain, -r, r, 0.0, "Gain", "HGain",
                    "<name>Gain</name> defines the input gain when the harmonics control is enabled. It may come in "
                    "handy as the character of each harmonic depends on the input level and also the clipper being "
                    "the last module in the plugin could cause hard digital distortion if overdriven by generated "
                    "harmonics.");
    struct HarmonicItem {
      ZParameterDoubleT<ZValuePercentsCO, double>* parameter;
      const char* name;
      const char* identifier;
      const char* help;
    };
    const HarmonicItem harmonics[] = {
        {&Harmonic2, "2nd", "H2", "<name>2nd</name> controls the amount of 2nd harmonic typical for tubes."},
        {&Harmonic3, "3rd", "H3", "<name>3rd</name> controls the amount of 3rd harmonic typical for transistors."},
        {&Harmonic4, "4th", "H4", "<name>4th</name> controls the amount of 4th harmonic typical for tubes."},
        {&Harmonic5, "5th", "H5", "<name>5th</name> controls the amount of 5th harmonic typical for transistors."}};
    for (const HarmonicItem& h : harmonics) {
      h.parameter->Value.Origin = 0.5;
      ZModuleRegister(*this, *h.parameter, -1.0, 1.0, 0.0, h.name, h.identifier, h.help);
    }
    for (ZParameter* p : std::initializer_list<ZParameter*>{&Harmonics, &HarmonicsGain, &Harmonic2, &Harmonic3,
                                                            &Harmonic4, &Harmonic5})
      p->SetVersion(6);
  }
  if (CompanderAvailable) {
    Compander.SetG(this, "Compander", "EnableCompander",
                   "<name>Compander panel</name> controls the integrated compander dynamics section, which works "
                   "like this: a compressor processes the input so that the levels are more stable for the "
                   "saturation section and afterwards the compressor effect is undone. This feature greatly "
                   "improves the saturation stability and produces sort of analogue behaviour, which is generally "
                   "dynamic.",
                   false, false);
    ZModuleRegister(*this, CompanderDryWet, 0.0, 1.0, 1.0, "Dry/Wet", "CompanderDryWet",
                    ZStringT<4>(ZModuleHelp("Comp_DryWet")));
    CompanderOutput.Value.Origin = 0.5;
    ZModuleRegister(*this, CompanderOutput, -20.0, 20.0, 0.0, "Output", "CompanderOutput",
                    "<name>Output gain</name> defines the power modification applied to the output signal. The "
                    "compressor generally lowers the level, it is reasonable to amplify the output, so that the "
                    "saturator can produce the desired effect. Since the gain is undone by the compander output, it "
                    "mostly controls the amount of saturation actually.");
    ZModuleRegister(*this, CompanderThreshold, double(0.01f), 1.0, 0.1, "Threshold", "CompanderThreshold",
                    ZStringT<4>(ZModuleHelp("D_Threshold")));
    // The top of this range, 20, is also the default and is not used as a ratio of 20:
    // BuildCompander turns it into an infinite one.
    ZModuleRegister(*this, CompanderRatio, 1.0, 20.0, 20.0, "Ratio", "CompanderRatio",
                    ZStringT<4>(ZModuleHelp("D_Ratio")));
    ZModuleRegister(*this, CompanderAttack, 0.0, 1.0, 0.01, "Attack", "CompanderAttack",
                    ZStringT<4>(ZModuleHelp("D_Attack")));
    ZModuleRegister(*this, CompanderRelease, 0.001, 10.0, 0.1, "Release", "CompanderRelease",
                    ZStringT<4>(ZModuleHelp("D_Release")));
    Compander.SetColor(SaturatorCompanderColor);
    for (ZParameter* p : std::initializer_list<ZParameter*>{&Compander, &CompanderDryWet, &CompanderOutput,
                                                            &CompanderThreshold, &CompanderRatio, &CompanderAttack,
                                                            &CompanderRelease})
      p->SetVersion(140500);
  }
  // These three are the parameters that ProcessVoicesBefore prepares and ProcessVoice applies per
  // voice. Enabling modulation on another one needs matching steps in both.
  if (ZInstrumentSettings* settings = GetInstrumentSettings(); settings && settings->ModulationManager) {
    InputGain.EnableModulation(*settings->ModulationManager);
    OutputGain.EnableModulation(*settings->ModulationManager);
    DryWet.EnableModulation(*settings->ModulationManager);
  }
  // Read per block; nothing to recompute when they move.
  for (ZParameterWithGUI* p : {static_cast<ZParameterWithGUI*>(&InputGain),
                               static_cast<ZParameterWithGUI*>(&OutputGain), static_cast<ZParameterWithGUI*>(&DryWet),
                               static_cast<ZParameterWithGUI*>(&EvenHarmonics)})
    p->SetSetting(ZParameter::NotifyPlugin, false);

  // Declares full scale until the first block has run; from then on ProcessBasicPlugin updates the
  // value after each block.
  if (CeilingMode) SetCeiling(1.0);
  // The ramps start from the current settings. Without this the first block would glide from
  // whatever the fields held before.
  mPreviousMix = DryWet.GetProcessingValue();
  mPreviousGain = InputGain.GetProcessingValue();
  mPreviousEven = EvenHarmonics.GetProcessingValue();
  if (ShowCurve) {
    CurveGraph.Plugin = this;
    // The transfer curve is a thin line without a fill.
    CurveGraph.FillAlpha = 0;
    CurveGraph.LineWidth = 1;
    LevelIndicator.LineCount = 1;
    LevelIndicator.SetVisible(true);
  }
  FeaturesReady = 1;
}

// --- Curve graph ------------------------------------------------------------------------

void ZSaturatorPlugin::GraphType::Paint(ZGraphEditor& editor, ZDrawer& drawer) {
  (void)editor;
  (void)drawer;
  if (!Plugin) return;
  // The graph owns its saturation object and refreshes it from the published mode and threshold,
  // so drawing never touches the one the audio thread uses. Anti-aliasing is off, as Evaluate
  // needs a curve without memory. Full mix and no even harmonics leave the bare shape of the mode.
  Saturation.Initialize(Plugin->GetCurveMode(), Plugin->GetCurveThreshold(), true, false);
  Saturation.DryWet = 1.0f;
  Saturation.EvenHarmonics = 0.0f;
}

void ZSaturatorPlugin::GraphType::Evaluate(const double* x, double* y, int count) {
  // Without anti-aliasing the curve has no memory: one state serves all.
  ZSaturationState state;
  for (int i = 0; i < count; ++i) y[i] = Saturation.ProcessSample(state, float(x[i]));
}

void ZSaturatorPlugin::ProcessUpdate() {
  ZAudioPlugin::ProcessUpdate();
  // Without an open editor or a curve there is nothing to move. Only the indicator is invalidated,
  // not the whole graph.
  if (!ShowCurve || !CurveEditor) return;
  LevelIndicator.Values[0] = GetIndicatorPosition();
  CurveEditor->InvalidateGraphImmediately(LevelIndicator);
}

// --- Change notification and set-up ---------------------------------------------------

void ZSaturatorPlugin::AnyChangeNotify() {
  const int mode = Mode.GetIndex();
  bool antialiasing = true;
  if (FullFeatures) {
    SaturationEnabled = mode < ZSaturationMode::Disabled ? 1 : 0;
    antialiasing = Antialiasing.IsOn();
  }
  const double t = Threshold.GetProcessingValue();
  // The processing value is an amplitude and the curve takes its square. ProcessSaturator repeats
  // this initialisation per block for the voice it is given, so separately allocated voices get
  // the settings too; here the result mainly feeds the two stores below.
  mVoice.Saturation.Initialize(mode, t * t, true, antialiasing);
  // The editor's curve reads these, never the audio thread's object.
  mCurveMode.store(mVoice.Saturation.Mode, std::memory_order_relaxed);
  mCurveThreshold.store(mVoice.Saturation.Threshold, std::memory_order_relaxed);

  CompanderActive = CompanderAvailable && Compander.IsOn() ? 1 : 0;
  if (CompanderActive) {
    // The audio thread only tries the compander's lock: while another
    // thread holds it the change waits for the next block.
    ZTryLocker lock(mCompanderProcessor.synchronizer, 1);
    if (lock.IsHeld()) {
      BuildCompander();
      // The followers restart because their settings have just been replaced. In the modulated
      // case mVoice is not in use: each voice owns its followers and CreateVoice initialises them.
      if (!IsModulated())
        for (int c = 0; c < mVoice.Count; ++c) mCompanderProcessor.InitializeState(mVoice.FollowerStates[c]);
    } else {
      // Nothing has been rebuilt at this point, so the compander keeps its old settings until the
      // notification comes round again.
      SetChangePending();
    }
  }
  SetFlag(FlagEditorInvalidateRequest, true);
}

// The caller must hold the compander's lock, as both callers do: this rewrites settings and curve
// that ProcessSaturator reads under the same lock.
void ZSaturatorPlugin::BuildCompander() {
  ZDynamicsProcessor::Settings& s = mCompanderSettings;
  s.InitDefaults();
  s.Mix = 1.0;
  s.InputGain = 1.0;
  s.OutputScale = 1.0;
  s.Invert = 0;
  s.ShapeMode = 1;
  s.SampleRate = GetSampleRate();
  s.Attack = CompanderAttack.GetProcessingValue();
  s.Release = CompanderRelease.GetProcessingValue();
  const double level = CompanderThreshold.GetProcessingValue();
  // ProcessSaturator feeds the follower squared samples, so the threshold has to be squared as
  // well: a setting of 0.1 is compared as 0.01. The curve point below uses the same square.
  s.Threshold = level * level;
  s.Mix = CompanderDryWet.GetProcessingValue();
  // From dB to a factor: 20 dB gives exp(2.3026), about 10. The expansion half divides by the
  // gains this goes into, so it changes how hard the curve is driven more than the final level.
  s.OutputGain = std::exp(CompanderOutput.GetProcessingValue() * SaturatorDbToLog);
  s.AutoGain = 0.5;
  const double ratio = CompanderRatio.GetProcessingValue();
  // The compare allows for rounding at the end of the range. A ratio of 4 passes through as 4,
  // while 20 becomes 1.7e308.
  mCompanderRatio = std::fabs(ratio - 20.0) < 1e-10 ? SaturatorInfiniteRatio : ratio;
  // Rebuilt over the points of the last curve: the same count, no heap.
  ZDynamicsProcessor::ItemSettings item{level * level, mCompanderRatio, 0.0, 96.0, 1};
  ZDynamicsProcessor::CreateShape(&item, 1, nullptr, s.Shape, 20.0, 0, &mSpareShapePoints);
  mCompanderProcessor.Initialize(s);
}

void ZSaturatorPlugin::EnsureScratch(int samples) {
  const int channels = std::max(GetChannelCount(), 1);
  // For C channels the slots are: 0 to C-1 compander gains, C to 2C-1 gain reports, 2C to 3C-1 a
  // voice's scaled input, and 3C the output level for the meters. Stereo needs 7. A new use of
  // scratch needs its own slots here, since several of these are live at the same time.
  const int slots = 3 * channels + 1;
  if (samples <= mScratchBlock && slots <= mScratchSlots) return;
  // Both dimensions keep their largest value, so a shorter block later does not move the buffer or
  // change the distance between slots.
  mScratchBlock = std::max(samples, mScratchBlock);
  mScratchSlots = std::max(slots, mScratchSlots);
  mScratch.SetCountZeroIfChanged(mScratchBlock * mScratchSlots);
}

float* ZSaturatorPlugin::Scratch(int slot, int samples) noexcept {
  // Only a block longer than the set-up's longest grows the scratch.
  if (samples > mScratchBlock || slot >= mScratchSlots) {
    // Growing can throw, and this is called from noexcept code on the processing path. A failed
    // allocation becomes a null pointer, which the callers check.
    try {
      EnsureScratch(samples);
    } catch (...) {
      return nullptr;
    }
  }
  // Slots lie mScratchBlock apart, not samples apart: with a block of 1024, slot 2 starts at
  // element 2048 even if only 64 samples are asked for.
  return mScratch.GetData() + size_t(slot) * size_t(mScratchBlock);
}

void ZSaturatorPlugin::SetupBasicPlugin() {
  DestroyVoices();
  const int channels = std::max(GetChannelCount(), 1);
  // Sized for the longest block announced, and at least 1024 samples, so that processing normally
  // finds the scratch large enough and does not allocate.
  EnsureScratch(std::max({GetMaxBlockSize(), GetRequestedMaxBlockSize(), 1024}));
  if (MetersOn()) {
    if (mRMSCount < channels) {
      mInputRMS.reset(new ZRMS[size_t(channels)]);
      mOutputRMS.reset(new ZRMS[size_t(channels)]);
      mRMSCount = channels;
    }
    // Set for every detector, including those kept from an earlier set-up, because the sample rate
    // may have changed. The window is 0.1 s, or 4410 samples at 44100 Hz.
    for (int c = 0; c < mRMSCount; ++c) {
      mInputRMS[c].SetWindowSize(0.1 * GetSampleRate());
      mOutputRMS[c].SetWindowSize(0.1 * GetSampleRate());
    }
  }
  // The compander's curve and evaluator get their storage here, so that
  // the change notification only rewrites them; a curve changes its point
  // count with the threshold, so spare points wait beside it.
  if (CompanderAvailable) {
    // The compander shares the reader/writer lock a hosting plug-in gave
    // this one (none otherwise): set-up rebuilds under it, the audio
    // thread only tries it.
    mCompanderProcessor.synchronizer = dynamic_cast<ZRWLock*>(&GetStateLock());
    ZLockerT<1> lock(mCompanderProcessor.synchronizer, true, 1);
    while (mSpareShapePoints.GetCount() < 4) mSpareShapePoints.AddItem(new ZEnvelopeItem());
    BuildCompander();
  }
  // Comes after the compander is built, because Setup initialises the followers from it, and
  // Reserve precedes Setup, which cannot allocate. Modulated instances do the same two steps in
  // AllocateVoice and CreateVoice.
  if (!IsModulated()) {
    mVoice.Reserve(channels);
    mVoice.Setup(*this);
  }
}

void ZSaturatorPlugin::Store(ZXmlStore& store) { ZAudioPlugin::Store(store); }

// --- Processing -----------------------------------------------------------------------------

void ZSaturatorPlugin::ProcessBasicPlugin(float** inputs, float** outputs, int samples) {
  if (!inputs || !outputs || samples <= 0) return;
  ProcessSaturator(mVoice, inputs, outputs, samples);
  // The gain follows the clippers, so a signal limited to 1 ends up at the gain itself: -6 dB
  // leaves a peak of about 0.501. SetCeiling reports that same factor.
  ProcessGain(OutputGain, outputs, samples, 1.0);
  if (CeilingMode) SetCeiling(std::exp(OutputGain.GetProcessingValue() * SaturatorDbToLog));
}

void ZSaturatorPlugin::ProcessSaturator(ZVoice& voice, float** inputs, float** outputs, int n) noexcept {
  const int channels = std::min(GetChannelCount(), voice.Count);
  // Any growth of the scratch happens here, before pointers into it exist.
  if (channels <= 0 || n <= 0 || !Scratch(0, n)) return;
  const bool modulated = IsModulated();

  // 1. Mix and input gain ramps (the voice path applies both itself).
  double mix = 1.0, mixStep = 0.0, gain = 1.0, gainStep = 0.0;
  bool ramp = false;
  // In the modulated case mix and gain stay at 1 here, since ProcessVoice has already scaled the
  // input and blends in the dry signal afterwards. Applying them here too would count them twice.
  if (!modulated) {
    ramp = SaturatorRamp(DryWet.GetProcessingValue(), mPreviousMix, n, mix, mixStep);
    if (FullFeatures) {
      // Read before the call, because SaturatorRamp overwrites mPreviousGain with the new value.
      // The ends are turned from dB into factors separately: 0 dB gives 1 and 20 dB gives 10.
      const double previous = mPreviousGain;
      double start, step;
      if (SaturatorRamp(InputGain.GetProcessingValue(), mPreviousGain, n, start, step)) {
        gain = std::exp(previous * SaturatorDbToLog);
        gainStep = (std::exp(mPreviousGain * SaturatorDbToLog) - gain) / n;
      } else {
        gain = std::exp(start * SaturatorDbToLog);
      }
    }
  }

  // 2. Compression half of the compander: gains kept for the expansion.
  // While another thread rebuilds its curve the block goes without it.
  ZTryLocker companderLock(CompanderActive ? mCompanderProcessor.synchronizer : nullptr, 0);
  float* gains[64] = {};
  // The expansion in step 7 loops over this same count, so a channel is either compressed and
  // expanded or neither, even if the lock was missed. The lock stays held to the end of the
  // function. Channels past 64 have no entry in gains and go without the compander.
  const int companded = CompanderActive && companderLock.IsHeld() ? std::min(channels, 64) : 0;
  for (int c = 0; c < companded; ++c) {
    float* g = Scratch(c, n);
    if (!g) return;
    gains[c] = g;
    const float* in = inputs[c];
    // One buffer serves twice: it enters the follower holding the input's power and comes back
    // holding a gain per sample. It has to survive until step 7.
    for (int i = 0; i < n; ++i) g[i] = in[i] * in[i];
    mCompanderProcessor.ProcessSamples(voice.FollowerStates[c], g, n);
    float* out = outputs[c];
    for (int i = 0; i < n; ++i) out[i] = in[i] * g[i];
  }
  // From here on the chain works in place on outputs, so channels the compander did not write need
  // their input there first. Nothing is copied when the host processes in place.
  for (int c = companded; c < channels; ++c)
    if (inputs[c] != outputs[c]) std::copy_n(inputs[c], n, outputs[c]);

  // 3. Level of the curve's indicator and of the meters.
  const bool editor = ShowCurve && GetEditorWindow();
  const bool meters = MetersOn();
  float level = 0.0f;
  if (editor || meters) {
    float peak = 0.0f;
    for (int c = 0; c < channels; ++c)
      for (int i = 0; i < n; ++i) peak = std::max(peak, std::fabs(outputs[c][i]));
    // Measured ahead of the curve and with the input gain included, so it is the level at which
    // the signal enters the curve. Step 8 uses it again for its cap.
    level = float(gain) * peak;
    // Smoothed from block to block: with 0.5 stored and a new level of 1, the indicator moves to
    // 0.8 + 0.1 = 0.9.
    if (editor)
      mIndicatorPosition.store(0.8 * level + 0.19999999999999996 * mIndicatorPosition.load(std::memory_order_relaxed),
                               std::memory_order_relaxed);
  }

  // 4. The curve with its even-harmonic term, input gain and mix.
  const bool saturate = !(FullFeatures && !SaturationEnabled);
  double even = 0.0, evenStep = 0.0;
  if (saturate) {
    // The call stands to the left of the or on purpose. The other way round, a ramping mix would
    // skip it, leaving even at 0 for the block and mPreviousEven behind.
    ramp = SaturatorRamp(EvenHarmonics.GetProcessingValue(), mPreviousEven, n, even, evenStep) || ramp;
    const double t = Threshold.GetProcessingValue();
    voice.Saturation.Initialize(Mode.GetIndex(), t * t, true, FullFeatures ? Antialiasing.IsOn() : true);
    voice.Saturation.ProcessChannels(voice.SaturationStates.get(), outputs, outputs, n, channels, ramp, mix, mixStep,
                                     gain, gainStep, even, evenStep);
  }
  // Without the clip options, as when hosted, there is no switch to consult: clipping is allowed
  // and sits straight after the curve.
  const bool clipSwitch = !ClipOptions || Clip.IsOn();
  const bool clipAtEnd = ClipOptions && ClipAtEnd.IsOn();
  const bool clipNeeded = std::fabs(mix - 1.0) >= 1e-10 || even > 1e-5;

  // 5. Clipper after the curve.
  if (saturate && !clipAtEnd && clipSwitch && clipNeeded) SaturatorLimit(outputs, channels, n);

  // 6. Harmonics 2 to 5, scaled by the mix.
  if (FullFeatures && Harmonics.IsOn()) {
    ZHarmonicGenerator<5>::Settings settings;
    settings.Drive = std::exp(HarmonicsGain.GetProcessingValue() * SaturatorDbToLog);
    // Weights[k-1] belongs to harmonic k, and the first stays at 1 so the signal itself passes.
    // The others follow the mix, taken once at the block's start: a 3rd harmonic of 0.5 at a mix
    // of 0.2 gets 0.1.
    settings.Weights[0] = 1.0;
    settings.Weights[1] = Harmonic2.GetProcessingValue() * mix;
    settings.Weights[2] = Harmonic3.GetProcessingValue() * mix;
    settings.Weights[3] = Harmonic4.GetProcessingValue() * mix;
    settings.Weights[4] = Harmonic5.GetProcessingValue() * mix;
    for (int c = 0; c < channels; ++c) ZHarmonicGenerator<5>::Process<float>(settings, outputs[c], n);
  }

  // 7. Expansion half: the compression undone, never dividing by less
  // than the smallest gain.
  for (int c = 0; c < companded; ++c) {
    // A sample of 0.8 with a gain of 0.5 met the curve as 0.4; if the curve left it alone,
    // dividing by 0.5 restores 0.8. This runs after the harmonics, so they are expanded too, and
    // before the clipper at the end, which can then catch what the division raises.
    const float* g = gains[c];
    float* out = outputs[c];
    for (int i = 0; i < n; ++i) out[i] /= std::max(g[i], MinimumCompanderGain);
  }

  // 8. Gain reduction: output over input level, at most 1 (and 1 / level
  // once the level reaches full scale).
  if (meters && mRMSCount >= channels && channels <= 64) {
    float* reports[64];
    // One slot for the output levels is enough, as each channel is finished before the next
    // begins. The reports need a slot per channel because ProcessGainReport takes them together.
    float* b = Scratch(3 * channels, n);
    bool ready = b != nullptr;
    for (int c = 0; c < channels && ready; ++c) {
      float* a = Scratch(channels + c, n);
      if (!a) {
        ready = false;
        break;
      }
      reports[c] = a;
      const float g0 = float(gain);
      for (int i = 0; i < n; ++i) a[i] = std::fabs(inputs[c][i]) * g0;
      mInputRMS[c].ProcessSamplesLinear(a, a, n);
      for (int i = 0; i < n; ++i) b[i] = std::fabs(outputs[c][i]);
      mOutputRMS[c].ProcessSamplesLinear(b, b, n);
      // A level of 2 caps the report at 0.5, even if the smoothed levels suggest less reduction; a
      // level of 0.5 leaves the cap at 1.
      const float cap = level >= 1.0f ? 1.0f / level : 1.0f;
      for (int i = 0; i < n; ++i) {
        // The floors keep silence from dividing zero by zero: when both levels are below 1e-8 the
        // ratio is 1, which reads as no gain reduction.
        const float ratio = std::max(b[i], 1e-8f) / std::max(a[i], 1e-8f);
        a[i] = std::min(std::clamp(ratio, 0.0f, 1.0f), cap);
      }
    }
    if (ready) ProcessGainReport(*this, reports, n, channels);
  }

  // 9. Clipper at the end of the chain.
  if (clipAtEnd && clipSwitch && clipNeeded) SaturatorLimit(outputs, channels, n);
}

// --- Voices -----------------------------------------------------------------------------------

int ZSaturatorPlugin::AllocateVoice(ZVoiceData* voice) {
  // A null pointer only asks for the size. Otherwise the voice is constructed in the caller's
  // memory and its channel states are reserved now, so CreateVoice has nothing to allocate.
  if (voice) {
    ZVoice* made = new (voice) ZVoice();
    made->Reserve(GetChannelCount());
  }
  return int(sizeof(ZVoice));
}

bool ZSaturatorPlugin::CreateVoice(const ZVoiceInfo& info, ZVoiceData* voice) {
  (void)info;
  // Clears what an earlier use of this voice left in its curve and follower states.
  if (voice) static_cast<ZVoice*>(voice)->Setup(*this);
  return true;
}

void ZSaturatorPlugin::ProcessVoicesBefore(int samples) {
  ZAudioPlugin::ProcessVoicesBefore(samples);
  auto prepare = [](auto& parameter) {
    // A parameter without a modulation processor has no voiced block to prepare and is skipped.
    if (parameter.GetModulationProcessor()) parameter.PrepareVoicedBlock();
  };
  prepare(InputGain);
  prepare(DryWet);
  prepare(OutputGain);
}

int ZSaturatorPlugin::ProcessVoice(const ZVoiceInfo& info, ZVoiceData* data, float** inputs, float** outputs,
                                   int samples, bool first) {
  (void)first;
  if (!data || !inputs || !outputs || samples <= 0) return 0;
  ZVoice& voice = *static_cast<ZVoice*>(data);
  // Bounded by the size of the pointer array below; further channels are not processed by this
  // function.
  const int channels = std::min(GetChannelCount(), 64);
  float* scaled[64];
  for (int c = 0; c < channels; ++c) {
    // These slots lie above the compander's gains, which ProcessSaturator writes while it is still
    // reading the scaled input. Sharing slots would overwrite the input halfway through.
    scaled[c] = Scratch(2 * channels + c, samples);
    if (!scaled[c]) return 0;
  }
  // The gain is written to scratch and not over inputs, because the dry/wet step at the end reads
  // inputs again.
  ProcessVoiceGain(info, InputGain, inputs, scaled, samples, 1.0f, 2147483647);
  ProcessSaturator(voice, scaled, outputs, samples);
  ProcessVoiceGain(info, OutputGain, outputs, outputs, samples, 1.0f, 2147483647);
  ProcessVoiceDryWet(info, DryWet, inputs, outputs, samples, false);
  return 0;
}

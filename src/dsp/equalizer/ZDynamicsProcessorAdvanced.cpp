/*
 * Implements the full dynamics stage around the base gain computer: saving and loading of channel
 * linking, side-chain choice, look-ahead and attack options, set-up of the side-chain
 * preprocessor, and block processing. Initialize sets the flags that ProcessChannels reads.
 * InitializeState sizes each channel's look-ahead line from LookAheadSamples, which reads
 * sampleRate. Per block, ProcessChannels picks each channel's detector (own input or secondary
 * side chain) and runs the preprocessor into the channel's side-chain buffer. It copies any
 * detector that aliases an output, moves the audio into output (delayed or copied), then lets the
 * base class apply gain in place.
 */
#include "dsp/equalizer/ZDynamicsProcessorAdvanced.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/ZStringAndHash.h"
#include "data/ZXmlStore.h"
#include "dsp/ZDspStoreAttributes.h"

// Only grows: a buffer already holding count samples is kept, so reserving once for the longest
// block keeps ProcessChannels from growing it.
void ZDynamicsProcessorAdvanced::State::Reserve(int count) {
  ZDynamicsProcessor::State::Reserve(count);
  if (sideChainBuffer.GetCount() < count) sideChainBuffer.SetCountZeroIfChanged(count);
}

void ZDynamicsProcessorAdvanced::Create(ZModule& module) { preprocessor.Create(module); }

void ZDynamicsProcessorAdvanced::Store(ZXmlStore& store, char withSideChainFilter) {
  ZXmlItem& item = store.GetItem();
  auto key = [](const char* name) { return ZStringAndHashT<24>(ZStringT<60>(name)); };
  if (store.IsSaving()) {
    item.SetAttribute(key("LinkChannels"), ZVariant(LinkChannels));
    item.SetAttribute(key("SideChainPlay"), ZVariant(char(SideChainPlay != 0)));
    item.SetAttribute(key("SideChainSecondaryChannel"), ZVariant(char(SideChainSecondaryChannel != 0)));
    item.SetAttribute(key("LookAheadDelay"), ZVariant(int(LookAheadDelay)));
  } else {
    // Older documents without these keys keep the current values.
    if (item.HasAttribute(key("LinkChannels"))) {
      // A non-finite stored link value is ignored, so NaN or infinity never reaches the linking
      // arithmetic.
      const double v = item.GetAttribute().GetDouble();
      if (std::isfinite(v)) LinkChannels = v;
    }
    if (item.HasAttribute(key("SideChainPlay"))) SideChainPlay = item.GetAttribute().GetInt8() != 0;
    if (item.HasAttribute(key("SideChainSecondaryChannel")))
      SideChainSecondaryChannel = item.GetAttribute().GetInt8() != 0;
    if (item.HasAttribute(key("LookAheadDelay"))) LookAheadDelay = item.GetAttribute().GetInt32();
  }
  // TrueRMS defaults to on and SuperFastAttack to off; the shared flag helper handles both saving
  // and loading.
  ZDspStore::Flag(store, "TrueRMS", TrueRMS, true);
  ZDspStore::Flag(store, "SuperFastAttack", SuperFastAttack, false);
  preprocessor.Store(store, withSideChainFilter);
}

void ZDynamicsProcessorAdvanced::Reset(double rate) { preprocessor.Reset(rate); }

void ZDynamicsProcessorAdvanced::Initialize(ZDynamicsProcessor::Settings& settings) {
  settings.TrueRMS = TrueRMS;
  // With SuperFastAttack the floor is the threshold itself, otherwise zero; both settings are
  // filled in before the base Initialize receives them.
  settings.FloorLevel = SuperFastAttack ? settings.Threshold : 0.0;
  ZDynamicsProcessor::Initialize(settings);
  // disabled is read after the base call; a disabled stage keeps look-ahead off and leaves the
  // preprocessor undesigned.
  if (disabled) {
    lookAheadActive = 0;
    return;
  }
  // The side-chain equalizer shares this processor's synchronizer as its lock.
  preprocessor.SideChainEq.Lock = synchronizer;
  preprocessor.Initialize(settings.SampleRate);
  lookAheadActive = LookAheadDelay > 0;
  secondaryChannelActive = SideChainSecondaryChannel;
}

int ZDynamicsProcessorAdvanced::LookAheadSamples() const {
  // Example: at 48000 Hz the cap is 480000 samples, so a LookAheadDelay of 600000 gives 480000 and
  // a negative one gives 0. A rate below 1 counts as 1, capping at 10 samples.
  const double most = MaxLookAheadSeconds * std::max(sampleRate, 1.0);
  return int(std::clamp(double(LookAheadDelay), 0.0, most));
}

void ZDynamicsProcessorAdvanced::ResetState(State& state) {
  ZDynamicsProcessorFollower::ResetState(state);
  preprocessor.ResetState(state.preprocessor);
  state.lookAhead.Empty();
}

void ZDynamicsProcessorAdvanced::InitializeState(State& state) {
  ZDynamicsProcessorFollower::InitializeState(state);
  preprocessor.InitializeState(state.preprocessor);
  if (disabled) return;
  // A zero look-ahead empties the line instead of keeping a zero-length delay.
  const int samples = LookAheadSamples();
  if (samples > 0)
    state.lookAhead.SetCount(samples);
  else
    state.lookAhead.Empty();
}

void ZDynamicsProcessorAdvanced::ProcessChannels(float** input, float** output, float** sideChain, int n,
                                                 int channels, State** states, char gainsOnly) noexcept {
  if (n <= 0 || channels <= 0) return;
  if (disabled) {
    // Disabled: every output sample becomes the constant dryGain + gainMultiplier (or the input
    // times it), and only the first state receives null reports.
    const float g = float(dryGain + gainMultiplier);
    for (int c = 0; c < channels; ++c)
      for (int i = 0; i < n; ++i) output[c][i] = gainsOnly ? g : input[c][i] * g;
    lookAheadActive = 0;
    GenerateNullReports(*states[0], n);
    return;
  }
  // Pointer arrays: 8 inline, more channels grow them once.
  if (detectorPointers.GetCount() < channels) detectorPointers.SetCountZeroIfChanged(channels);
  if (basePointers.GetCount() < channels) basePointers.SetCountZeroIfChanged(channels);
  float** detector = detectorPointers.GetData();
  ZDynamicsProcessor::State** base = basePointers.GetData();
  for (int c = 0; c < channels; ++c) {
    // The secondary side chain is used only when it is active and an array was actually passed;
    // otherwise each channel detects on its own input.
    detector[c] = secondaryChannelActive && sideChain ? sideChain[c] : input[c];
    base[c] = states[c];
  }
  auto buffer = [&](int c) {
    ZStaticList<float, 0>& b = states[c]->sideChainBuffer;
    // Growing here allocates on the audio thread; Reserve avoids this for blocks up to the
    // reserved length.
    if (b.GetCount() < n) b.SetCountZeroIfChanged(int(ZPrivate::ListFit(n, 0)));
    return b.GetData();
  };
  const bool preprocess = preprocessor.IsEnabled() || SideChainPlay;
  if (preprocess) {
    for (int c = 0; c < channels; ++c) {
      float* b = buffer(c);
      // Side-chain listening forces the preprocessor on and disables its rectifier, so the heard
      // signal is the filtered side chain rather than its rectified level.
      preprocessor.ProcessSamples(states[c]->preprocessor, detector[c], b, n, char(!SideChainPlay));
      detector[c] = b;
    }
  }
  // A detector that is the output itself is copied first: the audio is
  // delayed in place, or (partial link) multiplied while other channels
  // still read it as their detector.
  const bool partialLink =
      channels > 1 && std::fabs(LinkChannels - 1.0) >= 1e-10 && std::fabs(LinkChannels) >= 1e-10;
  bool aliased = false;
  // Every detector is checked against every output, so a channel detecting on another channel's
  // output also counts.
  for (int c = 0; c < channels; ++c)
    for (int o = 0; o < channels; ++o) aliased = aliased || detector[c] == output[o];
  if (aliased && (lookAheadActive || (!gainsOnly && partialLink))) {
    for (int c = 0; c < channels; ++c) {
      float* b = buffer(c);
      std::memcpy(b, detector[c], size_t(n) * sizeof(float));
      detector[c] = b;
    }
  }
  // Gains only: the base call writes the gains into output, and the audio is neither delayed nor
  // copied.
  if (gainsOnly) {
    ZDynamicsProcessor::ProcessChannels(detector, output, n, channels, base, LinkChannels, 1);
    return;
  }
  // The audio must sit in output before the base call, which multiplies output in place using the
  // detector signals.
  for (int c = 0; c < channels; ++c) {
    if (lookAheadActive)
      states[c]->lookAhead.ProcessSamples(input[c], output[c], n);
    else if (input[c] != output[c])
      std::memcpy(output[c], input[c], size_t(n) * sizeof(float));
  }
  ZDynamicsProcessor::ProcessChannels(detector, output, n, channels, base, LinkChannels, 0);
  // The gain computer has already run on the detector, so reports still follow it while the
  // listener hears the filtered side chain.
  if (preprocessor.EnabledSideChain && SideChainPlay)
    for (int c = 0; c < channels; ++c)
      if (detector[c] != output[c]) std::memcpy(output[c], detector[c], size_t(n) * sizeof(float));
}

void ZDynamicsProcessorAdvanced::ProcessChannelsSilence(int n, int channels, State** states) noexcept {
  if (disabled || channels <= 0) return;
  // Only filter histories are cleared; the side-chain equalizer keeps its state.
  if (preprocessor.IsEnabled())
    for (int c = 0; c < channels; ++c) preprocessor.ClearFilterHistories(states[c]->preprocessor);
  // Fully linked channels share one envelope, so silence is reported from the first state alone;
  // otherwise each channel reports its own.
  if (std::fabs(LinkChannels - 1.0) < 1e-10) {
    reportChannels = 1;
    ProcessSamplesSilence(*states[0], n);
  } else {
    reportChannels = channels;
    for (int c = 0; c < channels; ++c) ProcessSamplesSilence(*states[c], n);
  }
}

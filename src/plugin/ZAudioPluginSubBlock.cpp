// The sequence of one sub-block (modulators, change notification, the
// plug-in's processing, analysers) and the user-interface side that shows
// what the audio side produced.
#include <algorithm>

#include "accelerate/vDSP.h"
#include "gui/ZControl.h"
#include "plugin/arp/ZArp.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZCustomPluginData.h"
#include "plugin/lfo/ZLFO.h"
#include "plugin/ZMultiParameter.h"

namespace {
// Each group's phase moves on to the one computed for it last; a rate
// change that not every member took over is forgotten.
void AdvancePhaseGroups(ZPluginShared& shared) {
  for (ZPluginPhaseGroup& group : shared.PhaseGroups) {
    if (group.CallCounter < group.Marker) group.Update = false;
    group.StartPhase = group.NextPhase;
    group.CallCounter = 0;
  }
}
}  // namespace

void ZAudioPlugin::ProcessAudio(float** inputs, float** outputs, int samples) {
  bool processed = false;
  const bool ok = ZGuard("ZAudioPlugin::ProcessAudio", [&] {
    ProcessAudio_Prepare(inputs, samples);
    if (IsChangePending()) {
      ClearChangePending();
      AnyChangeNotify();
    }
    ProcessBasicPlugin(inputs, outputs, samples);
    processed = true;
    ProcessAudio_Finish(outputs, samples);
  });
  // Outputs the plug-in never wrote still hold what the host left there.
  if (!ok && !processed && outputs) {
    const int S = GetBusStride();
    for (int b = 0; b < mOutputBusCount; ++b)
      for (int c = 0; c < mProcessingChannels; ++c)
        if (float* out = outputs[b * S + c]) vDSP_vclr(out, 1, vDSP_Length(std::max(samples, 0)));
  }
}

void ZAudioPlugin::ProcessAudio_Prepare(float** inputs, int samples) {
  // A hosted plug-in's groups belong to its host, which advances them.
  if (&GetShared() == &GetOwnShared()) AdvancePhaseGroups(GetShared());
  ZGuard("ZAudioPlugin::ProcessAudio_Prepare", [&] {
    if (mLFOsToRun) {
      for (ZLFO* lfo : mLFOs)
        if (lfo->IsEnabled()) lfo->Process(inputs, samples, GetChannelCount());
    }
    // A target save or restore that found the target lock busy.
    for (ZLFO* lfo : mLFOs) lfo->RunPendingEnableChange();
    if (mMetersToProcess)
      for (ZMultiParameter* multi : mMultiParameters) multi->ProcessMetersBeforeAudioProcessing(samples);
    if (mMultiParametersToProcess)
      for (ZMultiParameter* multi : mMultiParameters) multi->ProcessBeforeAudioProcessing(samples);
    if (mArp) mArp->Process(samples);
  });
}

void ZAudioPlugin::ProcessAudio_Finish(float** outputs, int samples) {
  (void)outputs;
  (void)samples;
  if (HasOption(OptionSecondPhaseAdvance)) AdvancePhaseGroups(GetShared());
  // Most plug-ins have no analysers: the call, which saves registers before
  // it can tell, only for those that have.
  if (mCustomData) ZGuard("ZAudioPlugin::ProcessAudio_Finish", [&] { ProcessCustomAnalyzers(); });
}

void ZAudioPlugin::ProcessCustomAnalyzers() {
  ZCustomPluginData* data = mCustomData.get();
  if (!data || !data->AnalyzersActive) return;
  // The editor holds the lock briefly; a busy block keeps its samples for
  // the next one.
  ZTryLocker lock(data->Lock, 1);
  if (!lock.IsHeld() || !data->AnalyzersActive) return;
  ZPluginFeedbackState* feedback = GetShared().Feedback.get();
  if (!feedback) return;
  const int channels = std::clamp(GetChannelCount(), 0, ZPluginFeedbackState::MaxAudioChannels);
  for (int i = 0; i < ZCustomPluginData::AnalyzerSlotCount && i < ZPluginFeedbackState::ChannelCount; ++i) {
    auto& analyzer = data->Analyzers[i];
    auto& tuner = data->Tuners[i];
    if (!analyzer && !tuner) continue;
    ZPluginFeedbackState::Channel& slot = feedback->Channels[i];
    if (slot.Count > 0) {
      float* array[ZPluginFeedbackState::MaxAudioChannels] = {};
      int count = slot.Count;
      for (int c = 0; c < channels; ++c) {
        array[c] = slot.Buffers[c].GetData();
        count = std::min(count, slot.Buffers[c].GetCount());
      }
      if (analyzer && channels > 0) analyzer->Process(array, array, array, count, channels);
      if (tuner && channels > 0) tuner->Process(array[0], count);
    }
    slot.Count = 0;
    slot.ChannelCount = 0;
  }
}

void ZAudioPlugin::UpdateCustomAnalyzers() {
  ZCustomPluginData* data = mCustomData.get();
  if (!data || !data->AnalyzersActive) return;
  ZLockerT<1> lock(data->Lock, true, 1);
  for (int i = 0; i < ZCustomPluginData::AnalyzerSlotCount; ++i) {
    auto& analyzer = data->Analyzers[i];
    if (!analyzer || !(analyzer->Enabled || analyzer->IsRunning())) continue;
    analyzer->InvalidateListeners();
    if (auto& tuner = data->Tuners[i]) tuner->Invalidate();
  }
}

void ZAudioPlugin::OnTimer() {
  if (GetOpenEditorControl()) ProcessUpdate();
}

void ZAudioPlugin::ProcessUpdate() {
  if (GetOpenEditorControl() && GetProcessingSampleRate() >= 1.0) {
    for (ZLFO* lfo : mLFOs) lfo->ProcessUpdate();
    ZGuard("ZAudioPlugin::ProcessUpdate", [&] { UpdateCustomAnalyzers(); });
  }
  if (HasFlag(FlagEditorInvalidateRequest)) {
    SetFlag(FlagEditorInvalidateRequest, false);
    InvalidateEditor();
  }
}

void ZAudioPlugin::DestroyVoices() {
  if (mArp) mArp->Initialize();
}

// The analysers a sub-block feeds and the user-interface side that shows
// what the audio side produced (the sub-block sequence itself is in
// ZAudioPluginProcess.cpp, with the road that runs it).
#include <algorithm>

#include "accelerate/vDSP.h"
#include "gui/ZControl.h"
#include "plugin/arp/ZArp.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZCustomPluginData.h"
#include "plugin/lfo/ZLFO.h"
#include "plugin/ZMultiParameter.h"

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

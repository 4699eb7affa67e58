// The sub-plug-in host: the fan-outs of the plug-in chain over the hosted
// modules and the unique slot names.
#include "product/ZAudioPluginWithFX.h"

#include <algorithm>

#include "accelerate/vDSP.h"
#include "dsp/kernels/ZArrayGain.h"
#include "core/ZException.h"

ZAudioPluginWithFX::ZAudioPluginWithFX(const ZPluginCreateParams& params) : ZAudioPlugin(params) {}

ZAudioPluginWithFX::~ZAudioPluginWithFX() { DeleteSubPlugins(); }

void ZAudioPluginWithFX::DeleteSubPlugins() {
  // From the end, each slot leaving the list itself, so that a module's
  // destruction never sees a slot that is already gone.
  while (mSubPlugins.GetCount() > 0) delete mSubPlugins[mSubPlugins.GetCount() - 1];
}

ZStringT<60> ZAudioPluginWithFX::GetUniqueSubPluginFullName(const ZStringT<60>& base) const {
  for (int k = 1;; ++k) {
    ZStringT<60> digits;
    digits.InitializeInt(k, 10);
    ZStringT<60> candidate(base);
    candidate << ZStringT<60>(" ") << digits;
    bool used = false;
    for (ZSubPlugin* slot : mSubPlugins) used = used || slot->GetFullName().Compare(candidate) == 0;
    if (!used) return candidate;
  }
}

ZAudioPluginWithFX::ZSubPlugin* ZAudioPluginWithFX::FindSlotOf(ZAudioPlugin& source) const {
  const int index = source.GetSubPluginIndex();
  if (index >= 0 && index < mSubPlugins.GetCount() && &mSubPlugins[index]->GetModule() == &source)
    return mSubPlugins[index];
  for (ZSubPlugin* slot : mSubPlugins)
    if (&slot->GetModule() == &source) return slot;
  return nullptr;
}

// --- Life cycle and set-up ------------------------------------------------------------

void ZAudioPluginWithFX::DestroyPlugin() {
  ZAudioPlugin::DestroyPlugin();
  DeleteSubPlugins();
}

void ZAudioPluginWithFX::GetAudioPluginList(ZPointerList<ZAudioPlugin, 0>& list) {
  list.Add(this);
  for (ZSubPlugin* slot : mSubPlugins) list.Add(&slot->GetModule());
}

void ZAudioPluginWithFX::Setup_Locked() {
  ZAudioPlugin::Setup_Locked();
  for (int i = 0; i < mSubPlugins.GetCount(); ++i) {
    mSubPlugins[i]->GetModule().SetSubPluginIndex(i);
    mSubPlugins[i]->Setup();
  }
  Setup_AfterSubPlugins();
}

void ZAudioPluginWithFX::DisableNeedReportLatency() {
  ZAudioPlugin::DisableNeedReportLatency();
  for (ZSubPlugin* slot : mSubPlugins) slot->GetModule().DisableNeedReportLatency();
}

void ZAudioPluginWithFX::UpdateMaxBlockSize() {
  ZAudioPlugin::UpdateMaxBlockSize();
  int limit = GetMaxBlockSize();
  for (ZSubPlugin* slot : mSubPlugins) limit = std::min(limit, slot->GetModule().GetRequestedMaxBlockSize());
  SetMaxBlockSize(std::max(limit, 1));
}

// --- Sleep on silence and the tail ---------------------------------------------------

int ZAudioPluginWithFX::GetSilenceDetectionSamples() {
  int samples = 0;
  for (ZSubPlugin* slot : mSubPlugins)
    if (slot->IsRelevantForSleepOnSilence())
      samples = std::max(samples, slot->GetModule().GetSilenceDetectionSamples());
  return samples;
}

bool ZAudioPluginWithFX::IsFinishedReady() {
  for (ZSubPlugin* slot : mSubPlugins) {
    if (!slot->IsRelevantForSleepOnSilence() || !slot->Enabled.IsOn()) continue;
    ZAudioPlugin& module = slot->GetModule();
    const ZParameterBool* bypass = module.GetBypassParameter();
    if (bypass && bypass->IsOn()) continue;
    if (!module.IsFinishedReady()) return false;
  }
  return true;
}

void ZAudioPluginWithFX::PerformDetectSleepOnSilenceAvailable() {
  ZAudioPlugin::PerformDetectSleepOnSilenceAvailable();
  if (!HasOption(OptionSleepOnSilenceAvailable)) return;
  for (ZSubPlugin* slot : mSubPlugins) {
    if (!slot->IsRelevantForSleepOnSilence()) continue;
    ZAudioPlugin& module = slot->GetModule();
    module.PerformDetectSleepOnSilenceAvailable();
    if (!module.HasOption(OptionSleepOnSilenceAvailable)) {
      SetOption(OptionSleepOnSilenceAvailable, false);
      return;
    }
  }
}

// --- Updates and reports -----------------------------------------------------------------

void ZAudioPluginWithFX::ProcessUpdate() {
  ZGuard("ZAudioPluginWithFX::ProcessUpdate", [this] {
    ZAudioPlugin::ProcessUpdate();
    for (ZSubPlugin* slot : mSubPlugins) slot->GetModule().ProcessUpdate();
  });
}

void ZAudioPluginWithFX::ProcessGainReport(ZAudioPlugin& source, float** channels, int samples, int count) {
  if (mSubPlugins.GetCount() == 0) return;
  ZSubPlugin* slot = FindSlotOf(source);
  if (!slot) return;
  float value = 1.0f;
  bool any = false;
  for (int ch = 0; channels && ch < count; ++ch) {
    if (!channels[ch]) continue;
    float smallest = 0.0f;
    vDSP_minv(channels[ch], 1, &smallest, vDSP_Length(std::max(samples, 0)));
    value = any ? std::min(value, smallest) : smallest;
    any = true;
  }
  if (!any || samples <= 0) value = 1.0f;
  source.UpdateMeterGRParameter(slot->MeterGainReduction, value, samples);
}

void ZAudioPluginWithFX::ProcessLevelDetectorReport(ZAudioPlugin& source, float** channels, int samples,
                                                    int count) {
  if (mSubPlugins.GetCount() == 0) return;
  ZSubPlugin* slot = FindSlotOf(source);
  if (!slot) return;
  float value = 0.0f;
  for (int ch = 0; channels && ch < count; ++ch) {
    if (!channels[ch]) continue;
    value = std::max(value, ZArray_MaxAbs_FloatPtr(channels[ch], samples));
  }
  source.UpdateMeterParameter(slot->MeterLevelDetector, value, samples);
}

void ZAudioPluginWithFX::DestroyVoices() {
  for (ZSubPlugin* slot : mSubPlugins) slot->GetModule().DestroyVoices();
  ZAudioPlugin::DestroyVoices();
}

// --- Parameters and parameter sets ----------------------------------------------------

void ZAudioPluginWithFX::AddParameters() {
  ZAudioPlugin::AddParameters();
  for (ZSubPlugin* slot : mSubPlugins) {
    const ZStringT<60> name = slot->GetFullName();
    slot->AddParameters(*this, name);
    AddSubPluginParameters(slot->GetModule(), name, HasHostFlag(HostFlagHideSubPluginParameters) ? 1 : 0);
  }
}

bool ZAudioPluginWithFX::IsParameterAttached(ZParameter& parameter) {
  if (ZAudioPlugin::IsParameterAttached(parameter)) return true;
  for (ZSubPlugin* slot : mSubPlugins)
    if (slot->GetModule().IsParameterAttached(parameter)) return true;
  return false;
}

bool ZAudioPluginWithFX::DetectAssignable() {
  bool any = ZAudioPlugin::DetectAssignable();
  for (ZSubPlugin* slot : mSubPlugins) any = slot->GetModule().DetectAssignable() || any;
  return any;
}

void ZAudioPluginWithFX::UpdateParameterSetRecursive() {
  for (ZSubPlugin* slot : mSubPlugins) slot->GetModule().RequestUpdateParameterSet(0);
  RequestUpdateParameterSet(0);
}

bool ZAudioPluginWithFX::UpdateParameterSet() {
  bool changed = ZAudioPlugin::UpdateParameterSet();
  for (ZSubPlugin* slot : mSubPlugins) changed = slot->GetModule().UpdateParameterSet() || changed;
  return changed;
}

void ZAudioPluginWithFX::LoadUpdate() {
  for (ZSubPlugin* slot : mSubPlugins) slot->GetModule().LoadUpdate();
  ZAudioPlugin::LoadUpdate();
}

void ZAudioPluginWithFX::LoadUpdateGUI() {
  for (ZSubPlugin* slot : mSubPlugins) slot->GetModule().LoadUpdateGUI();
  ZAudioPlugin::LoadUpdateGUI();
}

void ZAudioPluginWithFX::GetMissingFileList(ZStringList& files) {
  for (ZSubPlugin* slot : mSubPlugins) slot->GetModule().GetMissingFileList(files);
}

bool ZAudioPluginWithFX::RelocateMissingFiles(ZHashMapStringToString& map, ZProgressWindowOrBar& progress) {
  int relocated = 0;
  for (ZSubPlugin* slot : mSubPlugins) relocated += slot->GetModule().RelocateMissingFiles(map, progress) ? 1 : 0;
  return relocated != 0;
}

// The modular base: module types with their aliases, and the voices of a
// host whose plan is made of modules.
#include "product/ZAudioPluginModularBase.h"

#include <algorithm>

#include "core/ZLock.h"

ZAudioPluginModularBase::ZAudioPluginModularBase(const ZPluginCreateParams& params) : ZAudioPluginWithFX(params) {}

ZAudioPluginModularBase::~ZAudioPluginModularBase() {
  mLegacyAliases.Clear();
  mAliases.Clear();
  mDescriptors.Clear(0, 1);
  // The slots go before the descriptors they were made from are gone from
  // any caller's view; their modules never read a descriptor.
  DeleteSubPlugins();
}

// --- Module types ------------------------------------------------------------------------

void ZAudioPluginModularBase::AddPluginDescriptor(ZPluginDescriptor* descriptor) { mDescriptors.Add(descriptor); }

ZPluginDescriptor* ZAudioPluginModularBase::GetPluginDescriptorByID_(const ZStringT<60>& id) const {
  for (ZPluginDescriptor* descriptor : mDescriptors)
    if (descriptor->DisplayName.Compare(id) == 0) return descriptor;
  for (ZPluginDescriptor* descriptor : mDescriptors)
    if (descriptor->Name.Compare(id) == 0 || descriptor->LongName.Compare(id) == 0) return descriptor;
  return nullptr;
}

ZPluginDescriptor* ZAudioPluginModularBase::GetPluginDescriptorByID(const ZStringT<60>& id) const {
  if (ZPluginDescriptor* descriptor = GetPluginDescriptorByID_(id)) return descriptor;
  ZStringT<60> current(id);
  for (int step = 0; step < mDescriptors.GetCount(); ++step) {
    const ZStringT<60>* alias = mAliases.Get(current);
    if (!alias) return nullptr;
    current = *alias;
    if (current.Compare(id) == 0) return nullptr;
    if (ZPluginDescriptor* descriptor = GetPluginDescriptorByID_(current)) return descriptor;
  }
  return nullptr;
}

// --- Voices --------------------------------------------------------------------------------

void ZAudioPluginModularBase::ZModularVoiceBase::Release() {
  for (int i = 0; i < BlockCount; ++i) GetBlock(i)->Release();
}

ZAudioPluginModularBase::ZModularVoiceBase::~ZModularVoiceBase() {
  for (int i = 0; i < BlockCount; ++i) GetBlock(i)->~ZVoiceData();
}

int ZAudioPluginModularBase::GetVoiceBlockSize(int index) {
  const int asked = GetProcessor(index)->GetModule().AllocateVoice(nullptr);
  return AlignVoiceSize(std::max(asked, int(sizeof(ZVoiceData))));
}

bool ZAudioPluginModularBase::ConstructVoiceBlock(ZModularVoiceBase& voice, int index) {
  ZAudioPlugin& module = GetProcessor(index)->GetModule();
  ZTryLocker processing(module.GetProcessingLock(), 1);
  ZTryLocker state(module.GetStateLock(), 1);
  if (!processing.IsHeld() || !state.IsHeld()) {
    --voice.Value;
    return false;
  }
  ZVoiceData* block = voice.GetBlock(index);
  if (module.AllocateVoice(block) < int(sizeof(ZVoiceData))) block = new (block) ZVoiceData();
  block->Owner = &module;
  return true;
}

bool ZAudioPluginModularBase::CreateVoice(const ZVoiceInfo& info, ZVoiceData* data) {
  auto& voice = *static_cast<ZModularVoiceBase*>(data);
  const int n = GetProcessorCount();
  if (voice.GetGeneration() != GetPlanGeneration() || n == 0) return false;
  bool created = false;
  for (int i = 0; i < n && i < voice.BlockCount; ++i) {
    ZAudioPlugin& module = GetProcessor(i)->GetModule();
    ZTryLocker processing(module.GetProcessingLock(), 1);
    ZTryLocker state(module.GetStateLock(), 1);
    if (!processing.IsHeld() || !state.IsHeld()) {
      --voice.Value;
      return false;
    }
    ZVoiceData* block = voice.GetBlock(i);
    if (IsVoiceEnabledForModule(i, info, data)) {
      block->Active = 1;
      if (module.CreateVoice(info, block))
        created = true;
      else
        block->Active = 0;
    } else {
      block->Active = 0;
    }
  }
  return created;
}

void ZAudioPluginModularBase::ForEachActiveBlock(const ZVoiceInfo& info, ZVoiceData* data, VoiceCall call) {
  auto& voice = *static_cast<ZModularVoiceBase*>(data);
  if (voice.GetGeneration() != GetPlanGeneration()) return;
  const int n = std::min(GetProcessorCount(), voice.BlockCount);
  for (int i = 0; i < n; ++i) {
    ZAudioPlugin& module = GetProcessor(i)->GetModule();
    ZTryLocker processing(module.GetProcessingLock(), 1);
    ZTryLocker state(module.GetStateLock(), 1);
    if (!processing.IsHeld() || !state.IsHeld()) {
      --voice.Value;
      return;
    }
    ZVoiceData* block = voice.GetBlock(i);
    if (!block->Active) continue;
    switch (call) {
      case VoiceCall::Release: module.ReleaseVoice(info, block); break;
      case VoiceCall::Stop: module.StopVoice(info, block); break;
      case VoiceCall::Restart: module.RestartVoice(info, block); break;
      case VoiceCall::Kill: module.KillVoice(info, block); break;
    }
  }
}

void ZAudioPluginModularBase::ReleaseVoice(const ZVoiceInfo& info, ZVoiceData* voice) {
  ForEachActiveBlock(info, voice, VoiceCall::Release);
}
void ZAudioPluginModularBase::StopVoice(const ZVoiceInfo& info, ZVoiceData* voice) {
  ForEachActiveBlock(info, voice, VoiceCall::Stop);
}
void ZAudioPluginModularBase::RestartVoice(const ZVoiceInfo& info, ZVoiceData* voice) {
  ForEachActiveBlock(info, voice, VoiceCall::Restart);
}
void ZAudioPluginModularBase::KillVoice(const ZVoiceInfo& info, ZVoiceData* voice) {
  ForEachActiveBlock(info, voice, VoiceCall::Kill);
}

void ZAudioPluginModularBase::ProcessVoicesBefore(int samples) {
  if (IsChangePending()) {
    ClearChangePending();
    AnyChangeNotify();
  }
  PreProcessAudioInitial(samples);
  const int n = GetProcessorCount();
  for (int i = 0; i < n; ++i) GetProcessor(i)->GetModule().ProcessVoicesBefore(samples);
}

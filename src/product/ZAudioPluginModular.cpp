// The module grid as its slots see it: lanes, per-note memory, the plan
// rebuild and the voice gate per module.
#include "product/ZAudioPluginModular.h"

#include <cmath>

#include "core/ZKeywordResolver.h"
#include "core/ZLock.h"
#include "plugin/ZParameterBool.h"

ZVelocityOffBy::Enum ZVelocityOffBy::ParseString(const ZStringT<60>& text) {
  static ZKeywordResolver<Count, 2, int> resolver(Names);
  const int index = resolver.Get(text);
  return index < 0 || index >= Count ? NoteOnVelocity : Enum(index);
}

// Modules' parameters are kept from the host application.
ZAudioPluginModular::ZAudioPluginModular(const ZPluginCreateParams& params) : ZAudioPluginModularBase(params) {
  SetHostFlag(HostFlagHideSubPluginParameters, true);
}

// The slots go first: their handlers are bound to this object.
ZAudioPluginModular::~ZAudioPluginModular() { DeleteSubPlugins(); }

void ZAudioPluginModular::ProcessGridAndUpdate() {
  ZLockerT<1> processing(GetProcessingLock(), true, 1);
  ZLockerT<1> state(GetStateLock(), true, 1);
  IncreasePlanGeneration();
}

bool ZAudioPluginModular::IsVoiceEnabledForModule(int index, const ZVoiceInfo& info, ZVoiceData* voice) {
  (void)voice;
  auto* slot = static_cast<ZModularSubPlugin*>(GetProcessor(index));
  if (slot->MIDIChannel != 0 && info.Channel + 1 != slot->MIDIChannel) return false;
  if (info.Note < slot->NoteMin || info.Note > slot->NoteMax) return false;
  const bool down = IsSustainDown();
  if (down ? !slot->VoiceSustainOn : !slot->VoiceSustainOff) return false;
  const int velocity = int(std::lround(info.Velocity * 127.0));
  if (velocity < slot->VoiceVelocityMin || velocity > slot->VoiceVelocityMax) return false;
  const ZParameterBool* bypass = slot->GetModule().GetBypassParameter();
  return !(bypass && bypass->IsOn());
}

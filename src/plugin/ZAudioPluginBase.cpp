#include "plugin/ZAudioPluginBase.h"

ZAudioPluginBase::~ZAudioPluginBase() = default;

ZAudioPluginBase::ZAutomaton* ZAudioPluginBase::AddParameter(ZParameter& parameter, const ZStringT<60>& section) {
  return mAutomata.Add(new ZAutomaton(parameter, *this, mAutomata.GetCount(), section));
}

#pragma once
// ZAudioPluginBase: the plug-in object as an audio plug-in. So far it holds
// the registry of host automation records that parameters register with;
// numbering for the host and the records' event wiring come with the
// plug-in core.
#include "core/ZString.h"
#include "plugin/ZPlugin.h"

class ZParameter;

class ZAudioPluginBase : public ZPlugin {
public:
  // One registry record: the parameter and its place in the registry.
  class ZAutomaton : public ZEventTarget {
  public:
    ZAutomaton(ZParameter& parameter, ZAudioPluginBase& plugin, int32 index, const ZStringT<60>& section)
        : Parameter(&parameter), Plugin(&plugin), Index(index), Section(section) {}

    ZParameter* Parameter;
    ZAudioPluginBase* Plugin;
    int32 Index;
    ZStringT<60> Section;
  };

  ~ZAudioPluginBase() override;

  // Appends a record for the parameter under the section and returns it.
  // Main thread; may allocate.
  ZAutomaton* AddParameter(ZParameter& parameter, const ZStringT<60>& section);

  int GetAutomatonCount() const { return mAutomata.GetCount(); }
  ZAutomaton* GetAutomaton(int index) const {
    return index >= 0 && index < mAutomata.GetCount() ? mAutomata[index] : nullptr;
  }

protected:
  ZAudioPluginBase() = default;

private:
  ZList<ZAutomaton, 0> mAutomata;
};

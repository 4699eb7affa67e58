#include "product/ZPluginDescriptor.h"

ZPluginDescriptor::ZPluginDescriptor(const ZStringT<60>& name, const ZStringT<60>& displayName,
                                     const ZStringT<60>& longName, const ZStringT<60>& category, Factory factory,
                                     const ZStringT<60>& extraText, int inputCount, int outputCount, bool midiInput)
    : Name(name),
      DisplayName(displayName.IsEmpty() ? name : displayName),
      LongName(longName.IsEmpty() ? DisplayName : longName),
      Category(category),
      ExtraText(extraText),
      InputCount(inputCount),
      OutputCount(outputCount),
      MIDIInput(midiInput ? 1 : 0),
      Create(factory) {}

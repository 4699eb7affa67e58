#pragma once
// ZPluginDescriptor: one module type a modular plug-in can place. The
// modular base owns its descriptors; they are made once when the product
// class is constructed and never change afterwards.
#include "core/ZString.h"
#include "core/ZTypes.h"

class ZAudioPlugin;
struct ZPluginCreateParams;

class ZPluginDescriptor {
public:
  // Creates a new module plug-in (owned by the caller). May throw.
  using Factory = ZAudioPlugin& (*)(ZPluginCreateParams& params);

  // An empty display name becomes the name, then an empty long name the
  // display name. Available is set.
  ZPluginDescriptor(const ZStringT<60>& name, const ZStringT<60>& displayName, const ZStringT<60>& longName,
                    const ZStringT<60>& category, Factory factory, const ZStringT<60>& extraText, int inputCount,
                    int outputCount, bool midiInput);

  // The type's identifier.
  ZStringT<60> Name;
  // Shown to the user and stored as a grid slot's "Name".
  ZStringT<60> DisplayName;
  // The base of new slots' full names.
  ZStringT<60> LongName;
  ZStringT<60> Category;
  ZStringT<60> ExtraText;
  uint8 Available = 1;
  // Audio inputs (1 main, 2 main and side-chain, 0 a generator) and
  // outputs; a negative count is variable per slot, its magnitude the
  // initial count.
  int32 InputCount = 1;
  int32 OutputCount = 1;
  // The initial "EnableMIDIInput" of new slots.
  uint8 MIDIInput = 0;
  Factory Create = nullptr;
  ZStringT<60> Reserved;
};

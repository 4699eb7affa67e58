#pragma once
// ZAudioPlugin::ZParamLock: the parameter-lock feature, which keeps the
// parameters the user chose unchanged when presets load. This is the least
// the plug-in core needs to create it; the chosen parameters and their
// bindings come with the modulation subsystem.
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameterAccess.h"

class ZAudioPlugin::ZParamLock : public ZEventTarget {
public:
  explicit ZParamLock(ZAudioPlugin& plugin) : Owner(&plugin) {}
  ~ZParamLock() override = default;

  ZAudioPlugin* Owner;
  // The parameters kept when presets load.
  ZParameterAccessSetT<ZParamLockParameter> Parameters;
};

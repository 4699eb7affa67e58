#pragma once
// What the modules do to each continuous parameter before registering it:
// its range (with the value type's range notification), its default, and
// its current value moved to the default when it differs. Main thread.
#include "core/ZGlobals.h"
#include "plugin/ZParameterDouble.h"

template <class P>
void ZModuleParameterRange(P& parameter, double min, double max, double defaultValue) {
  parameter.Value.Min = min;
  parameter.Value.Max = max;
  parameter.Value.OnRangeChanged();
  parameter.Value.Default = defaultValue;
  if (double(parameter.GetEditedValue()) != defaultValue) parameter.Value.SetDefault();
}

// The range, default and current value as above, then the registration
// with name, identifier and help text.
template <class P>
void ZModuleRegister(ZPlugin& plugin, P& parameter, double min, double max, double defaultValue,
                     const ZStringT<4>& name, const ZStringT<4>& identifier, const ZStringT<4>& help) {
  ZModuleParameterRange(parameter, min, max, defaultValue);
  parameter.SetD(&plugin, name, identifier, help);
}

// A help text kept in the documentation table under key.
inline ZStringT<60> ZModuleHelp(const char* key) { return ZGlobalsInstance.LoadDocumentation(ZStringT<60>(key)); }

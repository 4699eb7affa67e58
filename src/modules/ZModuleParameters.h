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

// A help text kept in the documentation table under key.
inline ZStringT<60> ZModuleHelp(const char* key) { return ZGlobalsInstance.LoadDocumentation(ZStringT<60>(key)); }

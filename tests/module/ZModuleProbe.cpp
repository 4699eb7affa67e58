// A loadable library built from the framework, as a host loads the plug-in:
// the test loads and unloads it and drives one module through its life.
#include "core/ZModule.h"

extern "C" __attribute__((visibility("default"))) int ZModuleProbeRun() {
  ZDLLEXPORTENTER("Vandrell");
  ZModule* module = ZGetModuleByID("vandrell");
  if (!module) return 1;
  ZModuleAddRef(*module);
  ZModuleAddRef(*module);
  ZModuleDecRef(*module);
  if (ZGetModuleByID("Vandrell") != module) return 2;
  ZModuleDecRef(*module);
  return ZGetModuleByID("Vandrell") == nullptr ? 0 : 3;
}

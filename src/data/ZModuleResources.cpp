// The module's embedded resource library, read in place by the globals.
#include "core/ZModule.h"
#include "data/ZResourceLibrary.h"

namespace {
alignas(8) const uint8 ModuleResourceData[] = {
#include "data/ZModuleResources.inc"
};

// Runs before the framework core's objects are made (this unit's pointers
// are constant-initialised).
[[maybe_unused]] const int RemovalProtection = (ZGlobalRemovalProtection(), 0);
}  // namespace

const void* ZModuleResourceBuffer = ModuleResourceData;
int32 ZModuleResourceBufferSize = int32(sizeof ModuleResourceData);

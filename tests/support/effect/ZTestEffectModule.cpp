// The module part of a loadable module made of the test effect: installs
// its plug-in factory while the module loads, before any host entry.
#include "support/effect/ZTestEffect.h"

namespace {
const bool gZTestEffectFactoryInstalled = (ZSetPluginFactory(&ZCreateTestEffect), true);
}  // namespace

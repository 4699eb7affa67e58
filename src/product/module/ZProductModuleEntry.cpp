// The module part of the product's loadable module: installs the product's
// module and plug-in factories while the module loads, before any host
// entry. Compiled into the loadable module itself, so that the linker keeps
// it.
#include "product/ZAudioPluginModule.h"

namespace {
const bool gZProductInstalled = (ZInstallProduct(), true);
}  // namespace

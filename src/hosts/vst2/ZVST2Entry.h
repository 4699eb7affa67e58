#pragma once
// The entry points a VST 2 module exports: VSTPluginMain (the host's
// entry: a record, or null for a host that answers 0 to the version query
// or when the plug-in cannot be made) and ZVST2DispatchCreateInstance (the
// module object, the plug-in and its adapter). Host main thread.
#include "vst2/vst2interfaces.h"

#define ZVST2_EXPORT __attribute__((visibility("default")))

namespace Vst2 {
class ZAudioPluginVSTAdapter;
}

// The unique identifier: "Vndr" read as a big-endian code.
constexpr Vst2::VstInt32 ZVST2UniqueID = 0x566E6472;

extern "C" {
ZVST2_EXPORT Vst2::AEffect* VSTPluginMain(Vst2::audioMasterCallback audioMaster);
ZVST2_EXPORT Vst2::ZAudioPluginVSTAdapter* ZVST2DispatchCreateInstance(const char* name, const char* text,
                                                                      Vst2::VstInt32 uniqueID,
                                                                      Vst2::audioMasterCallback audioMaster);
}

#pragma once
// The entry points a VST 3 module exports (and nothing else): ModuleEntry
// and ModuleExit (the names Linux hosts look for) and bundleEntry and
// bundleExit (the macOS names), all with nothing to do since the module
// object comes with the first instance; GetPluginFactory (one factory per process, counted: a second
// call adds a reference to the same object) and
// ZVST3DispatchCreateInstance (one instance, or null when the plug-in
// cannot be made; the failure is shown once by ZAudioPlugin::CreatePlugin).
// Host main thread.
#include "vst3/vst3plugin.h"

#define ZVST3_EXPORT __attribute__((visibility("default")))

// The class identifier: "PwckpellVndrVndr".
extern const char ZVST3ClassID[16];

extern "C" {
ZVST3_EXPORT bool ModuleEntry(void* libraryHandle);
ZVST3_EXPORT bool ModuleExit();
ZVST3_EXPORT bool bundleEntry(void* bundle);
ZVST3_EXPORT bool bundleExit();
ZVST3_EXPORT Steinberg::IPluginFactory* GetPluginFactory();
ZVST3_EXPORT Steinberg::FUnknown* ZVST3DispatchCreateInstance(void* context, const char* name, const char* text);
}

#pragma once
// The entry points an Audio Unit module exports: the component entry
// (component-manager route), the factory (audio-component route) and the
// dispatch functions both build on, plus the Cocoa view description.
// Host main thread.
#include "audiotoolbox/AudioUnitTypes.h"
#include "hosts/au/ZAudioPluginAUAdapter.h"

#define ZAU_EXPORT __attribute__((visibility("default")))

// "Vndr" and "Pwck" read as big-endian codes.
constexpr OSType ZAUSubtype = ZAUCode("Vndr");
constexpr OSType ZAUManufacturerCode = ZAUCode("Pwck");

extern "C" {
ZAU_EXPORT OSStatus ZAudioPluginAUAdapterEntry(ComponentParameters* params, void* storage);
ZAU_EXPORT OSStatus ZAUDispatchComponentDispatch(ComponentParameters* params, void* storage, const char* name,
                                                 const char* text, bool instrument, OSType subtype,
                                                 ZAudioPluginAUAdapter::ViewInfoFunction viewInfo);
ZAU_EXPORT AudioComponentPlugInInterface* ZAudioPluginAUAdapterFactory(const AudioComponentDescription* desc);
ZAU_EXPORT AudioComponentPlugInInterface* ZAUDispatchGetFactory();
// The adapter made in memory (room for one adapter), or null.
ZAU_EXPORT ZAudioPluginAUAdapter* ZAUDispatchCreateInstance(void* memory, AudioComponentInstance instance,
                                                            const char* name, const char* text, bool instrument,
                                                            OSType subtype,
                                                            ZAudioPluginAUAdapter::ViewInfoFunction viewInfo);
ZAU_EXPORT void ZAUDispatchDestroyInstance(ZAudioPluginAUAdapter* adapter);
ZAU_EXPORT void module_term_routine();
}

// The view-info function every adapter gets: the module's bundle location
// and the class name "VandrellCocoaView" (the host releases both); the
// location is null when the bundle cannot be found.
void ZCreateAudioUnitCocoaViewInfo(AudioUnitCocoaViewInfo* info);
// The bundle of the loaded file holding this code (three folders up from
// it), or null; the caller releases it.
CFBundleRef GetCurrentBundle();

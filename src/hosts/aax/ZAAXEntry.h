#pragma once
// The entry points an AAX module exports: the registration (the host's
// collection gets the description), the creation of effect parameters and
// views, the information query and the native process procedure. Host main
// thread, but ZAAXProcessCallback (audio thread).
#include "aax/aaxinterfaces.h"

#define ZAAX_EXPORT __attribute__((visibility("default")))

struct ZAAXPluginInformation;
class AAX_IEffectParameters;
class AAX_IEffectGUI;

extern "C" {
// Describes the effect into the host's collection; -20004 on failure.
ZAAX_EXPORT AAX_Result AAXRegisterPlugIn(AAX_ICollection* collection);
// A new adapter over a new plug-in, or null.
ZAAX_EXPORT AAX_IEffectParameters* ZAAXDispatchCreateInstance(const char* name, const char* text);
// A new unbound view, or null.
ZAAX_EXPORT AAX_IEffectGUI* ZAAXDispatchCreateGUI(const char* name);
// Fills the record from a temporary plug-in; throws what the plug-in
// throws (the temporary plug-in is destroyed on every path).
ZAAX_EXPORT void ZAAXDispatchGetPluginInformation(const char* name, const char* text,
                                                  ZAAXPluginInformation& information);
// Processes the contexts in order; a context without an adapter is
// skipped; an exception ends the batch.
ZAAX_EXPORT void ZAAXProcessCallback(void* const inInstancesBegin[], const void* inInstancesEnd);
}

// The bodies of the exported creation entries.
AAX_IEffectParameters* ZAAXDispatchCreateImplementation(const char* name, const char* text);
void ZAAXDispatchGetPluginInformationImplementation(const char* name, const char* text,
                                                    ZAAXPluginInformation& information);
// The factory procedures the description registers (0 and 1).
AAX_IEffectParameters* ZAAXCreateInstance();
AAX_IEffectGUI* ZAAXCreateGUI();

#pragma once
// The effect modules of the product's catalogue and the factories the
// grid's module descriptors point to, in the catalogue's order.
//
// A module is a ZAudioPlugin with its parameters as members and a Basic
// subclass that adds only its destructor; what makes a module Basic is the
// flag its factory sets (no "Version", no macro controls, LFOs,
// controllers or arpeggiator of its own: those belong to the host plug-in).
//
// Factories run on the main thread and may allocate. Each returns a new
// module the caller owns; what the constructor throws passes on, with the
// memory released.
#include <memory>

#include "modules/ZDelayModPlugin.h"
#include "modules/ZLimiterMBPlugin.h"
#include "modules/ZLimiterPlugin.h"
#include "modules/ZOscillatorPlugin.h"
#include "modules/ZRatioMBPlugin.h"
#include "modules/ZRatioPlugin.h"
#include "modules/ZSpDelayPlugin.h"
#include "modules/ZTransformerPlugin.h"
#include "modules/ZVolumePanoramaPlugin.h"

// What a Basic factory does besides constructing: the Basic flag, and no
// built-in subsystems of the module's own.
void ZMakeModuleBasic(ZAudioPlugin& module);

// Constructs T; a Basic form also gets the Basic flag. The memory is freed
// when the constructor throws.
template <class T>
ZAudioPlugin& ZMakeModulePlugin(ZPluginCreateParams& params, bool basic) {
  std::unique_ptr<T> module(new T(params));
  if (basic) ZMakeModuleBasic(*module);
  return *module.release();
}

ZAudioPlugin& ZLimiterPluginBasicInterface(ZPluginCreateParams& params);
ZAudioPlugin& ZLimiterMBPluginInterface(ZPluginCreateParams& params);
ZAudioPlugin& ZDelayModPluginBasicInterface(ZPluginCreateParams& params);
ZAudioPlugin& ZSpectralDelayPluginBasicInterface(ZPluginCreateParams& params);
ZAudioPlugin& ZSpectralDelayPluginInterface(ZPluginCreateParams& params);
ZAudioPlugin& ZTransformerPluginBasicInterface(ZPluginCreateParams& params);
ZAudioPlugin& ZTransformerPluginInterface(ZPluginCreateParams& params);
ZAudioPlugin& ZRatioPluginBasicInterface(ZPluginCreateParams& params);
ZAudioPlugin& ZRatioMBPluginInterface(ZPluginCreateParams& params);
ZAudioPlugin& ZOscillatorPluginBasicInterface(ZPluginCreateParams& params);
ZAudioPlugin& ZVolumePanoramaPluginBasicInterface(ZPluginCreateParams& params);

#pragma once
// ZModulationProcessor: the per-parameter modulation of a continuous
// parameter, created by ZParameterDoubleBase::EnableModulation and owned by
// the parameter. So far it only knows what it serves; its items, depth
// parameters, storage and per-voice modulation come with the modulation
// subsystem.
#include "core/ZString.h"

class ZAudioPlugin;
class ZAudioPluginBase;
class ZParameterWithGUI;

// The plug-in's modulation sources and the processors that use them.
class ZModulationManager {
public:
  virtual ~ZModulationManager() = default;
};

class ZModulationProcessor {
public:
  // plugin may be null for a parameter without an audio plug-in.
  ZModulationProcessor(ZModulationManager& manager, ZParameterWithGUI& parameter, ZAudioPlugin* plugin)
      : Manager(&manager), Parameter(&parameter), Plugin(plugin) {}
  ZModulationProcessor(const ZModulationProcessor&) = delete;
  ZModulationProcessor& operator=(const ZModulationProcessor&) = delete;
  virtual ~ZModulationProcessor();

  // Registers the processor's own parameters with the plug-in under the
  // section; none yet. Main thread.
  virtual void AddParametersToPlugin(ZAudioPluginBase& plugin, const ZStringT<60>& section);

  ZModulationManager* GetManager() const { return Manager; }
  ZParameterWithGUI* GetParameter() const { return Parameter; }
  ZAudioPlugin* GetPlugin() const { return Plugin; }

private:
  ZModulationManager* Manager;
  ZParameterWithGUI* Parameter;
  ZAudioPlugin* Plugin;
};

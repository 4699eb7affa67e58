#include "plugin/ZModulationProcessor.h"

ZModulationProcessor::~ZModulationProcessor() = default;

void ZModulationProcessor::AddParametersToPlugin(ZAudioPluginBase& plugin, const ZStringT<60>& section) {
  (void)plugin;
  (void)section;
}

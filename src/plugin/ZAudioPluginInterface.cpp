#include "plugin/ZAudioPluginInterface.h"

#include "core/ZMessageBox.h"
#include "plugin/ZAudioPlugin.h"

ZAudioPluginInterface::~ZAudioPluginInterface() = default;

void ZAudioPluginInterface::SetPlugin(ZAudioPlugin& plugin, const ZStringT<60>& name) {
  mPlugin = &plugin;
  plugin.SetPluginInterface(this);
  mInterfaceName = name;
  try {
    plugin.InitializePlugin();
  } catch (const ZException& e) {
    ZShowMessageBox(e.GetMessage());
  }
}

void ZAudioPluginInterface::SendAutomation(int index, double value) {
  if (!mPlugin || index < 0 || index >= mPlugin->GetParameterCount()) return;
  mPlugin->RaiseSendSuppression();
  ZGuard("ZAudioPluginInterface::SendAutomation", [&] { PerformAutomation(index, value); });
  mPlugin->LowerSendSuppression();
}

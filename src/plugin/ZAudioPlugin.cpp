#include "plugin/ZAudioPlugin.h"

ZAudioPlugin::~ZAudioPlugin() = default;

ZStringT<60> ZAudioPlugin::GetIDUpToRootPlugin() const {
  if (!mParentPlugin) return GetPluginID();
  ZStringT<60> result = mParentPlugin->GetIDUpToRootPlugin();
  result << ZStringT<60>(" - ") << GetPluginID();
  return result;
}

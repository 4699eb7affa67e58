// The settings documents in the user's data folders.
#include "plugin/ZPluginConfiguration.h"

#include "core/ZException.h"
#include "core/ZModule.h"
#include "data/ZFileStream.h"
#include "data/ZModuleDataFolders.h"
#include "data/ZPathFormat.h"
#include "data/ZXmlItem.h"
#include "plugin/ZAudioPlugin.h"

namespace {

// The low byte of the attribute's integer value, or the default.
uint8 SettingByte(const ZXmlItem& item, const ZStringAndHashT<24>& name, uint8 defaultValue) {
  if (!item.HasAttribute(name)) return defaultValue;
  return uint8(item.GetAttribute().GetInt32() & 0xFF);
}

}  // namespace

ZStringT<60> ZPluginConfiguration::GetSharedPath() {
  return ZModuleDataFolders::GetDataPath_File_User_RootLevel(SharedFileName, 0);
}

ZStringT<60> ZPluginConfiguration::GetPath(const ZModule& module) {
  return module.GetDataPath_File_User(ZStringT<60>(FileName), 0);
}

ZStringT<60> ZPluginConfiguration::GetAlternativePath(const ZStringT<60>& folder) {
  return ZPathFormat<0>::AppendPath(ZModuleDataFolders::GetDataPath_User(folder, 0), FileName);
}

void ZPluginConfiguration::Load(ZXmlItem& item, const ZStringT<60>& path) {
  // Read into a separate item: a reader that fails part-way may already
  // have emptied the one it reads into.
  ZXmlItem loaded;
  try {
    ZFileStream file(path, ZFileStream::ModeRead);
    loaded.Load(file);
  } catch (const ZException&) {
    // No file or no document: what the item held stays in force.
    item.Name = RootName;
    return;
  }
  item = loaded;
}

void ZPluginConfiguration::Save(ZXmlItem& item, const ZStringT<60>& path) {
  item.Name = RootName;
  item.DeleteSubItems(DroppedItemName);
  item.SaveZBX(path, 1);
}

void ZPluginConfiguration::ApplyShared(const ZXmlItem& item) {
  // Any non-zero mode counts as 1, so that no stored value reads back as
  // the "not loaded yet" mark -1.
  ZAudioPluginBase::AutomationCompatibilityMode = SettingByte(item, "ACM", 0) != 0 ? 1 : 0;
  ZAudioPlugin::SurroundActivated = SettingByte(item, "Surround", 0) != 0;
  ZAudioPlugin::AmbisonicsActivated = SettingByte(item, "Ambisonics", 0) != 0;
  ZAudioPlugin::ConfirmationEnabled = SettingByte(item, "ConfirmationEnabled", 1) != 0;
  ZAudioPlugin::DefaultColorsByType = SettingByte(item, "DefaultColorsByType", 1) != 0;
  ZAudioPlugin::AllowStyleChangeToFit = SettingByte(item, "AllowStyleChangeToFit", 1) != 0;
}

// --- ZAudioPlugin ------------------------------------------------------------------

void ZAudioPlugin::LoadGlobalConfigurationForAll(ZXmlItem& item) const {
  ZPluginConfiguration::Load(item, ZPluginConfiguration::GetSharedPath());
}

void ZAudioPlugin::LoadGlobalConfigurationForAll() {
  ZXmlItem item;
  LoadGlobalConfigurationForAll(item);
  ZPluginConfiguration::ApplyShared(item);
}

ZStringT<60> ZAudioPlugin::GetGlobalConfigurationPath(char alternative) const {
  if (alternative) return ZPluginConfiguration::GetAlternativePath(GetPluginName());
  if (const ZModule* module = GetCreateParams().Module) return ZPluginConfiguration::GetPath(*module);
  return ZModuleDataFolders::GetDataPath_File_User(GetPluginID(), ZPluginConfiguration::FileName, 0);
}

void ZAudioPlugin::LoadGlobalConfiguration(ZXmlItem& item, char alternative) const {
  ZPluginConfiguration::Load(item, GetGlobalConfigurationPath(alternative));
}

void ZAudioPlugin::SaveGlobalConfiguration(ZXmlItem& item) {
  ZPluginConfiguration::Save(item, GetGlobalConfigurationPath(0));
}

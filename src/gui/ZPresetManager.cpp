#include "gui/ZPresetManager.h"

#include <algorithm>
#include <vector>

#include "core/ZException.h"
#include "core/ZStringFormatter.h"
#include "data/ZFile.h"
#include "data/ZMemoryStream.h"
#include "data/ZModuleDataFolders.h"
#include "gui/ZCaptionButton.h"
#include "gui/ZControl.h"

namespace {
bool ZPresetIs(const ZXmlItem& item, const char* name) { return item.Name.Compare(ZStringT<60>(name)) == 0; }
}  // namespace

ZStringT<60> ZPresetManager::GetPresetFilePath() const {
  if (!Path.IsEmpty()) return Path;
  if (Name.IsEmpty()) return ZStringT<60>();
  ZStringT<60> file(Name);
  file << ZStringT<60>(".presets");
  return ZModuleDataFolders::GetDataPath_File_User_RootLevel(file, 0);
}

void ZPresetManager::LoadXML() {
  const ZStringT<60> path = GetPresetFilePath();
  if (path.IsEmpty()) return;
  try {
    if (ZFile::Exists(path)) Library.Load(path);
  } catch (const ZException&) {
    // An unreadable library stays as the failed load left it.
  }
  ZStringT<60> root(Name);
  root << ZStringT<60>("presets");
  Library.Name = root;
  Library.SetFlags(uint8(Library.GetFlags() | 1));
}

void ZPresetManager::GetPresetList(ZXmlItem& folder, ZPointerList<ZXmlItem, 0>& list) {
  std::vector<ZXmlItem*> folders;
  for (ZXmlItem* child = folder.GetChildren().GetFirst(); child; child = child->GetNext()) {
    if (ZPresetIs(*child, "preset")) list.Add(child);
    if (ZPresetIs(*child, "Directory")) folders.push_back(child);
  }
  const ZStringAndHashT<24> name{ZStringT<60>("Name")};
  std::stable_sort(folders.begin(), folders.end(), [&](ZXmlItem* a, ZXmlItem* b) {
    return a->GetAttribute(name, ZStringT<60>()).Compare(b->GetAttribute(name, ZStringT<60>())) < 0;
  });
  for (ZXmlItem* sub : folders) GetPresetList(*sub, list);
}

void ZPresetManager::LoadPresetXML(const ZXmlItem& stored, ZXmlItem& out) {
  if (!stored.HasAttribute(ZStringAndHashT<24>{ZStringT<60>("compressed")})) {
    out = stored;
    return;
  }
  ZMemoryStream stream;
  stored.GetValue(stream, 1);
  out.Load(stream);
}

void ZPresetManager::Lister::Refresh() {
  Manager.LoadXML();
  Items.Clear(0, 0);
  GetPresetList(Manager.Library, Items);
}

void ZPresetManager::Lister::GetItemExtracted(int index, ZXmlItem& out) {
  if (index < 0 || index >= Items.GetCount()) throw ZException("", "Preset hasn't been found.", 0);
  const ZXmlItem& stored = *Items[index];
  LoadPresetXML(stored, out);
  const ZXmlItem* parent = stored.GetParent();
  for (int i = 0; i < 100; ++i) {
    const ZStringAndHashT<24> key{ZStringFormatter("SharedAttribute{0}").arg(i).GetString()};
    if (stored.HasAttribute(key))
      out.SetAttribute(key, stored.GetAttribute());
    else if (parent && parent->HasAttribute(key))
      out.SetAttribute(key, parent->GetAttribute());
    else
      break;
  }
}

ZCaptionButton& ZPresetManager::CreateCaptionButton(ZControl& panel) {
  auto* button = new ZCaptionButton(ZStringT<60>("Presets"), ZContent("Presets"), ZStringT<60>());
  panel.AddUserCaptionButton(button);
  return *button;
}

void ZPresetManager::LoadPresetByIndex(int index) {
  Lister lister(*this);
  lister.Refresh();
  ZXmlItem preset(ZStringT<60>("preset"));
  lister.GetItemExtracted(index, preset);
  if (Owner) Owner->LoadPreset(preset, Control);
  OnChange.ExecuteImmediately(ZOnNotifyParams(Control));
}

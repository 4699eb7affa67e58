#include "gui/presets/ZPresetManager.h"

#include <algorithm>
#include <vector>

#include "core/ZException.h"
#include "core/ZStringFormatter.h"
#include "data/ZFile.h"
#include "data/ZFileStream.h"
#include "data/ZMemoryStream.h"
#include "data/ZModuleDataFolders.h"
#include "data/ZPathFormat.h"
#include "gui/ZCaptionButton.h"
#include "gui/ZControl.h"

namespace {
bool ZPresetIs(const ZXmlItem& item, const char* name) { return item.Name.Compare(ZStringT<60>(name)) == 0; }

// The item after item's subtree in a pre-order walk of root; null at the
// end.
ZXmlItem* ZPresetNextAfter(const ZXmlItem& item, const ZXmlItem& root) {
  for (const ZXmlItem* at = &item; at && at != &root; at = at->GetParent())
    if (ZXmlItem* next = at->GetNext()) return next;
  return nullptr;
}
}  // namespace

ZStringT<60> ZPresetManager::GetPresetFileName() const {
  if (!Path.IsEmpty()) return ZPathFormat<0>::ExtractFileName(Path);
  ZStringT<60> file(Name);
  file << ZStringT<60>(".presets");
  return file;
}

ZStringT<60> ZPresetManager::GetPresetFilePath(bool global) const {
  if (!Path.IsEmpty()) return Path;
  if (Name.IsEmpty()) return ZStringT<60>();
  return global ? ZModuleDataFolders::GetDataPath_File_Global_RootLevel(GetPresetFileName())
                : ZModuleDataFolders::GetDataPath_File_User_RootLevel(GetPresetFileName(), 0);
}

ZStringT<60> ZPresetManager::GetPresetFileNamePrev() const {
  ZStringT<60> file(Name);
  file << ZStringT<60>("presets.xml");
  return file;
}

ZStringT<60> ZPresetManager::GetPresetFilePathPrev() const {
  if (!Path.IsEmpty() || Name.IsEmpty()) return ZStringT<60>();
  return ZModuleDataFolders::GetDataPath_File_User_RootLevel(GetPresetFileNamePrev(), 0);
}

void ZPresetManager::ReadLoadedFile() {
  ZFileStream file(LoadedPath, ZFileStream::ModeRead);
  Library.Load(file);
  file.Close();
  if (Compress(Library) != 0) Library.SaveZBX(LoadedPath, 0);
}

void ZPresetManager::LoadXML() {
  if (Name.IsEmpty() && Path.IsEmpty()) return;
  LoadedPath = GetPresetFilePath();
  if (Library.GetAttributes().GetCount() > 0 || Library.GetChildren().GetCount() > 0) {
    bool unchanged = false;
    ZGuard("LoadXML test cache", [&] {
      if (ZFile::GetFileSize(LoadedPath) != LoadedSize) return;
      ZDateTime modified;
      ZFile::GetFileTime(LoadedPath, nullptr, &modified, nullptr);
      unchanged = modified.DateTimeToNanoSeconds() == LoadedTime.DateTimeToNanoSeconds();
    });
    if (unchanged) return;
  }
  ZStringT<60> root(Name);
  root << ZStringT<60>("presets");
  Library.Name = root;
  Library.SetFlags(uint8(Library.GetFlags() | 1));
  try {
    ReadLoadedFile();
  } catch (const ZException&) {
    // A file that exists but cannot be read stays as the failed load left
    // it; the next write replaces it.
    if (!ZFile::Exists(LoadedPath)) {
      try {
        Library.Load(GetPresetFilePathPrev());
      } catch (const ZException&) {
        const ZStringT<60> global = GetPresetFilePath(true);
        if (ZFile::Exists(global)) Library.Load(global);
      }
    }
  }
  Library.SetFlags(uint8(Library.GetFlags() | 1));
  UpdateXMLTime();
}

void ZPresetManager::LoadXMLForced() {
  if (Name.IsEmpty() && Path.IsEmpty()) return;
  LoadedPath = GetPresetFilePath();
  ZStringT<60> root(Name);
  root << ZStringT<60>("presets");
  Library.Name = root;
  Library.SetFlags(uint8(Library.GetFlags() | 1));
  try {
    ReadLoadedFile();
  } catch (const ZException&) {
  }
  Library.SetFlags(uint8(Library.GetFlags() | 1));
  UpdateXMLTime();
}

void ZPresetManager::UpdateXMLTime() {
  if (Name.IsEmpty() && Path.IsEmpty()) return;
  ZGuard("LoadXML test cache", [&] {
    LoadedSize = ZFile::GetFileSize(LoadedPath);
    ZFile::GetFileTime(LoadedPath, nullptr, &LoadedTime, nullptr);
  });
}

int ZPresetManager::Compress(ZXmlItem& root) {
  const ZStringAndHashT<24> nameKey{ZStringT<60>("Name")};
  int count = 0;
  for (ZXmlItem* folder = root.GetChildren().GetFirst(); folder; folder = folder->GetNext()) {
    if (!ZPresetIs(*folder, "Directory") ||
        folder->GetAttribute(nameKey, ZStringT<60>()).CompareCS(ZStringT<60>("ONLINE EXCHANGE")) != 0)
      continue;
    for (;;) {
      ZXmlItem* nested = folder->GetChildren().GetFirst();
      while (nested && !ZPresetIs(*nested, "Directory")) nested = nested->GetNext();
      if (!nested) break;
      while (ZXmlItem* moved = nested->GetChildren().GetFirst()) {
        nested->GetChildren().Delete(*moved, 1);
        folder->AddChild(moved);
      }
      nested->Delete();
      count = 1;
    }
    break;
  }

  const ZStringAndHashT<24> name{ZStringT<60>("name")}, info{ZStringT<60>("info")},
      compressed{ZStringT<60>("compressed")}, favourite{ZStringT<60>("Favourite")},
      exchange{ZStringT<60>("ExchangeIndex")};
  // Depth-first pre-order without recursion: a deeply nested library
  // cannot exhaust the stack.
  ZXmlItem* item = &root;
  while (item) {
    ZXmlItem* next = nullptr;
    if (ZPresetIs(*item, "preset") && item != &root) {
      if (!item->HasAttribute(name)) {
        if (item->GetAttributes().GetCount() > 0 || item->GetChildren().GetCount() > 0) return 0;
        next = ZPresetNextAfter(*item, root);
        item->Delete();
        item = next;
        continue;
      }
      if (!item->HasAttribute(compressed)) {
        const ZStringT<60> presetName = item->GetAttribute(name, ZStringT<60>());
        const ZStringT<60> presetInfo = item->GetAttribute(info, ZStringT<60>());
        const bool hadFavourite = item->HasAttribute(favourite);
        const bool hadExchange = item->HasAttribute(exchange);
        ZMemoryStream whole;
        item->SaveZBX(whole, 0);
        item->Clear();
        item->SetAttribute(name, ZVariant(presetName));
        if (!presetInfo.IsEmpty()) item->SetAttribute(info, ZVariant(presetInfo));
        item->SetAttribute(compressed, ZVariant(char(1)));
        if (hadFavourite) item->SetAttribute(favourite, ZVariant(char(1)));
        if (hadExchange) item->SetAttribute(exchange, ZVariant(int32(0)));
        item->SetValue(whole.GetData(), whole.GetSize(), 1);
        ++count;
      }
    }
    next = item->GetChildren().GetFirst();
    item = next ? next : ZPresetNextAfter(*item, root);
  }
  return count;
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

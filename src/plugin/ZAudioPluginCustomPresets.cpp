// The product's preset files: the folders of the preset IDs, saving and
// loading one preset file, and stepping through a folder's files.
#include "core/ZException.h"
#include "data/ZFile.h"
#include "data/ZFileStream.h"
#include "data/ZPathFormat.h"
#include "gui/ZContent.h"
#include "gui/dialogs/ZInfoDialog.h"
#include "plugin/ZCustomPluginData.h"

namespace {

// Maps a preset ID to a folder on disk and moves one preset at a time between its file and the
// plug-in. Index 0 is the product's own ID and uses the product folder itself; higher indices use
// "@" subfolders inside it. The folder and name last used per ID are kept in the current one of
// two slots in the custom data. Saving writes them, loading reads them, and stepping changes them
// and then loads. A preset of index 0 also sets the folder and name of the other IDs, so those are
// checked before they are stored.
const ZStringT<60> ZPresetExtension("preset");

// A part of the path seen between separators.
bool ZIsParentStep(const ZStringT<60>& text, int start, int end) {
  return end - start == 2 && text[start] == u'.' && text[start + 1] == u'.';
}

}  // namespace

// Accepts relative paths without a ".." step; an empty text passes, as it means the root folder or
// no name. A leading separator, "~" or a drive letter such as "C:" is refused at once.
bool ZAudioPlugin::IsStoredPresetPathSafe(const ZStringT<60>& text) {
  const int n = text.GetLength();
  if (n == 0) return true;
  if (text[0] == u'/' || text[0] == u'\\' || text[0] == u'~') return false;
  if (n >= 2 && text[1] == u':') return false;
  int start = 0;
  // Runs to n inclusive, so the end of the text closes the last part like a separator. In "a/../b"
  // the part from 2 to 4 is ".." and the text is refused, while "a/..b" passes because its second
  // part has three characters.
  for (int i = 0; i <= n; ++i) {
    if (i < n && text[i] != u'/' && text[i] != u'\\') continue;
    if (ZIsParentStep(text, start, i)) return false;
    start = i + 1;
  }
  return true;
}

// Reports through the open editor; without one the message is dropped and the caller carries on.
void ZAudioPlugin::ShowPresetFolderError(const ZException& e) {
  if (ZControl* window = GetOpenEditorControl()) ZShowError(*window, ZContent(e.GetMessage()), ZStringT<60>());
}

// Looking up a path has side effects: the folder is created, and the user's folder may be filled
// with presets on the way. Failures of the copy and of the factory installation are shown and
// survived, other exceptions reach the caller.
ZStringT<60> ZAudioPlugin::GetCustomPresetsPath(const ZStringT<60>& presetID, char shared) {
  ZCustomPluginData* data = mCustomData.get();
  if (!data) throw ZException("", "Unknown preset ID.");
  const int index = data->GetPresetIDIndex(presetID);
  ZStringT<60> company = data->Definition.GetAttribute(ZStringAndHashT<24>("company"), ZStringT<60>(ZCompany));
  company.CutOffInsideT(ZStringT<60>::CutOffClassificators::Whitespace());
  const ZStringT<60> name = data->Definition.GetAttribute(ZStringAndHashT<24>("name"), GetPluginID());
  ZStringT<60> path =
      ZFile::SystemPath::Get(shared ? ZFile::SystemPath::SharedDocuments : ZFile::SystemPath::Documents);
  path = ZPathFormat<0>::AppendPath(path, company);
  path = ZPathFormat<0>::AppendPath(path, name);
  // An ID "Filter" at index 2 gives the subfolder "@Filter". CustomLoadPresetPrevNext relies on
  // this mark to keep such files out of the list of index 0.
  if (index > 0) {
    ZStringT<60> sub("@");
    sub << data->PresetIDs[index];
    path = ZPathFormat<0>::AppendPath(path, sub);
  }
  if (!shared && !ZFile::IsDirectory(path)) {
    // The first use of the user's folder takes the installed presets.
    try {
      // The recursion is one level deep: with shared set, neither this branch nor the factory
      // installation runs.
      const ZStringT<60> source = GetCustomPresetsPath(presetID, 1);
      ZFile::CreatePath(path);
      ZFile::CreatePath(source);
      ZFile::Copy(source, path);
    } catch (const ZException& e) {
      ShowPresetFolderError(e);
    }
  }
  // Must follow the copy above, whose condition is that the user's folder does not exist yet.
  ZFile::CreatePath(path);
  if (!shared && index == 0) {
    try {
      InstallFactoryPresets(path);
    } catch (const ZException& e) {
      ShowPresetFolderError(e);
    }
  }
  return path;
}

// Returns a reference into the current slot's list, so callers both read and replace the entry
// through it. After a change of CurrentSlot, call again to reach the other list.
ZStringT<60>& ZAudioPlugin::GetCustomPresetName(const ZStringT<60>& presetID) {
  ZCustomPluginData* data = mCustomData.get();
  if (!data) throw ZException("", "Unknown preset ID.");
  const int index = data->GetPresetIDIndex(presetID);
  ZStringList& names = data->PresetNames[data->CurrentSlot & 1];
  if (index >= names.GetCount()) throw ZException("", "Internal preset system failure.");
  return names[index];
}

ZStringT<60>& ZAudioPlugin::GetCustomPresetFolder(const ZStringT<60>& presetID) {
  ZCustomPluginData* data = mCustomData.get();
  if (!data) throw ZException("", "Unknown preset ID.");
  const int index = data->GetPresetIDIndex(presetID);
  ZStringList& folders = data->PresetFolders[data->CurrentSlot & 1];
  if (index >= folders.GetCount()) throw ZException("", "Internal preset system failure.");
  return folders[index];
}

// Folder "Bass" and name "Deep" give "Bass/Deep.preset" below the ID's folder. An empty folder
// places the file directly in it.
ZStringT<60> ZAudioPlugin::GetCustomPresetFileName(const ZStringT<60>& folder, const ZStringT<60>& name,
                                                   const ZStringT<60>& presetID) {
  ZStringT<60> path = ZPathFormat<0>::AppendPath(GetCustomPresetsPath(presetID, 0), folder);
  path = ZPathFormat<0>::AppendPath(path, name);
  path << ZStringT<60>(".preset");
  return path;
}

void ZAudioPlugin::CustomSavePreset(const ZStringT<60>& folder, const ZStringT<60>& name,
                                    const ZStringT<60>& presetID) {
  const ZStringT<60> path = GetCustomPresetFileName(folder, name, presetID);
  ZXmlItem item(ZStringT<60>("preset"));
  item.SetFlags(uint8(item.GetFlags() | 1));
  CustomSavePreset(item, presetID);
  item.SaveXML(path, 0);
  // Copies first: folder or name may be the entries being replaced.
  const ZStringT<60> newFolder = folder, newName = name;
  // Reached only after SaveXML returned, so a save that throws leaves the remembered folder and
  // name as they were.
  GetCustomPresetFolder(presetID) = newFolder;
  GetCustomPresetName(presetID) = newName;
}

// Loads the file named by the ID's current folder and name, so callers set those entries first.
void ZAudioPlugin::CustomLoadPreset(const ZStringT<60>& presetID) {
  ZCustomPluginData* data = mCustomData.get();
  if (!data) return;
  const int index = data->GetPresetIDIndex(presetID);
  const ZStringT<60> path =
      GetCustomPresetFileName(GetCustomPresetFolder(presetID), GetCustomPresetName(presetID), presetID);
  ZXmlItem item;
  {
    // The inner scope closes the file before the preset is applied.
    ZFileStream file(path, ZSet<unsigned char>(ZFileStream::ModeRead));
    item.Load(file);
  }
  item.SetFlags(uint8(item.GetFlags() | 1));
  CustomLoadPreset(item, presetID);
  // Only a preset of index 0 carries entries for the other IDs; their files are not loaded here,
  // just their folder and name recorded.
  if (index != 0) return;
  ZXmlItem* presets = item.GetExistingSubItem(ZStringT<60>("Presets"));
  const int slot = data->CurrentSlot & 1;
  for (int i = 1; i < data->PresetIDs.GetCount(); ++i) {
    // Without a "Presets" item or a child for this ID, both texts stay empty, so the ID falls back
    // to "INIT" in its root folder instead of keeping its former entry.
    ZXmlItem* child = presets ? presets->GetExistingSubItem(data->GetPresetsChildName(i)) : nullptr;
    ZStringT<60> folder = child ? child->Value.GetString() : ZStringT<60>();
    ZStringT<60> name = child ? child->GetAttribute(ZStringAndHashT<24>("name"), ZStringT<60>()) : ZStringT<60>();
    // A shared preset must not point the other IDs outside their folders.
    if (!IsStoredPresetPathSafe(folder) || !IsStoredPresetPathSafe(name)) {
      // One refused text discards both: folder "../x" with name "Lead" becomes an empty folder and
      // "INIT".
      folder = ZStringT<60>();
      name = ZStringT<60>();
    }
    if (name.IsEmpty()) name = ZStringT<60>("INIT");
    data->PresetFolders[slot][i] = folder;
    data->PresetNames[slot][i] = name;
  }
}

void ZAudioPlugin::CustomLoadPresetPrevNext(int step, const ZStringT<60>& presetID) {
  ZCustomPluginData* data = mCustomData.get();
  if (!data) return;
  const int index = data->GetPresetIDIndex(presetID);
  const ZStringT<60> root = GetCustomPresetsPath(presetID, 0);
  ZStringList files;
  {
    ZFileFilter filter;
    filter.Add(ZStringT<60>(), ZPresetExtension);
    ZFile::GetFileList(0, 1, root, root, 1, files, &filter, nullptr);
  }
  if (index == 0)
    for (int i = files.GetCount() - 1; i >= 0; --i)
      if (files[i].SearchT(ZStringT<60>("@"), 0) >= 0) files.Delete(i, 0, 0);
  const int n = files.GetCount();
  if (n == 0) return;
  ZStringT<60> current = ZPathFormat<0>::AppendPath(GetCustomPresetFolder(presetID), GetCustomPresetName(presetID));
  current << ZStringT<60>(".preset");
  // Stays 0 when the current preset is not in the list, so any step then loads the first file.
  int position = 0;
  for (int i = 0; i < n; ++i) {
    if (files[i].Compare(current) != 0) continue;
    // step % n lies between -(n - 1) and n - 1, so adding n keeps the sum positive, and long long
    // keeps it from overflowing. With n = 5, i = 0 and step = -1 the sum is 4, which wraps to the
    // last file.
    position = int(((long long)n + step % n + i) % n);
    break;
  }
  const ZStringT<60>& entry = files[position];
  ZStringT<60> folder = ZPathFormat<0>::ExtractPath(entry);
  if (folder.GetLength() == 1 && (folder[0] == u'/' || folder[0] == u'\\')) folder = ZStringT<60>();
  // Set before loading, since CustomLoadPreset reads them. If the load throws they stay, and the
  // next step goes on from this file.
  GetCustomPresetFolder(presetID) = folder;
  GetCustomPresetName(presetID) = ZPathFormat<0>::ExtractFileNameNoExt(entry);
  CustomLoadPreset(presetID);
}

void ZAudioPlugin::CustomLoadPresetPrevNext(int step, ZOnNotifyParams& params) {
  ZCustomPluginData* data = mCustomData.get();
  if (!data) return;
  // The control's tag holds the index itself, not an address. No control, or a null tag, means
  // index 0.
  ZControl* control = params.GetControl();
  const intptr_t index = control ? reinterpret_cast<intptr_t>(control->Tags.Get(PresetIDTag)) : 0;
  // Checked at full pointer width, before the cast to int could cut the value.
  if (index < 0 || index >= data->PresetIDs.GetCount()) throw ZException("", "Unknown preset ID.");
  const ZStringT<60> id = data->PresetIDs[int(index)];
  CustomLoadPresetPrevNext(step, id);
}

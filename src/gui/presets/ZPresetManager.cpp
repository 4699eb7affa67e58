/*
 * Keeps a library of presets as an XML tree in memory and in a file, and loads, steps through,
 * merges and mixes its entries for one bound owner object. Initialize binds the owner; LoadXML
 * then brings the tree up to date, and GetPresetList flattens it into the order that next,
 * previous and index-based identifiers rely on. Stored presets are mostly packed into their own
 * value, so they are unpacked before the owner sees them. State remembers the current preset by
 * identifier and name, and the caption buttons display that name.
 */
#include "gui/presets/ZPresetManager.h"

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <vector>

#include "core/ZException.h"
#include "core/ZRand.h"
#include "core/ZStringFormatter.h"
#include "data/ZFileStream.h"
#include "data/ZMemoryStream.h"
#include "data/ZModuleDataFolders.h"
#include "data/ZPathFormat.h"
#include "gui/ZClipboard.h"
#include "gui/ZStdIcon.h"
#include "gui/controls/ZButton.h"
#include "gui/presets/ZPresetWindow.h"

namespace {
using ZRand = ZRandT<ZRandBase, unsigned int>;

// A function-local static is built on the first call, so the key does not depend on the
// initialization order of globals in other files.
const ZStringAndHashT<24>& NameKey() {
  static const ZStringAndHashT<24> key{ZStringT<60>("Name")};
  return key;
}
const ZStringAndHashT<24>& PresetNameKey() {
  static const ZStringAndHashT<24> key{ZStringT<60>("name")};
  return key;
}
const ZStringAndHashT<24>& CompressedKey() {
  static const ZStringAndHashT<24> key{ZStringT<60>("compressed")};
  return key;
}
// Merging writes this mark. GetPresetIDFromAttributes leaves it out, so a nameless, unpacked
// preset keeps the same identity once it is marked.
const ZStringAndHashT<24>& ExchangeKey() {
  static const ZStringAndHashT<24> key{ZStringT<60>("ExchangeIndex")};
  return key;
}

bool ZPresetIs(const ZXmlItem& item, const char* name) { return item.Name.Compare(ZStringT<60>(name)) == 0; }

// The item after item's subtree in a pre-order walk of root; null at the
// end.
ZXmlItem* ZPresetNextAfter(const ZXmlItem& item, const ZXmlItem& root) {
  // Climbs until some ancestor has a next sibling, and stops at root so that siblings of root are
  // not visited. Children of item are not considered: a walk must try them first and call this
  // only when there are none.
  for (const ZXmlItem* at = &item; at && at != &root; at = at->GetParent())
    if (ZXmlItem* next = at->GetNext()) return next;
  return nullptr;
}

// The folder directly under parent whose "Name" is exactly name.
ZXmlItem* ZPresetFolder(ZXmlItem& parent, const ZStringT<60>& name) {
  // Among folders of the same name the first one wins. A folder without the attribute counts as
  // having an empty name.
  for (ZXmlItem* child = parent.GetChildren().GetFirst(); child; child = child->GetNext())
    if (ZPresetIs(*child, "Directory") && child->GetAttribute(NameKey(), ZStringT<60>()).CompareCS(name) == 0)
      return child;
  return nullptr;
}

// An attribute read as a 32-bit integer, or fallback when absent.
int32 ZPresetInt(const ZXmlItem& item, const ZStringAndHashT<24>& key, int32 fallback) {
  // GetAttribute without a key reads the attribute that HasAttribute has just found on the same
  // item, so no other lookup on that item may come between the two.
  return item.HasAttribute(key) ? item.GetAttribute().GetInt32() : fallback;
}

// Draws the index of a weighted choice: a value below a positive total (else
// the total itself), the weights subtracted in order until it is used up.
// -1 when no entry takes it.
template <class Weight>
int ZPresetWeightedChoice(int count, Weight weight) {
  // The sum is 64-bit, so 32-bit weights cannot overflow it. A total of zero skips the modulo,
  // which would divide by zero: with weights 0, 0, 0 the draw is 0 and index 0 is returned. Once
  // the whole total is subtracted r is at most zero, so -1 comes only from an empty list.
  int64 total = 0;
  for (int i = 0; i < count; ++i) total += weight(i);
  int64 r = total > 0 ? int64(ZRand::Next() % uint64(total)) : total;
  for (int i = 0; i < count; ++i) {
    r -= weight(i);
    if (r <= 0) return i;
  }
  return -1;
}

// Names compared as the library's lookups compare them: case and
// diacritics ignored.
struct ZPresetKeyLess {
  // "Bass" and "bass" are one key. The tables are filled with emplace, which keeps the first entry
  // of a key and ignores later ones.
  bool operator()(const ZStringT<60>& a, const ZStringT<60>& b) const { return a.Compare(b) < 0; }
};
using ZPresetTable = std::map<ZStringT<60>, ZXmlItem*, ZPresetKeyLess>;
}  // namespace

// --- ZPresetManagerState ---------------------------------------------------------------

void ZPresetManagerState::Store(ZXmlStore& store) {
  ZXmlItem& item = store.GetItem();
  const ZStringAndHashT<24> id{ZStringT<60>("CurrentPresetID")}, name{ZStringT<60>("CurrentPresetName")};
  // Saving writes only the identifier, and only when there is one; the name is worked out again
  // when loading, from an attribute if present and otherwise from the identifier.
  if (store.IsSaving()) {
    if (!CurrentPresetID.IsEmpty()) item.SetAttribute(id, ZVariant(CurrentPresetID));
    return;
  }
  CurrentPresetID = item.GetAttribute(id, ZStringT<60>());
  if (item.HasAttribute(name)) {
    CurrentPresetName = item.GetAttribute().GetString();
    return;
  }
  // The name is what follows the last separator: "Bass~Deep~Sub" has it at 9, so three characters
  // from 10 give "Sub". Without a separator last stays -1 and the whole identifier is the name.
  int last = -1;
  for (int i = 0; i < CurrentPresetID.GetLength(); ++i)
    if (CurrentPresetID[i] == u'~') last = i;
  CurrentPresetName = CurrentPresetID.GetSubString(last + 1, CurrentPresetID.GetLength() - last - 1);
}

// --- Caption button, window, folder order ------------------------------------------------

ZPresetManager::ZPresetManagerCaptionButton::ZPresetManagerCaptionButton(ZPresetManager& manager,
                                                                         const ZStringT<60>& name,
                                                                         const ZContent& content)
    : ZCaptionButton(name, content, 0), Manager(manager) {}

ZPresetManager::ZPresetManagerCaptionButton::~ZPresetManagerCaptionButton() {
  // Tells the manager that its pointers to the caption buttons are about to dangle;
  // OnPresetButtonDestroy then drops them.
  OnDestroy.ExecuteImmediately(ZOnNotifyParams(nullptr, reinterpret_cast<intptr_t>(this)));
}

int ZPresetManager::ZDirectoryItem::Compare(const ZDirectoryItem& other) const {
  return Item->GetAttribute(NameKey(), ZStringT<60>()).Compare(other.Item->GetAttribute(NameKey(), ZStringT<60>()));
}

// --- Binding --------------------------------------------------------------------------

ZPresetManager::ZPresetManager() { Filter.Add(ZStringT<60>("XML files"), ZStringT<60>("xml")); }

// The buttons belong to their controls and may outlive the manager: its
// handlers leave their events with the event target.
ZPresetManager::~ZPresetManager() { DestroyPresetWindow(); }

void ZPresetManager::Initialize(ZPresetBase& owner, const ZStringT<60>& name, ZControl* control,
                                const ZStringT<60>& path) {
  Owner = &owner;
  Control = control;
  // Binding the same library again keeps the loaded tree and an open window; only the owner and
  // control set above change. Both are plain pointers that the manager does not delete.
  if (name.Compare(Name) == 0 && path.Compare(Path) == 0) return;
  Name = name;
  Path = path;
  // The cache test in LoadXML needs a tree with content, so emptying it forces a read for the new
  // binding. The damage mark spoke of the former file and must not cause a copy of the new one.
  Library.Clear();
  FilePath = ZStringT<60>();
  Damaged = false;
  DestroyPresetWindow();
}

// --- The library file ---------------------------------------------------------------

ZStringT<60> ZPresetManager::GetPresetFileName() const {
  // An explicit path decides the file name; otherwise the name does, "Synth" giving
  // "Synth.presets".
  if (!Path.IsEmpty()) return ZPathFormat<0>::ExtractFileName(Path);
  ZStringT<60> file(Name);
  file << ZStringT<60>(".presets");
  return file;
}

ZStringT<60> ZPresetManager::GetPresetFilePath(bool global) const {
  // An explicit path is the answer for both values of global, so a library bound by path has no
  // second folder to fall back on. With neither path nor name there is no file, and the result is
  // empty.
  if (!Path.IsEmpty()) return Path;
  if (Name.IsEmpty()) return ZStringT<60>();
  return global ? ZModuleDataFolders::GetDataPath_File_Global_RootLevel(GetPresetFileName())
                : ZModuleDataFolders::GetDataPath_File_User_RootLevel(GetPresetFileName(), 0);
}

ZStringT<60> ZPresetManager::GetPresetFileNamePrev() const {
  // The second file name a library may be found under: "Synth" gives "Synthpresets.xml". LoadXML
  // reads it when the file at LoadedPath does not exist.
  ZStringT<60> file(Name);
  file << ZStringT<60>("presets.xml");
  return file;
}

ZStringT<60> ZPresetManager::GetPresetFilePathPrev() const {
  if (!Path.IsEmpty() || Name.IsEmpty()) return ZStringT<60>();
  return ZModuleDataFolders::GetDataPath_File_User_RootLevel(GetPresetFileNamePrev(), 0);
}

void ZPresetManager::WriteLoadedFile() {
  // A library that could not be read is kept beside itself before anything
  // replaces it: otherwise one new preset would destroy all it held.
  if (Damaged) {
    if (ZFile::Exists(LoadedPath)) {
      ZStringT<60> copy(LoadedPath);
      copy << ZStringT<60>(".damaged");
      ZFile::CopyFile(LoadedPath, copy);
    }
    // Cleared only after the copy, so if the copying throws, the mark stays and the unreadable
    // file is not overwritten. Later writes skip the copy, which therefore keeps the original
    // content.
    Damaged = false;
  }
  Library.SaveZBX(LoadedPath, 0);
}

void ZPresetManager::ReadLoadedFile() {
  {
    // The inner block closes the file before WriteLoadedFile below opens the same path for
    // writing.
    ZFileStream file(LoadedPath, ZFileStream::ModeRead);
    // Set before the load and cleared after it, so an exception from Load leaves the mark
    // standing. A file that fails to open throws earlier and does not set it.
    Damaged = true;
    Library.Load(file);
    Damaged = false;
  }
  // Zero means that Compress found nothing to rewrite, and the file keeps its size and time.
  // Presets stored unpacked are packed and written back on their first read.
  if (Compress(Library) != 0) WriteLoadedFile();
}

void ZPresetManager::LoadXML() {
  if (!HasFile()) return;
  // The path is made once per binding: making it queries the data folder,
  // and an unchanged file should cost two queries only.
  if (FilePath.IsEmpty()) FilePath = GetPresetFilePath();
  LoadedPath = FilePath;
  // An empty tree is read again on every call, as it cannot be told from one that was never
  // loaded.
  if (Library.GetAttributes().GetCount() > 0 || Library.GetChildren().GetCount() > 0) {
    bool unchanged = false;
    // If a query throws, unchanged stays false and the file is simply read. The time is asked for
    // only when the size already matches.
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
  // Named before reading, so a library for which no file is found still has a root name to be
  // saved under.
  Library.Name = root;
  Library.SetFlags(uint8(Library.GetFlags() | 1));
  try {
    ReadLoadedFile();
  } catch (const ZException&) {
    // A file that exists but cannot be read stays as the failed load left
    // it (and is kept by the next write).
    if (!ZFile::Exists(LoadedPath)) {
      // A missing file is not a damaged one, so nothing needs keeping. What the fallbacks below
      // read stays in memory: LoadedPath still names the new file, and SaveLibrary writes there.
      Damaged = false;
      try {
        Library.Load(GetPresetFilePathPrev());
      } catch (const ZException&) {
        // The last resort, tried when the earlier file name fails too. This load has no catch of
        // its own, so its exception reaches the caller.
        const ZStringT<60> global = GetPresetFilePath(true);
        if (ZFile::Exists(global)) Library.Load(global);
      }
    }
  }
  Library.SetFlags(uint8(Library.GetFlags() | 1));
  // Comes after ReadLoadedFile, which may itself have rewritten the file; the size and time
  // recorded are those of the final file, so the next call finds it unchanged.
  UpdateXMLTime();
}

void ZPresetManager::LoadXMLForced() {
  if (!HasFile()) return;
  // Reads without the cache test and without the fallback files. If the file cannot be opened, the
  // tree keeps the content it had.
  LoadedPath = GetPresetFilePath();
  ZStringT<60> root(Name);
  root << ZStringT<60>("presets");
  Library.Name = root;
  Library.SetFlags(uint8(Library.GetFlags() | 1));
  try {
    ReadLoadedFile();
  } catch (const ZException&) {
    if (!ZFile::Exists(LoadedPath)) Damaged = false;
  }
  Library.SetFlags(uint8(Library.GetFlags() | 1));
  UpdateXMLTime();
}

void ZPresetManager::UpdateXMLTime() {
  if (!HasFile()) return;
  // A failing query leaves the earlier values in place instead of failing the load or save that
  // has just been done.
  ZGuard("LoadXML test cache", [&] {
    LoadedSize = ZFile::GetFileSize(LoadedPath);
    ZFile::GetFileTime(LoadedPath, nullptr, &LoadedTime, nullptr);
  });
}

void ZPresetManager::SaveLibrary() {
  if (!HasFile()) return;
  if (LoadedPath.IsEmpty()) LoadedPath = GetPresetFilePath();
  // A library never read has no root name yet; unnamed it cannot be stored.
  if (Library.Name.IsEmpty()) {
    Library.Name = Name;
    Library.Name << ZStringT<60>("presets");
  }
  Library.SetFlags(uint8(Library.GetFlags() | 1));
  // Packing comes before the write, so presets added since the last save reach the file packed.
  // The time is taken after it, so that LoadXML does not mistake this write for a change from
  // outside.
  Compress(Library);
  WriteLoadedFile();
  UpdateXMLTime();
}

int ZPresetManager::Compress(ZXmlItem& root) {
  // The result is the number of presets packed, plus one if exchange folders were flattened;
  // ReadLoadedFile only asks whether it is zero.
  int count = 0;
  if (ZXmlItem* folder = ZPresetFolder(root, ZStringT<60>("ONLINE EXCHANGE"))) {
    for (;;) {
      ZXmlItem* nested = folder->GetChildren().GetFirst();
      while (nested && !ZPresetIs(*nested, "Directory")) nested = nested->GetNext();
      if (!nested) break;
      // Moves everything in the nested folder up one level, its own subfolders included, which
      // later rounds flatten in turn. With A holding B and B holding preset x, the first round
      // moves B up and deletes A, the second moves x up and deletes B. Each round removes one
      // folder, so the loop ends.
      while (ZXmlItem* moved = nested->GetChildren().GetFirst()) {
        nested->GetChildren().Delete(*moved, 1);
        folder->AddChild(moved);
      }
      nested->Delete();
      count = 1;
    }
  }

  const ZStringAndHashT<24> info{ZStringT<60>("info")}, favourite{ZStringT<60>("Favourite")};
  // Depth-first pre-order without recursion: a deeply nested library
  // cannot exhaust the stack.
  ZXmlItem* item = &root;
  while (item) {
    if (ZPresetIs(*item, "preset") && item != &root) {
      if (!item->HasAttribute(PresetNameKey())) {
        // A preset with content but no name ends the pass with 0, so ReadLoadedFile does not
        // rewrite the file, and the presets after it stay as they are. An entirely empty one is
        // deleted below without being counted.
        if (item->GetAttributes().GetCount() > 0 || item->GetChildren().GetCount() > 0) return 0;
        // The successor must be found before the deletion, since it is reached through the links
        // of the item.
        ZXmlItem* next = ZPresetNextAfter(*item, root);
        item->Delete();
        item = next;
        continue;
      }
      // The attribute keeps a packed preset from being packed again on every save.
      if (!item->HasAttribute(CompressedKey())) {
        const ZStringT<60> presetName = item->GetAttribute(PresetNameKey(), ZStringT<60>());
        const ZStringT<60> presetInfo = item->GetAttribute(info, ZStringT<60>());
        const bool hadFavourite = item->HasAttribute(favourite);
        const bool hadExchange = item->HasAttribute(ExchangeKey());
        // The whole preset, attributes and children, goes into the stream before Clear empties it.
        // Name and information are then put back outside the packed data, so that lists and
        // lookups can read them without unpacking.
        ZMemoryStream whole;
        item->SaveZBX(whole, 0);
        item->Clear();
        item->SetAttribute(PresetNameKey(), ZVariant(presetName));
        if (!presetInfo.IsEmpty()) item->SetAttribute(info, ZVariant(presetInfo));
        item->SetAttribute(CompressedKey(), ZVariant(char(1)));
        // Outside the packed data only the presence of these two marks is kept, as a fixed 1 and
        // 0; the values they had are inside it.
        if (hadFavourite) item->SetAttribute(favourite, ZVariant(char(1)));
        if (hadExchange) item->SetAttribute(ExchangeKey(), ZVariant(int32(0)));
        item->SetValue(whole.GetData(), whole.GetSize(), 1);
        ++count;
      }
    }
    // Children come first, then the next sibling of the item or of its nearest ancestor that has
    // one.
    ZXmlItem* next = item->GetChildren().GetFirst();
    item = next ? next : ZPresetNextAfter(*item, root);
  }
  return count;
}

// --- Identifiers and the flat list ----------------------------------------------------

ZStringT<60> ZPresetManager::GetPresetIDBase(const ZXmlItem& item, char separator) {
  (void)separator;
  std::vector<const ZXmlItem*> path;
  // Gathers the folders from the inside out and stops before the root, whose name is not part of
  // an identifier. Read backwards, the path of preset "Sub" in folder "Deep" in folder "Bass"
  // gives "Bass~Deep~Sub".
  for (const ZXmlItem* at = item.GetParent(); at && at->GetParent(); at = at->GetParent()) path.push_back(at);
  ZStringT<60> id;
  for (auto at = path.rbegin(); at != path.rend(); ++at) {
    id << (*at)->GetAttribute(NameKey(), ZStringT<60>());
    id << ZStringT<60>("~");
  }
  id << item.GetAttribute(NameKey(), ZStringT<60>());
  return id;
}

ZStringT<60> ZPresetManager::GetPresetID(const ZXmlItem& preset, const ZPointerList<ZXmlItem, 0>& list) const {
  if (preset.HasAttribute(PresetNameKey())) return GetPresetIDBase(preset);
  // A nameless preset is known by its place, the fourth of the list being "~3", so the identifier
  // holds only for a list of the same content and order. One that is not in the list gives "~-1",
  // which GetPresetIndexByID turns into -1.
  int index = -1;
  for (int i = 0; i < list.GetCount(); ++i)
    if (list[i] == &preset) {
      index = i;
      break;
    }
  return ZStringFormatter("~{0}").arg((long long)index).GetString();
}

int ZPresetManager::GetPresetIndexByID(const ZXmlItem& root, const ZPointerList<ZXmlItem, 0>& list,
                                       const ZStringT<60>& id) {
  const int length = id.GetLength();
  if (length == 0) return -1;
  if (id[0] == u'~') {
    int at = 1;
    const bool negative = at < length && id[at] == u'-';
    if (negative) ++at;
    int64 value = 0;
    for (; at < length && id[at] >= u'0' && id[at] <= u'9'; ++at) {
      // The range is tested after each digit, so the 64-bit value cannot overflow however long the
      // number is.
      value = value * 10 + (id[at] - u'0');
      // Beyond the int range: outside every list.
      if (value > INT_MAX) return -1;
    }
    if (negative) value = -value;
    return value >= 0 && value < list.GetCount() ? int(value) : -1;
  }
  // Follows the folder names one by one: "Bass~Deep~Sub" enters "Bass", then "Deep", and leaves
  // "Sub" as the preset name. Names must match exactly, case included, and only the first folder
  // of a name is searched.
  const ZXmlItem* folder = &root;
  int start = 0;
  for (int i = 0; i < length; ++i) {
    if (id[i] != u'~') continue;
    const ZStringT<60> part = id.GetSubString(start, i - start);
    start = i + 1;
    const ZXmlItem* found = nullptr;
    for (const ZXmlItem* c = folder->GetChildren().GetFirst(); c && !found; c = c->GetNext())
      if (ZPresetIs(*c, "Directory") && c->GetAttribute(NameKey(), ZStringT<60>()).CompareCS(part) == 0) found = c;
    if (!found) return -1;
    folder = found;
  }
  const ZStringT<60> last = id.GetSubString(start, length - start);
  for (const ZXmlItem* c = folder->GetChildren().GetFirst(); c; c = c->GetNext()) {
    if (!ZPresetIs(*c, "preset") || !c->HasAttribute(PresetNameKey()) ||
        c->GetAttribute().GetString().CompareCS(last) != 0)
      continue;
    // The first preset of that name decides. If it is not in the list, as with one in a randomizer
    // folder that was skipped, the result is -1 and no namesake is tried.
    for (int i = 0; i < list.GetCount(); ++i)
      if (list[i] == c) return i;
    return -1;
  }
  return -1;
}

ZStringT<60> ZPresetManager::GetPresetIDFromAttributes(const ZXmlItem& preset) {
  // The identity is made of attributes or a packed value only, so two presets differing just in
  // their children would look the same; those are refused.
  if (preset.GetChildren().GetCount() > 0) throw ZException("", "Cannot merge presets without names.", 0);
  if (!preset.Value.IsEmpty() && preset.HasAttribute(CompressedKey()) && preset.GetAttribute().GetInt32() != 0)
    return preset.Value.GetString();
  ZStringT<60> id;
  // Attributes Cutoff 5 and Gain 2 give "Cutoff=5;Gain=2;". Their order counts: the same pairs
  // stored the other way round are another identity.
  for (const ZAttribute* a = preset.GetAttributes().GetFirst(); a; a = a->GetNext()) {
    if (a->Name.GetString().Compare(ExchangeKey().GetString()) == 0) continue;
    id << a->Name.GetString();
    id << ZStringT<60>("=");
    id << a->Value.GetString();
    id << ZStringT<60>(";");
  }
  return id;
}

ZStringT<60> ZPresetManager::GetPresetName(const ZXmlItem& preset) {
  // Merge matches presets by this result, so nameless ones match by content.
  if (preset.HasAttribute(PresetNameKey())) return preset.GetAttribute().GetString();
  return GetPresetIDFromAttributes(preset);
}

void ZPresetManager::GetPresetList(ZXmlItem& folder, ZPointerList<ZXmlItem, 0>& list, bool skipRandomizer) {
  // Only randomizer folders directly under the given folder are left out; folders with these names
  // deeper down are listed. Found presets are appended, and list is not cleared first.
  ZXmlItem* single = skipRandomizer ? ZPresetFolder(folder, ZStringT<60>("Randomizer")) : nullptr;
  ZXmlItem* multi = skipRandomizer ? ZPresetFolder(folder, ZStringT<60>("Randomizer Multi")) : nullptr;
  // Folders still to list, the next one last: depth-first without
  // recursion, so a deeply nested library cannot exhaust the stack.
  std::vector<ZXmlItem*> pending{&folder};
  std::vector<ZDirectoryItem> folders;
  while (!pending.empty()) {
    ZXmlItem* at = pending.back();
    pending.pop_back();
    folders.clear();
    for (ZXmlItem* child = at->GetChildren().GetFirst(); child; child = child->GetNext()) {
      if (ZPresetIs(*child, "preset")) list.Add(child);
      if (ZPresetIs(*child, "Directory") && child != single && child != multi) folders.push_back({child});
    }
    // A stable sort keeps folders of equal name in document order, so indices do not vary from one
    // call to the next.
    std::stable_sort(folders.begin(), folders.end(),
                     [](const ZDirectoryItem& a, const ZDirectoryItem& b) { return a.Compare(b) < 0; });
    // The last pushed is the first taken, so pushing in reverse lists the folders in ascending
    // order. Each folder gives its own presets in document order, then its subfolders completely,
    // one after the other.
    for (auto f = folders.rbegin(); f != folders.rend(); ++f) pending.push_back(f->Item);
  }
}

int ZPresetManager::SetExchangeIndex(ZXmlItem& folder, bool overwrite, const ZStringT<60>& value) {
  // Counts the presets actually marked. Without overwrite, those that already carry a mark keep it
  // and are not counted.
  int count = 0;
  std::vector<ZXmlItem*> pending{&folder};
  while (!pending.empty()) {
    ZXmlItem* at = pending.back();
    pending.pop_back();
    for (ZXmlItem* child = at->GetChildren().GetFirst(); child; child = child->GetNext()) {
      if (ZPresetIs(*child, "Directory")) pending.push_back(child);
      if (!ZPresetIs(*child, "preset") || (!overwrite && child->HasAttribute(ExchangeKey()))) continue;
      child->SetAttribute(ExchangeKey(), ZVariant(value));
      ++count;
    }
  }
  return count;
}

void ZPresetManager::CopySharedAttributes(const ZXmlItem& stored, ZXmlItem& extracted) {
  const ZXmlItem* parent = stored.GetParent();
  // The numbering must have no gaps: with 0, 1 and 3 present, the search ends at 2 and 3 is not
  // copied. For each number the stored item comes before its parent folder.
  for (int i = 0; i < 100; ++i) {
    const ZStringAndHashT<24> key{ZStringFormatter("SharedAttribute{0}").arg((long long)i).GetString()};
    const ZXmlItem* source = stored.HasAttribute(key) ? &stored
                             : parent && parent->HasAttribute(key) ? parent
                                                                   : nullptr;
    if (!source) break;
    // A preset that carries its own value (inside its compressed form) keeps it.
    if (!extracted.HasAttribute(key)) extracted.SetAttribute(key, source->GetAttribute());
  }
}

void ZPresetManager::LoadPresetXML(const ZXmlItem& stored, ZXmlItem& out) {
  // The presence of the attribute decides, not its value. Shared attributes are not added here;
  // callers that need them call CopySharedAttributes afterwards.
  if (!stored.HasAttribute(CompressedKey())) {
    out = stored;
    return;
  }
  ZMemoryStream stream;
  stored.GetValue(stream, 1);
  out.Load(stream);
}

void ZPresetManager::Lister::GetItemExtracted(int index, ZXmlItem& out) {
  const ZXmlItem* stored = nullptr;
  int n = 0;
  // Counts only presets directly under the root, in document order, so the index is not the one
  // GetPresetList gives. The count advances only on presets, as the name is tested first.
  for (const ZXmlItem* c = Manager.Library.GetChildren().GetFirst(); c && !stored; c = c->GetNext())
    if (ZPresetIs(*c, "preset") && n++ == index) stored = c;
  if (index < 0 || !stored) throw ZException("", "Preset hasn't been found.", 0);
  if (stored->HasAttribute(CompressedKey())) {
    LoadPresetXML(*stored, out);
    CopySharedAttributes(*stored, out);
  } else {
    out = *stored;
  }
}

// --- Merge ----------------------------------------------------------------------------

namespace {
// One destination folder being merged with one source folder: its presets
// are done, its source folders are walked from Next on.
struct ZPresetMergeFrame {
  ZXmlItem* Destination;
  // The source folder to look at next, or null when all have been handled.
  ZXmlItem* Next;
  ZPresetTable Folders;
};
}  // namespace

int ZPresetManager::Merge(ZXmlItem& destination, ZXmlItem& source, int exchangeIndex, int mode) {
  // Counts the presets added or replaced. Mode 2 adds every source preset even if its name exists;
  // other modes replace the match. A negative exchangeIndex sets no marks. The two trees must be
  // separate, since adding to a folder that is also being walked could go on without end.
  int count = 0;
  const ZVariant mark{int32(exchangeIndex)};
  // Presets first, then the folder table, both of the destination as it was.
  auto open = [&](ZXmlItem& into, ZXmlItem& from) {
    // The table is not extended while presets are added: two source presets sharing a name the
    // destination lacks are both added.
    ZPresetTable presets;
    for (ZXmlItem* c = into.GetChildren().GetFirst(); c; c = c->GetNext())
      if (ZPresetIs(*c, "preset")) presets.emplace(GetPresetName(*c), c);
    for (ZXmlItem* c = from.GetChildren().GetFirst(); c; c = c->GetNext()) {
      if (!ZPresetIs(*c, "preset")) continue;
      const auto match = presets.find(GetPresetName(*c));
      ZXmlItem* target;
      if (mode == 2 || match == presets.end()) {
        // Attached before it is filled, so an exception while copying leaves the item in the tree
        // and not leaked.
        target = new ZXmlItem;
        into.AddChild(target);
        *target = *c;
      } else {
        target = match->second;
        if (c->HasAttribute(CompressedKey())) {
          // Only the content is replaced. Old children must go, as the packed value now stands for
          // all settings; other attributes of the target, such as its name and information, stay.
          target->DeleteAllSubItems();
          target->SetAttribute(CompressedKey(), ZVariant(char(1)));
          target->Value = c->Value;
        } else {
          *target = *c;
        }
      }
      if (exchangeIndex >= 0) target->SetAttribute(ExchangeKey(), mark);
      ++count;
    }
    ZPresetMergeFrame frame{&into, from.GetChildren().GetFirst(), {}};
    for (ZXmlItem* c = into.GetChildren().GetFirst(); c; c = c->GetNext())
      if (ZPresetIs(*c, "Directory")) frame.Folders.emplace(c->GetExistingAttribute(NameKey()).GetString(), c);
    return frame;
  };
  // Matched folders are merged depth-first as they come, without recursion.
  std::vector<ZPresetMergeFrame> stack;
  stack.push_back(open(destination, source));
  while (!stack.empty()) {
    ZPresetMergeFrame& frame = stack.back();
    ZXmlItem* folder = frame.Next;
    while (folder && !ZPresetIs(*folder, "Directory")) folder = folder->GetNext();
    if (!folder) {
      stack.pop_back();
      continue;
    }
    // Advanced before the push below, which may move the frames in memory and leave this reference
    // dangling. For the same reason nothing uses frame after the push.
    frame.Next = folder->GetNext();
    const auto match = frame.Folders.find(folder->GetExistingAttribute(NameKey()).GetString());
    if (match != frame.Folders.end()) {
      ZXmlItem* into = match->second;
      stack.push_back(open(*into, *folder));
      continue;
    }
    auto* copy = new ZXmlItem;
    frame.Destination->AddChild(copy);
    *copy = *folder;
    // An unmatched folder is copied with everything in it, so its presets are counted here at once
    // and the folder is not walked again. Marks that came along are overwritten, or kept when
    // exchangeIndex is negative.
    count += exchangeIndex >= 0
                 ? SetExchangeIndex(*copy, true, ZStringFormatter("{0}").arg((long long)exchangeIndex).GetString())
                 : copy->GetSubItemCountRecursive(ZStringT<60>("preset"));
  }
  return count;
}

// --- Operations -----------------------------------------------------------------------

void ZPresetManager::SetCurrent(const ZXmlItem& entry, const ZPointerList<ZXmlItem, 0>& list) {
  // The list must be the one the entry was picked from, as a nameless preset is identified by its
  // index in it. Its name becomes empty, and the button then shows the caption.
  State->CurrentPresetID = GetPresetID(entry, list);
  State->CurrentPresetName = entry.GetAttribute(PresetNameKey(), ZStringT<60>());
}

bool ZPresetManager::LoadPreset(ZXmlItem& stored, ZControl* control) {
  if (!HasFile() || !Owner) return false;
  std::unique_ptr<ZXmlItem> extracted;
  ZXmlItem* used = &stored;
  ZXmlItem* top = &stored;
  bool loaded = false;
  if (stored.HasAttribute(CompressedKey())) {
    // The owner gets an unpacked copy, so whatever it changes does not touch the library. A preset
    // stored unpacked is handed over directly, as part of the library tree.
    extracted = std::make_unique<ZXmlItem>(ZStringT<60>("preset"));
    // A damaged stored preset loads nothing.
    if (!ZGuard("ZPresetManager::LoadPreset", [&] { LoadPresetXML(stored, *extracted); })) return false;
    CopySharedAttributes(stored, *extracted);
    used = top = extracted.get();
  } else {
    while (top->GetParent()) top = top->GetParent();
  }
  // The bit is set on the root of the document only while the owner reads it. Every way out of the
  // call clears it, the rethrow of a foreign exception included.
  top->SetFlags(uint8(top->GetFlags() | 1));
  try {
    loaded = Owner->LoadPreset(*used, control);
  } catch (const ZException&) {
    loaded = false;
  } catch (...) {
    top->SetFlags(uint8(top->GetFlags() & ~1));
    throw;
  }
  top->SetFlags(uint8(top->GetFlags() & ~1));
  extracted.reset();
  if (!loaded) return false;
  OnChange.ExecuteImmediately(ZOnNotifyParams(Control));
  if (Control) {
    Control->DetectMinimalSize();
    Control->Initialize();
  }
  return true;
}

bool ZPresetManager::LoadNextPreset(ZControl* control, int step) {
  if (!HasFile()) return false;
  LoadXML();
  ZPointerList<ZXmlItem, 0> list;
  GetPresetList(Library, list, true);
  const int64 count = list.GetCount();
  if (count == 0) return false;
  const int64 a = int64(GetPresetIndexByID(Library, list, State->CurrentPresetID)) + step;
  // Wraps round at both ends. With 5 presets, a step of -1 from index 0 gives -1 + 500 = 499, and
  // 499 % 5 is 4, the last. Without a known current preset the lookup gives -1, so a step of 1
  // starts at index 0. Steps beyond a hundred rounds backwards end at 0.
  const int64 index = (a >= 0 ? a : (a + 100 * count > 0 ? a + 100 * count : 0)) % count;
  ZXmlItem& entry = *list[int(index)];
  // The result is not used: a preset that fails to load becomes current all the same, so the next
  // step moves past it instead of meeting it again.
  LoadPreset(entry, control);
  SetCurrent(entry, list);
  UpdatePresetName();
  DestroyPresetWindow();
  return true;
}

bool ZPresetManager::SelectRandomPreset(ZControl* control) {
  if (!HasFile()) return false;
  LoadXML();
  ZPointerList<ZXmlItem, 0> list;
  GetPresetList(Library, list, true);
  const uint32 count = uint32(list.GetCount());
  if (count == 0) return false;
  uint32 index = 0;
  // Draws again while the current preset comes up, but at most ten times, so a library with a
  // single preset cannot loop forever and loads that one again.
  for (int draw = 0; draw < 10; ++draw) {
    index = uint32(ZRand::Next()) % count;
    if (GetPresetID(*list[int(index)], list).Compare(State->CurrentPresetID) != 0) break;
  }
  ZXmlItem& entry = *list[int(index)];
  LoadPreset(entry, control);
  SetCurrent(entry, list);
  UpdatePresetName();
  OnRandomPreset.ExecuteImmediately(ZOnNotifyParams(nullptr, reinterpret_cast<intptr_t>(this)));
  DestroyPresetWindow();
  return true;
}

bool ZPresetManager::ClipboardCopy(ZControl* control) {
  if (!HasFile() || !Owner) return false;
  // Saving needs a control even though it is silent here, so the bound one stands in when none is
  // given.
  ZControl* on = control ? control : Control;
  if (!on) return false;
  bool copied = false;
  ZGuard("ZPresetManager::ClipboardCopy", [&] {
    // No preset flag: the settings presets leave out travel too.
    ZXmlItem item(Name);
    Owner->SavePreset(item, 0, *on, 1, ZStringT<60>());
    ZClipboard::Set(item, char((on->GetButtons() & 0x20) ? 0 : 1));
    // Reached only if nothing above has thrown, so any failure caught by the guard returns false.
    copied = true;
  });
  return copied;
}

bool ZPresetManager::ClipboardPaste(ZControl* control) {
  if (!HasFile() || !Owner) return false;
  bool pasted = false;
  // The owner gets the clipboard item as it is, without unpacking or shared attributes, and the
  // current preset stays the same. The notifications below are outside this guard, so it does not
  // swallow their exceptions.
  ZGuard("ZPresetManager::ClipboardPaste", [&] {
    ZXmlItem item;
    ZClipboard::Get(item);
    if (!Owner->LoadPreset(item, control)) return;
    pasted = true;
  });
  if (!pasted) return false;
  OnChange.ExecuteImmediately(ZOnNotifyParams(Control));
  if (Control) {
    Control->DetectMinimalSize();
    Control->Initialize();
  }
  return true;
}

void ZPresetManager::UpdatePresetName() {
  // Without a main button, or when it does not show the name, nothing is refreshed, the enabled
  // state of the other buttons included.
  if (!MainCaptionButton || !ShowName) return;
  const ZStringT<60>& name = State->CurrentPresetName;
  const ZContent content(name.IsEmpty() ? Caption : name, ZStdIcon::presets, ZSide::Left);
  MainCaptionButton->Content = content;
  const bool enabled = HasFile();
  for (int i = 0; i < CaptionButtons.GetCount(); ++i) {
    ZCaptionButton& button = *CaptionButtons[i];
    button.Flags = uint16(enabled ? (button.Flags | ZCaptionButton::Enabled) : (button.Flags & ~ZCaptionButton::Enabled));
    if (button.ButtonControl) button.ButtonControl->SetEnabled(enabled);
  }
  if (MainCaptionButton->Flags & ZCaptionButton::HasAdaptiveContent) MainCaptionButton->AdaptiveContent = content;
  // The cast gives null both when the button has no control yet and when the control is of another
  // kind.
  if (auto* bar = dynamic_cast<ZButton*>(MainCaptionButton->ButtonControl)) {
    bar->SetAdaptiveContent(content);
    bar->Initialize();
  }
}

void ZPresetManager::OnWindowDestroy(ZOnNotifyParams& params) {
  // The comparison lets a late message from a window that has already been replaced pass without
  // clearing the pointer to the new one.
  if (params.Control == Window) Window = nullptr;
}

void ZPresetManager::DestroyPresetWindow() {
  // The member is cleared before the deletion, because the window reports its own destruction to
  // OnWindowDestroy; a nested call then finds null and cannot delete it twice.
  ZPresetWindow* window = Window;
  Window = nullptr;
  delete window;
}

void ZPresetManager::ShowPresetWindow(ZControl& control, bool modal) {
  // A second request while the window is visible closes it, so the button works as a toggle.
  if (Window && Window->IsVisibleButMayBeEmpty() && Window->Size.x > 0 && Window->Size.y > 0) {
    DestroyPresetWindow();
    return;
  }
  // Created before the old window is destroyed, so if the constructor throws, the old one and the
  // pointer to it remain.
  auto* window = new ZPresetWindow(*this, control);
  DestroyPresetWindow();
  Window = window;
  // Its root may go first: the window then tells the manager.
  window->OnDestroy.Add(this, &ZPresetManager::OnWindowDestroy);
  // For a control in a window that has an owner itself, the preset window is modal even if that
  // was not asked for.
  const bool dependent = control.Window && control.Window->OwnerWindow;
  if (modal || dependent)
    window->ShowModal();
  else
    window->Show();
}

// --- Caption buttons and handlers ---------------------------------------------------

ZCaptionButton& ZPresetManager::AddButton(ZControl& control, ZCaptionButton* button, int order, const char* help) {
  // The list only refers to the button, which belongs to the control. It lets UpdatePresetName
  // enable and disable the buttons together.
  CaptionButtons.Add(button);
  button->SortOrder = int16(order);
  button->HelpText = ZStringT<60>(help);
  control.AddUserCaptionButton(button);
  return *button;
}

ZCaptionButton& ZPresetManager::CreateCaptionButton(ZControl& control, int showName, bool simple, bool randomPreset,
                                                    bool previousNext) {
  (void)simple;
  ShowName = showName > 0 ? 1 : 0;
  auto* presets = new ZPresetManagerCaptionButton(*this, ZStringT<60>("Presets"), ZContent(ZStdIcon::presets));
  MainCaptionButton = presets;
  // Without this handler the main button pointer would dangle once the control deletes the button.
  presets->OnDestroy.Add(this, &ZPresetManager::OnPresetButtonDestroy);
  if (showName > 0) {
    const ZStringT<60>& name = State->CurrentPresetName;
    const ZContent content(name.IsEmpty() ? Caption : name, ZStdIcon::presets, ZSide::Left);
    presets->Content = content;
    presets->AdaptiveContent = content;
    presets->Flags |= ZCaptionButton::HasAdaptiveContent;
    presets->LayoutRatioX = 100;
    presets->MaxWidth = 320;
  }
  presets->OnClick.Add(this, &ZPresetManager::OnSelectPreset);
  AddButton(control, presets, 156,
            "<name><img icon=presets /> Presets</name> button displays a window where you can load and manage "
            "available presets. Hold <control>Ctrl</control> when clicking to load a random preset instead.");
  // Follows the last button created, so the gap ends the group whatever was asked for: with
  // previous and next but no random button, it comes after "Next".
  ZCaptionButton* last = presets;
  if (previousNext) {
    last = new ZCaptionButton(ZStringT<60>("Previous"), ZContent(ZStdIcon::lefttriangle), 0);
    last->OnClick.Add(this, &ZPresetManager::OnLoadPreviousPreset);
    AddButton(control, last, 157, "<name><img icon=lefttriangle> Left arrow</name> button loads the previous preset.");
    last = new ZCaptionButton(ZStringT<60>("Next"), ZContent(ZStdIcon::righttriangle), 0);
    last->OnClick.Add(this, &ZPresetManager::OnLoadNextPreset);
    AddButton(control, last, 158, "<name><img icon=righttriangle> Right arrow</name> button loads the next preset.");
  }
  if (randomPreset) {
    last = new ZCaptionButton(ZStringT<60>("Random"), ZContent(ZStdIcon::randomize), 0);
    last->OnClick.Add(this, &ZPresetManager::OnSelectRandomPreset);
    AddButton(control, last, 159, "<name><img icon=randomize> Randomize</name> button loads a random preset.");
  }
  last->Flags |= ZCaptionButton::GapAfter;
  return *presets;
}

void ZPresetManager::CreateCaptionButtonsCopyPaste(ZControl& control) {
  // The sort orders of this pair lie above the 156 to 159 of the preset buttons and below the 166
  // of the random button.
  auto* copy = new ZCaptionButton(ZStringT<60>("Copy"), ZContent(ZStdIcon::clipboardcopy), 0);
  copy->OnClick.Add(this, &ZPresetManager::OnClipboardCopy);
  AddButton(control, copy, 165,
            "<name><img icon=clipboardcopy> Copy</name> button copies the settings onto the system clipboard.");
  auto* paste = new ZCaptionButton(ZStringT<60>("Paste"), ZContent(ZStdIcon::clipboardpaste), 0);
  paste->OnClick.Add(this, &ZPresetManager::OnClipboardPaste);
  paste->Flags |= ZCaptionButton::GapAfter;
  AddButton(control, paste, 165,
            "<name><img icon=clipboardpaste> Paste</name> button loads the settings from the system clipboard.");
}

ZCaptionButton& ZPresetManager::CreateCaptionButtonRandom(ZControl& control, bool withText, bool bindHandler) {
  auto* random = new ZCaptionButton(
      ZStringT<60>("Random"),
      withText ? ZContent(ZStringT<60>("Random"), ZStdIcon::randomize, ZSide::Left) : ZContent(ZStdIcon::randomize),
      0);
  CaptionButtons.Add(random);
  // Without the handler a click does not reach Randomize, and the caller attaches its own to the
  // returned button.
  if (bindHandler) random->OnClick.Add(this, &ZPresetManager::OnRandomizeHandler);
  control.AddUserCaptionButton(random);
  random->SortOrder = 166;
  random->HelpText =
      ZStringT<60>("<name><img icon=randomize> Random</name> button generates random settings using the existing presets.");
  random->Flags |= ZCaptionButton::GapAfter;
  return *random;
}

namespace {
// Handlers let no exception out.
template <class Body>
void ZPresetHandler(const char* where, Body&& body) {
  ZGuard(where, std::forward<Body>(body));
}
}  // namespace

void ZPresetManager::OnSelectPreset(ZOnItemParams<ZCaptionButton*>& params) {
  ZPresetHandler("ZPresetManager::OnSelectPreset", [&] {
    if (!HasFile()) return;
    ZControl* control = params.Control ? params.Control : Control;
    // This is the Ctrl-click that the button's help text promises.
    if (control && (control->GetButtons() & 0x10)) {
      SelectRandomPreset(control);
    } else if (control) {
      ShowPresetWindow(*control, false);
    }
  });
}

void ZPresetManager::OnSelectPreset(ZOnClickParams& params) {
  // The item can be null, as the shared handler reads only the control.
  ZOnItemParams<ZCaptionButton*> item(nullptr, params.Control);
  OnSelectPreset(item);
}

void ZPresetManager::OnLoadPreviousPreset(ZOnItemParams<ZCaptionButton*>& params) {
  ZPresetHandler("ZPresetManager::OnLoadPreviousPreset", [&] { LoadNextPreset(params.Control, -1); });
}

void ZPresetManager::OnLoadNextPreset(ZOnItemParams<ZCaptionButton*>& params) {
  ZPresetHandler("ZPresetManager::OnLoadNextPreset", [&] { LoadNextPreset(params.Control, 1); });
}

void ZPresetManager::OnSelectRandomPreset(ZOnItemParams<ZCaptionButton*>& params) {
  ZPresetHandler("ZPresetManager::OnSelectRandomPreset", [&] { SelectRandomPreset(params.Control); });
}

void ZPresetManager::OnRandomizeHandler(ZOnItemParams<ZCaptionButton*>&) {
  ZPresetHandler("ZPresetManager::OnRandomizeHandler", [&] { Randomize(); });
}

void ZPresetManager::OnRandomizeHandler(ZOnClickParams&) {
  ZPresetHandler("ZPresetManager::OnRandomizeHandler", [&] { Randomize(); });
}

void ZPresetManager::OnClipboardCopy(ZOnItemParams<ZCaptionButton*>& params) {
  ZPresetHandler("ZPresetManager::OnClipboardCopy", [&] { ClipboardCopy(params.Control); });
}

void ZPresetManager::OnClipboardPaste(ZOnItemParams<ZCaptionButton*>& params) {
  ZPresetHandler("ZPresetManager::OnClipboardPaste", [&] { ClipboardPaste(params.Control); });
}

void ZPresetManager::OnPresetButtonDestroy(ZOnNotifyParams&) {
  // With this pointer null, UpdatePresetName returns at once and touches none of the buttons. The
  // list is emptied too, since it holds the button being destroyed.
  MainCaptionButton = nullptr;
  CaptionButtons.Clear(0, 1);
}

// --- Randomizer -----------------------------------------------------------------------

int ZPresetManager::Randomize() {
  // Works in stages: pick a randomizer folder, pick one of its subfolders by weight, list the
  // presets in it, take one as the base, merge others into it, and hand the result to the owner.
  LoadXML();
  ZStringT<60> weightName("Probability");
  // The suffix lets several randomizers keep their own weights on the same presets and folders.
  weightName << RandomizerSuffix;
  const ZStringAndHashT<24> weight{weightName}, allowKey{ZStringT<60>("AllowPostProcessing")},
      mergeKey{ZStringT<60>("Merge")}, iterationsKey{ZStringT<60>("Iterations")};

  ZXmlItem* single = ZPresetFolder(Library, ZStringT<60>("Randomizer"));
  ZXmlItem* source = nullptr;
  bool multi = false;
  // With both folders present each is taken half the time. With one of them that one is used, and
  // with neither source is null and the whole library is the pool.
  if (single && (ZRand::Next() & 1) == 0) {
    source = single;
  } else if (ZXmlItem* both = ZPresetFolder(Library, ZStringT<60>("Randomizer Multi"))) {
    source = both;
    multi = true;
  } else {
    source = single;
  }

  int32 allow = 1;
  ZXmlItem* chosen = source ? source : &Library;
  if (source) {
    std::vector<ZXmlItem*> folders;
    for (ZXmlItem* c = source->GetChildren().GetFirst(); c; c = c->GetNext())
      if (ZPresetIs(*c, "Directory")) folders.push_back(c);
    // A randomizer folder without subfolders is used directly, and post-processing stays allowed.
    // Subfolders without a weight count as 100.
    if (!folders.empty()) {
      const int pick = ZPresetWeightedChoice(int(folders.size()),
                                             [&](int i) { return int64(ZPresetInt(*folders[size_t(i)], weight, 100)); });
      if (pick >= 0) {
        chosen = folders[size_t(pick)];
        allow = ZPresetInt(*chosen, allowKey, 1);
      }
    }
  }

  ZPointerList<ZXmlItem, 0> pool;
  // Nothing needs skipping: the chosen folder lies in a randomizer folder, or the library has
  // none.
  GetPresetList(*chosen, pool, false);
  const int n = pool.GetCount();
  // With fewer than two presets there is nothing to mix. The owner is not asked to load, but
  // loaded stays true, so post-processing and the change event still run.
  bool loaded = true;
  if (n >= 2) {
    int base;
    // The first preset decides for the whole pool: if it carries a weight, the others without one
    // count as 100; if not, all are equally likely.
    if (pool[0]->HasAttribute(weight)) {
      base = ZPresetWeightedChoice(n, [&](int i) { return int64(ZPresetInt(*pool[i], weight, 100)); });
      if (base < 0) base = n - 1;
    } else {
      base = int(ZRand::Next() % uint32(n));
    }
    auto document = std::make_unique<ZXmlItem>(ZStringT<60>("preset"));
    LoadPresetXML(*pool[base], *document);
    // Taken out of the pool so that the base is not mixed with itself; m below counts the
    // remaining presets.
    pool.Delete(base, 0, 0);

    const int m = pool.GetCount();
    int mixes;
    // "Merge" set to 0 loads the base unmixed and wins over "Iterations", which in turn replaces
    // the computed number; a negative one counts as 0.
    if (ZPresetInt(*chosen, mergeKey, 1) == 0) {
      mixes = 0;
    } else if (chosen->HasAttribute(iterationsKey)) {
      mixes = std::max(0, int(chosen->GetAttribute().GetInt32()));
    } else if (multi) {
      // Half of the remaining presets, at most 8, but at least 3 if there are that many: 20 give
      // 8, 5 give 3, and 2 give 2.
      mixes = std::max(std::min(m / 2, 8), std::min(m, 3));
    } else {
      // The truncated 0.4th power in integers: the largest k with k^5 <= m^2.
      const uint64 square = uint64(m) * uint64(m);
      // For m = 6 the square is 36; 2^5 = 32 fits and 3^5 = 243 does not, so there are 2 mixes.
      // From m = 16 there are 3, as 256 reaches 243, and from m = 130 on it stays at 7.
      mixes = 1;
      for (uint64 k = 2; k <= 7 && k * k * k * k * k <= square; ++k) mixes = int(k);
    }
    // Each preset leaves the pool when drawn, so none is mixed in twice, and a large "Iterations"
    // ends with the pool.
    for (int i = 0; i < mixes && pool.GetCount() > 0; ++i) {
      const int index = int(ZRand::Next() % uint32(pool.GetCount()));
      ZXmlItem mixed(ZStringT<60>("preset"));
      LoadPresetXML(*pool[index], mixed);
      pool.Delete(index, 0, 0);
      document->RandomMerge(mixed, 1);
      // Values already in the document win, so the base comes first, then the presets in the order
      // drawn, and the chosen folder last.
      CopySharedAttributes(mixed, *document);
    }
    CopySharedAttributes(*chosen, *document);

    document->GetSubItem(ZStringT<60>("ActivePreset")).SetAttribute(ZStringAndHashT<24>("Edit"), ZVariant(char(1)));
    document->SetFlags(uint8(document->GetFlags() | 3));
    if (Owner) {
      try {
        loaded = Owner->LoadPreset(*document, Control);
      } catch (const ZException&) {
        loaded = true;
      }
    }
    document->SetFlags(uint8(document->GetFlags() & ~2));
  }

  // The mix is no stored preset, so there is no current one: the button shows its caption again,
  // and the next step forward starts at the first preset.
  State->CurrentPresetID = ZStringT<60>();
  State->CurrentPresetName = ZStringT<60>();
  UpdatePresetName();
  // Runs after the mix was applied and before the events, so listeners find the final settings.
  if (allow && Owner) Owner->RandomizeUsingPresets();
  OnRandomize.ExecuteImmediately(ZOnNotifyParams(nullptr, reinterpret_cast<intptr_t>(this)));
  if (loaded) {
    OnChange.ExecuteImmediately(ZOnNotifyParams(Control));
    if (Control) {
      Control->DetectMinimalSize();
      Control->Initialize();
    }
  }
  // A mix refused by the owner gives 0. Otherwise the result is the pool size, or its square for
  // "Randomizer Multi": 30 presets give 900, while 50000 would give 2500000000 and are held at
  // INT_MAX.
  if (!loaded) return 0;
  // N x N cannot pass the int range.
  return multi ? int(std::min<int64>(int64(n) * n, INT_MAX)) : n;
}

/*
 * Builds a folder tree whose nodes find their place on disk by climbing Parent links to the root,
 * the one node given a RootPath. LoadSubItems lists a folder, makes a child for each accepted
 * entry and hands the children to SortSubItems, which orders them and relinks the siblings. Until
 * the children are loaded, IsEmpty answers from a short probe of the disk, remembered in
 * EmptinessKnown and Empty. Icon, OwnBitmap and Font are filled while a node is constructed, and
 * GetContent later turns them into the row.
 */
#include "gui/dialogs/ZDirectoryTreeDynamic.h"

#include <vector>

#include "core/ZException.h"
#include "data/ZFileStream.h"
#include "data/ZPathFormat.h"
#include "data/ZXmlItem.h"
#include "gui/dialogs/ZDirectoryTreeControl.h"
#include "gui/style/ZStyle.h"

namespace {

// Makes up the entry the base class is built from, since no listing delivers one for the root.
// IsDirectory must be set, because LoadSubItems returns at once for a node that is not a folder.
ZFileDescriptor RootDescriptor(const ZStringT<60>& rootPath, char priority) {
  ZFileDescriptor d;
  d.Name = rootPath;
  d.IsDirectory = 1;
  // Plain char is unsigned on some platforms; the cast keeps a priority of -1 negative there, so
  // it still sorts before 0.
  d.SortPriority = static_cast<signed char>(priority);
  return d;
}

constexpr uint8 RowTextFlags = ZContentData::OneLine | ZContentData::DefaultTextFlags;

}  // namespace

ZDirectoryTreeDynamic::ZDirectoryTreeDynamic(const ZStringT<60>& parentPath, char iconsAndSettings, char showFiles,
                                             ZFileDescriptor& entry)
    : ZDirectoryTreeBase(entry) {
  StateFlags = InitialState;
  Options = uint8((showFiles ? ShowFilesOption : 0) | (iconsAndSettings ? IconsAndSettingsOption : 0));
  if (!iconsAndSettings) return;
  // The node joins its parent only after construction, through AddChild, so GetPath cannot be used
  // here and the caller hands in the parent's path.
  const ZStringT<60> full = ZPathFormat<0>::AppendPath(parentPath, entry.Name);
  // GetContent prefers the returned bitmap and falls back to OwnBitmap when this is null.
  Icon = ZFile::GetFileIcon(full, OwnBitmap);
  if (ZFile::IsPathAccessible(full)) ReadSettings(full);
}

ZDirectoryTreeDynamic::ZDirectoryTreeDynamic(const ZStringT<60>& rootPath, char showFiles, char iconsAndSettings,
                                             char priority)
    : ZDirectoryTreeBase(RootDescriptor(rootPath, priority)), RootPath(rootPath) {
  // The root shows the control's caption, not a name of its own.
  DisplayName = ZStringT<60>();
  StateFlags = InitialState;
  Options = uint8((showFiles ? ShowFilesOption : 0) | (iconsAndSettings ? IconsAndSettingsOption : 0));
}

ZDirectoryTreeDynamic::~ZDirectoryTreeDynamic() = default;

// Runs inside the constructor, before the parent sorts its children, so a priority read here
// decides the node's place among them.
void ZDirectoryTreeDynamic::ReadSettings(const ZStringT<60>& folder) {
  const ZStringT<60> path = ZPathFormat<0>::AppendPath(folder, ZStringT<60>(SettingsFileName));
  if (!ZFile::Exists(path)) return;
  // A damaged document keeps what was applied before it failed.
  ZGuard("Load directory settings", [&] {
    ZXmlItem settings;
    {
      ZFileStream stream(path, ZFileStream::ModeRead);
      settings.Load(stream);
    }
    // HasAttribute also picks the attribute that GetAttribute then returns, so each test and its
    // read must stay together.
    if (settings.HasAttribute("font")) Font = int(ZStdFont::ParseString(settings.GetAttribute().GetString()));
    if (settings.HasAttribute("priority")) SortPriority = static_cast<signed char>(settings.GetAttribute().GetInt8());
  });
}

// The lower priority number comes first: a folder at -1 precedes everything at 0. At equal
// priority the file "b" still precedes the folder "a", because the kind is compared before the
// name.
int ZDirectoryTreeDynamic::CompareNodes(const ZDirectoryTreeDynamic& a, const ZDirectoryTreeDynamic& b) {
  if (a.SortPriority != b.SortPriority) return a.SortPriority < b.SortPriority ? -1 : 1;
  const bool aFile = !a.IsDirectory, bFile = !b.IsDirectory;
  if (aFile != bFile) return aFile ? -1 : 1;
  return a.Path.CompareAlphaNum(b.Path);
}

void ZDirectoryTreeDynamic::SortSubItems() {
  const int count = SubItems.GetCount();
  if (count < 2) return;
  // The names are copied side by side first: comparing inside the nodes
  // themselves, scattered over the heap, costs most of a large folder's
  // read in cache misses.
  std::vector<ZChar> names;
  names.reserve(static_cast<size_t>(count) * 16);
  // Offsets are kept instead of pointers because names may move in memory while it grows. For "ab"
  // and "c" the starts are 0 and 3, each name ending in a zero.
  std::vector<size_t> starts(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const ZStringT<60>& name = SubItems[i]->Path;
    starts[size_t(i)] = names.size();
    for (int k = 0; k < name.GetLength(); ++k) names.push_back(name[k]);
    names.push_back(0);
  }
  struct Key {
    signed char Priority;
    bool File;
    const ZChar* Name;
    ZDirectoryTreeDynamic* Node;
  };
  ZListT<Key, ZItemType::Value, 1, 0> keys;
  keys.AllocateUp(count);
  for (int i = 0; i < count; ++i) {
    ZDirectoryTreeDynamic* node = SubItems[i];
    // Pointers into names are taken only now that it has its final size; adding to it after this
    // could leave them dangling.
    keys.Add(Key{node->SortPriority, !node->IsDirectory, names.data() + starts[size_t(i)], node});
  }
  // The same order as CompareNodes.
  struct Order {
    int operator()(const Key& a, const Key& b) const {
      if (a.Priority != b.Priority) return a.Priority < b.Priority ? -1 : 1;
      if (a.File != b.File) return a.File ? -1 : 1;
      return ZStringT<60>::CompareStringsAlphaNumTemplate(a.Name, b.Name, ZStringT<60>::WholeText);
    }
  } order;
  keys.MergeSort(order);
  // Only the order of the node pointers changes. The sibling links still follow the listing order
  // until Relink runs.
  for (int i = 0; i < count; ++i) SubItems[i] = keys[i].Node;
  Relink();
}

void ZDirectoryTreeDynamic::LoadSubItems() {
  if (!IsDirectory) return;
  try {
    // Worked out once and passed to every child, which saves a climb to the root for each entry.
    const ZStringT<60> path = GetPath();
    const char icons = HasOption(IconsAndSettingsOption) ? 1 : 0;
    const char files = HasOption(ShowFilesOption) ? 1 : 0;
    {
      ZFile::Iterator folders(path, 1, 0, nullptr);
      // The iterator sets the name and the folder flag of every entry, the
      // other two only for the whole disk's fixed entries.
      for (ZFileDescriptor entry; folders.GetNext(entry); entry.NameOnly = 0, entry.SortPriority = 0)
        if (!ZFile::IsHidden(path, entry.Name)) AddChild(new ZDirectoryTreeDynamic(path, icons, files, entry));
    }
    if (files) {
      ZFile::Iterator leaves(path, 0, 1, nullptr);
      // The whole-disk listing delivers its fixed folders whatever is asked.
      for (ZFileDescriptor entry; leaves.GetNext(entry); entry.NameOnly = 0, entry.SortPriority = 0)
        if (!entry.IsDirectory) AddChild(new ZDirectoryTreeDynamic(path, icons, files, entry));
    }
    SortSubItems();
  } catch (const ZException&) {
    // What was read so far stays, in listing order.
  }
}

bool ZDirectoryTreeDynamic::IsEmpty() {
  if (Loaded) return SubItems.IsEmpty();
  if (EmptinessKnown) return Empty != 0;
  // A file has nothing to open.
  if (!IsDirectory) return true;
  // Marked as known before the probe, so the disk is asked at most once. Empty starts at 1 and the
  // first visible folder clears it and ends the search; a folder holding just ".git" stays at 1.
  EmptinessKnown = 1;
  Empty = 1;
  try {
    const ZStringT<60> path = GetPath();
    ZFile::Iterator folders(path, 1, 0, nullptr);
    for (ZFileDescriptor entry; folders.GetNext(entry); entry = ZFileDescriptor())
      if (!ZFile::IsHidden(path, entry.Name)) {
        Empty = 0;
        break;
      }
  } catch (const ZException&) {
    Empty = 0;
  }
  return Empty != 0;
}

ZStringT<60> ZDirectoryTreeDynamic::GetSubPath() const {
  // The names from below the root down to this node.
  std::vector<const ZDirectoryTreeDynamic*> chain;
  // The climb stops before the root, which has no Parent. For a node b in a folder a below the
  // root, chain holds b, a, and the backward loop joins a first and then b.
  for (const ZDirectoryTreeDynamic* p = this; p->Parent; p = p->Parent) chain.push_back(p);
  ZStringT<60> sub;
  for (auto p = chain.rbegin(); p != chain.rend(); ++p) sub = ZPathFormat<0>::AppendPath(sub, (*p)->Path);
  return sub;
}

ZStringT<60> ZDirectoryTreeDynamic::GetPath() const {
  const ZDirectoryTreeDynamic* root = this;
  while (root->Parent) root = root->Parent;
  // The root's own path is returned as it was given, with nothing joined to it.
  if (root == this) return RootPath;
  return ZPathFormat<0>::AppendPath(root->RootPath, GetSubPath());
}

ZContent ZDirectoryTreeDynamic::GetContent(ZControl* control, ZListItemState::Set) {
  if (!Parent) {
    // The caption belongs to the control, so in any other kind of control the root shows its Path
    // instead.
    if (auto* tree = dynamic_cast<ZDirectoryTreeControl*>(control)) return tree->RootCaption;
    return ZContent(Path, RowTextFlags);
  }
  ZContent content(DisplayName, RowTextFlags);
  ZContentData& data = content.GetData();
  if (Icon)
    data.Set(*Icon);
  else if (OwnBitmap.GetWidth() > 0 && OwnBitmap.GetHeight() > 0)
    data.Set(OwnBitmap);
  if (Font != -1) data.Font = ZStdFont::Enum(Font);
  data.TextFlags = uint8(data.TextFlags | ZContentData::OneLine);
  return content;
}

// The preset window's folder tree and preset list: building the tree,
// labelling folders, filling the list, saving, dropping and reordering.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/ZStringFormatter.h"
#include "data/ZMemoryStream.h"
#include "gui/dialogs/ZInfoDialog.h"
#include "gui/presets/ZPresetWindow.h"
#include "gui/stml/ZSTML.h"

namespace {

const ZStringAndHashT<24>& ZPTFolderNameKey() {
  static const ZStringAndHashT<24> key{ZStringT<60>("Name")};
  return key;
}
const ZStringAndHashT<24>& ZPTPresetNameKey() {
  static const ZStringAndHashT<24> key{ZStringT<60>("name")};
  return key;
}
const ZStringAndHashT<24>& ZPTInfoKey() {
  static const ZStringAndHashT<24> key{ZStringT<60>("info")};
  return key;
}
const ZStringAndHashT<24>& ZPTFavouriteKey() {
  static const ZStringAndHashT<24> key{ZStringT<60>("Favourite")};
  return key;
}
const ZStringAndHashT<24>& ZPTCompressedKey() {
  static const ZStringAndHashT<24> key{ZStringT<60>("compressed")};
  return key;
}

bool ZPTIs(const ZXmlItem& item, const char* name) { return item.Name.Compare(ZStringT<60>(name)) == 0; }
bool ZPTIsPreset(const ZXmlItem& item) {
  static const ZStringT<60> name("preset");
  return item.Name.Compare(name) == 0;
}

bool ZPTIsRandomizerName(const ZStringT<60>& name) {
  return name.Compare(ZStringT<60>("Randomizer")) == 0 || name.Compare(ZStringT<60>("Randomizer Multi")) == 0;
}

// The next name of the duplicate repair.
ZStringT<60> ZPTNextDuplicateName(const ZStringT<60>& name) {
  if (name.IsEmpty()) return ZStringT<60>("X");
  const ZChar last = name[name.GetLength() - 1];
  if (last >= u'A' && last <= u'Y') {
    ZStringT<60> next = name.GetSubString(0, name.GetLength() - 1);
    const ZChar c = ZChar(last + 1);
    next << ZStringT<60>(&c, 1);
    return next;
  }
  ZStringT<60> next(name);
  next << ZStringT<60>(" A");
  return next;
}

struct ZPTRowOrder {
  int operator()(const ZListBoxItem& a, const ZListBoxItem& b) const { return a.Content.GetText().Compare(b.Content.GetText()); }
};

// The preview of a preset for owners that ask for everything, else the
// stored item itself.
ZPresetBase& ZPTOwnerOf(ZPresetManager& manager) {
  static ZPresetBase plain;
  return manager.Owner ? *manager.Owner : plain;
}

}  // namespace

// Named: the listing's lambdas hold it, and they have linkage.
namespace ZPresetListing {

// The keys of the names listed so far: their characters end to end in one
// buffer, found through an open-addressed table of hashes (a listing of
// many thousand presets makes no allocation per name).
class ZPTKeySet {
public:
  explicit ZPTKeySet(size_t expected) {
    // At most three quarters full: a small table stays in the cache.
    size_t n = 16;
    while (3 * n < 4 * expected) n *= 2;
    Slots.assign(n, Slot{});
    Keys.reserve(expected);
    Chars.reserve(expected * 12);  // names of a dozen characters
  }
  bool Contains(std::u16string_view key) const { return Slots[Find(key, Hash(key))].Index != 0; }
  // False when the key was there already.
  bool Insert(std::u16string_view key) {
    const size_t hash = Hash(key);
    size_t at = Find(key, hash);
    if (Slots[at].Index != 0) return false;
    if (4 * (Keys.size() + 1) > 3 * Slots.size()) {
      Grow();
      at = Find(key, hash);
    }
    Keys.push_back(Key{hash, Chars.size(), key.size()});
    Slots[at] = Slot{uint32(Keys.size()), uint32(hash)};
    Chars.append(key);
    return true;
  }

private:
  struct Key {
    size_t Hash;
    size_t Offset;
    size_t Length;
  };
  // 1 + the index of a key (0: empty) beside the low half of its hash, so
  // that a probe reads a key's characters only when the hashes agree.
  struct Slot {
    uint32 Index = 0;
    uint32 Hash = 0;
  };
  static size_t Hash(std::u16string_view key) { return std::hash<std::u16string_view>{}(key); }
  // The slot holding key, or the empty one where it would go.
  size_t Find(std::u16string_view key, size_t hash) const {
    const size_t mask = Slots.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
      const Slot& slot = Slots[at];
      if (slot.Index == 0) return at;
      if (slot.Hash != uint32(hash)) continue;
      const Key& k = Keys[slot.Index - 1];
      if (std::u16string_view(Chars).substr(k.Offset, k.Length) == key) return at;
    }
  }
  void Grow() {
    Slots.assign(Slots.size() * 2, Slot{});
    const size_t mask = Slots.size() - 1;
    for (size_t i = 0; i < Keys.size(); ++i) {
      size_t at = Keys[i].Hash & mask;
      while (Slots[at].Index != 0) at = (at + 1) & mask;
      Slots[at] = Slot{uint32(i + 1), uint32(Keys[i].Hash)};
    }
  }
  std::u16string Chars;
  std::vector<Key> Keys;
  std::vector<Slot> Slots;
};

}  // namespace ZPresetListing

// --- Tree -------------------------------------------------------------------------------

void ZPresetManager::ZPresetTree::Load(ZXmlItem& item) {
  XmlItem = &item;
  for (ZXmlItem* child = item.GetChildren().GetFirst(); child; child = child->GetNext()) {
    if (!ZPTIs(*child, "Directory")) continue;
    const ZStringT<60> name = child->GetAttribute(ZPTFolderNameKey(), ZStringT<60>());
    if (ZPTIsRandomizerName(name)) continue;
    AddChild(new ZPresetTree);
    ZPresetTree* node = GetLastChild();
    node->Name = name;
    node->Load(*child);
  }
  std::stable_sort(Children, Children + Count,
                   [](const ZPresetTree* a, const ZPresetTree* b) { return a->Name.Compare(b->Name) < 0; });
  for (int32 i = 0; i < Count; ++i) {
    Children[i]->PrevSibling = i > 0 ? Children[i - 1] : nullptr;
    Children[i]->NextSibling = i + 1 < Count ? Children[i + 1] : nullptr;
  }
}

ZPresetManager::ZPresetTreeControl::ZPresetTreeControl(ZControl& parent, const ZStringT<60>& id,
                                                       ZPresetWindow* window)
    : ZTreeControlT<ZPresetTree>(parent, id), Window_(window) {}

bool ZPresetManager::ZPresetTreeControl::CanDrop(ZControl&, const ZStringT<60>& item, ZVector2DT<int> pos) {
  if (item.Compare(ZStringT<60>("preset")) != 0) return false;
  if (ZPresetTree* node = GetItemAtPos(pos.y)) SetSelectedItem(node, 0);
  return true;
}

bool ZPresetManager::ZPresetTreeControl::ProcessDrop(ZControl&, const ZStringT<60>&, ZVector2DT<int> pos) {
  ZPresetTree* node = GetItemAtPos(pos.y);
  if (!Window_) return node != nullptr;
  // The framework's drop swallows errors: a failed write is shown and the
  // file read again here, so the window never shows an unsaved move.
  ZPresetWindow* window = Window_;
  try {
    window->ProcessTreeDrop(node);
  } catch (const ZException& e) {
    window->Recover(e);
    return false;
  }
  return node != nullptr;
}

// --- List -------------------------------------------------------------------------------

ZPresetManager::PresetListBox::PresetListBox(ZControl& parent, const ZStringT<60>& id, ZPresetWindow* window)
    : ZListBoxT<ZList<ZListBoxItem, 0>>(parent, id), PresetWindow(window) {
  if (ItemHeight != 0) {
    ItemHeight = 0;
    if (Window && Window->Initialized) Actualise();
  }
  SetOption(DragOut, true);
  DragName = ZStringT<60>("preset");
  Current = Anchor = -1;
}

void ZPresetManager::PresetListBox::AfterDragDrop(ZControl&, const ZStringT<60>&, ZVector2DT<int>, char dropped) {
  if (dropped) DragOrigin = -1;
  FinishMouseMove();
  if (!PresetWindow) return;
  if (PresetWindow->CurrentFolder) PresetWindow->Tree->SetSelectedItem(PresetWindow->CurrentFolder, 0);
  ZGuard("PresetListBox::AfterDragDrop", [&] { PresetWindow->Actualise(); },
         [&](const ZException& e) {
           ZGuard("PresetListBox::AfterDragDrop",
                  [&] { ZShowError(*PresetWindow, ZContent(e.GetMessage()), ZStringT<60>()); });
         });
}

// --- Window: tree and labels ----------------------------------------------------------

void ZPresetManager::ZPresetWindow::ReloadTree() {
  Tree->SetSelectedItem(Tree->Root, 0);
  Tree->Clear();
  TreeRoot = CurrentFolder = nullptr;
  auto* root = new ZPresetTree;
  TreeRoot = root;
  Tree->SetRoot(root);
  root->Load(Manager->Library);
  if (AutoOpen) Tree->ExpandTree(root, 0, 1);
  Tree->Actualise();
  Actualise();
}

void ZPresetManager::ZPresetWindow::GetFolderCountSearch(ZXmlItem& folder, ZKeywordFilter* filter, int& total,
                                                         int& found) {
  const ZStringT<60> preset("preset");
  total = folder.GetSubItemCountRecursive(preset);
  found = filter ? folder.GetSubItemCountRecursiveSearch(preset, ZStringT<60>("name"), ZStringT<60>("info"), *filter)
                 : total;
}

void ZPresetManager::ZPresetWindow::SetFolderContent(ZPresetTree* node, ZKeywordFilter* filter) {
  if (!node) return;
  const ZStringT<60> name = node->Parent ? node->Name : ZStringT<60>("Root");
  int total = 0, found = 0;
  if (node->XmlItem) {
    GetFolderCountSearch(*node->XmlItem, filter, total, found);
    if (node->XmlItem == &Manager->Library) {
      // The first folder of each randomizer name, found in one pass over
      // the root's items (most of which are presets).
      static const ZStringT<60> directory("Directory");
      const ZStringT<60> randomizers[] = {ZStringT<60>("Randomizer"), ZStringT<60>("Randomizer Multi")};
      bool seen[2] = {false, false};
      for (ZXmlItem* child = node->XmlItem->GetChildren().GetFirst(); child && !(seen[0] && seen[1]);
           child = child->GetNext()) {
        if (child->Name.Compare(directory) != 0) continue;
        const ZStringT<60> folder = child->GetAttribute(ZPTFolderNameKey(), ZStringT<60>());
        for (int r = 0; r < 2; ++r) {
          if (seen[r] || folder.CompareCS(randomizers[r]) != 0) continue;
          seen[r] = true;
          int t = 0, f = 0;
          GetFolderCountSearch(*child, filter, t, f);
          total -= t;
          found -= f;
        }
      }
    }
  }
  ZStringFormatter label(filter ? "<p singleline=1>{0} <alpha value=120><i>({1} of {2})"
                                : "<p singleline=1>{0} <alpha value=120><i>({1})");
  // Names come from library files, which people share.
  label.arg(ZSTML::BoundedMarkup(name, "preset folder name")).arg(found);
  if (filter) label.arg(total);
  auto* stml = new ZSTML;
  try {
    stml->Load(label.GetString());
  } catch (...) {
    delete stml;
    throw;
  }
  node->Content = ZContent(stml);
  for (int32 i = 0; i < node->GetChildCount(); ++i) SetFolderContent(node->GetChild(i), filter);
}

// --- Window: the list -------------------------------------------------------------------

template <class Iterator>
int ZPresetManager::ZPresetWindow::FillPresetList(Iterator& iterator, ZKeywordFilter* filter,
                                                  ZList<ZListBoxItem, 0>& spare) {
  int renamed = 0;
  int widest = 0;
  // Names so far by their keys: equal keys are names that compare equal
  // ignoring case and diacritics.
  ZPresetListing::ZPTKeySet names(size_t(Manager->Library.GetChildren().GetCount()));
  std::u16string key;
  const auto keyOf = [&key](const ZStringT<60>& name) -> const std::u16string& {
    const int n = name.GetLength();
    key.resize(size_t(n));
    int length = 0;
    if (const ZChar* units = name.GetUnits()) {
      for (; length < n && units[length] != 0; ++length) key[size_t(length)] = ZCharacter::InsensitiveKey(units[length]);
    } else {
      for (; length < n && name[length] != 0; ++length) key[size_t(length)] = ZCharacter::InsensitiveKey(name[length]);
    }
    key.resize(size_t(length));
    return key;
  };
  ZPresetBase& owner = ZPTOwnerOf(*Manager);
  const bool needData = owner.IsPresetContentNeedData();
  auto& rows = List->GetItems();
  // A spare row (with its preset attachment) taken again holds what a new
  // one holds; the list takes it over from spare.
  int reused = 0;
  const auto nextRow = [&](ZXmlItem& preset) -> ZListBoxItem* {
    if (reused < spare.GetCount()) {
      ZListBoxItem* row = spare[reused];
      // The list's rows are made here only, each with its preset row.
      if (auto* attached = static_cast<ZPresetRow*>(row->Attachment); attached && row->OwnsAttachment) {
        rows.Add(row);
        spare[reused++] = nullptr;
        row->Check = row->Selected = row->Open = 0;
        row->Enabled = row->HasCheckBox = 1;
        row->Measured = ZListBoxMeasuredSize();
        attached->Preset = &preset;
        return row;
      }
    }
    auto row = std::make_unique<ZListBoxItem>();
    row->Attachment = new ZPresetRow(&preset);
    row->OwnsAttachment = true;
    rows.Add(row.get());
    return row.release();
  };
  List->Measure([&](ZDrawer& drawer) {
    const auto taken = [&](const ZStringT<60>& name) { return names.Contains(keyOf(name)); };
    while (++iterator) {
      ZXmlItem& preset = *iterator.GetItem();
      // A walk by name yields presets only.
      if constexpr (!std::is_same_v<Iterator, ZXmlItem::IteratorName>)
        if (!ZPTIsPreset(preset)) continue;
      if (FavouritesOnly && !preset.HasAttribute(ZPTFavouriteKey())) continue;
      if (NamedMode) {
        ZStringT<60> name = preset.GetAttribute(ZPTPresetNameKey(), ZStringT<60>());
        if (filter) {
          ZStringT<60> text(name);
          text << ZStringT<60>(" ") << preset.GetAttribute(ZPTInfoKey(), ZStringT<60>());
          if (!filter->Is(text)) continue;
        } else if (!AutoOpen) {
          // A new name is taken at once; a repeated one is derived anew.
          if (!names.Insert(keyOf(name))) {
            for (int attempt = 0; attempt < 100 && taken(name); ++attempt) name = ZPTNextDuplicateName(name);
            preset.SetAttribute(ZPTPresetNameKey(), ZVariant(name));
            ++renamed;
            names.Insert(keyOf(name));
          }
        }
      }
      ZContent content;
      bool made = false;
      if (needData && preset.HasAttribute(ZPTCompressedKey())) {
        ZMemoryStream stream;
        preset.GetValue(stream, 1);
        ZXmlItem whole;
        whole.Load(stream);
        made = owner.GetPresetContent(whole, content, *this);
      } else {
        made = owner.GetPresetContent(preset, content, *this);
      }
      if (!made) continue;
      if (NamedMode && preset.HasAttribute(ZPTFavouriteKey())) content.GetData().Set(ZStdIcon::heartfull);
      ZListBoxItem* row = nextRow(preset);
      row->Content = std::move(content);
      ListedPresets.push_back(&preset);
      // Kept on the row for the list's own layout.
      widest = std::max(widest, List->GetItemSize(*row, drawer).x);
    }
  });
  List->ColumnWidth = widest + 10;
  if (SortedView) {
    ZPTRowOrder order;
    rows.MergeSort(order);
    for (int i = 0; i < rows.GetCount(); ++i) ListedPresets[size_t(i)] = List->GetPreset(i);
  }
  return renamed;
}

template int ZPresetManager::ZPresetWindow::FillPresetList(ZXmlItem::IteratorRecursive&, ZKeywordFilter*,
                                                           ZList<ZListBoxItem, 0>&);
template int ZPresetManager::ZPresetWindow::FillPresetList(ZXmlItem::IteratorName&, ZKeywordFilter*,
                                                           ZList<ZListBoxItem, 0>&);

// --- Window: moving presets -------------------------------------------------------------

void ZPresetManager::ZPresetWindow::ProcessTreeDrop(ZPresetTree* target) {
  ZXmlItem* preset = List->GetPreset(List->Current);
  if (!preset || !target || !target->XmlItem) return;
  ZXmlItem* parent = preset->GetParent();
  if (!parent) return;
  parent->GetChildren().Delete(*preset, 1);
  target->XmlItem->AddChild(preset);
  SaveLibrary();
}

namespace {
// Folders before presets, each kind in its order.
struct ZPTElementOrder {
  int Compare(const ZXmlItem& a, const ZXmlItem& b) const { return a.Name.Compare(b.Name); }
};

int ZPTIndexIn(ZXmlItem& folder, const ZXmlItem* item) {
  int index = 0;
  for (ZXmlItem* child = folder.GetChildren().GetFirst(); child; child = child->GetNext(), ++index)
    if (child == item) return index;
  return -1;
}
}  // namespace

void ZPresetManager::ZPresetWindow::OnListBoxMove(ZOnItemParams<ZVector2DT<int>>& params) {
  ZGuard(
      "ZPresetWindow::OnListBoxMove",
      [&] {
        if (!Tree->SelectedItem) Tree->SetSelectedItem(Tree->Root, 0);
        ZPresetTree* node = Tree->SelectedItem;
        if (!node || !node->XmlItem) return;
        ZXmlItem& folder = *node->XmlItem;
        auto& chain = folder.GetChildren();
        ZPTElementOrder order;
        chain.BubbleSort(order);
        const int from = params.Item.x, to = params.Item.y;
        const int listed = int(ListedPresets.size());
        if (from < 0 || to < 0 || from >= listed || to >= listed || from == to) {
          Actualise();
          return;
        }
        // The dragged row's preset goes where the target row's preset
        // stands: before it moving up, after it moving down.
        const int moved = ZPTIndexIn(folder, ListedPresets[size_t(from)]);
        const int target = ZPTIndexIn(folder, ListedPresets[size_t(to)]);
        if (moved >= 0 && target >= 0 && moved != target) {
          int index = target;
          if (to > from && moved > target) index = target + 1;
          if (to < from && moved < target) index = target - 1;
          chain.MoveItem(moved, index);
          SaveLibrary();
        }
        Actualise();
      },
      [&](const ZException& e) { Recover(e); });
}

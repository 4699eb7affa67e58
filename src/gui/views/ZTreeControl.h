#pragma once
// Trees: a hierarchy of items shown as indented rows, one row per visible
// item, with an opener cross in front of every item that has children,
// optional connecting lines and check boxes, and the list-box base's
// vertical scroll bar.
//
// ZTreeT<Item> is the node (parent, sibling links, level, owned children);
// ZTreeControlItem the plain tree item; ZTreeControlT<Item> the tree view
// over an item type, ZTreeControl the tree a "treecontrol" definition
// builds. Item types of other views (folders) derive from ZTreeT<their
// type> and carry the same State/Content/Attachment fields.
//
// ZTreeDynamic<Item> is the node of a lazy item type (directories): its
// children are read by Item::LoadSubItems the first time they are asked
// for, whether it has any is Item::IsEmpty, and closing such an item in
// the tree deletes its children so that opening reads them again. The
// view never keeps a pointer into a discarded branch: the selection and
// the top item fall back to the closed item (the hidden root: none).
//
// Rows are found by walking from the top item; nothing is cached beyond the
// top item and the counts of the last actualisation. Item pointers stay
// valid until their item is deleted (SetRoot with the owns-root option
// deletes the whole old tree). OnSelect, OnScroll, OnCheck and OnOpen are
// queued on ZEventProcessor::Global; their handlers run on the next tick.
// User-interface thread only. Building items throws std::bad_alloc; a
// definition nested too deeply is refused by the control base's
// LoadDefinition (ZException) before anything is read.
#include <cstdlib>
#include <new>
#include <vector>

#include "gui/views/ZListBox.h"

template <class Item>
class ZTreeT {
public:
  ZTreeT() = default;
  ZTreeT(const ZTreeT&) = delete;
  ZTreeT& operator=(const ZTreeT&) = delete;
  // Deletes the children, in order, with their subtrees.
  ~ZTreeT() {
    for (int32 i = 0; i < Count; ++i) delete Children[i];
    std::free(Children);
  }

  // Appends child (taken over) after the last child; the capacity grows to
  // the next power of two above the count.
  void AddChild(Item* child) {
    if (Count == Capacity) {
      int32 capacity = 1;
      while (capacity <= Count) capacity *= 2;
      auto** grown = static_cast<Item**>(std::realloc(Children, sizeof(Item*) * size_t(capacity)));
      if (!grown) {
        delete child;
        throw std::bad_alloc();
      }
      Children = grown;
      Capacity = capacity;
    }
    child->Parent = static_cast<Item*>(this);
    child->Level = Level + 1;
    child->NextSibling = nullptr;
    child->PrevSibling = Count > 0 ? Children[Count - 1] : nullptr;
    if (child->PrevSibling) child->PrevSibling->NextSibling = child;
    Children[Count++] = child;
  }
  // Unlinks child from its siblings, takes it out of the list and deletes
  // it with its subtree; nothing for an item that is not a child.
  void DeleteChild(Item* child) {
    for (int32 i = 0; i < Count; ++i) {
      if (Children[i] != child) continue;
      if (child->PrevSibling) child->PrevSibling->NextSibling = child->NextSibling;
      if (child->NextSibling) child->NextSibling->PrevSibling = child->PrevSibling;
      for (int32 k = i + 1; k < Count; ++k) Children[k - 1] = Children[k];
      --Count;
      delete child;
      return;
    }
  }
  int32 GetChildCount() const { return Count; }
  Item* GetChild(int32 index) const { return index >= 0 && index < Count ? Children[index] : nullptr; }
  Item* GetFirstChild() const { return Count > 0 ? Children[0] : nullptr; }
  Item* GetLastChild() const { return Count > 0 ? Children[Count - 1] : nullptr; }
  // Depth-first from this node (itself first): the first node match
  // accepts, or null.
  template <class Match>
  Item* Search(const Match& match) {
    Item* self = static_cast<Item*>(this);
    if (match(*self)) return self;
    for (int32 i = 0; i < Count; ++i)
      if (Item* found = Children[i]->Search(match)) return found;
    return nullptr;
  }

  Item* Parent = nullptr;
  Item* NextSibling = nullptr;
  Item* PrevSibling = nullptr;
  int32 Level = 0;
  Item** Children = nullptr;
  int32 Capacity = 0;
  int32 Count = 0;
};

// The links of a lazily read node. Item provides LoadSubItems (appends
// the children with AddChild; called once, with the loaded flag already
// set, so a read that finds nothing is not repeated) and IsEmpty (whether
// there is anything to open, answered without reading everything).
template <class Item>
class ZTreeDynamic {
public:
  // Tells the tree view to use the lazy hooks.
  static constexpr bool LazySubItems = true;

  ZTreeDynamic() = default;
  ZTreeDynamic(const ZTreeDynamic&) = delete;
  ZTreeDynamic& operator=(const ZTreeDynamic&) = delete;

  // Reading any of these reads the children first when they are not read.
  int32 GetChildCount() {
    Load();
    return SubItems.GetCount();
  }
  Item* GetChild(int32 index) {
    Load();
    return index >= 0 && index < SubItems.GetCount() ? SubItems[index] : nullptr;
  }
  Item* GetFirstChild() { return GetChild(0); }
  Item* GetLastChild() { return GetChild(GetChildCount() - 1); }
  void Load() {
    if (Loaded) return;
    Loaded = 1;
    static_cast<Item*>(this)->LoadSubItems();
  }

  // Appends child (taken over) after the last child without reading.
  void AddChild(Item* child) {
    child->Parent = static_cast<Item*>(this);
    child->Level = Level + 1;
    child->NextSibling = nullptr;
    child->PrevSibling = SubItems.IsEmpty() ? nullptr : SubItems[SubItems.GetCount() - 1];
    try {
      SubItems.Add(child);
    } catch (...) {
      delete child;
      throw;
    }
    if (child->PrevSibling) child->PrevSibling->NextSibling = child;
  }
  // Sibling links in list order again (after sorting).
  void Relink() {
    const int32 n = SubItems.GetCount();
    for (int32 i = 0; i < n; ++i) {
      SubItems[i]->PrevSibling = i > 0 ? SubItems[i - 1] : nullptr;
      SubItems[i]->NextSibling = i + 1 < n ? SubItems[i + 1] : nullptr;
    }
  }
  // Deletes every child; the next access reads them again.
  void DiscardSubItems() {
    SubItems.Clear(0, 1);
    Loaded = EmptinessKnown = Empty = 0;
  }
  // As ZTreeT::DeleteChild.
  void DeleteChild(Item* child) {
    for (int32 i = 0; i < SubItems.GetCount(); ++i) {
      if (SubItems[i] != child) continue;
      if (child->PrevSibling) child->PrevSibling->NextSibling = child->NextSibling;
      if (child->NextSibling) child->NextSibling->PrevSibling = child->PrevSibling;
      SubItems.Delete(i, 0, 0);
      return;
    }
  }

  Item* Parent = nullptr;
  Item* NextSibling = nullptr;
  Item* PrevSibling = nullptr;
  int32 Level = 0;
  uint8 Loaded : 1 = 0;
  uint8 EmptinessKnown : 1 = 0;
  uint8 Empty : 1 = 0;
  ZListT<Item, ZItemType::Owned, 0, 0> SubItems;
};

class ZTreeControlItem : public ZTreeT<ZTreeControlItem> {
public:
  // Enabled, open, with a check box; a one-line content aligned
  // "left,center".
  ZTreeControlItem();
  ~ZTreeControlItem() {
    if (OwnsAttachment) delete Attachment;
  }

  // Reads the item element and its "item" children (appended as new
  // items); answers the last item marked "selected" in document order, the
  // item before its descendants, or null. Recurses once per level: the
  // control base bounds the nesting of a definition.
  ZTreeControlItem* LoadDefinition(ZXmlItem& item);

  uint8 GetCheck() const { return State & ZListItemState::CheckMask; }
  void SetCheck(int check) { State = uint8((State & ~ZListItemState::CheckMask) | (check & ZListItemState::CheckMask)); }
  bool IsEnabled() const { return (State & ZListItemState::Enabled) != 0; }
  bool IsOpen() const { return (State & ZListItemState::Open) != 0; }
  bool HasCheckBox() const { return (State & ZListItemState::HasCheckBox) != 0; }
  void SetFlag(uint8 flag, bool on) { State = uint8(on ? State | flag : State & ~flag); }
  void SetOpen(bool open) { SetFlag(ZListItemState::Open, open); }

  // ZListItemState bits; the selected bit is never stored.
  uint8 State = ZListItemState::Enabled | ZListItemState::Open | ZListItemState::HasCheckBox;
  ZContent Content;
  ZListBoxAttachment* Attachment = nullptr;
  bool OwnsAttachment = false;
};

template <class Item>
class ZTreeControlT : public ZListBoxBase {
public:
  enum Option : uint8 { OwnsRoot = 1, ShowRoot = 2, AutoOpen = 4, CloseOthers = 8 };

  ZTreeControlT(ZControl& parent, const ZStringT<60>& id);
  ZTreeControlT(const ZTreeControlT&) = delete;
  ZTreeControlT& operator=(const ZTreeControlT&) = delete;
  ~ZTreeControlT() override {
    if (Has(OwnsRoot)) delete Root;
  }

  bool Has(uint8 option) const { return (Options & option) != 0; }
  void SetOption(uint8 option, bool on) { Options = uint8(on ? Options | option : Options & ~option); }

  // The list-box base's keys, then "showroot".
  void LoadDefinition(ZXmlItem& item) override;
  void GetMinimalClientAreaSize(int& x, int& y) override;
  void InitializeControl() override;
  void Paint(ZDrawer& drawer) override;
  void Actualise() override;
  void GetHelpInfo(ZXmlItem& item) override;
  int Event(const ZSystemEventParams& event) override;
  int GetCursor(ZVector2DT<int> pos, ZCursor** cursor) override;
  // Selection and first row as paths of item texts, then open branches
  // and check marks; true when anything was written.
  bool SaveState(ZXmlItem& item) override;
  // Every item closed and unchecked first, then what the state names.
  void LoadState(ZXmlItem& item) override;

  // Row is the row rectangle narrowed by 2 pixels on both sides.
  virtual void PaintItem(ZDrawer& drawer, ZRectT<int> row, const ZRectT<int>& client, Item* item);
  // The content a row shows; shares the item's record.
  virtual ZContent GetItemContent(Item* item, ZListItemState::Set state);
  virtual bool SaveTreeState(Item* item, ZXmlItem& element);
  virtual void LoadTreeState(Item* item, ZXmlItem& element);

  // --- Root and items
  // A member template: item types without a default constructor (folder
  // nodes) are instantiated without it.
  template <class I = Item>
  void CreateRoot() {
    SetRoot(new I);
  }
  void SetRoot(Item* root);
  // Deletes the root whether the control owns it or not; forgets root,
  // selection and top item.
  void Clear();
  void SetSelectedItem(Item* item, int32 notify);
  // Opens (every descendant) or closes (the direct children) below item
  // (null: the root), gives item's ancestors the same open state.
  void ExpandTree(Item* item, char open, char actualise);
  void _ExpandTree(Item* item, char open);
  void ToggleOpenItem(Item* item);
  void ToggleCheck(Item* item);
  // Check 0 and closed for item and every descendant; a lazy item's
  // children are read again instead (they arrive closed and unchecked).
  void SetDefaultItemStates(Item* item);
  // Removes item with its subtree (the root too). A selection inside it
  // moves to the item above it, a top item inside it is reset.
  void DeleteItem(Item* item, char notify);

  // --- The walk of visible rows
  Item* GetFirstRowItem() const;
  // The stored top item, computed as the first row item when unset.
  Item* GetTopItem();
  Item* GetNextVisibleItem(Item* item) const;
  Item* GetPrevVisibleItem(Item* item) const;
  Item* GetLastVisibleItem();
  // Item when its row is in the walk, else the row that hides it: its
  // outermost closed ancestor (the first row item for the hidden root or
  // an item of another tree).
  Item* ShownItemFor(Item* item) const;
  // The row of item within the page (one partial row below counts) and its
  // rectangle, or -1 and rect untouched. Control coordinates.
  int32 GetItemRect(Item* item, ZRectT<int>& rect);
  Item* GetItemAtPos(int32 y);
  Item* IsPointCheckBox(ZVector2DT<int> point);
  Item* IsPointOpener(ZVector2DT<int> point);
  // The left edge of an item's content or check box.
  int ContentLeft(const Item* item) const;

  // --- Scrolling
  void ScrollTo(Item* item);
  void EnsureVisible(Item* item);
  void OnScrollBarMove(ZOnNotifyParams&);
  void SelectPageUp();
  void SelectPageDown();

  void ActualiseItemHeight();
  void ActualiseState();

  // --- Definitions and state
  bool SaveTreeCheckState(Item* item, ZXmlItem& element);
  bool SaveTreePath(Item* item, ZXmlItem& state, const ZStringT<60>& name);
  Item* LoadTreePath(ZXmlItem& state, const ZStringT<60>& name);
  int32 GetItemByID(Item* parent, const ZStringT<60>& text) const;

  Item* Root = nullptr;
  Item* SelectedItem = nullptr;
  Item* TopItem = nullptr;
  int32 RowsPerPage = 1;
  int32 VisibleCount = 1;
  int32 TopIndex = 0;
  int32 RowsUsed = 0;
  int32 ShowLines = 1;
  int32 LeftMargin = 2;
  int32 Indent = 14;
  int32 LineOffset = 5;
  int32 LineGap = 2;
  int32 CrossSize = 9;
  ZEvent<ZOnItemParams<Item*>, ZHandlerNoAdditionals> OnCheck, OnOpen;
  uint8 Options = OwnsRoot | ShowRoot | CloseOthers;

  // Lazy item types read children on demand (see ZTreeDynamic).
  static constexpr bool IsLazy = requires { Item::LazySubItems; };
  // Whether an opener is shown: a lazy item asks IsEmpty, which reads no
  // more than it needs.
  static bool HasSubItems(Item* item) {
    if constexpr (IsLazy)
      return !item->IsEmpty();
    else
      return item->GetChildCount() > 0;
  }
  // Clears the open bit; a lazy item also deletes its children, and the
  // selection and top item leave the discarded branch first.
  void CloseItem(Item* item);

protected:
  static int Clip(long long v) { return int(std::clamp<long long>(v, INT_MIN, INT_MAX)); }
  // What names an item in saved states: its own identifier when its type
  // has one, else its text (const and mutable items alike).
  template <class P>
  static ZStringT<60> TextOf(P* item) {
    if constexpr (requires { item->GetIdentifier(); })
      return item->GetIdentifier();
    else
      return item->Content.GetText();
  }
  static uint8 StateOf(Item* item) {
    if constexpr (requires { item->GetState(); })
      return item->GetState();
    else
      return item->State;
  }
  // item lies strictly below ancestor.
  static bool IsBelow(const Item* item, const Item* ancestor) {
    for (const Item* p = item ? item->Parent : nullptr; p; p = p->Parent)
      if (p == ancestor) return true;
    return false;
  }
  int ClientHeight() const { return ClientRect.bottom - ClientRect.top + 1; }
  // The indent column of an item: its level, one more with the root shown.
  int ColumnOf(const Item* item) const { return item->Level + (Has(ShowRoot) ? 1 : 0); }
  // The previous visible item for upward moves of the selection: never the
  // hidden root.
  Item* GetPrevSelectable(Item* item) const {
    Item* prev = GetPrevVisibleItem(item);
    return prev == Root && !Has(ShowRoot) ? nullptr : prev;
  }
  // Row k of the page (control coordinates).
  ZRectT<int> RowRect(int32 k) const {
    const long long top = ClientRect.top + (long long)k * RowHeight;
    return ZRectT<int>(ClientRect.left, Clip(top), ClientRect.right, Clip(top + RowHeight - 1));
  }
  void InvalidateItem(Item* item) {
    ZRectT<int> r;
    if (item && GetItemRect(item, r) >= 0) Invalidate(r);
  }
  // Selects item with notification and brings it into view.
  void MoveSelection(Item* item) {
    if (!SelectedItem || !item) return;
    SetSelectedItem(item, 1);
    EnsureVisible(item);
  }
  void FireItem(ZEvent<ZOnItemParams<Item*>, ZHandlerNoAdditionals>& event, Item* item) {
    event.Execute(ZEventProcessor::Global, ZOnItemParams<Item*>(item, this));
  }

private:
  int HandlePress(const ZSystemEventParams& event);
  int HandleKey(const ZSystemEventParams& event);
  // Nesting of actualisations (a scroll inside one actualises again).
  int mActualising = 0;
};

class ZTreeControl : public ZTreeControlT<ZTreeControlItem> {
public:
  using ZTreeControlT::ZTreeControlT;
  // The template's keys, a new root read from the first "item", the marked
  // item selected, then "checkboxes", "showroot" and "open".
  void LoadDefinition(ZXmlItem& item) override;
};

#include "gui/views/ZTreeControlT.inl"

extern template class ZTreeControlT<ZTreeControlItem>;

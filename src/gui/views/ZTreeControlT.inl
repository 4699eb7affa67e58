// The tree template's bodies; included by gui/views/ZTreeControl.h only.

template <class Item>
ZTreeControlT<Item>::ZTreeControlT(ZControl& parent, const ZStringT<60>& id) : ZListBoxBase(parent, id) {
  ControlType = ZControlType::Control;
  if (ZStyle* style = GetWindowStyle()) ItemHeight = style->GetMetrics(ZStyleMetrics::DefaultTreeItemHeight);
  VScrollBar->OnChange.Add(this, &ZTreeControlT::OnScrollBarMove);
}

// --- Root, selection, opening

template <class Item>
void ZTreeControlT<Item>::SetRoot(Item* root) {
  if (root == Root) return;
  if (Has(OwnsRoot)) delete Root;
  Root = root;
  // Selection and top item point into the old tree, which may be gone:
  // cleared also before the window's first initialisation.
  SelectedItem = TopItem = nullptr;
  if (Window && Window->Initialized) {
    Actualise();
    Invalidate();
  }
}

template <class Item>
void ZTreeControlT<Item>::Clear() {
  delete Root;
  Root = SelectedItem = TopItem = nullptr;
  Invalidate();
}

template <class Item>
void ZTreeControlT<Item>::SetSelectedItem(Item* item, int32 notify) {
  if (item == SelectedItem) return;
  InvalidateItem(SelectedItem);
  InvalidateItem(item);
  SelectedItem = item;
  if (notify) Notify(OnSelect);
}

template <class Item>
void ZTreeControlT<Item>::_ExpandTree(Item* item, char open) {
  if (!item) item = Root;
  if (!item) return;
  for (int32 i = 0; i < item->GetChildCount(); ++i) {
    Item* child = item->GetChild(i);
    // Closing leaves deeper flags alone: the closed children hide them.
    if (open) {
      child->SetOpen(true);
      _ExpandTree(child, open);
    } else {
      CloseItem(child);
    }
  }
}

template <class Item>
void ZTreeControlT<Item>::ExpandTree(Item* item, char open, char actualise) {
  _ExpandTree(item, open);
  for (Item* p = item ? item->Parent : nullptr; p; p = p->Parent) {
    if (open)
      p->SetOpen(true);
    else
      CloseItem(p);
  }
  if (actualise) Actualise();
}

template <class Item>
void ZTreeControlT<Item>::CloseItem(Item* item) {
  if (!item) return;
  item->SetOpen(false);
  if constexpr (IsLazy) {
    if (IsBelow(SelectedItem, item)) SelectedItem = item;
    if (IsBelow(TopItem, item)) TopItem = item == Root && !Has(ShowRoot) ? nullptr : item;
    item->DiscardSubItems();
  }
}

template <class Item>
void ZTreeControlT<Item>::ToggleOpenItem(Item* item) {
  if (!item || !HasSubItems(item)) return;
  if (item->IsOpen()) {
    for (Item* p = SelectedItem ? SelectedItem->Parent : nullptr; p; p = p->Parent)
      if (p == item) {
        SelectedItem = item;
        break;
      }
    CloseItem(item);
  } else {
    item->SetOpen(true);
    // As much of the branch as fits, never scrolling the item itself out.
    EnsureVisible(item->GetLastChild());
    EnsureVisible(item);
  }
  Actualise();
  FireItem(OnOpen, item);
  Notify(OnSelect);
}

template <class Item>
void ZTreeControlT<Item>::ToggleCheck(Item* item) {
  if (!item || !item->IsEnabled()) return;
  item->SetCheck(item->GetCheck() == 0 ? 1 : 0);
  InvalidateItem(item);
  FireItem(OnCheck, item);
}

template <class Item>
void ZTreeControlT<Item>::SetDefaultItemStates(Item* item) {
  if (!item) return;
  item->SetCheck(0);
  if constexpr (IsLazy) {
    // Read anew: the children arrive closed and unchecked.
    CloseItem(item);
    item->Load();
  } else {
    item->SetOpen(false);
    for (int32 i = 0; i < item->GetChildCount(); ++i) SetDefaultItemStates(item->GetChild(i));
  }
}

template <class Item>
void ZTreeControlT<Item>::DeleteItem(Item* item, char notify) {
  if (!item) return;
  if (item == Root) {
    TopItem = nullptr;
    SetSelectedItem(nullptr, notify);
    if (Has(OwnsRoot)) delete Root;
    Root = nullptr;
  } else {
    if (SelectedItem == item || IsBelow(SelectedItem, item)) {
      // The previous sibling's last visible descendant while the deleted
      // item has children, else the parent.
      Item* above = item->PrevSibling;
      if (above) {
        while (HasSubItems(item) && HasSubItems(above)) {
          Item* last = above->GetLastChild();
          if (!last) break;
          above = last;
        }
      } else {
        above = item->Parent;
      }
      SetSelectedItem(above, notify);
    }
    if (TopItem == item || IsBelow(TopItem, item)) TopItem = nullptr;
    if (Item* parent = item->Parent)
      parent->DeleteChild(item);
    else
      delete item;
  }
  Actualise();
}

// --- The walk of visible rows

template <class Item>
Item* ZTreeControlT<Item>::GetFirstRowItem() const {
  if (!Root) return nullptr;
  return Has(ShowRoot) ? Root : Root->GetFirstChild();
}

template <class Item>
Item* ZTreeControlT<Item>::GetTopItem() {
  if (!TopItem) TopItem = GetFirstRowItem();
  return TopItem;
}

template <class Item>
Item* ZTreeControlT<Item>::GetNextVisibleItem(Item* item) const {
  if (!item) return nullptr;
  if (item->IsOpen() && item->GetChildCount() > 0) return item->GetFirstChild();
  for (Item* p = item; p; p = p->Parent)
    if (p->NextSibling) return p->NextSibling;
  return nullptr;
}

template <class Item>
Item* ZTreeControlT<Item>::GetPrevVisibleItem(Item* item) const {
  if (!item) return nullptr;
  if (Item* prev = item->PrevSibling) {
    while (prev->IsOpen() && HasSubItems(prev)) {
      Item* last = prev->GetLastChild();
      if (!last) break;
      prev = last;
    }
    return prev;
  }
  return item->Parent;
}

template <class Item>
Item* ZTreeControlT<Item>::ShownItemFor(Item* item) const {
  if (!item || !Root) return GetFirstRowItem();
  Item* shown = item;
  Item* top = item;
  for (Item* p = item->Parent; p; p = p->Parent) {
    if (!p->IsOpen() && (p != Root || Has(ShowRoot))) shown = p;
    top = p;
  }
  // Not of this tree, or the hidden root itself.
  if (top != Root || shown == (Has(ShowRoot) ? nullptr : Root)) return GetFirstRowItem();
  return shown;
}

template <class Item>
Item* ZTreeControlT<Item>::GetLastVisibleItem() {
  Item* last = GetTopItem();
  if (!last) return nullptr;
  for (Item* next = GetNextVisibleItem(last); next; next = GetNextVisibleItem(next)) last = next;
  return last;
}

template <class Item>
int32 ZTreeControlT<Item>::GetItemRect(Item* item, ZRectT<int>& rect) {
  if (!item) return -1;
  int32 row = 0;
  for (Item* p = GetTopItem(); p && row <= RowsPerPage; p = GetNextVisibleItem(p), ++row) {
    if (p != item) continue;
    rect = RowRect(row);
    return row;
  }
  return -1;
}

template <class Item>
Item* ZTreeControlT<Item>::GetItemAtPos(int32 y) {
  const long long row = ((long long)y - ClientRect.top) / RowHeight;
  Item* item = GetTopItem();
  for (long long i = 0; i < row && item; ++i) item = GetNextVisibleItem(item);
  return item;
}

template <class Item>
int ZTreeControlT<Item>::ContentLeft(const Item* item) const {
  return Clip((long long)ClientRect.left + LeftMargin + (long long)ColumnOf(item) * Indent);
}

template <class Item>
Item* ZTreeControlT<Item>::IsPointCheckBox(ZVector2DT<int> point) {
  if (!Root || !ChecksShown()) return nullptr;
  Item* item = GetItemAtPos(point.y);
  if (!item || !item->HasCheckBox()) return nullptr;
  const long long x0 = ContentLeft(item);
  return x0 <= point.x && point.x <= x0 + CheckBoxSize ? item : nullptr;
}

template <class Item>
Item* ZTreeControlT<Item>::IsPointOpener(ZVector2DT<int> point) {
  if (!Root) return nullptr;
  Item* item = GetItemAtPos(point.y);
  if (!item || !HasSubItems(item)) return nullptr;
  const long long x0 = ContentLeft(item);
  return x0 - Indent <= point.x && point.x <= x0 ? item : nullptr;
}

// --- Scrolling

template <class Item>
void ZTreeControlT<Item>::ScrollTo(Item* item) {
  if (ClientHeight() <= 0 || !item || item == TopItem || (item == Root && !Has(ShowRoot))) return;
  TopItem = item;
  for (Item* p = item->Parent; p; p = p->Parent) p->SetOpen(true);
  Actualise();
  Actualise();
  Notify(OnScroll);
}

template <class Item>
void ZTreeControlT<Item>::EnsureVisible(Item* item) {
  if (!item) return;
  long long position = -1, i = 0;
  for (Item* p = GetFirstRowItem(); p; p = GetNextVisibleItem(p), ++i)
    if (p == item) {
      position = i;
      break;
    }
  const long long d = position - TopIndex;
  if (d < 0) {
    ScrollTo(item);
  } else if (d >= RowsPerPage) {
    // The item ends on the last whole row.
    Item* top = GetTopItem();
    for (long long k = 0; k < d - RowsPerPage + 1 && top; ++k) top = GetNextVisibleItem(top);
    ScrollTo(top);
  }
}

template <class Item>
void ZTreeControlT<Item>::OnScrollBarMove(ZOnNotifyParams&) {
  Item* item = GetFirstRowItem();
  for (int32 i = 0; i < VScrollBar->Position && item; ++i) item = GetNextVisibleItem(item);
  if (item) ScrollTo(item);
}

template <class Item>
void ZTreeControlT<Item>::SelectPageUp() {
  if (!Root || !SelectedItem) return;
  InvalidateItem(SelectedItem);
  for (int32 i = 0; i < RowsPerPage; ++i) {
    Item* prev = GetPrevSelectable(SelectedItem);
    if (!prev) break;
    SelectedItem = prev;
  }
  InvalidateItem(SelectedItem);
  EnsureVisible(SelectedItem);
  Notify(OnSelect);
}

template <class Item>
void ZTreeControlT<Item>::SelectPageDown() {
  if (!Root || !SelectedItem) return;
  InvalidateItem(SelectedItem);
  for (int32 i = 0; i < RowsPerPage; ++i) {
    Item* next = GetNextVisibleItem(SelectedItem);
    if (!next) break;
    SelectedItem = next;
  }
  InvalidateItem(SelectedItem);
  EnsureVisible(SelectedItem);
  Notify(OnSelect);
}

// --- Measuring and refreshing

template <class Item>
void ZTreeControlT<Item>::ActualiseItemHeight() {
  ZStyle* style = GetWindowStyle();
  int h = ItemHeight;
  if (!(ListFlags & PixelItemHeight) && style) h = style->ConvertStandardY(h);
  h = std::max(FontHeightFloor, h);
  if (style) {
    h = std::max(h, style->ConvertStandardY(style->GetMetrics(ZStyleMetrics::DefaultTreeItemHeight)));
    CheckBoxSize = style->ConvertStandardX(style->GetMetrics(ZStyleMetrics::TreeItemCheckBoxSize));
  }
  // A style may ask for rows of 0 pixels; rows are counted by dividing.
  RowHeight = std::max(h, 1);
}

template <class Item>
void ZTreeControlT<Item>::ActualiseState() {
  if (ClientHeight() <= 0) return;
  ++mActualising;
  ActualiseItemHeight();
  const bool wasEmpty = SelectedItem == nullptr;
  if (wasEmpty) SelectedItem = GetFirstRowItem();
  const int32 rows = ClientHeight() / RowHeight;
  if (rows == 0) {
    RowsPerPage = 0;
    --mActualising;
    return;
  }
  RowsPerPage = rows;
  if (!Root) {
    VisibleCount = 0;
  } else {
    for (;;) {
      VisibleCount = 0;
      TopIndex = 0;
      RowsUsed = -1;
      bool met = false;
      for (Item* p = GetFirstRowItem(); p; p = GetNextVisibleItem(p)) {
        if (p == TopItem) {
          met = true;
          TopIndex = VisibleCount;
          RowsUsed = 0;
        }
        if (met && RowsUsed < rows) ++RowsUsed;
        if (VisibleCount < INT_MAX) ++VisibleCount;
      }
      if (TopItem && !met) {
        // Closed since it scrolled in: the row of its outermost closed
        // ancestor takes its place, never rows of a closed branch.
        Item* shown = ShownItemFor(TopItem);
        if (shown != TopItem) {
          TopItem = shown;
          continue;
        }
      }
      if (!TopItem || RowsUsed < 0 || RowsUsed >= rows) break;
      // An empty band at the bottom: pull the top item up.
      int32 moved = 0;
      for (int32 k = 0; k < rows - RowsUsed; ++k) {
        Item* prev = GetPrevVisibleItem(TopItem);
        if (!prev || (prev == Root && !Has(ShowRoot))) break;
        TopItem = prev;
        ++moved;
      }
      if (moved == 0) break;
    }
  }
  // A scroll inside this actualisation actualises again; the selection is
  // brought into view by the outermost pass only.
  if (mActualising == 1) EnsureVisible(SelectedItem);
  const int32 page = std::max(std::min(VisibleCount, RowsPerPage), 1);
  VScrollBar->SetAll(0, VisibleCount - 1, std::clamp(TopIndex, 0, std::max(VisibleCount - page, 0)), page, 0);
  VScrollBar->Invalidate();
  --mActualising;
}

template <class Item>
void ZTreeControlT<Item>::InitializeControl() {
  ZControl::InitializeControl();
  ActualiseState();
}

template <class Item>
void ZTreeControlT<Item>::Actualise() {
  ActualiseState();
  Invalidate();
}

template <class Item>
void ZTreeControlT<Item>::GetMinimalClientAreaSize(int& x, int& y) {
  ZListBoxBase::GetMinimalClientAreaSize(x, y);
  ActualiseItemHeight();
  x = 0;
  y = Clip((long long)MinVisibleRows * RowHeight);
}

// --- Painting

template <class Item>
void ZTreeControlT<Item>::Paint(ZDrawer& drawer) {
  if (!Root) return;
  const ZRectT<int> entry = drawer.GetClipRect();
  ZRectT<int> clip = ClientRect.Intersect(entry);
  bool changed = false;
  if (!clip.IsEmpty()) {
    drawer.SetClipRect(clip);
    changed = true;
  }
  const long long first = ((long long)clip.top - ClientRect.top) / RowHeight;
  const long long last = ((long long)clip.bottom - ClientRect.top) / RowHeight;
  long long i = 0;
  for (Item* item = GetTopItem(); item && i <= last; item = GetNextVisibleItem(item), ++i) {
    if (i < first) continue;
    // The rectangle GetItemRect gives, without walking from the top again.
    if (i > RowsPerPage) break;
    const ZRectT<int> r = RowRect(int32(i));
    const ZRectT<int> rowClip = r.Intersect(clip).Intersect(entry);
    if (rowClip.IsEmpty()) continue;
    drawer.SetClipRect(rowClip);
    changed = true;
    ZRectT<int> narrowed = r;
    narrowed.left += 2;
    narrowed.right -= 2;
    PaintItem(drawer, narrowed, ClientRect, item);
  }
  if (changed) drawer.SetClipRect(entry);
}

template <class Item>
ZContent ZTreeControlT<Item>::GetItemContent(Item* item, ZListItemState::Set state) {
  if constexpr (IsLazy)
    return item->GetContent(this, state);
  else
    return item->Content;
}

template <class Item>
void ZTreeControlT<Item>::PaintItem(ZDrawer& drawer, ZRectT<int> row, const ZRectT<int>& client, Item* item) {
  ZStyle* style = GetWindowStyle();
  if (!style || !item) return;
  const bool selected = item == SelectedItem;
  uint8 s = StateOf(item);
  if (selected && item->IsEnabled()) s |= ZListItemState::Selected;
  const ZListItemState::Set state(s);
  const ZControlState::Set saved = drawer.GetControlState();
  ZControlState::Set c = GetControlState();
  if (!item->IsEnabled()) c = ZControlState::Set(uint8(c.GetBits() & ~ZControlState::Enabled));
  drawer.SetControlState(c);
  style->PaintControlItem(*this, drawer, row, state, selected);

  const int column = ColumnOf(item);
  const int x0 = Clip((long long)client.left + LeftMargin + (long long)column * Indent);
  const bool check = ChecksShown() && item->HasCheckBox();
  ZRectT<int> box;
  int contentLeft = x0;
  if (check) {
    const int top = row.top + RowHeight / 2 - CheckBoxSize / 2;
    box = ZRectT<int>(x0, top, x0 + CheckBoxSize - 1, top + CheckBoxSize - 1);
    contentLeft = x0 + CheckBoxSize - 1 + CheckBoxMargin;
  }
  if (ShowLines) {
    const int lx = Clip((long long)client.left + LeftMargin + (long long)(column - 1) * Indent + LineOffset);
    const int cy = int(((long long)row.top + row.bottom) / 2);
    style->PaintTreeControlLine(*this, drawer, lx, row.top, lx, item->NextSibling ? row.bottom : cy);
    style->PaintTreeControlLine(*this, drawer, lx, cy, x0 - LineGap, cy);
    if (HasSubItems(item)) {
      const int half = CrossSize / 2;
      const ZRectT<int> cross(lx - half, cy - half, lx - half + CrossSize, cy - half + CrossSize);
      style->PaintTreeControlParentCross(*this, drawer, cross, lx, cy, item->IsOpen());
    }
    int x = lx;
    for (Item* p = item->Parent; p; p = p->Parent) {
      if (p == Root && !Has(ShowRoot)) break;
      x -= Indent;
      if (p->NextSibling) style->PaintTreeControlLine(*this, drawer, x, row.top, x, row.bottom);
    }
  }
  const ZContent content = GetItemContent(item, state);
  const uint8 alignment = ZAlignment::Left;
  content.Paint(drawer, ZRectT<int>(contentLeft, row.top, row.right, row.bottom), &alignment, 255);
  if (check) style->PaintControlCheck(*this, drawer, state, box);
  drawer.SetControlState(saved);
}

// --- Input

template <class Item>
int ZTreeControlT<Item>::HandlePress(const ZSystemEventParams& event) {
  const ZVector2DT<int> local = event.position - TotalPos;
  if (!ClientRect.Contains(local)) return ZControl::Event(event);
  if (Item* item = IsPointCheckBox(local)) {
    ToggleCheck(item);
    return 1;
  }
  if (Item* item = IsPointOpener(local)) {
    ToggleOpenItem(item);
    return 1;
  }
  Item* item = GetItemAtPos(local.y);
  if (!item) return 1;
  if (!Has(AutoOpen)) {
    SetSelectedItem(item, 1);
    if (event.type == ZSystemEventParams::LeftDoubleClick) ToggleOpenItem(item);
    return 1;
  }
  // Closing the others would discard a lazy item's branch, the clicked
  // item with it: lazy trees open without closing.
  if (Has(CloseOthers) && !IsLazy) ExpandTree(Root, 0, 0);
  for (Item* p = item; p; p = p->Parent) p->SetOpen(true);
  SetSelectedItem(item, 1);
  Actualise();
  EnsureVisible(item);
  return 1;
}

template <class Item>
int ZTreeControlT<Item>::HandleKey(const ZSystemEventParams& event) {
  using Ev = ZSystemEventParams;
  switch (event.key) {
    case Ev::KeyHome: {
      Item* first = GetFirstRowItem();
      SetSelectedItem(first, 1);
      ScrollTo(first);
      return 1;
    }
    case Ev::KeyEnd: {
      Item* last = GetLastVisibleItem();
      SetSelectedItem(last, 1);
      // The pass after the scroll pulls the top up until the page is full.
      ScrollTo(last);
      return 1;
    }
    case Ev::KeyPageUp: SelectPageUp(); return 1;
    case Ev::KeyPageDown: SelectPageDown(); return 1;
    case Ev::KeyReturn:
      if (SelectedItem) ToggleOpenItem(SelectedItem);
      return 1;
    case Ev::KeyArrowUp:
      if (SelectedItem) MoveSelection(GetPrevSelectable(SelectedItem));
      return 1;
    case Ev::KeyArrowDown:
      if (SelectedItem) MoveSelection(GetNextVisibleItem(SelectedItem));
      return 1;
    case Ev::KeySpace:
      if (!SelectedItem) return 1;
      if (ChecksShown() && SelectedItem->HasCheckBox())
        ToggleCheck(SelectedItem);
      else
        ToggleOpenItem(SelectedItem);
      return 1;
    default:
      return ZControl::Event(event);
  }
}

template <class Item>
int ZTreeControlT<Item>::Event(const ZSystemEventParams& event) {
  using Ev = ZSystemEventParams;
  if (!Root) return ZControl::Event(event);
  switch (event.type) {
    case Ev::LeftButtonDown:
    case Ev::LeftDoubleClick:
      return HandlePress(event);
    case Ev::MouseWheel: {
      if (event.flags & (Ev::ModifierShift | Ev::ModifierCommand | Ev::ModifierOption)) return ZControl::Event(event);
      if (VScrollBar && VScrollBar->IsShownUpToWindow() && VScrollBar->Size.x > 0 && VScrollBar->Size.y > 0)
        return VScrollBar->Event(event);
      if (event.wheelDelta == 0 || !SelectedItem) return 1;
      MoveSelection(event.wheelDelta > 0 ? GetPrevSelectable(SelectedItem) : GetNextVisibleItem(SelectedItem));
      return 1;
    }
    case Ev::KeyDown:
      return HandleKey(event);
    case Ev::KeyUp:
      switch (event.key) {
        case Ev::KeyHome: case Ev::KeyEnd: case Ev::KeyPageUp: case Ev::KeyPageDown:
        case Ev::KeyReturn: case Ev::KeyArrowUp: case Ev::KeyArrowDown: case Ev::KeySpace:
          return 1;
        default:
          return ZControl::Event(event);
      }
    default:
      return ZControl::Event(event);
  }
}

template <class Item>
int ZTreeControlT<Item>::GetCursor(ZVector2DT<int> pos, ZCursor** cursor) {
  if (IsPointCheckBox(pos) || IsPointOpener(pos)) {
    if (cursor) *cursor = nullptr;
    return ZStdCursor::Link;
  }
  return ZControl::GetCursor(pos, cursor);
}

template <class Item>
void ZTreeControlT<Item>::GetHelpInfo(ZXmlItem& item) {
  ZControl::GetHelpInfo(item);
  item.SetAttribute(HelpInfoControlName, ZVariant(ZStringT<60>("Tree-control")));
  const char* const lines[] = {
      "<control>Left mouse button</control> selects an item. If you click on a check-box, the item will be "
      "checked/unchecked.",
      "<control>Mouse-wheel</control>, <control>Up</control> and <control>Down</control> arrow keys, "
      "<control>Page Up</control> and <control> Page Down</control> move the selection.",
      "<control>Enter</control> opens/closes the selected item.",
      "<control>Space</control> checks or unchecks the selected item.",
      "<control>Home</control> key selects the topmost item, <control>End</control> selects the last one."};
  for (const char* text : lines) {
    auto* child = new ZXmlItem(ZStringT<60>(HelpInfoControlItemElement));
    child->Value = ZVariant(ZStringT<60>(text));
    item.AddChild(child);
  }
}

// --- Definitions and state

template <class Item>
void ZTreeControlT<Item>::LoadDefinition(ZXmlItem& item) {
  ZListBoxBase::LoadDefinition(item);
  if (item.HasAttribute("showroot")) SetOption(ShowRoot, (item.GetAttribute().GetInt8() & 1) != 0);
}

template <class Item>
int32 ZTreeControlT<Item>::GetItemByID(Item* parent, const ZStringT<60>& text) const {
  if (!parent || text.GetLength() == 0) return -1;
  for (int32 i = 0; i < parent->GetChildCount(); ++i)
    if (TextOf(parent->GetChild(i)).Compare(text) == 0) return i;
  return -1;
}

template <class Item>
bool ZTreeControlT<Item>::SaveTreeCheckState(Item* item, ZXmlItem& element) {
  if (!ChecksShown() || item->GetCheck() == 0) return false;
  element.SetAttribute("check", ZVariant(char(1)));
  return true;
}

template <class Item>
bool ZTreeControlT<Item>::SaveTreeState(Item* item, ZXmlItem& element) {
  bool wrote = SaveTreeCheckState(item, element);
  if (item->IsOpen()) {
    element.SetAttribute("open", ZVariant(char(1)));
    wrote = true;
  } else if (!ChecksShown()) {
    // Check marks inside a closed branch are kept only with check boxes.
    return wrote;
  }
  for (int32 i = 0; i < item->GetChildCount(); ++i) {
    Item* child = item->GetChild(i);
    const ZStringT<60> text = TextOf(child);
    if (text.GetLength() == 0) continue;
    auto* sub = new ZXmlItem(ZStringT<60>("item"));
    if (SaveTreeState(child, *sub)) {
      sub->SetAttribute("id", ZVariant(text));
      element.AddChild(sub);
      wrote = true;
    } else {
      delete sub;
    }
  }
  return wrote;
}

template <class Item>
bool ZTreeControlT<Item>::SaveTreePath(Item* item, ZXmlItem& state, const ZStringT<60>& name) {
  if (!item) return false;
  std::vector<ZStringT<60>> texts;
  for (Item* p = item; p && p != Root; p = p->Parent) {
    ZStringT<60> text = TextOf(p);
    if (text.GetLength() > 0) texts.push_back(std::move(text));
  }
  auto* path = new ZXmlItem(name);
  state.AddChild(path);
  for (auto t = texts.rbegin(); t != texts.rend(); ++t) {
    auto* step = new ZXmlItem(ZStringT<60>("item"));
    step->SetAttribute("id", ZVariant(*t));
    path->AddChild(step);
  }
  return !texts.empty();
}

template <class Item>
bool ZTreeControlT<Item>::SaveState(ZXmlItem& item) {
  item.Clear();
  bool wrote = ZControl::SaveState(item);
  if (!SelectedItem) SelectedItem = Root;
  wrote = SaveTreePath(SelectedItem, item, ZStringT<60>("selected")) || wrote;
  wrote = SaveTreePath(GetTopItem(), item, ZStringT<60>("firstvisible")) || wrote;
  if (Root) {
    // A hidden root is always saved as open.
    if (!Has(ShowRoot)) Root->SetOpen(true);
    // Open branches and check marks count too: the control base drops a
    // state item that answers false.
    wrote = SaveTreeState(Root, item) || wrote;
  }
  return wrote;
}

template <class Item>
Item* ZTreeControlT<Item>::LoadTreePath(ZXmlItem& state, const ZStringT<60>& name) {
  if (!Root) return nullptr;
  Item* current = Root;
  ZXmlItem& path = state.GetSubItem(name);
  for (ZXmlItem* step = path.GetChildren().GetFirst(); step; step = step->GetNext()) {
    if (step->Name.Compare(ZStringT<60>("item")) != 0) continue;
    const int32 index = GetItemByID(current, step->GetAttribute("id", ZStringT<60>()));
    if (index < 0) break;
    current = current->GetChild(index);
  }
  return current;
}

template <class Item>
void ZTreeControlT<Item>::LoadTreeState(Item* item, ZXmlItem& element) {
  if (ChecksShown()) item->SetCheck(element.HasAttribute("check") ? element.GetAttribute().GetInt32() & 3 : 0);
  if (element.HasAttribute("open") && (element.GetAttribute().GetInt32() & 0xff) != 0)
    item->SetOpen(true);
  else
    CloseItem(item);
  for (ZXmlItem* sub = element.GetChildren().GetFirst(); sub; sub = sub->GetNext()) {
    if (sub->Name.Compare(ZStringT<60>("item")) != 0) continue;
    const int32 index = GetItemByID(item, sub->GetAttribute("id", ZStringT<60>()));
    if (index >= 0) LoadTreeState(item->GetChild(index), *sub);
  }
  // An auto-opening tree shows only its first level after a restore.
  if (Has(AutoOpen) && item == Root) {
    for (int32 i = 0; i < Root->GetChildCount(); ++i) CloseItem(Root->GetChild(i));
    Actualise();
  }
}

template <class Item>
void ZTreeControlT<Item>::LoadState(ZXmlItem& item) {
  ZControl::LoadState(item);
  if (!Root) return;
  SelectedItem = TopItem = nullptr;
  SetDefaultItemStates(Root);
  LoadTreeState(Root, item);
  SetSelectedItem(LoadTreePath(item, ZStringT<60>("selected")), 1);
  Item* top = LoadTreePath(item, ZStringT<60>("firstvisible"));
  if (top != Root || Has(ShowRoot)) TopItem = top;
}

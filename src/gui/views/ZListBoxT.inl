// The list-box template's bodies; included by gui/views/ZListBox.h only.

template <class L>
ZListBoxT<L>::ZListBoxT(ZControl& parent, const ZStringT<60>& id, const ZListBoxT& other)
    : ZListBoxBase(parent, id) {
  Connect();
  ItemHeight = other.ItemHeight;
  FontHeightFloor = other.FontHeightFloor;
  RowHeight = other.RowHeight;
  ListFlags = other.ListFlags;
  CheckBoxSize = other.CheckBoxSize;
  CheckBoxMargin = other.CheckBoxMargin;
  MinVisibleRows = other.MinVisibleRows;
  Current = other.Current;
  Anchor = other.Anchor;
  FirstVisible = other.FirstVisible;
  VisibleCount = other.VisibleCount;
  FullyVisibleCount = other.FullyVisibleCount;
  Options = uint16(other.Options | OwnsItems);
  DragName = other.DragName;
  ColumnCount = other.ColumnCount;
  ColumnWidth = other.ColumnWidth;
  Font = other.Font;
}

template <class L>
void ZListBoxT<L>::ReleaseItems() {
  if (!Items) return;
  if (!Has(OwnsItems)) Items->Clear(1, 1);
  delete Items;
  Items = nullptr;
}

template <class L>
void ZListBoxT<L>::InitializeControl() {
  ZControl::InitializeControl();
  DragOrigin = DragTarget = -1;
  mEllipsisMemos.reset();
  Actualise();
}

// --- Layout and scrolling

template <class L>
void ZListBoxT<L>::ActualiseItemHeight() {
  // A layout pass begins: what built rows kept before may be stale.
  if constexpr (ZListBoxBuildsContent<Item>) NextSizesStamp();
  ZStyle* style = GetWindowStyle();
  int h = 0;
  if (Items && ItemHeight > 0) {
    h = (ListFlags & PixelItemHeight) || !style ? ItemHeight : style->ConvertStandardY(ItemHeight);
    h = std::max(h, FontHeightFloor);
  } else if (Items && GetCount() > 0) {
    const int w = ClientRect.right - ClientRect.left + 1;
    const int available = w >= 2 ? w : INT_MAX;
    const int checkBox = style ? style->ConvertStandardX(style->GetMetrics(ZStyleMetrics::ListBoxItemCheckBoxSize)) : 0;
    Measure([&](ZDrawer& drawer) {
      for (int i = 0; i < GetCount(); ++i) {
        Item& item = GetItem(i);
        const int indent = ChecksShown() && item.HasCheckBox ? 2 * CheckBoxMargin + checkBox : 0;
        h = std::max(h, MeasureItemHeight(item, drawer, available - indent, i == Current));
      }
    });
  }
  if (style) {
    h = std::max(h, style->ConvertStandardY(style->GetMetrics(ZStyleMetrics::DefaultListBoxItemHeight)));
    CheckBoxSize = style->ConvertStandardX(style->GetMetrics(ZStyleMetrics::ListBoxItemCheckBoxSize));
  }
  // A style may ask for rows of 0 pixels; the layout divides by the height.
  RowHeight = std::max(h, 1);
}

template <class L>
void ZListBoxT<L>::Actualise() {
  if (!Items) {
    VisibleCount = FullyVisibleCount = 0;
    VScrollBar->SetAll(0, 0, 0, 1, 0);
    VScrollBar->Invalidate();
    VScrollBar->Enabled = false;
  } else {
    const int count = GetCount();
    if (Current < 0) Current = 0;
    if (Current >= count) Current = std::max(count - 1, 0);
    if (Has(SkipDisabled))
      while (Current < count - 1 && !GetItem(Current).Enabled) ++Current;
    ActualiseItemHeight();
    const int w = ClientRect.right - ClientRect.left + 1;
    const int h = ClientRect.bottom - ClientRect.top + 1;
    if (Has(ComputeColumnCount)) {
      if (count >= 2) {
        int widest = 0;
        Measure([&](ZDrawer& drawer) {
          for (int i = 0; i < count; ++i) {
            if constexpr (ZListBoxKeepsSize<Item>) {
              widest = std::max(widest, GetItemSize(GetItem(i), drawer).x);
            } else {
              int cw = 0, ch = 0;
              WithContent(GetItem(i), GetItemState(i), [&](ZContent& c) { c.GetSize(drawer, cw, ch); });
              widest = std::max(widest, cw);
            }
          }
        });
        ColumnCount = std::clamp(w / (widest + 20), 1, count);
      } else {
        ColumnCount = 1;
      }
    }
    const int columns = Columns();
    ColumnWidth = w / columns;
    const int rows = h / RowHeight;
    const int wholeRows = std::max(rows, 0);
    const long long full = (long long)wholeRows * columns;
    FullyVisibleCount = Clip(full);
    VisibleCount = Clip(full + ((long long)wholeRows * RowHeight != h ? columns : 0));
    const int rowCount = int((count + (long long)columns - 1) / columns);
    VScrollBar->SetAll(0, rowCount - 1, FirstVisible / columns, std::max(rows, 1), 0);
    FirstVisible = Clip((long long)columns * VScrollBar->Position);
    if (Has(MultiSelect) && Valid(Current)) {
      bool any = false;
      for (int i = 0; i < count && !any; ++i) any = GetItem(i).Selected != 0;
      if (!any) {
        GetItem(Current).Selected = 1;
        InvalidateItem(Current);
      }
    }
  }
  // Contents may change from here on: the next pass measures them anew.
  NextSizesStamp();
  if (Has(EnsureVisiblePending)) {
    SetOption(EnsureVisiblePending, false);
    EnsureVisible(Current);
  }
  Invalidate();
}

template <class L>
template <class I>
  requires ZListBoxKeepsSize<I>
ZVector2DT<int> ZListBoxT<L>::GetItemSize(I& item, ZDrawer& drawer) {
  static_assert(std::is_same_v<I, Item>, "a row of this list");
  ZListBoxMeasuredSize& kept = item.Measured;
  const auto keep = [&](const ZContent& content, const ZContentData* data) {
    ZVector2DT<int> size(0, 0);
    content.GetSize(drawer, size.x, size.y);
    const ZContentData& measured = content.GetData();
    const bool anyWidth = measured.HeightIgnoresWidth();
    kept = ZListBoxMeasuredSize{SizesStamp, data, size, anyWidth || measured.HeightFollowsSize(), anyWidth};
    return size;
  };
  if constexpr (ZListBoxBuildsContent<I>) {
    if (kept.Stamp == SizesStamp) return kept.Size;
    if constexpr (ZListBoxFillsContent<I>) {
      // A record renewed in place costs less than one made and freed per
      // row; a handle someone else took meanwhile gets a record of its own.
      if (MeasuredContent.GetReferenceCount() != 1) MeasuredContent = ZContent(ZStringT<60>());
      ZContentData& data = MeasuredContent.GetData();
      data.Renew();
      item.FillContent(data);
      return keep(MeasuredContent, nullptr);
    } else {
      return keep(item.GetContent(this, ZListItemState::Set()), nullptr);
    }
  } else {
    const ZContentData* data = &std::as_const(item.Content).GetData();
    if (kept.Stamp == SizesStamp && kept.Data == data) return kept.Size;
    return keep(item.Content, data);
  }
}

template <class L>
int ZListBoxT<L>::MeasureItemHeight(Item& item, ZDrawer& drawer, int width, bool current) {
  if constexpr (ZListBoxKeepsSize<Item>) {
    // At a width the natural size fits, the height is the natural one (at
    // any width for some contents).
    bool follows = true;
    if constexpr (!ZListBoxBuildsContent<Item>) {
      const ZListBoxMeasuredSize& kept = item.Measured;
      const ZContentData& data = std::as_const(item.Content).GetData();
      follows = kept.Stamp == SizesStamp && kept.Data == &data ? kept.FollowsSize : data.HeightFollowsSize();
    }
    if (width >= 1 && follows) {
      const ZVector2DT<int> size = GetItemSize(item, drawer);
      const ZListBoxMeasuredSize& kept = item.Measured;
      if (kept.AnyWidth || (kept.FollowsSize && size.x > 0 && width >= size.x)) return size.y;
    }
  }
  return ZListBoxItemHeight(item, *this, drawer, width, current);
}

template <class L>
int ZListBoxT<L>::GetItemAtPos(ZVector2DT<int> pos) {
  if (GetCount() == 0 || ColumnWidth <= 0 || RowHeight <= 0) return -1;
  const int columns = Columns();
  const int column = std::clamp((pos.x - ClientRect.left) / ColumnWidth, 0, columns - 1);
  const int row = (pos.y - ClientRect.top) / RowHeight;
  const long long index = (long long)row * columns + column + FirstVisible;
  return index >= 0 && index < GetCount() ? int(index) : -1;
}

template <class L>
ZRectT<int> ZListBoxT<L>::GetItemRect(int index) {
  const int k = index - FirstVisible;
  if (GetCount() == 0 || k < 0 || k >= VisibleCount) return ZRectT<int>(0, 0, -1, -1);
  const int columns = Columns();
  const int left = ClientRect.left + ColumnWidth * (k % columns);
  const int top = ClientRect.top + RowHeight * (k / columns);
  return ZRectT<int>(left, top, left + ColumnWidth - 1, top + RowHeight - 1);
}

template <class L>
void ZListBoxT<L>::SetFirstVisible(int index) {
  const int count = GetCount();
  if (count == 0) return;
  const int columns = Columns();
  int f = std::max(index, 0);
  if (columns >= 2) f -= f % columns;
  if ((long long)f + FullyVisibleCount > count) {
    f = Clip((long long)count + columns - FullyVisibleCount - 1);
    if (f > 0) f -= f % columns;
  }
  f = std::max(f, 0);
  if (f == FirstVisible) return;
  FirstVisible = f;
  Invalidate();
  Actualise();
  Notify(OnScroll);
}

template <class L>
void ZListBoxT<L>::EnsureVisible(int index) {
  const int count = GetCount();
  if (count == 0) return;
  const int i = std::clamp(index, 0, count - 1);
  if (FullyVisibleCount == 0) {
    SetFirstVisible(0);
    SetOption(EnsureVisiblePending, true);
    return;
  }
  if (i < FirstVisible) {
    SetFirstVisible(i);
  } else if (i >= (long long)FirstVisible + FullyVisibleCount) {
    int f = Clip((long long)i - FullyVisibleCount + Columns());
    if (f > 0) f -= f % Columns();
    SetFirstVisible(f);
  }
  Invalidate();
}

// --- Current item, selection, checks

template <class L>
void ZListBoxT<L>::SetSelected(int index, char notify) {
  if (!Valid(index) || index == Current) return;
  Current = Anchor = index;
  Invalidate();
  EnsureVisible(index);
  if (notify) Notify(OnSelect);
}

template <class L>
void ZListBoxT<L>::SetSelected(int index, char selected, char notify) {
  if (!Valid(index) || !Has(MultiSelect)) return;
  Item& item = GetItem(index);
  if ((item.Selected != 0) == (selected != 0)) return;
  item.Selected = uint8(selected != 0);
  InvalidateItem(index);
  if (notify) Notify(OnSelect);
}

template <class L>
void ZListBoxT<L>::SelectAll(char selected, char notify) {
  if (GetCount() == 0 || !Has(MultiSelect)) return;
  for (int i = 0; i < GetCount(); ++i) GetItem(i).Selected = uint8(selected != 0);
  if (notify) Notify(OnSelect);
  Invalidate();
}

template <class L>
bool ZListBoxT<L>::IsSelectedAll() const {
  for (int i = 0; i < GetCount(); ++i)
    if (!(*Items)[i]->Selected) return false;
  return true;
}

template <class L>
ZListItemState::Set ZListBoxT<L>::GetItemState(int index) const {
  if (!Valid(index)) return ZListItemState::Set(ZListItemState::Enabled);
  const Item& item = *(*Items)[index];
  return ZListItemState::Set(uint8((item.Check & 3) | (item.Enabled ? ZListItemState::Enabled : 0) |
                                   (item.Selected ? ZListItemState::Selected : 0) |
                                   (item.Open ? ZListItemState::Open : 0) |
                                   (item.HasCheckBox ? ZListItemState::HasCheckBox : 0)));
}

template <class L>
void ZListBoxT<L>::SetItemCheck(int index, int check, char notify) {
  if (!Valid(index)) return;
  Item& item = GetItem(index);
  if ((item.Check & 3) == check) return;
  item.Check = uint8(check);
  if constexpr (requires(Item& i) { i.MirrorCheck(true); }) item.MirrorCheck(check != 0);
  InvalidateItem(index);
  if (notify) OnCheck.Execute(ZEventProcessor::Global, ZOnItemParams<Item*>(&item, this));
}

template <class L>
void ZListBoxT<L>::ToggleCheck(int index, char notify) {
  if (!Valid(index)) return;
  Item& item = GetItem(index);
  const int value = (item.Check & 3) == 0 ? 1 : 0;
  if (Has(MultiSelect) && item.Selected) {
    for (int i = 0; i < GetCount(); ++i)
      if (GetItem(i).Selected && GetItem(i).Enabled) SetItemCheck(i, value, notify);
    Invalidate();
  } else if (item.Enabled) {
    SetItemCheck(index, value, notify);
  }
}

template <class L>
int ZListBoxT<L>::GetItemByID(const ZStringT<60>& id) const {
  if (id.GetLength() == 0) return -1;
  for (int i = 0; i < GetCount(); ++i)
    if (IdOf(*(*Items)[i]).Compare(id) == 0) return i;
  return -1;
}

// --- Input

template <class L>
int ZListBoxT<L>::HandlePress(const ZSystemEventParams& event, ZVector2DT<int> local) {
  PressedByDoubleClick = event.type == ZSystemEventParams::LeftDoubleClick;
  DragOrigin = DragTarget = -1;
  if (!ClientRect.Contains(local)) return 1;
  Pressed = true;
  const int index = GetItemAtPos(local);
  if (index < 0) return 1;
  const Item& item = GetItem(index);
  if (ChecksShown() && item.HasCheckBox && event.type == ZSystemEventParams::LeftButtonDown) {
    const ZRectT<int> row = GetItemRect(index);
    if (CheckBoxRect(row).Contains(local)) {
      ToggleCheck(index, 1);
      return 1;
    }
  }
  if (Has(SkipDisabled) && !item.Enabled) return 1;
  OnItemClick(event, index);
  return 1;
}

template <class L>
int ZListBoxT<L>::DefaultKey(const ZSystemEventParams& event) {
  using Ev = ZSystemEventParams;
  switch (event.key) {
    case Ev::KeyHome: case Ev::KeyEnd: case Ev::KeyPageUp: case Ev::KeyPageDown:
    case Ev::KeyArrowLeft: case Ev::KeyArrowRight: case Ev::KeyArrowUp: case Ev::KeyArrowDown:
    case Ev::KeyDelete:
      return 1;
    case Ev::KeyReturn:
      if (Has(MultiSelect) || OnDoubleClick.GetHandlerCount() > 0 ||
          (Valid(Current) && ChecksShown() && GetItem(Current).HasCheckBox))
        return 1;
      break;
    case Ev::KeyEscape:
      if (Has(MultiSelect)) return 1;
      break;
    default:
      break;
  }
  return ZControl::Event(event);
}

template <class L>
int ZListBoxT<L>::Event(const ZSystemEventParams& event) {
  using Ev = ZSystemEventParams;
  const int count = GetCount();
  if (count == 0) return ZControl::Event(event);
  const ZVector2DT<int> local = event.position - TotalPos;
  switch (event.type) {
    case Ev::LeftButtonDown:
    case Ev::LeftDoubleClick:
      return HandlePress(event, local);
    case Ev::RightButtonDown:
    case Ev::RightButtonUp: {
      const int index = GetItemAtPos(local);
      if (index >= 0) OnItemClick(event, index);
      return 1;
    }
    case Ev::LeftButtonUp:
      Pressed = PressedByDoubleClick = false;
      FinishMouseMove();
      if (!ClientRect.Contains(local)) return ZControl::Event(event);
      if (GetItemAtPos(local) == Current && Valid(Current)) OnItemClick(event, Current);
      return 1;
    case Ev::MouseMove: {
      if (Has(SelectOnMove)) return HandlePress(event, local);
      if (!Pressed) return 1;
      const int r = GetItemAtPos(local);
      if (Has(DragOut) && r >= 0) StartDragDrop(DragName);
      if (PressedByDoubleClick || !Has(ItemMovable)) return 1;
      if (r < 0 || r == Current) return 1;
      if (DragOrigin < 0) DragOrigin = Current;
      MoveItems(r);
      Current = Anchor = DragTarget = r;
      EnsureVisible(r);
      Invalidate();
      OnMoving.ExecuteImmediately(ZOnItemParams<ZVector2DT<int>>(ZVector2DT<int>(DragOrigin, DragTarget), this));
      return 1;
    }
    case Ev::MouseWheel: {
      if (event.flags & (Ev::ModifierShift | Ev::ModifierCommand | Ev::ModifierOption)) return ZControl::Event(event);
      if (Has(SelectOnMove)) return 1;
      if (VScrollBar && VScrollBar->Visible) {
        VScrollBar->SendEvent(event);
        return 1;
      }
      OnItemClick(event, Clip((long long)Current - Ev::WheelSteps(event.wheelDelta)));
      return 1;
    }
    case Ev::KeyDown:
      switch (event.key) {
        case Ev::KeyHome: OnItemClick(event, 0); return 1;
        case Ev::KeyEnd: OnItemClick(event, count - 1); return 1;
        // Short of a page from either end the current item stays.
        case Ev::KeyPageUp: OnItemClick(event, Clip((long long)Current - VisibleCount)); return 1;
        case Ev::KeyPageDown: OnItemClick(event, Clip((long long)Current + VisibleCount)); return 1;
        case Ev::KeyArrowUp: OnItemClick(event, Clip((long long)Current - Columns())); return 1;
        case Ev::KeyArrowDown: OnItemClick(event, Clip((long long)Current + Columns())); return 1;
        case Ev::KeyArrowLeft:
          if (Columns() > 1) OnItemClick(event, Current - 1);
          return 1;
        case Ev::KeyArrowRight:
          if (Columns() > 1) OnItemClick(event, Current + 1);
          return 1;
        case Ev::KeyReturn:
          if (Has(MultiSelect)) {
            if (Valid(Current)) SetSelected(Current, char(!GetItem(Current).Selected), 1);
            return 1;
          }
          if (Valid(Current) && ChecksShown() && GetItem(Current).HasCheckBox) {
            ToggleCheck(Current, 1);
            return 1;
          }
          Notify(OnDoubleClick);
          return DefaultKey(event);
        case Ev::KeyEscape:
          if (Has(MultiSelect)) {
            SelectAll(0, 0);
            return 1;
          }
          return DefaultKey(event);
        case 'A':
          if (Has(MultiSelect) && (event.flags & Ev::ModifierCommand)) {
            SelectAll(1, 1);
            return 1;
          }
          return DefaultKey(event);
        case Ev::KeyDelete:
          return OnDeleteKey() ? 1 : ZControl::Event(event);
        default:
          return DefaultKey(event);
      }
    case Ev::KeyUp:
      return DefaultKey(event);
    case Ev::Activation:
      FinishMouseMove();
      return ZControl::Event(event);
    default:
      return ZControl::Event(event);
  }
}

template <class L>
void ZListBoxT<L>::MoveItems(int target) {
  if (!Has(MultiSelect)) {
    Items->Move(Current, target);
    return;
  }
  const int n = GetCount() - 1;
  const int delta = target - Current;
  if (delta >= 0) {
    int limit = n;
    for (int j = n; j >= 0; --j) {
      if (!GetItem(j).Selected) continue;
      const int b = std::min(limit, j + delta);
      Items->Move(j, std::clamp(b, 0, n));
      limit = b - 1;
    }
  } else {
    int limit = 0;
    for (int j = 0; j <= n; ++j) {
      if (!GetItem(j).Selected) continue;
      const int b = std::max(limit, j + delta);
      Items->Move(j, std::clamp(b, 0, n));
      limit = b + 1;
    }
  }
}

template <class L>
void ZListBoxT<L>::FinishMouseMove() {
  Pressed = false;
  if (DragOrigin < 0) return;
  OnMove.Execute(ZEventProcessor::Global,
                 ZOnItemParams<ZVector2DT<int>>(ZVector2DT<int>(DragOrigin, DragTarget), this));
  DragOrigin = -1;
  Notify(OnSelect);
}

template <class L>
void ZListBoxT<L>::AfterDragDrop(ZControl&, const ZStringT<60>&, ZVector2DT<int>, char dropped) {
  if (dropped) DragOrigin = -1;
  FinishMouseMove();
}

template <class L>
void ZListBoxT<L>::OnItemClick(const ZSystemEventParams& event, int index) {
  using Ev = ZSystemEventParams;
  if (event.type == Ev::LeftButtonUp || !Valid(index)) return;
  if (!Has(MultiSelect)) {
    SetSelected(index, 1);
    return;
  }
  if (event.flags & Ev::ModifierShift) {
    for (int i = 0; i < GetCount(); ++i) GetItem(i).Selected = 0;
    Invalidate();
    for (int i = std::min(index, Anchor); i <= std::max(index, Anchor); ++i) {
      if (!Valid(i)) continue;
      GetItem(i).Selected = 1;
      InvalidateItem(i);
    }
    InvalidateItem(index);
    InvalidateItem(Current);
    Current = index;
  } else {
    if (event.flags & Ev::ModifierCommand) {
      SetSelected(index, char(!GetItem(index).Selected), 0);
    } else if (index != Current) {
      if (!GetItem(index).Selected) SelectAll(0, 0);
      SetSelected(index, 1, 0);
    } else if (!GetItem(index).Selected) {
      SelectAll(0, 0);
      SetSelected(index, 1, 0);
    } else if (IsSelectedAll()) {
      SelectAll(0, 0);
    }
    InvalidateItem(index);
    SetSelected(index, 0);
    Anchor = index;
  }
  Notify(OnSelect);
}

template <class L>
int ZListBoxT<L>::GetCursor(ZVector2DT<int> pos, ZCursor** cursor) {
  const int index = GetItemAtPos(pos);
  if (index >= 0 && ChecksShown() && GetItem(index).HasCheckBox && CheckBoxRect(GetItemRect(index)).Contains(pos)) {
    if (cursor) *cursor = nullptr;
    return GetItem(index).Enabled ? ZStdCursor::Link : ZStdCursor::No;
  }
  return ZControl::GetCursor(pos, cursor);
}

// --- Painting and measuring

template <class L>
void ZListBoxT<L>::Paint(ZDrawer& drawer) {
  if (!Items) return;
  const ZRectT<int> old = drawer.GetClipRect();
  const ZRectT<int> area = ClientRect.Intersect(old);
  if (area.IsEmpty()) return;
  drawer.SetClipRect(area);
  // Only the rows that meet the client area are looked at.
  for (int k = 0; k < VisibleCount; ++k) {
    const int index = FirstVisible + k;
    if (index >= GetCount()) break;
    const ZRectT<int> row = GetItemRect(index);
    if (row.top > ClientRect.bottom) break;
    const ZRectT<int> clip = row.Intersect(area);
    if (clip.IsEmpty()) continue;
    drawer.SetClipRect(clip);
    PaintItem(drawer, row, index);
  }
  drawer.SetClipRect(old);
}

template <class L>
void ZListBoxT<L>::PaintItem(ZDrawer& drawer, ZRectT<int> row, int index) {
  ZStyle* style = GetWindowStyle();
  if (!style) return;
  Item& item = GetItem(index);
  uint8 s = GetItemState(index).GetBits();
  if (!Has(MultiSelect) && index == Current) s |= ZListItemState::Selected;
  ZControlState::Set c = GetControlState();
  if (!(s & ZListItemState::Enabled)) c = ZControlState::Set(uint8(c.GetBits() & ~ZControlState::Enabled));
  const ZControlState::Set saved = drawer.GetControlState();
  drawer.SetControlState(c);
  ZRectT<int> content = row;
  if (ChecksShown() && item.HasCheckBox) {
    style->PaintControlItem(*this, drawer, row, ZListItemState::Set(s), index == Current);
    const ZRectT<int> box = CheckBoxRect(row);
    style->PaintControlCheck(*this, drawer, ZListItemState::Set(s), box);
    content.left = box.right + 1 + CheckBoxMargin;
  } else {
    style->PaintControlItem(*this, drawer, row, ZListItemState::Set(s), index == Current);
  }
  WithContent(item, ZListItemState::Set(s),
              [&](ZContent& shown) { PaintItemContent(drawer, shown, content, c, index); });
  drawer.SetControlState(saved);
}

template <class L>
void ZListBoxT<L>::PaintItemContent(ZDrawer& drawer, ZContent& content, ZRectT<int> rect, ZControlState::Set state,
                                    int index) {
  rect.left += 2;
  rect.right -= 2;
  const ZControlState::Set saved = drawer.GetControlState();
  drawer.SetControlState(state);
  const uint8 alignment = ZAlignment::Left;
  // A column too narrow for a word shows that the text goes on.
  if (!mEllipsisMemos) mEllipsisMemos = std::make_unique<ZContentEllipsisMemo[]>(EllipsisMemoCount);
  ZContentEllipsisMemo& memo = mEllipsisMemos[size_t(unsigned(index) % EllipsisMemoCount)];
  content.WithEllipsis(drawer, rect.right - rect.left + 1, memo).Paint(drawer, rect, &alignment, 255);
  drawer.SetControlState(saved);
}

template <class L>
void ZListBoxT<L>::GetMinimalClientAreaSize(int& x, int& y) {
  ZListBoxBase::GetMinimalClientAreaSize(x, y);
  ActualiseItemHeight();
  x = int(std::clamp<long long>(x + (2LL * CheckBoxMargin + CheckBoxSize) * Columns(), INT_MIN, MaxExtent));
  y = int(std::clamp<long long>((long long)MinVisibleRows * RowHeight, INT_MIN, MaxExtent));
}

template <class L>
void ZListBoxT<L>::GetHelpInfo(ZXmlItem& item) {
  ZControl::GetHelpInfo(item);
  const bool multi = Has(MultiSelect);
  item.SetAttribute(HelpInfoControlName, ZVariant(ZStringT<60>(multi ? "Multi-selection listbox" : "Listbox")));
  const char* const lines[] = {
      "<control>Left mouse button</control> selects an item. If you click on a check-box, the item will be "
      "checked/unchecked.",
      Has(ItemMovable) ? "<control>Left mouse button drag</control> changes the order of items by moving the "
                         "selected item(s)."
                       : nullptr,
      "<control>Mouse-wheel</control> scrolls the view.",
      "<control>Arrow keys</control>, <control>Page Up</control> and <control> Page Down</control> move the "
      "selection.",
      "<control>Space</control> checks or unchecks the selected item(s).",
      "<control>Home</control> key selects the first item, <control>End</control> selects the last one.",
      multi ? "<control>Click with Ctrl</control> inverts the items selection state." : nullptr,
      multi ? "<control>Click with Shift</control> selects all items from the clicked one to the selected one."
            : nullptr};
  for (const char* text : lines) {
    if (!text) continue;
    auto* child = new ZXmlItem(ZStringT<60>(HelpInfoControlItemElement));
    child->Value = ZVariant(ZStringT<60>(text));
    item.AddChild(child);
  }
}

// --- Definitions and state

template <class L>
void ZListBoxT<L>::ReadSelected(ZXmlItem& item) {
  if (!item.HasAttribute("selected")) return;
  const int value = item.GetAttribute().GetInt32();
  if (value < 0 || !Items || value >= GetCount() || value == Current) return;
  Current = Anchor = value;
  Invalidate();
  EnsureVisible(value);
}

template <class L>
void ZListBoxT<L>::LoadDefinition(ZXmlItem& item) {
  ZListBoxBase::LoadDefinition(item);
  const struct {
    const char* Key;
    uint16 Option;
  } flags[] = {{"multiselect", MultiSelect}, {"selectonmove", SelectOnMove}, {"itemmovable", ItemMovable}};
  for (const auto& f : flags)
    if (item.HasAttribute(ZStringAndHashT<24>(f.Key))) SetOption(f.Option, (item.GetAttribute().GetInt32() & 1) != 0);
  if (item.HasAttribute("columncount")) ColumnCount = item.GetAttribute().GetInt32();
  if (item.HasAttribute("computecolumncount"))
    SetOption(ComputeColumnCount, (item.GetAttribute().GetInt32() & 1) != 0);
  ReadSelected(item);
}

template <class L>
bool ZListBoxT<L>::SaveState(ZXmlItem& item) {
  bool wrote = ZControl::SaveState(item);
  if constexpr (ZListBoxItemSavesState<Item>) {
    if (Valid(Current)) {
      const ZStringT<60> id = IdOf(GetItem(Current));
      if (id.GetLength() > 0) {
        item.SetAttribute("selected", ZVariant(id));
        wrote = true;
      }
    }
    if (!ChecksShown() && !Has(MultiSelect)) return wrote;
    for (int i = 0; i < GetCount(); ++i) {
      const Item& it = GetItem(i);
      const ZStringT<60> id = IdOf(it);
      const bool check = ChecksShown() && (it.Check & 3) != 0;
      const bool selected = Has(MultiSelect) && it.Selected;
      if (id.GetLength() == 0 || (!check && !selected)) continue;
      auto* child = new ZXmlItem(ZStringT<60>("item"));
      child->SetAttribute("id", ZVariant(id));
      if (check) child->SetAttribute("check", ZVariant(int32(it.Check & 3)));
      if (selected) child->SetAttribute("selected", ZVariant(int32(1)));
      item.AddChild(child);
      wrote = true;
    }
  }
  return wrote;
}

template <class L>
void ZListBoxT<L>::LoadState(ZXmlItem& item) {
  ZControl::LoadState(item);
  if (!Items) return;
  for (int i = 0; i < GetCount(); ++i) {
    GetItem(i).Check = 0;
    GetItem(i).Selected = 0;
    if constexpr (requires(Item& r) { r.MirrorCheck(false); }) GetItem(i).MirrorCheck(false);
  }
  if constexpr (ZListBoxItemSavesState<Item>) {
    if (item.HasAttribute("selected")) {
      const int index = GetItemByID(item.GetAttribute().GetString());
      if (index >= 0) SetSelected(index, 1);
    }
    if (!ChecksShown() && !Has(MultiSelect)) return;
    for (const ZXmlItem* child = item.GetChildren().GetFirst(); child; child = child->GetNext()) {
      if (child->Name.Compare(ZStringT<60>("item")) != 0) continue;
      const int index = GetItemByID(child->GetAttribute("id", ZStringT<60>()));
      if (index < 0) continue;
      if (ChecksShown() && GetItem(index).HasCheckBox)
        SetItemCheck(index, child->HasAttribute("check") ? child->GetAttribute().GetInt32() : 0, 1);
      if (Has(MultiSelect))
        SetSelected(index, char(child->HasAttribute("selected") ? child->GetAttribute().GetInt32() & 0xff : 0), 1);
    }
  }
}

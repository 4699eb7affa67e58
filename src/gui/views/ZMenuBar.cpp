#include "gui/views/ZMenuBar.h"

#include <algorithm>

#include "data/ZXmlItem.h"
#include "graphics/ZDrawer.h"
#include "gui/ZMeasuringDrawer.h"
#include "gui/views/ZMenu.h"

namespace {

// Row edges are summed in 64 bits: a skin's metrics and long contents
// must not wrap around.
int BarClamp(int64 v) { return int(std::clamp<int64>(v, -2147483647LL - 1, 2147483647LL)); }

}  // namespace

// --- Rows

template <class M>
ZMenuBarT<M>::Item::Item(const ZContent& content, M* menu, char ownsMenu, char enabled)
    : Content(content), Menu(menu), Flags(uint8((ownsMenu ? OwnsMenu : 0) | (enabled ? Enabled : 0))) {
  if (!menu) return;
  if (!menu->Tags.Get(CorrectorTag) && menu->Tags.CanPut(CorrectorTag)) {
    menu->Tags.SetOwned(CorrectorTag, new ItemCorrector(*this));
    return;
  }
  // A menu the row cannot watch (its tag set full, or another row's): the
  // row goes without it, so it never reaches a destroyed menu.
  Menu = nullptr;
  if (ownsMenu) delete menu;
}

template <class M>
ZMenuBarT<M>::Item::~Item() {
  // Either way the corrector goes and clears Menu.
  if (Menu) {
    if (Flags & OwnsMenu)
      delete Menu;
    else
      Menu->Tags.Remove(CorrectorTag);
  }
  UserValue.Release();
  Clear();
}

// --- The bar

template <class M>
ZMenuBarT<M>::ZMenuBarT(ZControl& parent, const ZStringT<60>& id) : ZControl(parent, id) {
  ControlType = ZControlType::MenuBar;
  LayoutRatio.y = 0;
  ShowHoverState = true;
}

// The members go in reverse order: the menu event first, then the rows
// with their menus.
template <class M>
ZMenuBarT<M>::~ZMenuBarT() = default;

template <class M>
typename ZMenuBarT<M>::Item* ZMenuBarT<M>::AddItem(const ZContent& content, M* menu, char ownsMenu, char enabled) {
  auto* row = new Item(content, menu, ownsMenu, enabled);
  Rows.Add(row);
  return row;
}

template <class M>
typename ZMenuBarT<M>::Metrics ZMenuBarT<M>::GetBarMetrics() const {
  Metrics m;
  ZStyle* style = GetWindowStyle();
  if (!style) return m;
  m.L = style->GetMetrics(ZStyleMetrics::MenuBarLeftSize);
  m.R = style->GetMetrics(ZStyleMetrics::MenuBarRightSize);
  m.O = style->GetMetrics(ZStyleMetrics::MenuBarOverlapSize);
  return m;
}

template <class M>
void ZMenuBarT<M>::ComputeItemSizes(int height) {
  ZWithControlMeasuringDrawer(*this, [&](ZDrawer& drawer) {
    for (int i = 0; i < Rows.GetCount(); ++i) {
      Item& row = *Rows[i];
      ZContentData& data = row.Content.GetData();  // unshared from here on
      data.Alignment = ZAlignment::Center;
      int w = 0, h = 0;
      row.Content.GetSize(drawer, w, h);
      if (h < height && data.CanWrap()) {
        w = std::max(w, row.Content.GetWidth(drawer, height));
        h = height;
      }
      row.Width = w;
      row.Height = h;
    }
  });
}

template <class M>
void ZMenuBarT<M>::GetItemSpan(int index, int& left, int& right) const {
  const Metrics m = GetBarMetrics();
  int64 x = ClientRect.left;
  for (int j = 0; j < index && j < Rows.GetCount(); ++j) x += int64(m.L) + m.R + Rows[j]->Width - m.O;
  const int64 width = IsRow(index) ? Rows[index]->Width : 0;
  left = BarClamp(x);
  right = BarClamp(x + m.L + m.R + width - 1);
}

template <class M>
int ZMenuBarT<M>::GetItemAtPos(int x, int y) const {
  if (y < ClientRect.top || y > ClientRect.bottom) return -1;
  const Metrics m = GetBarMetrics();
  int64 left = ClientRect.left;
  for (int i = 0; i < Rows.GetCount(); ++i) {
    const int64 width = Rows[i]->Width;
    if (x >= left && x <= left + m.L + m.R + width - 1) return i;
    left += int64(m.L) + m.R + width - m.O;
  }
  return -1;
}

template <class M>
void ZMenuBarT<M>::GetMinimalClientAreaSize(int& x, int& y) {
  const int n = Rows.GetCount();
  if (n == 0) {
    x = y = 0;
    return;
  }
  ComputeItemSizes(y);
  const Metrics m = GetBarMetrics();
  int64 width = int64(1 - n) * m.O, height = 0;
  for (int i = 0; i < n; ++i) {
    width += int64(m.L) + m.R + Rows[i]->Width;
    height = std::max<int64>(height, Rows[i]->Height);
  }
  x = std::max(0, BarClamp(width));
  y = std::max(0, BarClamp(height));
}

template <class M>
void ZMenuBarT<M>::InitializeControl() {
  ZControl::InitializeControl();
  ComputeItemSizes(ClientRect.bottom - ClientRect.top + 1);
}

template <class M>
void ZMenuBarT<M>::Paint(ZDrawer& drawer) {
  const int n = Rows.GetCount();
  if (n == 0) return;
  const Metrics m = GetBarMetrics();
  ZStyle* style = GetWindowStyle();
  const ZControlState::Set state = GetControlState();
  const int height = GetEffectiveSize().y;
  const ZRectT<int> band = drawer.GetClipRect().Intersect(ZRectT<int>(ClientRect.left, 0, ClientRect.right, height - 1));
  auto paintRow = [&](int i, int64 left) {
    Item& row = *Rows[i];
    const ZRectT<int> r(BarClamp(left), 0, BarClamp(left + m.L + m.R + row.Width - 1), height - 1);
    const ZRectT<int> visible = r.Intersect(band);
    if (visible.IsEmpty()) return;
    ZClipRect scope(drawer, visible, 0);
    if (style) style->PaintMenuBarItem(*this, drawer, r, i == SelectedRow, row.IsEnabled());
    PaintItemContent(drawer, i,
                     ZRectT<int>(BarClamp(int64(r.left) + m.L), ClientRect.top, BarClamp(int64(r.right) - m.R),
                                 ClientRect.bottom),
                     state);
  };
  // The selected row goes last, over the overlaps of its neighbours.
  int64 left = ClientRect.left, selectedLeft = 0;
  for (int i = 0; i < n; ++i) {
    if (i == SelectedRow)
      selectedLeft = left;
    else
      paintRow(i, left);
    left += int64(m.L) + m.R + Rows[i]->Width - m.O;
  }
  if (IsRow(SelectedRow)) paintRow(SelectedRow, selectedLeft);
}

template <class M>
void ZMenuBarT<M>::PaintItemContent(ZDrawer& drawer, int index, ZRectT<int> rect, ZControlState::Set state) {
  if (!IsRow(index)) return;
  const ZControlState::Set previous = drawer.GetControlState();
  drawer.SetControlState(state);
  Rows[index]->Content.Paint(drawer, rect, nullptr, 255);
  drawer.SetControlState(previous);
}

template <class M>
int ZMenuBarT<M>::GetCursor(ZVector2DT<int> pos, ZCursor** cursor) {
  const int k = GetItemAtPos(pos.x, pos.y);
  if (IsRow(k) && Rows[k]->IsEnabled()) {
    if (cursor) *cursor = nullptr;
    return ZStdCursor::Link;
  }
  return ZControl::GetCursor(pos, cursor);
}

// --- Selection and menus

template <class M>
void ZMenuBarT<M>::CloseSubMenu(int index) {
  if (!IsRow(index)) return;
  Item& row = *Rows[index];
  if (row.IsEnabled() && row.Menu) row.Menu->HideMenuChain();
}

template <class M>
void ZMenuBarT<M>::ShowSubMenu(int index) {
  if (!OpenMode || !IsRow(index)) return;
  Item& row = *Rows[index];
  if (!row.IsEnabled() || !row.Menu) return;
  int left = 0, right = 0;
  GetItemSpan(index, left, right);
  const ZVector2DT<int> origin = Window ? Window->Pos : ZVector2DT<int>();
  row.Menu->ShowMenu(BarClamp(int64(origin.x) + TotalPos.x + left),
                     BarClamp(int64(origin.y) + TotalPos.y + GetEffectiveSize().y), this);
}

template <class M>
void ZMenuBarT<M>::SelectAndNotify(int index) {
  if (index == SelectedRow) return;
  SelectedRow = index;
  Invalidate();
  ExecuteOnChange();
}

template <class M>
void ZMenuBarT<M>::SetSelected(int index) {
  if (index == SelectedRow && (OpenMode || index < 0)) {
    ShowSubMenu(index);
    return;
  }
  CloseSubMenu(SelectedRow);
  SelectAndNotify(index);
  ShowSubMenu(index);
}

template <class M>
void ZMenuBarT<M>::MoveSelection(int row) {
  if (row == SelectedRow) {
    if (OpenMode)
      ShowSubMenu(row);
    else
      CloseSubMenu(row);
    return;
  }
  CloseSubMenu(SelectedRow);
  SelectAndNotify(row);
  ShowSubMenu(row);
}

template <class M>
void ZMenuBarT<M>::ClearSelection() {
  CloseSubMenu(SelectedRow);
  SelectAndNotify(-1);
}

template <class M>
void ZMenuBarT<M>::CloseAll() {
  // Left in open mode, the next hover would open a menu without a press.
  OpenMode = false;
  if (SelectedRow != -1) ClearSelection();
}

template <class M>
bool ZMenuBarT<M>::InOpenChain(const ZControl* window) const {
  if (!window || !IsRow(SelectedRow) || !Rows[SelectedRow]->Menu) return false;
  int steps = 0;
  for (auto* m = static_cast<typename M::ZMenuT*>(Rows[SelectedRow]->Menu); m && steps < ZMenuChainLimit;
       m = m->OpenSubMenu, ++steps)
    if (static_cast<const ZControl*>(m) == window) return true;
  return false;
}

template <class M>
bool ZMenuBarT<M>::IsRowMenu(const ZControl* menu) const {
  if (!menu) return false;
  for (int i = 0; i < Rows.GetCount(); ++i)
    if (Rows[i]->Menu && static_cast<const ZControl*>(Rows[i]->Menu) == menu) return true;
  return false;
}

template <class M>
int ZMenuBarT<M>::OnPressOrMove(const ZSystemEventParams& event, bool press) {
  if (press) OpenMode = !OpenMode;
  const int f = GetItemAtPos(event.position.x - TotalPos.x, (ClientRect.top + ClientRect.bottom) / 2);
  if (press && IsRow(f) && !Rows[f]->Menu) {
    // A row without a menu acts as a button, whether enabled or not.
    Item& row = *Rows[f];
    row.OnClick.Execute(ZEventProcessor::Global, ZOnNotifyParams(this, reinterpret_cast<intptr_t>(&row)));
    OnMenu.Execute(ZEventProcessor::Global, ZOnMenuParams(this, nullptr, &row));
    ClearSelection();
    OpenMode = false;
    return 1;
  }
  MoveSelection(f);
  return 1;
}

template <class M>
int ZMenuBarT<M>::OnPopupClosed(const ZSystemEventParams& event) {
  // Only the chains of the bar's own menus; the closing a window
  // activation reports carries no menu.
  ZControl* popup = event.GetPopup();
  if (!IsRowMenu(popup)) return ZControl::Event(event);
  M* root = static_cast<M*>(popup);
  OpenMode = false;
  if (event.value == ZModalCancel) {
    // The row stays selected, its menu closed.
    CloseSubMenu(SelectedRow);
  } else {
    OnMenu.Execute(ZEventProcessor::Global, ZOnMenuParams(this, root, root->ExecutedItem));
    ClearSelection();
  }
  if (Window) Window->Activate();
  return 1;
}

template <class M>
int ZMenuBarT<M>::Event(const ZSystemEventParams& event) {
  using Ev = ZSystemEventParams;
  const int n = Rows.GetCount();
  auto focusGained = [&]() {
    if (SelectedRow < 0) {
      SelectAndNotify(0);
      ShowSubMenu(0);
    }
    return ZControl::Event(event);
  };
  switch (event.type) {
    case Ev::LeftButtonDown:
      return OnPressOrMove(event, true);
    case Ev::MouseMove:
      return OnPressOrMove(event, false);
    case Ev::MouseLeave:
      if (!(Window && Window->FocusedControl == this) && !OpenMode) SetSelected(-1);
      return ZControl::Event(event);
    case Ev::KeyDown:
      if (event.key == Ev::KeyReturn) {
        OpenMode = true;
        ShowSubMenu(SelectedRow);
        return 1;
      }
      if (event.key == Ev::KeyArrowRight || event.key == Ev::KeyArrowLeft) {
        if (n == 0) return 1;
        // No wrap-around: the ends stay where they are.
        const int64 step = event.key == Ev::KeyArrowRight ? 1 : -1;
        MoveSelection(int(std::clamp<int64>(int64(SelectedRow) + step, 0, n - 1)));
        return 1;
      }
      return focusGained();
    case Ev::KeyUp:
      if (event.key == Ev::KeyReturn || event.key == Ev::KeyArrowRight || event.key == Ev::KeyArrowLeft) return 1;
      return focusGained();
    case Ev::FocusGained:
      return focusGained();
    case Ev::FocusLost:
      // A window losing the activation leaves its focused control focused:
      // whether that closes the menu depends on which window took it over.
      if (Window && Window->FocusedControl == this) return ZControl::Event(event);
      CloseAll();
      return ZControl::Event(event);
    case Ev::Activation:
      // The row's menu takes the activation when it is clicked; only
      // another window closes it.
      if (!event.GetActive() && !InOpenChain(reinterpret_cast<const ZControl*>(intptr_t(event.value)))) CloseAll();
      return ZControl::Event(event);
    case Ev::PopupClosed:
      return OnPopupClosed(event);
    default:
      return ZControl::Event(event);
  }
}

template class ZMenuBarT<ZMenu>;

// --- Definitions

void ZMenuBar::LoadDefinition(ZXmlItem& item) {
  ZControl::LoadDefinition(item);
  ZXmlItem::IteratorName it;
  it.Reset(item, ZStringT<60>("item"));
  while (++it) {
    ZContent content;
    content.LoadDefinition(*it);
    if (!it->HasSubItem(ZStringT<60>("item"))) {
      AddItem(content, nullptr, 1, 1);
      continue;
    }
    // The row takes the menu over before it is loaded, so that the menu
    // goes with the bar when its loading throws.
    auto* menu = new ZMenu(*this, ZStringT<60>());
    AddItem(content, menu, 1, 1);
    menu->LoadDefinition(*it);
  }
}

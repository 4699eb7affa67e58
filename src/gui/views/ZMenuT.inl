// The pop-up menu template's bodies; included by gui/views/ZMenu.h only.
#include <climits>

#include "gui/ZLayout.h"
#include "gui/ZLayoutClient.h"
#include "gui/ZWindowSystem.h"
#include "gui/controls/ZButton.h"

// The control menus are made under: the module's root control, so that
// each menu is a window of its own; without a module a root of no module
// (the menu then has no window and never shows).
ZControl& ZMenuRootControl(ZControl& parent);

// Chains are short; the bound only guards against a cycle made by code
// that hangs a menu below itself.
inline constexpr int ZMenuChainLimit = 1024;

template <class L>
ZMenuT<L>::ZMenuT(ZControl& parent, const ZStringT<60>& id) : Base(ZMenuRootControl(parent), id) {
  this->SetOption(Base::SkipDisabled, true);
  if (this->Module)
    this->MakeWindow(parent.IsModuleRoot ? nullptr : parent.Window, ZStringT<60>(), 1, ZVector2DT<int>(0, 0),
                     ZVector2DT<int>(1, 1), 0);
  this->OnSelect.Add(this, &ZMenuT::OnSelectMenuItem);
  this->GetItems();
  this->SetOption(Base::OwnsItems, true);
  this->SetOption(Base::SelectOnMove, true);
  this->VScrollBar->Visible = false;
  this->MinVisibleRows = 0;
  this->MinClientSize.x = 100;
  this->ResizingBorderSize = 0;
  this->Collapsable = false;
  this->EnableSaveState = false;
  this->AutoSaveState = false;
  this->MoveToScreenCenter = false;
  this->MoveByCaptionOnly = false;
  this->CloseOnDeactivation = true;
  this->ControlType = ZControlType::Menu;
  this->CaptionType = ZCaptionType::None;
  CloseButton = new ZButton(*this, ZStringT<60>("Close"), ZButton::Preset::Close);
  CloseButton->ControlType = ZControlType::NoBackground;
  // The keys are the menu's own: no child takes the focus from it.
  CloseButton->TabStop = false;
  this->VScrollBar->TabStop = false;
  (new ZLayoutBottom(*this))->Add(*CloseButton);
  new ZLayoutOccupyBorder(*this, 0, 0, 0, 8);
}

template <class L>
ZMenuT<L>::~ZMenuT() {
  if (ParentMenu && ParentMenu->OpenSubMenu == this) ParentMenu->OpenSubMenu = nullptr;
  if (OpenSubMenu && OpenSubMenu->ParentMenu == this) OpenSubMenu->ParentMenu = nullptr;
  for (int i = 0; i < this->GetCount(); ++i) {
    ZMenuT* sub = SubMenuOf(this->GetItem(i));
    if (sub && sub->ParentMenu == this) sub->ParentMenu = nullptr;
  }
}

template <class L>
ZMenuT<L>* ZMenuT<L>::GetRootMenu() {
  ZMenuT* root = this;
  for (int steps = 0; root->ParentMenu && steps < ZMenuChainLimit; ++steps) root = root->ParentMenu;
  return root;
}

// --- Sizing

template <class L>
void ZMenuT<L>::GetMinimalClientAreaSize(int& x, int& y) {
  Base::GetMinimalClientAreaSize(x, y);
  if (!this->Items) return;
  ZRectT<int> screen;
  if (ZWindowSystem* system = ZControl::GetWindowSystem()) screen = system->GetControlScreenRect(*this);
  // Headless: room enough that nothing wraps.
  if (screen.IsEmpty()) screen = ZRectT<int>(0, 0, 32767, 32767);
  const int screenWidth = screen.right - screen.left + 1;
  const int count = this->GetCount();
  ZStyle* style = this->GetWindowStyle();
  HasSubMenus = false;
  for (int i = 0; i < count && !HasSubMenus; ++i) HasSubMenus = SubMenuOf(this->GetItem(i)) != nullptr;
  const int itemHeight = this->ItemHeight;
  const int minimumRow =
      std::max(this->FontHeightFloor,
               (this->ListFlags & ZListBoxBase::PixelItemHeight) || !style ? itemHeight
                                                                         : style->ConvertStandardY(itemHeight));
  const int styleMinimum =
      style ? style->ConvertStandardY(style->GetMetrics(ZStyleMetrics::DefaultListBoxItemHeight)) : 0;
  long long width = 0, height = 0;
  this->Measure([&](ZDrawer& drawer) {
    int extra = 0;
    if (HasSubMenus) {
      ZAlphaMask* arrow = drawer.GetIcon(ZStdIcon::right);
      extra = ArrowGap + (arrow ? arrow->GetWidth() : 0);
    }
    if (this->ChecksShown()) extra += this->CheckBoxSize + 2 * this->CheckBoxMargin;
    int w = extra + 1;
    int f = minimumRow - 2;
    for (int i = 0; i < count; ++i) {
      const long long rowWidth = (long long)this->GetItem(i).Content.GetWidth(drawer, f) + extra;
      if (rowWidth > screenWidth) {
        w = f = 1;
        break;
      }
      w = std::max(w, int(rowWidth));
    }
    for (int i = 0; i < count; ++i) {
      int used = 0;
      const int h = this->GetItem(i).Content.GetHeight(drawer, std::max(screenWidth - extra, 1), &used);
      f = std::max(f, h);
      w = std::max(w, Base::Clip((long long)used + extra));
    }
    width = w;
    height = std::max({(long long)f + 2, (long long)styleMinimum, (long long)minimumRow});
  });
  const int rowHeight = Base::Clip(std::max(height, 1LL));
  this->ItemHeight = rowHeight;
  this->ListFlags = uint8(this->ListFlags | ZListBoxBase::PixelItemHeight);
  const long long column = width + 4;
  // The rows get the screen height less what the window adds around them
  // (the "Close" button, its border, the frame): counted from the whole
  // height, a menu filling the screen pushed its last rows off it. At least
  // one row per column, however tall the rows.
  const long long rowSpace = screen.bottom - screen.top + 1LL - NonRowHeight(style);
  const long long perColumn = std::max(rowSpace / rowHeight, 1LL);
  const long long needed = (count + perColumn - 1) / perColumn;
  long long columns = std::max<long long>(this->ColumnCount, needed);
  columns = std::min(columns, screenWidth / column);
  if (columns < 2) columns = 1;
  this->ColumnCount = int(columns);
  x = Base::Clip(std::max<long long>(x, column * columns));
  y = Base::Clip(std::max<long long>(y, rowHeight * ((count + columns - 1) / columns)));
}

template <class L>
int ZMenuT<L>::NonRowHeight(ZStyle* style) {
  // The layouts' share (the children know their minimal sizes by now), then
  // the frame around the client area.
  int usedW = 0, usedH = 0, freeW = 0, freeH = 0, gapLeft = 0, gapTop = 0, gapRight = 0, gapBottom = 0;
  for (int i = 0; i < this->Layouts.GetCount(); ++i)
    this->Layouts[i]->GetMinSize(*this, usedW, usedH, freeW, freeH, gapLeft, gapTop, gapRight, gapBottom);
  const int frame = style ? style->ClientAreaSizeToSize(*this, ZVector2DT<int>(1, 1), 0).y - 1 : 0;
  return Base::Clip(std::max(0LL, (long long)usedH + frame));
}

// --- Showing and closing

template <class L>
void ZMenuT<L>::PrepareForDisplay(ZControl* styleSource) {
  if (styleSource) this->SetStyle(styleSource);
  this->FollowOwnerZoom();
  const ZVector2DT<int> mouse = this->GetGlobalCursorPos();
  this->SetMenuPosition(mouse);
  this->DetectMinimalSize();
  this->SetMenuPosition(mouse);
  ExecutedItem = nullptr;
  Result = -1;
  OpenSubMenu = ParentMenu = nullptr;
  Owner = nullptr;
}

template <class L>
ZModalValue ZMenuT<L>::DoModal() {
  PrepareForDisplay(nullptr);
  ZControl::DoModal();
  return Result == -1 ? ZModalCancel : ZModalOk;
}

template <class L>
void ZMenuT<L>::ShowModal() {
  PrepareForDisplay(nullptr);
  ZControl::ShowModal();
}

template <class L>
void ZMenuT<L>::ShowMenu(int x, int y, ZControl* owner) {
  this->FollowOwnerZoom();
  this->DetectMinimalSize();
  this->SetMenuPosition(ZVector2DT<int>(x, y));
  ExecutedItem = nullptr;
  Result = -1;
  ParentMenu = nullptr;
  Owner = owner;
  this->Show();
  if (this->Initialized) {
    this->Invalidate();
    this->Update();
  }
}

template <class L>
void ZMenuT<L>::HideMenuChain() {
  ZMenuT* menu = this;
  for (int steps = 0; menu && steps < ZMenuChainLimit; ++steps) {
    ZMenuT* next = menu->OpenSubMenu;
    menu->OpenSubMenu = nullptr;
    menu->Hide();
    menu = next;
  }
}

template <class L>
void ZMenuT<L>::HideSubMenus() {
  if (!OpenSubMenu) return;
  ZMenuT* sub = OpenSubMenu;
  OpenSubMenu = nullptr;
  sub->HideMenuChain();
}

template <class L>
void ZMenuT<L>::NotifyOwner(ZModalValue value) {
  ZSystemEventParams event;
  event.type = ZSystemEventParams::PopupClosed;
  event.control = this;
  event.context = reinterpret_cast<intptr_t>(this);
  event.value = int64(value);
  Owner->EventDispatcher(event);
}

template <class L>
void ZMenuT<L>::CloseMenuWindows(ZModalValue value) {
  HideSubMenus();
  if (Owner)
    NotifyOwner(value);
  else
    this->EndModal(value);
}

template <class L>
void ZMenuT<L>::ShowSubMenu(ZMenuT* sub, int index) {
  if (sub == OpenSubMenu) return;
  HideSubMenus();
  OpenSubMenu = sub;
  if (!sub) return;
  sub->SetStyle(this);
  sub->FollowOwnerZoom();
  sub->DetectMinimalSize();
  int offset = 0;
  if (this->FirstVisible <= index && index - this->FirstVisible < this->VisibleCount)
    offset = this->ClientRect.top + (index - this->FirstVisible) / this->Columns() * this->RowHeight;
  sub->SetMenuPosition(ZVector2DT<int>(Base::Clip((long long)this->Pos.x + this->Size.x),
                                       Base::Clip((long long)this->Pos.y + offset)));
  sub->ExecutedItem = nullptr;
  sub->OpenSubMenu = nullptr;
  sub->ParentMenu = this;
  sub->Show();
  this->Activate();
}

template <class L>
void ZMenuT<L>::ShowSubMenuByIndex(int index) {
  if (!this->Valid(index)) return;
  Item& item = this->GetItem(index);
  ShowSubMenu(item.Enabled ? SubMenuOf(item) : nullptr, index);
}

template <class L>
void ZMenuT<L>::OnSelectMenuItem(ZOnNotifyParams&) { ShowSubMenuByIndex(this->Current); }

template <class L>
void ZMenuT<L>::ExecuteSelected() {
  const int index = this->Current;
  if (!this->Valid(index)) return;
  Item& item = this->GetItem(index);
  if (SubMenuOf(item)) {
    ShowSubMenuByIndex(index);
    return;
  }
  if (!item.Enabled) return;
  ZMenuT* root = GetRootMenu();
  root->ExecutedItem = &item;
  root->Result = item.ExecuteMenuItem(this);
  root->CloseMenuWindows(ZModalOk);
}

// --- Input

template <class L>
void ZMenuT<L>::OnItemClick(const ZSystemEventParams& event, int index) {
  // Hovering the current row selects nothing new, so no notification would
  // open its sub-menu (the first row when the menu opens, or a row whose
  // sub-menu Left closed): ask for it the same way.
  if (event.type == ZSystemEventParams::MouseMove && index == this->Current && this->Valid(index)) {
    Item& item = this->GetItem(index);
    if (OpenSubMenu != (item.Enabled ? SubMenuOf(item) : nullptr)) this->Notify(this->OnSelect);
  }
  Base::OnItemClick(event, index);
  if (event.type == ZSystemEventParams::LeftButtonUp) ExecuteSelected();
}

template <class L>
int ZMenuT<L>::Event(const ZSystemEventParams& event) {
  using Ev = ZSystemEventParams;
  const bool menuKey = event.key == Ev::KeyReturn || event.key == ' ' || event.key == Ev::KeyEscape ||
                       event.key == Ev::KeyArrowLeft || event.key == Ev::KeyArrowRight;
  if (event.type == Ev::KeyUp && menuKey) return 1;
  if (event.type == Ev::KeyDown && menuKey) {
    switch (event.key) {
      case Ev::KeyReturn:
      case ' ':
        ExecuteSelected();
        break;
      case Ev::KeyEscape:
        Result = -1;
        GetRootMenu()->CloseMenuWindows(ZModalCancel);
        break;
      case Ev::KeyArrowLeft:
        if (ParentMenu) {
          ZMenuT* parent = ParentMenu;
          parent->Activate();
          parent->OpenSubMenu = nullptr;
          ParentMenu = nullptr;
          HideMenuChain();
        } else if (Owner) {
          this->ResendEvent(*Owner, event);
        }
        break;
      default:  // Right
        if (this->Valid(this->Current) && SubMenuOf(this->GetItem(this->Current))) {
          ShowSubMenuByIndex(this->Current);
          if (OpenSubMenu) OpenSubMenu->Activate();
        } else if (Owner) {
          this->ResendEvent(*Owner, event);
        }
        break;
    }
    return 1;
  }
  if (event.type == Ev::Activation && !event.GetActive() && this->ModalValue == ZModalNone &&
      this->CloseOnDeactivation) {
    ZMenuT* root = GetRootMenu();
    // The owner looks after the focus itself.
    if (root->Owner) return 0;
    // Focus moving within the chain keeps it open.
    const auto* other = reinterpret_cast<const ZControl*>(intptr_t(event.value));
    int steps = 0;
    for (ZMenuT* m = OpenSubMenu; m && steps < ZMenuChainLimit; m = m->OpenSubMenu, ++steps)
      if (m == other) return 0;
    for (ZMenuT* m = ParentMenu; m && steps < 2 * ZMenuChainLimit; m = m->ParentMenu, ++steps)
      if (m == other) return 0;
    Result = -1;
    root->CloseMenuWindows(ZModalCancel);
    return 0;
  }
  return Base::Event(event);
}

template <class L>
int ZMenuT<L>::GetCursor(ZVector2DT<int> pos, ZCursor** cursor) {
  if (cursor) *cursor = nullptr;
  const int count = this->GetCount();
  if (count == 0 || this->ColumnWidth <= 0 || this->RowHeight <= 0) return ZStdCursor::No;
  const int columns = this->Columns();
  const int column = std::clamp((pos.x - this->ClientRect.left) / this->ColumnWidth, 0, columns - 1);
  const long long index = column + (long long)columns * ((pos.y - this->ClientRect.top) / this->RowHeight) +
                          this->FirstVisible;
  return index >= 0 && index < count ? ZStdCursor::Link : ZStdCursor::No;
}

// --- Painting

template <class L>
void ZMenuT<L>::PaintItemContent(ZDrawer& drawer, ZContent& content, ZRectT<int> rect, ZControlState::Set state,
                                 int index) {
  if (HasSubMenus) {
    ZAlphaMask* arrow = drawer.GetIcon(ZStdIcon::right);
    const int width = arrow ? arrow->GetWidth() : 0;
    if (arrow && this->Valid(index) && SubMenuOf(this->GetItem(index))) {
      const ZRectT<int> place(rect.right - ArrowGap - width + 1, rect.top, rect.right, rect.bottom);
      drawer.AlignedBlt(place, *arrow, ZRectT<int>(0, 0, width - 1, arrow->GetHeight() - 1),
                        ZSet<unsigned char>(), drawer.GetColor(ZStdColor::Shape), ZColorOp::AlphaBlend,
                        ZVector2DT<int>(-1, -1));
    }
    rect.right -= ArrowGap + width;
  }
  rect.left += 2;
  rect.right -= 2;
  const ZControlState::Set saved = drawer.GetControlState();
  drawer.SetControlState(state);
  const uint8 alignment = ZAlignment::Left;
  content.Paint(drawer, rect, &alignment, 255);
  drawer.SetControlState(saved);
}

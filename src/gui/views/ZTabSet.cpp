/*
 * Shows a strip of tabs, switches between their pages and can move a page into a pop-up window.
 * Methods address tabs by display position, which GetTab maps to a stored tab through the optional
 * display order. Measuring stores the natural length of every tab; GetButtonRect turns those
 * lengths, the scroll offset and the options into rectangles, on which painting, hit testing,
 * scrolling and the placing of the tab containers rest. A selection made by mouse, key, menu or
 * saved state goes through SetSelected, which shows the page through Actualise and then lays the
 * window out again. The enable buttons share a flag with their tab, and a cleared flag dims the
 * tab's content.
 */
#include "gui/views/ZTabSet.h"

#include <algorithm>

#include "core/ZException.h"
#include "data/ZXmlItem.h"
#include "graphics/ZDrawer.h"
#include "gui/ZControlContent.h"
#include "gui/ZLayout.h"
#include "gui/ZLayoutClient.h"
#include "gui/ZMeasuringDrawer.h"
#include "gui/views/ZMenu.h"
#include "gui/ZSpacer.h"
#include "gui/controls/ZButton.h"
#include "gui/controls/ZPanel.h"

namespace {

// Gives 0 for an empty range, so a result is a usable index only when there is at least one tab.
int TabClamp(int v, int n) { return n <= 0 ? 0 : std::clamp(v, 0, n - 1); }

// All four edges belong to the rectangle, as they do for the rectangles GetButtonRect makes.
bool TabInside(const ZRectT<int>& r, int x, int y) { return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom; }

// Rectangles that do not meet give right below left or bottom below top; callers test IsEmpty.
ZRectT<int> TabIntersect(const ZRectT<int>& a, const ZRectT<int>& b) {
  return ZRectT<int>(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                     std::min(a.bottom, b.bottom));
}

}  // namespace

// Hides a pop-up that is still open while the tab's members are intact.
ZTabSet::Button::~Button() { Popup.Hide(); }

ZTabSet::ZTabSet(ZControl& parent, const ZStringT<60>& id, int fitAll) : ZControl(parent, id) {
  // Just the lowest bit of fitAll counts, so 1 turns fitting on and 2 does not. Enable buttons are
  // on from the start, though one appears only for a tab that has a flag.
  Options = uint8((fitAll & 1) | EnableButtons);
  ControlType = ZControlType::TabSet;
  LayoutRatio.y = 0;
  // Both scroll buttons are built alike and stay out of the tab order; the left and right layouts
  // then put them at the ends, with the tabs in the client area between.
  auto makeButton = [&](const char* name, ZStdIcon::Enum icon, void (ZTabSet::*handler)(ZOnClickParams&)) {
    auto* button = new ZRepeaterButton(*this, ZStringT<60>(name), ZContent(icon));
    button->DetectMinimalSize();
    button->OnButtonClick.Add(this, handler);
    button->TabStop = false;
    button->UseParentHelp = true;
    return button;
  };
  LeftButton = makeButton("Left", ZStdIcon::lefttriangle, &ZTabSet::OnLeftButtonClick);
  RightButton = makeButton("Right", ZStdIcon::righttriangle, &ZTabSet::OnRightButtonClick);
  (new ZLayoutLeft(*this))->Add(*LeftButton);
  (new ZLayoutRight(*this))->Add(*RightButton);
}

ZTabSet::~ZTabSet() {
  delete Menu;
  // Cleared because OnContextMenuHandler takes a non-null Menu as one it may read.
  Menu = nullptr;
  Tabs.Clear(0, 1);
}

void ZTabSet::LoadDefinition(ZXmlItem& item) {
  ZControl::LoadDefinition(item);
  if (item.HasAttribute("fitallbuttons"))
    Options = uint8((Options & ~FitAllButtons) | (item.GetAttribute().GetInt8() & 1));
  ZXmlItem& items = item.GetSubItem(ZStringT<60>("items"));
  ZXmlItem::IteratorName it;
  it.Reset(items, ZStringT<60>("item"));
  // Tabs from a definition start without a page, and selecting one then merely changes the strip.
  while (++it) {
    ZContent content;
    content.GetData();
    content.LoadDefinition(*it);
    AddButton(content, nullptr);
  }
}

ZTabSet::Button* ZTabSet::AddButton(const ZContent& content, ZControl* page, int) {
  auto* tab = new Button;
  tab->Content = content;
  tab->DimmedContent = content;
  // Without its own record, the alphas set below would dim the normal content as well.
  ZContentData& dimmed = tab->DimmedContent.GetData();  // a private copy
  dimmed.Alpha = 80;
  dimmed.ImageAlpha = 80;
  tab->Page = page;
  // Tested before the tab is added, so the first tab's page starts visible and later ones hidden,
  // matching the initial selection.
  if (page) page->Visible = Tabs.IsEmpty();
  Tabs.Add(tab);
  return tab;
}

void ZTabSet::CreateTabContainer(Button& tab) {
  // Creation is on demand and repeatable; a second call keeps the existing container.
  if (tab.Container) return;
  auto* container = new ZContainer(*this, ZStringT<60>("TabContainer"));
  container->ControlType = ZControlType::Empty;
  container->TabStop = false;
  container->UseParentHelp = true;
  // The container is positioned by ActualiseSubControls on top of its tab, not by one of the tab
  // set's layouts.
  container->OverlayControl = true;
  tab.Container = container;
  tab.ContainerLayout = new ZLayoutHorizontal(*container);
}

void ZTabSet::AddTabContainerButton(Button& tab, ZButton& button, char spacer) {
  // The gap goes between controls, so the first button gets none even when a spacer is asked for.
  // CreateTabContainer must have run before, since the layout is used unchecked.
  if (spacer && tab.ContainerLayout->Controls.GetCount() > 0) {
    auto* gap = new ZSpacer(*tab.Container, ZStringT<60>());
    gap->ControlType = ZControlType::Empty;
    gap->MinClientSize = ZVector2DT<int>(6, 6);
    gap->LayoutRatio.x = 0;
    tab.ContainerLayout->Add(*gap);
  }
  button.ControlType = ZControlType::NoBackground;
  button.LayoutRatio.x = 0;
  button.PushedAlpha = 0;
  tab.ContainerLayout->Add(button);
  tab.ContainerControls.Add(&button);
}

// With a display order of 2, 0, 1, position 0 is the stored tab 2. A position outside the order,
// or an entry that is no tab, falls back to the position itself, clamped. The set must not be
// empty, and callers that care about range must test it themselves, because a bad position yields
// a neighbouring tab instead of an error.
ZTabSet::Button& ZTabSet::GetTab(int position) const {
  int index = position;
  if (DisplayOrder && position >= 0 && position < DisplayOrder->GetCount()) {
    const int mapped = (*DisplayOrder)[position];
    if (mapped >= 0 && mapped < Tabs.GetCount()) index = mapped;
  }
  return *Tabs[TabClamp(index, Tabs.GetCount())];
}

// The stored value may be bound to an outside variable or predate a change in the tabs, so it is
// clamped at every read.
int ZTabSet::GetSelected() const { return TabClamp(Selected.Get(), Tabs.GetCount()); }

ZTabSet::Metrics ZTabSet::GetTabMetrics() const {
  Metrics m;
  ZStyle* style = GetWindowStyle();
  // Without a style the metrics keep their initial values.
  if (!style) return m;
  m.TL = style->GetMetrics(ZStyleMetrics::TabSetLeftSize);
  m.TR = style->GetMetrics(ZStyleMetrics::TabSetRightSize);
  m.TO = style->GetMetrics(ZStyleMetrics::TabSetOverlapSize);
  m.G = style->ConvertStandardX(8);
  return m;
}

int ZTabSet::GetContainerWidth(const Button& tab) const { return tab.Container ? tab.Container->MinSize.x : 0; }

// Computes the rectangle anew at each call, by summing over the preceding tabs where their lengths
// differ. The natural lengths must have been measured by GetMinimalClientAreaSize.
ZRectT<int> ZTabSet::GetButtonRect(int p) {
  const int n = Tabs.GetCount();
  const ZRectT<int> client = ClientRect;
  if (n == 0 || client.IsEmpty()) return client;
  const Metrics m = GetTabMetrics();
  // The distance between neighbouring tabs apart from their content: both end pieces, less the
  // overlap.
  const int a = m.TL + m.TR - m.TO;
  const int l0 = client.left, t0 = client.top, r0 = client.right, b0 = client.bottom;
  if (!(Options & FitAllButtons)) {
    // Scrolling mode: tabs keep their natural length and may lie outside the client area. With end
    // pieces of 10, an overlap of 4 and lengths 50 and 30, the first tab covers 0 to 69 and the
    // second starts at 66.
    int64 left = int64(l0) - ScrollOffset;
    for (int k = 0; k < p; ++k) {
      const Button& tab = GetTab(k);
      left += a + tab.NaturalLength + (tab.Container ? m.G + GetContainerWidth(tab) : 0);
    }
    const Button& tab = GetTab(p);
    const int64 right = left + m.TL + m.TR + tab.NaturalLength - 1 + (tab.Container ? m.G + GetContainerWidth(tab) : 0);
    return ZRectT<int>(int(left), t0, int(right), b0);
  }
  if (Options & VerticalTabs) {
    // Edges are taken from the whole height, not added up, so rounding does not accumulate: 100
    // pixels over three tabs split at 33 and 66.
    const int64 h = int64(b0) - t0 + 1;
    return ZRectT<int>(l0, int(t0 + h * p / n), r0, int(t0 + h * (p + 1) / n));
  }
  if (Options & EqualButtons) {
    // Only the content width is divided; end pieces and overlaps are taken off first. With ends of
    // 10, an overlap of 4 and a client area of 0 to 299, three tabs share 299 - 20 - 32 = 247, and
    // the last one ends at 299.
    const int64 w = int64(r0) - l0 - m.TL - m.TR - int64(n - 1) * a;
    return ZRectT<int>(int(l0 + int64(p) * a + w * p / n), t0, int(l0 + int64(p) * a + m.TL + m.TR + w * (p + 1) / n),
                       b0);
  }
  int64 total = 0;
  for (int k = 0; k < n; ++k) total += a + GetTab(k).NaturalLength + GetContainerWidth(GetTab(k));
  // The room beyond the natural lengths, negative when the tabs need more than there is; the
  // shares then shrink them.
  int64 extra = int64(r0) - l0 - total;
  int64 left = int64(l0) + int64(p) * a, share = 0;
  for (int k = 0; k <= p; ++k) {
    // Dividing by the tabs still to come passes the remainder on: 10 over three tabs gives 3, 3,
    // 4. The loop runs through p itself because its own share sets its right edge.
    share = extra / (n - k);
    extra -= share;
    if (k < p) left += share + GetTab(k).NaturalLength + GetContainerWidth(GetTab(k));
  }
  const Button& tab = GetTab(p);
  return ZRectT<int>(int(left), t0, int(left + m.TL + m.TR + share + tab.NaturalLength + GetContainerWidth(tab)), b0);
}

// Where two tabs overlap, the lower position wins. The client area is not considered: a scrolled
// tab can be hit beyond it, so presses test the client rectangle first.
int ZTabSet::GetPositionAt(ZVector2DT<int> point) {
  for (int p = 0; p < Tabs.GetCount(); ++p)
    if (TabInside(GetButtonRect(p), point.x, point.y)) return p;
  return -1;
}

void ZTabSet::EnsureVisible(int position) {
  const int n = Tabs.GetCount();
  if (n <= 1) {
    ScrollOffset = 0;
    return;
  }
  if (Options & FitAllButtons) return;
  const int before = ScrollOffset;
  const ZRectT<int> client = ClientRect;
  const ZRectT<int> last = GetButtonRect(n - 1);
  // Tabs scrolled further than needed are pulled back until the last one meets the right edge.
  // This may push the offset below 0 when all tabs fit, which the clamp further down undoes.
  if (last.right < client.right) ScrollOffset += last.right - client.right;
  // Fetched after the correction above, since the rectangle depends on ScrollOffset.
  const ZRectT<int> r = GetButtonRect(position);
  if (r.left < client.left) {
    ScrollOffset += r.left - client.left;
  } else if (r.top < client.top || r.right > client.right || r.bottom > client.bottom) {
    // A tab narrower than the client area is aligned at its right edge; a wider one shows its
    // beginning instead.
    if (client.right - client.left + 1 > r.right - r.left + 1)
      ScrollOffset += r.right - client.right;
    else
      ScrollOffset += r.left - client.left;
  }
  if (ScrollOffset < 0) ScrollOffset = 0;
  if (ScrollOffset != before) {
    Invalidate();
    // The tab containers and the state of the scroll buttons depend on the offset and must follow
    // it.
    ActualiseSubControls();
  }
}

void ZTabSet::OnLeftButtonClick(ZOnClickParams&) {
  if (ScrollOffset <= 0) return;
  const int k = GetPositionAt(ZVector2DT<int>(ClientRect.left, ClientRect.top));
  // Goes to the tab before the one at the left edge: 3 leads to 2, while 0 and a miss of -1 both
  // lead to 0.
  EnsureVisible(std::max(k, 1) - 1);
}

void ZTabSet::OnRightButtonClick(ZOnClickParams&) {
  const int k = GetPositionAt(ZVector2DT<int>(ClientRect.right, ClientRect.bottom));
  // Goes one past the tab at the right edge; when that is already the last tab, the last one is
  // brought fully into view.
  EnsureVisible(std::max(std::min(k + 1, Tabs.GetCount() - 1), 0));
}

void ZTabSet::ActualiseSubControls() {
  const int n = Tabs.GetCount();
  if ((Options & FitAllButtons) || n == 0) {
    LeftButton->Visible = false;
    RightButton->Visible = false;
  } else {
    const Metrics m = GetTabMetrics();
    LeftButton->Visible = true;
    RightButton->Visible = true;
    // The probes are set in from the edges by an end piece, so a tab of which just that sliver
    // shows does not count as visible.
    const int first = GetPositionAt(ZVector2DT<int>(ClientRect.left + m.TR, ClientRect.top));
    const int last = GetPositionAt(ZVector2DT<int>(ClientRect.right - m.TL, ClientRect.top));
    LeftButton->SetEnabled(first > 0);
    RightButton->SetEnabled(last >= 0 && last < n - 1);
  }
  for (int p = 0; p < n; ++p) {
    Button& tab = GetTab(p);
    // A tab that lost its flag keeps its button, merely hidden, so the button can return if a flag
    // is set again.
    if (!tab.EnableFlag) {
      if (tab.EnableButton) tab.EnableButton->Visible = false;
    } else if (Options & EnableButtons) {
      if (!tab.EnableButton) {
        ZContent icon(ZStdIcon::enable);
        icon.GetData().Alpha = 60;
        icon.GetData().ImageAlpha = 60;
        CreateTabContainer(tab);
        auto* button = new ZButton(*tab.Container, ZStringT<60>("Enable"), icon);
        AddTabContainerButton(tab, *button, 1);
        button->ButtonFlags |= ZButton::Switchable;
        button->SetSwitchedContent(ZContent(ZStdIcon::enable));
        // The position at the moment the button is made; OnEnableButton reads it back from
        // reference 0.
        button->Tags.SetReference(0, reinterpret_cast<void*>(intptr_t(p)));
        button->OnButtonClick.Add(this, &ZTabSet::OnEnableButton);
        tab.EnableButton = button;
      }
      tab.EnableButton->Visible = true;
      // The button works directly on the tab's flag through this binding, so it is renewed when
      // the owner points the tab to another flag.
      if (tab.EnableButton->Switched.GetTarget() != tab.EnableFlag) {
        tab.EnableButton->Switched.Rebind(*tab.EnableFlag);
        tab.EnableButton->Invalidate();
      }
    }
    if (tab.Container) {
      const ZRectT<int> r = GetButtonRect(p);
      const int m = GetContainerWidth(tab);
      // The container ends where the right end piece begins, inside the room GetButtonRect added
      // for it.
      tab.Container->Pos = ZVector2DT<int>(r.right - GetTabMetrics().TR - m, r.top);
      tab.Container->Size = ZVector2DT<int>(m + 1, r.bottom - r.top + 1);
    }
  }
}

void ZTabSet::ReLayoutWindow() {
  // Does nothing before the window's first initialization, which also lets SetSelected hold
  // layouts back by clearing Initialized for a while.
  if (!Window || !Window->Initialized) return;
  if (Window->IsTopLevel()) {
    Window->FirstInitialize();
  } else if (Window->IsShownUpToWindow()) {
    Window->Invalidate();
    Window->InitializeAllControls();
  }
}

void ZTabSet::SetSelected(ZTypeStorage<int, int> value, char notify) {
  const int n = Tabs.GetCount();
  if (n == 0) return;
  const int v = value.Get();
  const int p = TabClamp(v, n);
  // The page of a popped-out tab is in its own window, so that window is brought up and the
  // selection stays as it was.
  if (GetTab(p).IsPoppedOut()) {
    ShowTabPopup(p);
    if ((Options & RedetectOnSelect) && Window) Window->DetectMinimalSize();
    return;
  }
  // Three kinds of value: a bound one makes the selection follow an outside variable, a changed
  // one sets a plain number, and one that is neither releases an existing binding but keeps the
  // number. When nothing would change the method returns here, without a layout or a change event.
  if (value.IsBound()) {
    Selected.SetChanged();
    if (Selected.GetTarget() == value.GetTarget()) return;
    Selected.Rebind(*value.GetTarget());
  } else if (value.IsChanged()) {
    Selected.SetChanged();
    if (Selected.Get() == v) return;
    Selected.Write(v);
  } else {
    if (!Selected.IsBound()) return;
    Selected.Unbind();
    Selected.Write(v);
  }
  // The new target or value may be out of range for the present tabs and is brought into it before
  // anything is shown.
  Selected.Set(TabClamp(Selected.Get(), n));
  if (Window) {
    const bool initialized = Window->Initialized;
    // Switching pages must not lay the window out halfway, so it counts as uninitialized during
    // Actualise. The earlier value is put back, because the window may really not have been
    // initialized yet.
    Window->Initialized = false;
    Actualise();
    Window->Initialized = initialized;
    // A window sized by its minimal size has to measure again, as the new page may need more or
    // less room than the old one.
    if ((Window->SizeXFromMinSize || Window->SizeYFromMinSize) || (Options & RedetectOnSelect)) {
      Window->MinSizeDetected = false;
      Window->Initialized = false;
      Window->DetectMinimalSize();
      Window->Initialized = initialized;
    }
  } else {
    Actualise();
  }
  ReLayoutWindow();
  if (notify) ExecuteOnChange();
  // A change handler may have invalidated the minimal size, which calls for a second layout.
  if (Window && !Window->MinSizeDetected) ReLayoutWindow();
}

void ZTabSet::Actualise() {
  // A call that arrives while another is running returns at once instead of switching pages
  // recursively.
  if (mActualiseDepth > 0) return;
  ++mActualiseDepth;
  ZGuard("ZTabSet::Actualise", [&] {
    const int n = Tabs.GetCount();
    const int selected = GetSelected();
    // The other pages are hidden before the selected one is shown, so two pages do not appear
    // together in the same place. Popped-out pages stay visible in their windows.
    for (int p = 0; p < n; ++p) {
      Button& tab = GetTab(p);
      if (p != selected && tab.Page && !tab.IsPoppedOut()) tab.Page->SetVisible(false);
    }
    if (n > 0 && GetTab(selected).Page) GetTab(selected).Page->SetVisible(true);
    if (n > 0) EnsureVisible(selected);
    ActualiseSubControls();
  });
  --mActualiseDepth;
}

// Returns true when the page ends up in a pop-up, and false when pop-ups are not allowed or the
// tab has no page; the right click uses this to decide whether the event was taken.
bool ZTabSet::ShowTabPopup(int position) {
  if (!(Options & PopupTabs)) return false;
  Button& tab = GetTab(position);
  if (!tab.Page) return false;
  if (tab.IsPoppedOut()) {
    ZControl* window = tab.Page->Window;
    if (window && window->Initialized) window->FirstInitialize();
    if (window) window->Show();
    return true;
  }
  // The close handler receives the page alone, so the page carries its tab's position in reference
  // 0.
  tab.Page->Tags.SetReference(0, reinterpret_cast<void*>(intptr_t(position)));
  // The same page can be popped out repeatedly, and a second registration would call the handler
  // twice.
  tab.Page->OnClose.AddAvoidDuplicates(this, &ZTabSet::OnPopupCloseHandler);
  ZControl* owner = Window ? Window : this;
  tab.Popup.Show(*tab.Page, *owner, tab.Content.GetText());
  return true;
}

void ZTabSet::CloseTabPopup(int position) {
  // The range test is needed although GetTab clamps: a stale position would otherwise close the
  // pop-up of another tab.
  if (!(Options & PopupTabs) || position < 0 || position >= Tabs.GetCount()) return;
  Button& tab = GetTab(position);
  if (tab.IsPoppedOut() && tab.Page) tab.Popup.Hide();
}

void ZTabSet::OnPopupCloseHandler(ZOnNotifyParams& params) {
  ZControl* page = params.Control;
  if (!page) return;
  CloseTabPopup(int(reinterpret_cast<intptr_t>(page->Tags.Get(0))));
}

// Puts the pop-ups away while the tabs and their pages can still be reached.
void ZTabSet::BeforeDestruction() {
  if (!(Options & PopupTabs)) return;
  for (int p = 0; p < Tabs.GetCount(); ++p) CloseTabPopup(p);
}

void ZTabSet::OnEnableButton(ZOnClickParams& params) {
  if (!params.Control) return;
  ProcessEnableButtonClick(int(reinterpret_cast<intptr_t>(params.Control->Tags.Get(0))));
}

// Runs after the flag has changed, by the button's binding or by ToggleEnableFlag, and writes no
// flag itself. Both events are queued on the global processor, so handlers run later.
void ZTabSet::ProcessEnableButtonClick(int position) {
  OnTabEnableChanged.Execute(ZEventProcessor::Global, ZOnItemParams<int>(position, this));
  if (position >= 0 && position < Tabs.GetCount())
    GetTab(position).OnEnableChanged.Execute(ZEventProcessor::Global, ZOnNotifyParams(this));
  ReLayoutWindow();
}

// The tab must have a flag; the double-click handler checks that first. Non-zero becomes 0, and 0
// becomes 1.
void ZTabSet::ToggleEnableFlag(int position) {
  char& flag = *GetTab(position).EnableFlag;
  flag = flag == 0 ? 1 : 0;
  ProcessEnableButtonClick(position);
}

void ZTabSet::GetMinimalClientAreaSize(int& x, int& y) {
  const int n = Tabs.GetCount();
  // The incoming height is a lower bound for the result and the height a wrapping content may
  // fill; the incoming width is not used.
  const int incomingHeight = y;
  if (n == 0) {
    x = y = 0;
    return;
  }
  // Creates missing enable buttons first, because their containers add to the size of a tab.
  ActualiseSubControls();
  const Metrics m = GetTabMetrics();
  int64 largestW = 0, sumW = 0, largestH = incomingHeight, sumH = 0;
  ZWithControlMeasuringDrawer(*this, [&](ZDrawer& drawer) {
    for (int p = 0; p < n; ++p) {
      Button& tab = GetTab(p);
      int cw = 0, ch = 0;
      tab.Content.GetSize(drawer, cw, ch);
      // Stored for GetButtonRect before wrapping or the container alters the numbers.
      tab.NaturalLength = (Options & VerticalTabs) ? ch : cw;
      // A content that may wrap and is lower than the strip gives up width by using the available
      // height.
      if (ch < largestH && tab.Content.GetData().CanWrap()) {
        cw = std::min(cw, tab.Content.GetWidth(drawer, incomingHeight));
        ch = incomingHeight;
      }
      if (tab.Container) {
        cw += m.G + tab.Container->MinSize.x;
        ch = std::max(ch, tab.Container->MinSize.y);
      }
      largestW = std::max<int64>(largestW, cw);
      sumW += cw;
      largestH = std::max<int64>(largestH, ch);
      sumH += ch;
    }
  });
  auto clampInt = [](int64 v) { return int(std::clamp<int64>(v, 0, 2147483647LL)); };
  const bool fit = Options & FitAllButtons, equal = Options & EqualButtons;
  if (Options & VerticalTabs) {
    // Without fitting, one tab has to fit and the others are reached by scrolling; with fitting,
    // all have to, either at their own size or all as large as the largest.
    y = clampInt(fit && equal ? n * largestH : fit ? sumH : largestH);
    x = clampInt(m.TL + m.TR + largestW);
    return;
  }
  // With end pieces of 10, an overlap of 4 and widths of 50, 30 and 40: scrolling needs 70, equal
  // tabs 3 * 70 - 8 = 202, and natural tabs 60 - 8 + 120 = 172.
  if (!fit)
    x = clampInt(m.TL + m.TR + largestW);
  else if (equal)
    x = clampInt(int64(n) * (m.TL + m.TR + largestW) - int64(n - 1) * m.TO);
  else
    x = clampInt(int64(n) * (m.TL + m.TR) - int64(n - 1) * m.TO + sumW);
  y = clampInt(largestH);
}

void ZTabSet::InitializeControl() {
  for (int p = 0; p < Tabs.GetCount(); ++p) {
    Button& tab = GetTab(p);
    // Shown before the container is measured, so that its room is reserved; ActualiseSubControls
    // hides the button again when the tab has no flag.
    if (tab.EnableButton) tab.EnableButton->Visible = true;
    if (tab.Container) tab.Container->DetectMinimalSize();
  }
  ZControl::InitializeControl();
  Actualise();
  // Repeated because Actualise returns early when it is already running, and the containers must
  // match the new client area in any case.
  ActualiseSubControls();
  // Hidden pages are initialized too, so they are laid out before they are first selected.
  for (int p = 0; p < Tabs.GetCount(); ++p)
    if (Tabs[p]->Page) Tabs[p]->Page->InitializeAllControls();
}

void ZTabSet::Paint(ZDrawer& drawer) {
  const int n = Tabs.GetCount();
  if (n == 0) return;
  const int s = GetSelected();
  const ZRectT<int> clip = drawer.GetClipRect();
  const ZControlState::Set state = GetControlState();
  const ZColor shape = drawer.GetColor(ZStdColor::Shape);
  const Metrics m = GetTabMetrics();
  ZStyle* style = GetWindowStyle();
  const bool isTabSet = ControlType == ZControlType::TabSet;
  if (!isTabSet) {
    ZColor veil = shape;
    // Scales a faint alpha by that of the shape colour: an opaque 255 gives 30, and 127 gives 15.
    veil.A = uint8(30 * (int(shape.A) + 1) / 256);
    drawer.FillRectangle(clip, veil, ZColorOp::AlphaBlend);
  }
  const ZVector2DT<int> size = GetEffectiveSize();
  const bool vertical = Options & VerticalTabs;
  // Tabs use the full thickness of the control, but along the strip they are cut at the client
  // area so that they do not paint over the scroll buttons.
  const ZRectT<int> band = vertical ? ZRectT<int>(0, ClientRect.top, size.x - 1, ClientRect.bottom)
                                    : ZRectT<int>(ClientRect.left, 0, ClientRect.right, size.y - 1);
  auto paintTab = [&](int k, bool selected) {
    const ZRectT<int> r = GetButtonRect(k);
    const ZRectT<int> pr = vertical ? ZRectT<int>(0, r.top, size.x - 1, r.bottom) : ZRectT<int>(r.left, 0, r.right, size.y - 1);
    const ZRectT<int> v = TabIntersect(TabIntersect(pr, band), clip);
    if (v.IsEmpty()) return;
    ZClipRect scope(drawer, v, 0);
    if (isTabSet) {
      if (style) style->PaintTabSetButton(*this, drawer, pr, selected);
    } else if (selected) {
      drawer.FillRectangle(pr, shape, ZColorOp::AlphaBlend);
    }
    uint8 bits = state.GetBits();
    // The control's hover state is narrowed to the one tab under the mouse.
    bits = uint8((bits & ~ZControlState::Hot) | (k == HoverPosition ? ZControlState::Hot : 0));
    // Holds just while the selected tab of the flat look paints its content, and is cleared again
    // before another tab is painted.
    if (selected && !isTabSet) PaintInverted = true;
    PaintItemContent(drawer, k, ZRectT<int>(pr.left + m.TL, pr.top, pr.right - m.TR, pr.bottom),
                     ZControlState::Set(bits));
    PaintInverted = false;
  };
  for (int k = 0; k < n; ++k)
    if (k != s) paintTab(k, false);
  // Painted last so that the selected tab covers its neighbours where they overlap.
  paintTab(s, true);
}

void ZTabSet::PaintItemContent(ZDrawer& drawer, int position, ZRectT<int> rect, ZControlState::Set state) {
  Button& tab = GetTab(position);
  // The drawer is shared, so its control state is put back once the content is painted.
  const ZControlState::Set previous = drawer.GetControlState();
  drawer.SetControlState(state);
  const ZContent& content = (tab.EnableFlag && *tab.EnableFlag == 0) ? tab.DimmedContent : tab.Content;
  content.Paint(drawer, rect, nullptr, 255);
  drawer.SetControlState(previous);
  for (int i = 0; i < tab.ContainerControls.GetCount(); ++i)
    if (auto* button = dynamic_cast<ZButton*>(tab.ContainerControls[i])) button->InversionMode = Inverted ? 1 : 0;
}

int ZTabSet::PreEvent(ZControl* target, const ZSystemEventParams& event) {
  if (const int taken = ZControl::PreEvent(target, event)) return taken;
  if (event.type != ZSystemEventParams::KeyDown && event.type != ZSystemEventParams::KeyUp) return 0;
  if (Tabs.IsEmpty()) return 0;
  // The selected page's shortcuts, with the tab set as the sender: a key
  // down fires them, a key up is taken when one would answer it.
  ZControl* page = GetTab(GetSelected()).Page;
  return page ? RaiseKeyboardShortcut(page->OnKeyboardShortcut, event, 0) : 0;
}

int ZTabSet::Event(const ZSystemEventParams& event) {
  using Ev = ZSystemEventParams;
  const ZVector2DT<int> point(event.position.x - TotalPos.x, event.position.y - TotalPos.y);
  auto mouseMove = [&]() {
    const int hover = GetPositionAt(point);
    if (hover != HoverPosition) {
      HoverPosition = hover;
      Invalidate();
    }
    // Dragging a pressed tab over another moves it there, provided there is a display order to
    // change.
    if (PressedPosition >= 0 && hover >= 0 && DisplayOrder && DisplayOrder->GetCount() > 0 &&
        hover != PressedPosition) {
      const int count = DisplayOrder->GetCount();
      const int from = TabClamp(PressedPosition, count), to = TabClamp(hover, count);
      const int32 moved = (*DisplayOrder)[from];
      // The entries between shift by one to close the gap: moving position 0 to 2 turns 0, 1, 2, 3
      // into 1, 2, 0, 3.
      if (from < to)
        for (int i = from; i < to; ++i) (*DisplayOrder)[i] = (*DisplayOrder)[i + 1];
      else
        for (int i = from; i > to; --i) (*DisplayOrder)[i] = (*DisplayOrder)[i - 1];
      (*DisplayOrder)[to] = moved;
      Invalidate();
      // Raised at once, after the order has changed but while PressedPosition still holds the old
      // place, so the handler gets both positions.
      OnTabMoved.ExecuteImmediately(ZOnItemParams<ZVector2DT<int>>(ZVector2DT<int>(PressedPosition, hover), this));
      // The drag goes on from the new place, and the selection follows the moved tab.
      PressedPosition = hover;
      SetSelected(ZTypeStorage<int, int>(hover, 1), 1);
    }
    return 1;
  };
  auto leftDown = [&]() {
    const int k = TabInside(ClientRect, point.x, point.y) ? GetPositionAt(point) : -1;
    if (k >= 0) {
      // With the command modifier a press moves the page into its pop-up or back, and neither
      // selects the tab nor begins a drag.
      if ((event.flags & Ev::ModifierCommand) && GetTab(k).Page) {
        if (GetTab(k).IsPoppedOut())
          CloseTabPopup(k);
        else
          ShowTabPopup(k);
        return 1;
      }
      SetSelected(ZTypeStorage<int, int>(k, 1), 1);
      PressedPosition = k;
    }
    return mouseMove();
  };
  switch (event.type) {
    case Ev::LeftButtonDown:
      return leftDown();
    case Ev::RightButtonDown:
      return 1;
    case Ev::LeftButtonUp:
    case Ev::FocusLost:
      // Losing the focus ends a drag like a release does; otherwise later moves would go on
      // reordering tabs.
      PressedPosition = -1;
      return ZControl::Event(event);
    case Ev::RightButtonUp: {
      // In scrolling mode some tabs may be out of view, so a menu of all tabs is offered; fitted
      // tabs use the right click for the pop-up.
      if (!(Options & FitAllButtons)) {
        ContextMenu();
        return 1;
      }
      const int k = GetPositionAt(point);
      if (k >= 0 && ShowTabPopup(k)) return 1;
      return ZControl::Event(event);
    }
    case Ev::LeftDoubleClick: {
      const int k = TabInside(ClientRect, point.x, point.y) ? GetPositionAt(point) : -1;
      if (k >= 0 && GetTab(k).EnableFlag) {
        ToggleEnableFlag(k);
        return 1;
      }
      // On a tab without a flag the second click counts as an ordinary press, so quick clicking
      // still selects.
      return leftDown();
    }
    case Ev::MouseMove:
      return mouseMove();
    case Ev::KeyDown:
      if (event.key == Ev::KeyArrowRight) {
        // The selection stops at the ends instead of wrapping round, and the key is taken there as
        // well.
        if (GetSelected() < Tabs.GetCount() - 1) SetSelected(ZTypeStorage<int, int>(GetSelected() + 1, 1), 1);
        return 1;
      }
      if (event.key == Ev::KeyArrowLeft) {
        if (GetSelected() > 0) SetSelected(ZTypeStorage<int, int>(GetSelected() - 1, 1), 1);
        return 1;
      }
      return ZControl::Event(event);
    case Ev::KeyUp:
      if (event.key == Ev::KeyArrowRight || event.key == Ev::KeyArrowLeft) return 1;
      return ZControl::Event(event);
    default:
      return ZControl::Event(event);
  }
}

int ZTabSet::GetCursor(ZVector2DT<int> pos, ZCursor** cursor) {
  const int k = GetPositionAt(pos);
  // The selected tab gets a cursor of its own only when it can be dragged, that is, with a display
  // order.
  if (k >= 0 && (k != GetSelected() || DisplayOrder)) {
    if (cursor) *cursor = nullptr;
    return k == GetSelected() ? ZStdCursor::Move : ZStdCursor::Link;
  }
  return ZControl::GetCursor(pos, cursor);
}

void ZTabSet::ContextMenu() {
  // The last menu is kept after it closes because the handler reads its Result; it goes when the
  // next one is made or with the tab set.
  delete Menu;
  auto* menu = new ZMenu(*this, ZStringT<60>("ZTabSetContextMenu"));
  Menu = menu;
  // The position is handed to the item as its value and comes back as the menu's Result.
  for (int p = 0; p < Tabs.GetCount(); ++p) menu->AddItem(new ZMenuItem(GetTab(p).Content, p));
  menu->OnClose.Add(this, &ZTabSet::OnContextMenuHandler);
  menu->ShowModal();
}

void ZTabSet::OnContextMenuHandler(ZOnNotifyParams&) {
  // A negative result means that no tab was chosen.
  if (!Menu || Menu->Result < 0) return;
  // Selects without notifying and then raises the change event itself, so choosing the tab that is
  // already selected is reported too.
  SetSelected(ZTypeStorage<int, int>(int(std::min<long long>(Menu->Result, 2147483647)), 1), 0);
  ExecuteOnChange();
}

void ZTabSet::GetHelpInfo(ZXmlItem& item) {
  ZControl::GetHelpInfo(item);
  item.SetAttribute(HelpInfoControlName, ZStringT<60>("Tab-set"));
  item.SetAttribute(HelpInfoControlAttribute,
                    ZStringT<60>("Tab-set is typically used wherever there is too much to edit, but not enough space "
                                 "to display it all. It can be also used to switch between possible alternatives."));
  for (const char* text :
       {"<control>Left mouse button</control> selects a tab.",
        "<control>Ctrl + Left mouse button or Right mouse button</control> displays the whole tab in a pop-up window "
        "(this is not used for all sets of tabs). This comes handy when you want to have multiple tabs visible at "
        "the same time.",
        "<control>Left and Right arrows</control> select the neighbouring tab.",
        "Click on one of the buttons on the border to scroll the control and show tabs that are currently "
        "invisible."}) {
    auto* line = new ZXmlItem(ZStringT<60>(HelpInfoControlItemElement));
    line->Value = ZVariant(ZStringT<60>(text));
    item.AddChild(line);
  }
}

bool ZTabSet::SaveState(ZXmlItem& item) {
  ZControl::SaveState(item);
  // Stores the clamped display position, not the index of the stored tab.
  item.SetAttribute("selected", ZVariant(int32(GetSelected())));
  return true;
}

void ZTabSet::LoadState(ZXmlItem& item) {
  ZControl::LoadState(item);
  if (!item.HasAttribute("selected")) return;
  // Clamped against the present tabs, so they must exist before the state is loaded; no change
  // event is raised.
  SetSelected(ZTypeStorage<int, int>(TabClamp(item.GetAttribute().GetInt32(), Tabs.GetCount()), 1), 0);
}

#pragma once
// ZTabSet: a row of tab buttons of which one is selected; each tab shows a
// content and may own a page, shown while its tab is selected. Tabs that do
// not fit are reached by scrolling the row (two scroll buttons at its ends)
// or through a context menu of all tabs; with FitAllButtons the row is
// shared among all tabs instead. A tab may carry an outside on/off flag
// (its enable flag), shown as a switch button inside the tab, and a tab
// with a page may be popped out into a window of its own.
//
// "Position" is a place in the row, "tab" the record shown there: an owner
// may attach DisplayOrder to map positions to tabs (the user then reorders
// tabs by dragging). The selection is a position, clamped whenever read.
// User-interface thread only; change handlers and the enable events are
// queued, OnTabMoved runs at once. Nothing here reports an error.
#include "core/ZList.h"
#include "core/ZOnItemParams.h"
#include "graphics/ZVector2D.h"
#include "gui/ZContent.h"
#include "gui/ZControl.h"
#include "gui/ZShowControlAsWindow.h"
#include "gui/values/ZTypeStorage.h"

class ZButton;
class ZContainer;
class ZLayoutHorizontal;
class ZMenu;
class ZRepeaterButton;

class ZTabSet : public ZControl {
public:
  enum : uint8 {
    FitAllButtons = 1,
    EqualButtons = 2,
    PopupTabs = 4,
    VerticalTabs = 8,
    RedetectOnSelect = 16,
    EnableButtons = 32
  };

  // One tab. The page and the container's controls belong to the control
  // tree; the record owns its contents, its events and its pop-up.
  class Button {
  public:
    Button() = default;
    Button(const Button&) = delete;
    Button& operator=(const Button&) = delete;
    // Puts a popped-out page back.
    virtual ~Button();

    ZControl* Page = nullptr;
    ZContent Content;
    // Shown while the enable flag is off: the content at alpha 80.
    ZContent DimmedContent;
    int32 NaturalLength = 0;
    // An outside flag the owner attaches; none: the tab has no flag.
    char* EnableFlag = nullptr;
    ZShowControlAsWindow Popup;
    ZContainer* Container = nullptr;
    ZLayoutHorizontal* ContainerLayout = nullptr;
    ZControlList ContainerControls;
    // Queued after the user changed the enable flag.
    ZEvent<ZOnNotifyParams> OnEnableChanged;
    ZButton* EnableButton = nullptr;

    bool IsPoppedOut() const { return Popup.GetShownControl() != nullptr; }
  };

  // fitAll's lowest bit sets FitAllButtons; EnableButtons is on.
  ZTabSet(ZControl& parent, const ZStringT<60>& id, int fitAll);
  ~ZTabSet() override;

  // "fitallbuttons", then a tab per "item" element of the sub-item "items".
  void LoadDefinition(ZXmlItem& item) override;
  // Appends a tab sharing content; a page is shown for the first tab and
  // hidden otherwise. Lays nothing out (the owner re-initialises).
  Button* AddButton(const ZContent& content, ZControl* page, int unused = 0);
  // The container for small controls at the tab's right end (made once).
  void CreateTabContainer(Button& tab);
  // Adds button to the tab's container (which must exist), after a small
  // spacer when asked and the container already holds a control.
  void AddTabContainerButton(Button& tab, ZButton& button, char spacer);

  int GetCount() const { return Tabs.GetCount(); }
  // The tab shown at a position (through DisplayOrder when attached).
  Button& GetTab(int position) const;
  // The selected position, clamped to the tabs (0 when there are none).
  int GetSelected() const;
  // The tab's rectangle in own coordinates; the client rectangle without
  // tabs. position must lie in 0 .. count - 1.
  ZRectT<int> GetButtonRect(int position);
  // The first position whose rectangle holds the point (own
  // coordinates), or -1.
  int GetPositionAt(ZVector2DT<int> point);
  // Scrolls the row so that the tab at position is whole.
  void EnsureVisible(int position);
  // Scroll buttons, enable buttons and containers follow the tabs.
  void ActualiseSubControls();
  // Assigns (own value with changed flag), binds (bound storage) or unbinds
  // (own value without changed flag) the selection; with notify the change
  // handlers are queued. A popped-out tab only comes forward.
  void SetSelected(ZTypeStorage<int, int> value, char notify);
  // Pop-ups (only with PopupTabs): true when the tab's page was popped out
  // or its window brought forward.
  bool ShowTabPopup(int position);
  void CloseTabPopup(int position);
  // The user changed the tab's enable flag: queues both enable events and
  // re-lays out the window.
  void ProcessEnableButtonClick(int position);

  // Handlers.
  void OnLeftButtonClick(ZOnClickParams&);
  void OnRightButtonClick(ZOnClickParams&);
  void OnEnableButton(ZOnClickParams& params);
  void OnContextMenuHandler(ZOnNotifyParams& params);
  void OnPopupCloseHandler(ZOnNotifyParams& params);

  // Paints a tab's content (dimmed while its enable flag is off) in state.
  virtual void PaintItemContent(ZDrawer& drawer, int position, ZRectT<int> rect, ZControlState::Set state);
  // Opens the menu of all tabs (not waiting for the choice).
  virtual void ContextMenu();

  void BeforeDestruction() override;
  // height is also the height available for wrapping contents.
  void GetMinimalClientAreaSize(int& x, int& y) override;
  ZSet<char> DetectResizability() override { return ZSet<char>(char((Options & FitAllButtons) ? 0 : 3)); }
  void InitializeControl() override;
  void Paint(ZDrawer& drawer) override;
  // Hides the other pages, shows the selected one and scrolls to it.
  void Actualise() override;
  void GetHelpInfo(ZXmlItem& item) override;
  bool HasHelpInfo() const override { return true; }
  // The selected page's keyboard shortcuts work wherever the focus is.
  int PreEvent(ZControl* target, const ZSystemEventParams& event) override;
  int Event(const ZSystemEventParams& event) override;
  int GetCursor(ZVector2DT<int> pos, ZCursor** cursor) override;
  // "selected": the selected position.
  bool SaveState(ZXmlItem& item) override;
  void LoadState(ZXmlItem& item) override;

  ZList<Button, 0> Tabs;
  // Not owned; entry p is the tab shown at position p.
  ZStaticList<int32, 0>* DisplayOrder = nullptr;
  ZTypeStorage<int, int> Selected = ZTypeStorage<int, int>(0, 1);
  int32 HoverPosition = -1;
  int32 ScrollOffset = 0;
  int32 PressedPosition = -1;
  ZRepeaterButton* LeftButton = nullptr;
  ZRepeaterButton* RightButton = nullptr;
  ZMenu* Menu = nullptr;  // owned, the last context menu
  ZEvent<ZOnItemParams<int>> OnTabEnableChanged;
  ZEvent<ZOnItemParams<ZVector2DT<int>>> OnTabMoved;
  uint8 Options = EnableButtons;

private:
  struct Metrics {
    int TL = 0, TR = 0, TO = 0, G = 0;
  };
  Metrics GetTabMetrics() const;
  int GetContainerWidth(const Button& tab) const;
  // The window re-laid out after a structural change.
  void ReLayoutWindow();
  void ToggleEnableFlag(int position);

  int32 mActualiseDepth = 0;
};

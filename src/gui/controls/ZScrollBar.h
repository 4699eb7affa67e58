#pragma once
// ZScrollBar: an integer range Minimum .. Maximum (inclusive), a page of
// PageSize units from Position, shown as two arrows and a track with a
// locator. The style handles the mouse and the cursor through the default
// routines here with its arrow length; keys and the wheel are the bar's
// own. Every change the user makes runs OnChange at once.
// User-interface thread only.
#include "graphics/ZOrientation.h"
#include "gui/ZControl.h"

class ZScrollBar : public ZControl {
public:
  enum : uint8 { HideWhenFits = 1 };

  // Orientation Horizontal, else vertical; the position is clamped.
  ZScrollBar(ZControl& parent, const ZStringT<60>& id, ZOrientation::Enum orientation = ZOrientation::Vertical,
             int minimum = 0, int maximum = 100, int position = 0, int page = 10, int step = 1);

  // The page is held to the range (at least 1), the position to the
  // range; the bar is enabled (or shown, with HideWhenFits) only when there
  // is something to scroll.
  void SetAll(int minimum, int maximum, int position, int page, char notify);
  void SetPosition(int position, char notify);
  void PageUp(char notify);
  void PageDown(char notify);
  void ScrollHome(char notify);
  void ScrollEnd(char notify);
  // Places the locator in pixels along the bar between arrows of arrowSize.
  void CalculateLocatorPosition(int arrowSize, int minimalLocator);
  // The mouse over the bar, for a style whose arrows are arrowSize long.
  int DefaultProcessScrollBarMouseEvent(int arrowSize, const ZSystemEventParams& event);
  // The cursor at pos (control coordinates).
  int DefaultGetScrollBarCursor(int arrowSize, const ZVector2DT<int>& pos, ZCursor** cursor);

  bool IsHorizontal() const { return ControlType == ZControlType::HScrollBar; }
  // The bar's length along its orientation (collapsed: its collapsed one).
  int GetLength() const;
  // The held position for a wanted one.
  int Clamp(long long position) const;

  void LoadDefinition(ZXmlItem& item) override;
  void PrepareGenerateDoc() override {}
  int Event(const ZSystemEventParams& event) override;
  int GetCursor(ZVector2DT<int> pos, ZCursor** cursor) override;
  bool SaveState(ZXmlItem& item) override;
  void LoadState(ZXmlItem& item) override;

  int32 Position = 0;
  int32 PageSize = 10;
  int32 Minimum = 0;
  int32 Maximum = 100;
  int32 Step = 1;
  int32 LocatorStart = 0;
  int32 LocatorEnd = 0;
  int32 GrabOffset = -1;
  int32 Dragging = 0;
  uint8 Options = 0;

private:
  void SetOrientation(bool horizontal);
  // Moves to a wanted position; on a change repaints and, with notify, runs
  // OnChange at once. True on a change.
  bool MoveTo(long long position, char notify);
};

#pragma once
// ZStyle: the queries through which painting code asks the style for its
// standard icons, bitmaps, fonts, colours and metrics, for one control in one
// state. The style classes answer them; this is the interface the drawers
// use. The standard enumerations name their values in documents through
// their Names tables; ParseString reads a keyword back (any case), giving
// the enumeration's Fallback for an empty or unknown text. Styles are used on the user-interface thread.
#include <cmath>

#include "core/ZKeywordResolver.h"
#include "core/ZTypes.h"
#include "graphics/ZColor.h"
#include "graphics/ZVector2D.h"
#include "gui/ZControlState.h"
#include "gui/ZCursor.h"
#include "gui/ZStdIcon.h"

class ZAlphaMask;
class ZBitmap;
class ZControl;
class ZDrawer;
class ZFont;
class ZKnob;
class ZScrollBar;
class ZTracker;
class ZVTracker;
struct ZSystemEventParams;

struct ZStdBitmap {
  enum Enum : int32 { Yes = 0, No, Notice, Question, Exclamation };
  static constexpr int Count = 5;
  static constexpr Enum Fallback = Yes;
  static constexpr const char* Names[Count] = {"yes", "no", "notice", "question", "exclamation"};
  static Enum ParseString(const ZStringT<60>& text) { return ZParseKeyword<ZStdBitmap>(text); }
};

struct ZStdFont {
  enum Enum : int32 { Normal = 0, Bold, Italic, Small, Large1, Large2, Large3, Large4 };
  static constexpr int Count = 8;
  static constexpr const char* Names[Count] = {"normal", "bold",   "italic", "small",
                                               "large1", "large2", "large3", "large4"};
  static constexpr Enum Fallback = Normal;
  static Enum ParseString(const ZStringT<60>& text) { return ZParseKeyword<ZStdFont>(text); }
};

struct ZStdColor {
  enum Enum : int32 { Text = 0, Shape, Red, Green, Blue };
  static constexpr int Count = 5;
  static constexpr Enum Fallback = Shape;
  static constexpr const char* Names[Count] = {"text", "shape", "red", "green", "blue"};
  static Enum ParseString(const ZStringT<60>& text) { return ZParseKeyword<ZStdColor>(text); }
};

// Integer metrics of a style (sizes, alphas, flags); the style subsystem
// names them.
struct ZStyleMetrics {
  enum Enum : int32 {
    XSpaceInZContent = 0,
    YSpaceInZContent = 1,
    XBorderInZContent = 2,
    YBorderInZContent = 3,
    DefLayoutSpace = 4,
    DefGridLayoutSpace = 5,
    LabelSpace = 7,
    ProgressBarUnitAlpha = 46,
  };
};

class ZStyle {
public:
  virtual ~ZStyle() = default;

  virtual ZAlphaMask* GetIcon(ZStdIcon::Enum icon, ZControl* control, ZControlState::Set state) = 0;
  virtual ZBitmap* GetBitmap(ZStdBitmap::Enum bitmap, ZControl* control, ZControlState::Set state) = 0;
  virtual ZFont* GetFont(ZStdFont::Enum font, ZControl* control, ZControlState::Set state) = 0;
  virtual ZColor GetColor(ZStdColor::Enum colour, ZControl* control, ZControlState::Set state) = 0;
  virtual ZColor AdjustColor(ZColor colour, ZControl* control, ZControlState::Set state) = 0;
  virtual int GetMetrics(ZStyleMetrics::Enum metric) = 0;
  // The style's text-shadow strength for the kind of control.
  virtual uint8 GetTextShadowAlpha(ZControl& control) = 0;
  // The style that paints window; the plain style is its own.
  virtual ZStyle* GetStyleForWindow(ZControl&) { return this; }
  // The veil over an inactive window; none (transparent) here.
  virtual ZColor GetInactiveColor(ZControl*) { return ZColor(0, 0, 0, 0); }
  // The colour of a value control's bar and tint; the shape colour here.
  virtual ZColor GetValueButtonColor(ZControl& control);

  // A size in standard units in pixels: unchanged while the resize factor is
  // within 0.01 of 1, else scaled and rounded to the nearest integer.
  virtual int ConvertStandardX(int v) { return Convert(v); }
  virtual int ConvertStandardY(int v) { return Convert(v); }

  // --- What the control tree asks of the style for each control; the
  // plain style prepares nothing and leaves the background to the control.
  virtual void InitControl(ZControl&) {}
  virtual void DestroyControl(ZControl&) {}
  virtual void PreparePainting(ZControl&) {}
  // Paints the control's background; true when its content is to be
  // painted too.
  virtual bool PaintBackground(ZControl&, ZDrawer&) { return true; }
  // Sizing: the plain style draws no frame, so a control's client and
  // content areas are the whole control and the extents convert 1:1.
  // Fills the control's ContentRect and ClientRect (own coordinates).
  virtual void SetupControlClientArea(ZControl& control);
  virtual int GetClientSizeFromSize(ZControl&, char vertical, int extent) {
    (void)vertical;
    return extent;
  }
  virtual int GetSizeFromClientSize(ZControl&, char vertical, int extent) {
    (void)vertical;
    return extent;
  }
  virtual ZVector2DT<int> ClientAreaSizeToSize(ZControl&, ZVector2DT<int> size, char) { return size; }
  virtual ZVector2DT<int> GetMinimalClientSize(ZControl&) { return ZVector2DT<int>(); }
  virtual ZVector2DT<int> GetDefaultLayoutBorder(ZControl&) { return ZVector2DT<int>(); }
  // The size of the control while collapsed: its bar only.
  virtual ZVector2DT<int> GetCollapsedControlSize(ZControl&) { return ZVector2DT<int>(); }
  // Sets a window's minimal size after one of its controls collapsed; the
  // plain style leaves it to the next detection.
  virtual void SetMinimalSizeAfterCollapse(ZControl&) {}

  // --- Input
  // A first look at every event before each dispatch level; non-zero takes
  // it. The plain style declines.
  virtual int Event(ZControl&, const ZSystemEventParams&) { return 0; }
  // The cursor object of a standard cursor (or a drag cursor, 14 and 15)
  // for a control in a state; the plain style's carry no picture, so the
  // window system shows its own. Never null.
  virtual ZCursor* GetCursor(ZStdCursor::Enum cursor, ZControl*, ZControlState::Set) {
    const int i = int(cursor);
    return &StandardCursors[i >= 0 && i < CursorCount ? i : 0];
  }
  // Scroll bars: the length of the arrow areas at both ends of bar; the
  // mouse and the cursor over it go through the bar's default routines with
  // that length. The plain style's arrows are square, its locator at least
  // as long as an arrow.
  virtual int GetScrollBarArrowSize(ZScrollBar& bar);
  virtual int ProcessScrollBarMouseEvent(ZScrollBar& bar, const ZSystemEventParams& event);
  virtual int GetScrollBarCursor(ZScrollBar& bar, const ZVector2DT<int>& pos, ZCursor** cursor);

  // Value controls, in the control's own coordinates. The plain style's
  // handles are squares as thick as the client area across the track: a
  // tracker's handle sits at its first value's ratio, a vertical tracker's
  // at its value's ratio from the bottom. The tracker ratio of x puts the
  // handle's centre under x (not limited to 0..1). A knob is a square of
  // 24 standard units, followed by its value text when the knob shows it.
  virtual double GetTrackerRatio(ZTracker& tracker, int x);
  virtual ZRectT<int> GetTrackerButtonArea(ZTracker& tracker);
  virtual ZRectT<int> GetVTrackerButtonArea(ZVTracker& tracker);
  virtual void GetKnobMinimalClientAreaSize(ZKnob& knob, int& x, int& y);

  // Whether a position in the window's own coordinates lies in its caption
  // bar; the plain style draws none.
  virtual bool IsInsideControlCaption(ZControl&, const ZVector2DT<int>&) { return false; }

  double ResizeFactor = 1.0;

private:
  static constexpr int CursorCount = ZStdCursor::DropRefused + 1;
  ZCursor StandardCursors[CursorCount];

  int Convert(int v) const {
    return std::fabs(ResizeFactor - 1.0) <= 0.01 ? v : int(std::lround(v * ResizeFactor));
  }
};

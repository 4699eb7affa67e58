#pragma once
// ZStyle: the queries through which painting code asks the style for its
// standard icons, bitmaps, fonts, colours and metrics, for one control in one
// state. The style classes answer them; this is the interface the drawers
// use. The standard enumerations name their values in documents through
// their Names tables; ParseString reads a keyword back (any case), giving
// the enumeration's Fallback for an empty or unknown text. Styles are used on the user-interface thread.
#include <atomic>
#include <cmath>

#include "core/ZException.h"
#include "core/ZEvent.h"
#include "core/ZKeywordResolver.h"
#include "core/ZTypes.h"
#include "graphics/ZColor.h"
#include "graphics/ZOrientation.h"
#include "graphics/ZVector2D.h"
#include "graphics/ZOrientation.h"
#include "gui/ZControlState.h"
#include "gui/views/ZListItemState.h"
#include "gui/ZCursor.h"
#include "gui/ZStdIcon.h"
#include "graphics/ZRect.h"

class ZAlphaMask;
class ZBitmap;
class ZCaptionButton;
class ZControl;
class ZControlValue;
class ZDrawer;
class ZFont;
class ZKnob;
class ZResourceLibrary;
class ZScrollBar;
class ZSelector;
class ZStream;
class ZStringList;
class ZTracker;
class ZVTracker;
class ZWindowsModule;
class ZXmlItem;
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

// Integer metrics of a style (sizes, alphas, flags). Defaults is the value
// of a metric a style document does not give; ConvertStandard tells how it
// becomes pixels: 1 horizontally (ConvertStandardX), 2 vertically
// (ConvertStandardY), 0 not at all (numbers, alphas, flags).
struct ZStyleMetrics {
  enum Enum : int32 {
    XSpaceInZContent = 0, YSpaceInZContent, XBorderInZContent, YBorderInZContent, DefLayoutSpace,
    DefGridLayoutSpace, ScrollerLayoutSpace, LabelSpace, DefaultListBoxItemHeight, ListBoxItemCheckBoxSize,
    DefaultTreeItemHeight, TreeItemCheckBoxSize, TabSetLeftSize, TabSetRightSize, TabSetOverlapSize,
    MenuBarLeftSize, MenuBarRightSize, MenuBarOverlapSize, MaxStdIconSizeX, MaxStdIconSizeY, MaxStdBitmapSizeX,
    MaxStdBitmapSizeY, HSplitterSize, VSplitterSize, WindowBorderSizeX, WindowBorderSizeY,
    NoColor2ForTextAndShapes, AutoColorInvertLimit, AutoColorInvertPhysical, BarMeterLineSize, BarMeterAlpha,
    BarMeterBackgroundAlpha, BarMeterColorize, BarMeterMinLightness, SelectorGradient, SelectorAlpha,
    ValueButtonAlpha, ValueButtonColorize, GraphGridAlpha, GraphGridSmallAlpha, GraphUnitsAlpha, PointGraphAlpha,
    PointGraphAxisAlpha, UnitAlphaValueButton, UnitAlphaSwitcher, UnitAlphaTracker, UnitAlphaProgressBar,
    UnitColorizeValueButton, UnitColorizeSwitcher, UnitColorizeTracker
  };
  static constexpr int Count = 50;
  static constexpr const char* Names[Count] = {
      "XSpaceInZContent", "YSpaceInZContent", "XBorderInZContent", "YBorderInZContent", "DefLayoutSpace",
      "DefGridLayoutSpace", "ScrollerLayoutSpace", "LabelSpace", "DefaultListBoxItemHeight",
      "ListBoxItemCheckBoxSize", "DefaultTreeItemHeight", "TreeItemCheckBoxSize", "TabSetLeftSize",
      "TabSetRightSize", "TabSetOverlapSize", "MenuBarLeftSize", "MenuBarRightSize", "MenuBarOverlapSize",
      "MaxStdIconSizeX", "MaxStdIconSizeY", "MaxStdBitmapSizeX", "MaxStdBitmapSizeY", "HSplitterSize",
      "VSplitterSize", "WindowBorderSizeX", "WindowBorderSizeY", "NoColor2ForTextAndShapes",
      "AutoColorInvertLimit", "AutoColorInvertPhysical", "BarMeterLineSize", "BarMeterAlpha",
      "BarMeterBackgroundAlpha", "BarMeterColorize", "BarMeterMinLightness", "SelectorGradient", "SelectorAlpha",
      "ValueButtonAlpha", "ValueButtonColorize", "GraphGridAlpha", "GraphGridSmallAlpha", "GraphUnitsAlpha",
      "PointGraphAlpha", "PointGraphAxisAlpha", "UnitAlphaValueButton", "UnitAlphaSwitcher", "UnitAlphaTracker",
      "UnitAlphaProgressBar", "UnitColorizeValueButton", "UnitColorizeSwitcher", "UnitColorizeTracker"};
  static constexpr int32 Defaults[Count] = {4,  2,  2,  0,  1,   8,   1,  0,  14,  8,  14,  8,  12,
                                            12, 0,  4,  4,  0,   16,  16, 48, 48,  6,  6,   3,  3,
                                            255, 128, 255, 0, 0, 0, 0,  32, 40,  200, 50, 0, 70, 35,
                                            140, 230, 25, 255, 255, 255, 255, 0, 0, 0};
  // The border metric "WindowBorderSizeY" converts horizontally, as stored
  // documents expect; both directions share one factor.
  static constexpr int8 ConvertStandard[Count] = {1, 0, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                  0, 1, 2, 1, 2, 2, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0,
                                                  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  static constexpr Enum Fallback = XSpaceInZContent;
  static Enum ParseString(const ZStringT<60>& text) { return ZParseKeyword<ZStyleMetrics>(text); }
};

// What GetInfo tells about a style.
struct ZStyleInfo {
  int32 Version = 0;
  bool Available = true;
  ZStringT<60> ID;
  ZStringT<60> Description;
  ZStringT<60> Credit;
};

// The style of the widget toolkit: every control asks its window's style
// for colours, fonts, icons, bitmaps, cursors, metrics, the conversion of
// standard units into pixels and the geometry of its border, caption and
// client area, and lets it paint its background. The queries returning
// pointers never return null in a complete style: the objects belong to
// the style and live as long as it. Operations a style leaves out answer
// as a style without frames, captions or pictures would.
//
// User-interface thread only, except RefCount (atomic; kept by the
// user-interface singleton, which shares styles between windows and
// modules).
class ZStyle : public ZEventTarget {
public:
  ZStyle() = default;
  ZStyle(const ZStyle&) = delete;
  ZStyle& operator=(const ZStyle&) = delete;
  ~ZStyle() override = default;

  virtual ZStyleInfo GetInfo() const { return ZStyleInfo(); }
  // Resources: Load reads the style's resource library from a stream,
  // SetResourceLibrary takes one (owning it), Save writes it. A style
  // without resources throws ZException "Service ... is not implemented.".
  virtual void Load(ZStream& stream);
  // The style that paints window; the plain style is its own.
  virtual ZStyle* GetStyleForWindow(ZControl&) { return this; }
  virtual void SetResourceLibrary(ZResourceLibrary& library);
  virtual void Save(ZStream& stream);
  // The folder of the style's files: ResourcePath when set, else the
  // maker's all-users data folder joined with "ZStyles" (created when
  // missing).
  virtual ZStringT<60> GetResourcePath();
  // The names of the styles found in the resource path; none here.
  virtual void GetResourceList(ZStringList&) {}
  // Style settings: read before Initialize, written and compared at any
  // time. A plain style keeps none and so never equals another's settings.
  virtual void LoadConfiguration(ZXmlItem&) {}
  virtual void SaveConfiguration(ZXmlItem&) {}
  virtual bool IsSameConfiguration(ZXmlItem&) { return false; }
  // A new style of the same kind; throws "Service \"Clone style\" is not
  // implemented." here.
  virtual ZStyle* Duplicate();
  // Binds the style to its module; derived styles load everything here.
  virtual void Initialize(ZWindowsModule& module) { Module = &module; }
  // The configuration window; none here.
  virtual ZControl* ShowConfiguration(ZControl&) { return nullptr; }

  // Users of the style (modules and their windows), changed atomically by
  // ZWindows under the style-registry lock.
  std::atomic<int32> RefCount{0};
  // The module the style was initialised for; not owned.
  ZWindowsModule* Module = nullptr;

  virtual ZAlphaMask* GetIcon(ZStdIcon::Enum icon, ZControl* control, ZControlState::Set state) = 0;
  virtual ZBitmap* GetBitmap(ZStdBitmap::Enum bitmap, ZControl* control, ZControlState::Set state) = 0;
  virtual ZFont* GetFont(ZStdFont::Enum font, ZControl* control, ZControlState::Set state) = 0;
  // The cursor object of a standard cursor (or a drag cursor, 14 and 15)
  // for a control in a state; the plain style's carry no picture, so the
  // window system shows its own. Never null.
  virtual ZCursor* GetCursor(ZStdCursor::Enum cursor, ZControl*, ZControlState::Set) {
    const int i = int(cursor);
    return &StandardCursors[i >= 0 && i < ZStdCursor::Count ? i : 0];
  }
  virtual ZColor GetColor(ZStdColor::Enum colour, ZControl* control, ZControlState::Set state) = 0;
  // The veil over an inactive window; none (transparent) here.
  virtual ZColor GetInactiveColor(ZControl*) { return ZColor(0, 0, 0, 0); }
  virtual ZColor AdjustColor(ZColor colour, ZControl* control, ZControlState::Set state) = 0;
  virtual int GetMetrics(ZStyleMetrics::Enum metric) = 0;
  // The style's text-shadow strength for the kind of control.
  virtual uint8 GetTextShadowAlpha(ZControl& control) = 0;

  // --- Geometry. The plain style draws no frame or caption, so a control's
  // client and content areas are the whole control and the extents
  // convert 1:1.
  // Moves the top of a client rectangle below the control's caption.
  virtual void FinishClientRectangle(ZControl&, ZRectT<int>&) {}
  virtual int GetSizeFromClientSize(ZControl&, char vertical, int extent) {
    (void)vertical;
    return extent;
  }
  virtual int GetClientSizeFromSize(ZControl&, char vertical, int extent) {
    (void)vertical;
    return extent;
  }
  // The control's outer (layout) and inner (content) rectangles in its own
  // coordinates.
  virtual void SetupControlClientArea(ZControl& control, ZRectT<int>& outer, ZRectT<int>& inner);
  // Fills the control's ClientRect (outer) and ContentRect (inner).
  void SetupControlClientAreas(ZControl& control);
  // Whether a position in the control's own coordinates lies in its caption
  // bar; the plain style draws none.
  virtual bool IsInsideControlCaption(ZControl&, const ZVector2DT<int>&) { return false; }
  virtual ZVector2DT<int> GetMinimalClientSize(ZControl&) { return ZVector2DT<int>(); }
  virtual ZVector2DT<int> GetDefaultLayoutBorder(ZControl&) { return ZVector2DT<int>(); }
  // The size of the control while collapsed: its bar only.
  virtual ZVector2DT<int> GetCollapsedControlSize(ZControl&) { return ZVector2DT<int>(); }
  // Sets a window's minimal size after one of its controls collapsed; the
  // plain style leaves it to the next detection.
  virtual void SetMinimalSizeAfterCollapse(ZControl&) {}
  // The control that shows a caption button; none here.
  virtual ZControl* GetCaptionButtonControl(ZControl&, ZCaptionButton&) { return nullptr; }

  // A size in standard units in pixels: unchanged while the resize factor
  // is within 0.01 of 1, else v times the factor rounded to the nearest
  // integer (halves to even), held to the int range.
  virtual int ConvertStandardX(int v) { return ConvertStandard(v, ResizeFactor); }
  virtual int ConvertStandardY(int v) { return ConvertStandard(v, ResizeFactor); }
  virtual double GetResizeFactor() { return ResizeFactor; }
  static int ConvertStandard(int v, double factor) {
    if (std::fabs(factor - 1.0) < 0.01) return v;
    const double r = std::nearbyint(double(v) * factor);
    if (!(r == r)) return 0;
    if (r >= 2147483647.0) return 2147483647;
    if (r <= -2147483648.0) return -2147483647 - 1;
    return int(r);
  }
  virtual ZVector2DT<int> ClientAreaSizeToSize(ZControl&, ZVector2DT<int> size, char) { return size; }

  // --- What the control tree asks of the style for each control; the
  // plain style prepares nothing and leaves the background to the control.
  virtual void InitControl(ZControl&) {}
  // A first look at every event before each dispatch level; non-zero takes
  // it. The plain style declines.
  virtual int Event(ZControl&, const ZSystemEventParams&) { return 0; }
  virtual void PreparePainting(ZControl&) {}
  // Paints the control's background; true when its content is to be
  // painted too.
  virtual bool PaintBackground(ZControl&, ZDrawer&) { return true; }
  virtual void DestroyControl(ZControl&) {}
  virtual void CreateWindowBorderAlphaMask(ZControl&, ZAlphaMask&) {}
  // Scroll bars: the length of the arrow areas at both ends of bar; the
  // mouse and the cursor over it go through the bar's default routines with
  // that length. The plain style's arrows are square, its locator at least
  // as long as an arrow.
  virtual int GetScrollBarArrowSize(ZScrollBar& bar);
  virtual int ProcessScrollBarMouseEvent(ZScrollBar& bar, const ZSystemEventParams& event);
  virtual int GetScrollBarCursor(ZScrollBar& bar, const ZVector2DT<int>& pos, ZCursor** cursor);

  // The colours of a value control's bar and tint (the control's shape
  // colour here), of a selector and of a bar meter (none, 0, here).
  virtual ZColor GetValueButtonColor(ZControlValue& control);
  virtual ZColor GetSelectorColor(ZSelector&) { return ZColor(0, 0, 0, 0); }
  virtual ZColor GetBarMeterColor(ZControl&) { return ZColor(0, 0, 0, 0); }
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

  // Item views paint their rows, check marks, tree lines and crosses, tab
  // buttons, menu-bar items and splitter bars through these, inside the
  // painting of control (rectangles inclusive, drawer coordinates). A style
  // without a skin for them paints nothing.
  virtual void PaintControlCheck(ZControl&, ZDrawer&, ZListItemState::Set, const ZRectT<int>&) {}
  virtual void PaintControlItem(ZControl&, ZDrawer&, const ZRectT<int>&, ZListItemState::Set, bool) {}
  virtual void PaintTreeControlParentCross(ZControl&, ZDrawer&, const ZRectT<int>&, int, int, bool) {}
  virtual void PaintTreeControlLine(ZControl&, ZDrawer&, int, int, int, int) {}
  virtual void PaintTabSetButton(ZControl&, ZDrawer&, ZRectT<int>, bool) {}
  virtual void PaintMenuBarItem(ZControl&, ZDrawer&, ZRectT<int>, bool, bool) {}
  virtual void PaintSplitter(ZControl&, ZDrawer&, ZRectT<int>, ZOrientation::Enum, bool) {}

  // The folder of the style's files; empty for the default one.
  ZStringT<60> ResourcePath;
  // Pixels per standard unit (1.0 until a style derives it).
  double ResizeFactor = 1.0;

private:
  ZCursor StandardCursors[ZStdCursor::Count];
};

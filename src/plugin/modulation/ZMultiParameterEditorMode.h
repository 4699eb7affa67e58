#pragma once
// How a macro control shows in the editor (its control and its panel),
// stored in its settings by name: "GUIEditorMode2" and "GUIPanelType".
//
// ParseString reads a stored name back ignoring ASCII letter case; a text
// that names nothing reads as the first value. Any thread; the lookup is
// built once, on the first call, without allocating.
#include "core/ZKeywordResolver.h"
#include "core/ZString.h"

struct ZMultiParameterEditorMode {
  enum Enum {
    Normal = 0,
    Big,
    Button,
    ButtonLabelNext,
    ButtonLabelAligned,
    Slider,
    SliderLabelNext,
    SliderLabelAligned,
    CheckBox,
    CheckBoxes,
    CheckBoxesHorizontal,
    CheckBoxesHorizontalBelow,
    Switcher,
    SwitcherNoArrows,
    Selector,
    SelectorBig,
    TitleButton,
    TitleEnableButton,
    XYPad1,
    XYPad2,
    XYPad3,
    XYPad4,
    Spacer,
    Delimiter,
    MeterUpHorizontal,
    MeterDownHorizontal,
    MeterUp,
    MeterDown,
    BarsStart,
    BarsStartHorizontal,
    BarsEnd,
    Order,
    OrderBig,
  };
  static constexpr int Count = 33;
  // Keywords in enumerator order, ended by a null entry.
  static constexpr const char* Names[Count + 1] = {
      "Normal", "Big", "Button", "Button (label next to it)", "Button (label aligned)", "Slider",
      "Slider (label next to it)", "Slider (label aligned)", "Check-box", "Check-boxes", "Check-boxes horiz",
      "Check-boxes horiz below", "Switcher", "Switcher (no arrows)", "Selector", "Selector (big)", "Title button",
      "Title enable button", "XY-pad 1", "XY-pad 2", "XY-pad 3", "XY-pad 4", "Spacer", "Delimiter",
      "Meter up horizontal", "Meter down horizontal", "Meter up", "Meter down", "Bars start",
      "Bars start horizontal", "Bars end", "Order", "Order big", nullptr};

  static Enum ParseString(const ZStringT<60>& text) { return ZParseKeyword<ZMultiParameterEditorMode>(text); }
};

struct ZMultiParameterPanelType {
  enum Enum {
    Panel1 = 0,
    Panel2,
    Panel3,
    PanelNoTitle,
    Control1,
    Control2,
    Control3,
    ControlNoTitle,
    Display1,
    Display2,
    Display3,
    DisplayNoTitle,
    Edit1,
    Edit2,
    Edit3,
    EditNoTitle,
    Color,
    Rectangle,
    None,
  };
  static constexpr int Count = 19;
  static constexpr const char* Names[Count + 1] = {
      "Panel 1",   "Panel 2",          "Panel 3", "Panel no title", "Control 1", "Control 2", "Control 3",
      "Control no title", "Display 1", "Display 2", "Display 3", "Display no title", "Edit 1", "Edit 2",
      "Edit 3",    "Edit no title",    "Color",   "Rectangle",      "None",      nullptr};

  static Enum ParseString(const ZStringT<60>& text) { return ZParseKeyword<ZMultiParameterPanelType>(text); }
};

// How a macro control's value reads as text, stored by name ("ValueMode").
struct ZMultiParameterValueMode {
  enum Enum {
    Percents = 0,
    PercentsBipolar,
    ByFirstParameter,
    ByBankName,
    ByBankNamesWithPercents,
    ByBankNameInterpolated,
    ByBankNameInterpolatedLog,
    ByBankNumber,
    ByBankNumberAndName,
    Expression,
  };
  static constexpr int Count = 10;
  static constexpr const char* Names[Count + 1] = {"Percents",
                                                   "Percents (-100% to 100%)",
                                                   "By first parameter",
                                                   "By bank name",
                                                   "By bank names with percents",
                                                   "By bank name interpolated",
                                                   "By bank name interpolated log",
                                                   "By bank number",
                                                   "By bank number and name",
                                                   "Expression",
                                                   nullptr};

  static Enum ParseString(const ZStringT<60>& text) { return ZParseKeyword<ZMultiParameterValueMode>(text); }
};

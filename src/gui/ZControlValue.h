#pragma once
// Value controls: a content control bound to a ZValue (and optionally a
// second one, the upper end of an interval or a second coordinate). Every
// change a user makes fires OnChange at once (ExecuteOnChangeImmediately)
// and refreshes the shown text. ZControlValueVerticalDragging adds mouse
// dragging, the wheel and keys; ZValueButton is the dragged value button.
// User-interface thread; operations on a missing value do nothing.
#include <vector>

#include "gui/ZControlContent.h"
#include "gui/values/ZValue.h"

class ZMenu;
struct ZOnStringParams;

class ZControlValue : public ZControlContent {
public:
  enum : uint16 {
    HorizontalBar = 1 << 0,
    OwnsValue = 1 << 1,
    OwnsMaxValue = 1 << 2,
    ValueSetMenuEnabled = 1 << 3,
    EditAsText = 1 << 4,
    StyleDescriptor = 1 << 5,
    IndependentValues = 1 << 6,
    GroupedValueMenu = 1 << 7,
    UnitColoring = 1 << 8
  };

  // The control owns value (and maxValue) when told so.
  ZControlValue(ZControl& parent, const ZStringT<60>& id, ZValue* value, char ownsValue, ZValue* maxValue = nullptr,
                char ownsMaxValue = 0);
  ~ZControlValue() override;

  // The control's attributes and content keys, then the values of the child
  // elements "value" and "maxvalue" (owned; a value the element does not
  // name stays as it is). Throws what building the values throws.
  void LoadDefinition(ZXmlItem& item) override;
  // Binds another value; MaxValue stays.
  virtual void SetValue(ZValue* value, char owns);
  // The label shown with the value: empty, centred vertically, one line.
  virtual ZContent GetLabelContent();
  // The name of the value (its label's text).
  virtual ZStringT<60> GetValueName(char forMax);

  void Actualise() override;
  // Rebuilds the shown content from the values.
  void ActualiseContent();
  void InitializeControl() override;
  void GetMinimalClientAreaSize(int& x, int& y) override;
  // The value bar (under the content).
  void Paint(ZDrawer& drawer) override;

  // Steps Value (or MaxValue with second); fires OnChange unless steps is 0.
  void Increase(int steps, char second);
  void IncreaseMouseWheel(int steps, char second) { Increase(steps, second); }
  // Sets the chosen value from a ratio limited to 0..1.
  void SetRatio(double ratio, char second);
  // Resets both values; true when either changed. With an event whose
  // Command-only state equals ZWindows::RightClickDefault the default menu
  // is shown instead (true).
  char Default(const ZSystemEventParams* params);
  // The state keys: the value under "Value", the second under "MaxValue"
  // (an empty sub-item is dropped). Loading takes the older attribute
  // "selected" (an available value's index) first; a missing "Value"
  // sub-item reads the item itself, a missing "MaxValue" the default. Both
  // loading and the reset fire OnLoadState at once. Throw what the values'
  // Store throws.
  bool SaveState(ZXmlItem& item) override;
  void LoadState(ZXmlItem& item) override;
  void SetDefaultState() override;

  // The "Default value" / "Help" menu; true when an entry was chosen.
  char DefaultMenu();
  // Press: remembers now; release: hands the time since to SetTime.
  void ProcessTempoTap(char press, char second);
  // The menu of every available value: a button grid when the value has a
  // column count, a window grouped by " # " or by shared first words (with
  // GroupedValueMenu), else ValueSetMenu, shown without waiting. The first
  // two wait for the choice. The current value's entry is bold and red; a
  // chosen entry becomes the value, fires OnChange and re-initialises.
  // Throws what making the windows throws.
  void ShowValueSetMenu();
  // ValueSetMenu closed: its chosen index becomes the value.
  void ShowValueSetMenuHandler(ZOnNotifyParams& params);
  // The next (+1) or previous (-1) available value of a discrete value.
  void CycleValue(int direction);

  ZValue* Value = nullptr;
  ZValue* MaxValue = nullptr;
  ZMenu* ValueSetMenu = nullptr;  // owned
  uint16 ValueFlags = 0x1B9;
  int16 ShowValueBar = 0;
  // The control's own tint strength for its style colour (-1: the style's
  // metric) and its own alpha (0: alpha unchanged, -1: the style's metric).
  int16 ColorizeStrength = -1;
  int16 OwnAlpha = 0;
  uint8 UnitAlpha = 255;
  int32 UnitAlphaMetric = -1;
  int32 UnitColorizeMetric = -1;
  // Shared by every value control: a press on one and a release on
  // another measure the time between them. Milliseconds; 0 when none.
  static inline int64 TempoTapLast = 0;

  // Edit as text: the dialog for Value (forMax false; the value may add its
  // panels) or MaxValue, shown over the control without waiting; it
  // replaces EditDialog. Nothing without that value. Throws what building
  // the dialog throws.
  void ShowEditText(char forMax);
  // The accepted text of the dialogs: typed into the value, range ensured,
  // OnChange at once, shown.
  void OnEditText(ZOnStringParams& params);
  void OnEditTextMax(ZOnStringParams& params);
  ZEditTextDialog* EditDialog = nullptr;  // owned

protected:
  // Re-initialises after a value changed its kind of text.
  void ReInitializeAfterChange();
  // Help: the kind of control and its one-sentence description; a gesture
  // line as a new "controlitem".
  static void SetHelpNames(ZXmlItem& item, const char* name, const char* description);
  static void AddHelpLine(ZXmlItem& item, const char* line);
  // A key release during or after a drag: Home, End and the arrows are
  // taken, Escape and Backspace while dragging; the rest goes on.
  int DragKeyUp(const ZSystemEventParams& event, bool dragging);
  // Drag steps held to what Increase takes.
  static int ClampSteps(int64 steps) {
    return int(steps > 1000000000 ? 1000000000 : (steps < -1000000000 ? -1000000000 : steps));
  }
  // Wheel steps of a delta (whole notches, or its sign below one notch).
  static int WheelSteps(int delta) { return ZSystemEventParams::WheelSteps(delta); }
  // The window system's DPI factor for relative drags (1 off-screen).
  double GetDragDPIFactor();
  // After a relative drag move: the pointer is put back at reference when
  // the window system can, else reference follows it to position (own
  // coordinates).
  void KeepDragReference(ZVector2DT<int>& reference, ZVector2DT<int> position, const ZSystemEventParams& event);

private:
  void DestroyEditDialog();
  static void MarkValueMenuContent(ZContent& content, int index, int current);
  void ChooseAvailableValue(int index);
  void ShowValueSetButtonGrid(int n, int columns);
  // The current value's button is marked as in the plain menu.
  void ShowGroupedValueMenu(int n, int current, bool separated, std::vector<ZContent>& contents,
                            const std::vector<ZStringT<60>>& words);
  void ShowPlainValueMenu(int n, int current, const std::vector<ZContent>& contents);
  // The unit alpha and the value-button tint on the shown content.
  void ApplyUnitColoring();

  // The value's content as formatting left it while the size was measured
  // in an initialisation pass: the initialisation of the same pass shows it
  // again instead of formatting the unchanged value a second time. Shown
  // shares Content's record, so that any change to Content copies it and
  // Record then tells it apart.
  struct FormattedContent {
    ZContent Shown;
    const ZContentData* Record = nullptr;
    const ZValue* Value = nullptr;
    double Ratio = 0;
    uint32 Pass = 0;
    // What unit colouring and the text flags overwrite, as formatted.
    ZColor Color;
    ZStdColor::Enum TextColor = ZStdColor::Text;
    uint8 Alpha = 255;
    uint8 ImageAlpha = 255;
    uint8 TextFlags = 0;
  };
  FormattedContent Formatted;
  // Set while InitializeControl refreshes the content.
  bool ReuseFormatted = false;
  // The value's own content into Content: formatted, or the one of this
  // pass again.
  void ActualiseValueContent(const FormattedContent& earlier);
  // Paints the bar and gives its rectangle (empty without one).
  ZRectT<int> PaintValueBar(ZDrawer& drawer);
};

class ZControlValueVerticalDragging : public ZControlValue {
public:
  enum : uint8 { Dragging = 1, MenuOnClick = 2, CycleOnClick = 4, HalfCoarse = 8, HorizontalDrag = 16 };

  // Drag units per step: 1000 / the number of available values when that
  // is 2 or more, else 1.
  ZControlValueVerticalDragging(ZControl& parent, const ZStringT<60>& id, ZValue* value, char ownsValue);

  // Whether a point is the text area (a click there edits as text).
  virtual char IsTextArea(ZVector2DT<int> position);
  virtual void FinishDragging() { DragFlags &= uint8(~Dragging); }
  // A release or double click that edits: the value-set menu for small
  // discrete sets, else the text dialog.
  void TextAction();

  int Event(const ZSystemEventParams& event) override;
  int GetCursor(ZVector2DT<int> pos, ZCursor** cursor) override;
  bool HasHelpInfo() const override { return true; }
  // The control's help, then one "controlitem" child per gesture paragraph
  // (the text editing one only with EditAsText).
  void GetHelpInfo(ZXmlItem& item) override;

  ZVector2DT<int> DragAnchor;
  int32 UnitsPerStep = 1;
  int32 DragRemainder = 0;
  double StartRatio = 0;
  uint8 DragFlags = 0;

private:
  int Drag(const ZSystemEventParams& event, ZVector2DT<int> position);
  int Wheel(const ZSystemEventParams& event);
  int KeyDown(const ZSystemEventParams& event);
};

// The value button: a dragged value with its bar behind the text.
class ZValueButton : public ZControlValueVerticalDragging {
public:
  ZValueButton(ZControl& parent, const ZStringT<60>& id, ZValue* value = nullptr, char ownsValue = 0);
  ZSet<char> DetectResizability() override { return ZSet<char>(1); }
  void GetHelpInfo(ZXmlItem& item) override;
};

// A dragged value control with a label content of its own. The style
// paints the knob with its background: a square as high as the knob at the
// left, its value text to the right.
class ZKnob : public ZControlValueVerticalDragging {
public:
  enum : uint8 { ValueText = 1 };

  ZKnob(ZControl& parent, const ZStringT<60>& id, ZValue* value = nullptr, char ownsValue = 0);
  // The shared attributes and values, then "label" as the label content.
  void LoadDefinition(ZXmlItem& item) override;
  // Shares content's record, runs InitContent on it, then centres its lines
  // (copying the record first when it is shared) and repaints.
  void SetLabelContent(const ZContent& content);
  ZContent GetLabelContent() override { return LabelContent; }
  virtual ZContent& GetLabelContentRef() { return LabelContent; }
  // The style's knob size.
  void GetMinimalClientAreaSize(int& x, int& y) override;
  ZSet<char> DetectResizability() override { return ZSet<char>(1); }
  // Nothing: the style's background is the knob.
  void Paint(ZDrawer&) override {}
  void GetHelpInfo(ZXmlItem& item) override;
  // Right of the knob square, inside the client area.
  char IsTextArea(ZVector2DT<int> position) override;

  ZContent LabelContent;
  // ValueText: the style measures the value text into the knob's size.
  uint8 KnobFlags = ValueText;
};

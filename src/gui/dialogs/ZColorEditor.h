#pragma once
// The colour editor: ZColorEditorField (a hue/saturation/value field with
// a strip for the fixed component), ZColorEditor (the panel that joins the
// field, seven channel trackers, a hexadecimal entry, grey and hue
// palettes, swatches of the current and the previous colour, random colours
// and the "zcolor" presets) and ZColorSelectButton (a colour button whose
// click runs the editor as the modal window "Select a color").
// User-interface thread only; nothing here throws but std::bad_alloc and
// what making a window throws.
#include "core/ZOnItemParams.h"
#include "graphics/ZBitmap.h"
#include "gui/controls/ZCheckBox.h"
#include "gui/controls/ZColorButton.h"
#include "gui/controls/ZPanel.h"
#include "gui/presets/ZPresetManager.h"
#include "gui/values/ZValueNumber.h"

class ZColorBox;
class ZEdit;
class ZTracker;

// The field (256 x 256 pixels) spans two of hue, saturation and value at
// the third's current value; the strip (24 x 256, 16 pixels right of the
// field) shows that third one, growing upwards. Both are cached bitmaps:
// a drag in the field refills only the strip, a drag on the strip only
// the field.
class ZColorEditorField : public ZControl {
public:
  enum : int { FixedHue = 0, FixedSaturation = 1, FixedValue = 2 };
  static constexpr int FieldSize = 256;
  static constexpr int StripWidth = 24;
  // Components (0, 128, 128), hue fixed; both bitmaps filled.
  ZColorEditorField(ZControl& parent, const ZStringT<60>& id);

  // Recompute a bitmap from the fixed component and the three components
  // and mark it changed.
  void FillFieldBitmap();
  void FillSelectorBitmap();
  // The fixed component's current value.
  uint8 GetFixedValue() const;

  // 312 x 256 pixels, not scaled: field, gap, strip and the ticks beyond.
  void GetMinimalClientAreaSize(int& x, int& y) override;
  // The field with its marker, the strip and the two ticks beside it.
  void Paint(ZDrawer& drawer) override;
  // A left press or a move with the left button held sets the two field
  // components (x up to 263, clamped to 255) or the fixed one (x from 264
  // on), then repaints and queues the change event; both kinds are
  // consumed whether or not the button is held.
  int Event(const ZSystemEventParams& event) override;

  uint8 Hue = 0;
  uint8 Saturation = 128;
  uint8 Value = 128;
  int Fixed = FixedHue;
  ZBitmap FieldBitmap;
  ZBitmap SelectorBitmap;
};

class ZColorEditor : public ZPanel {
public:
  enum Channel : int { Red = 0, Green, Blue, Alpha, Hue, Saturation, Value, ChannelCount };
  using ChannelValue = ZValueNumber<int, int, 1, 0>;

  // Builds the panel with its caption buttons, palettes, field, trackers,
  // entry and swatches. The colour storage is taken over as a button takes
  // it (bound: the owner's variable; own: copied when set). Until a colour
  // is made the edited one, trackers stand at 255 and the entry is empty.
  ZColorEditor(ZControl& parent, const ZStringT<60>& id, const ZColorStorage& color);
  ~ZColorEditor() override;

  // Presets store "value", the colour's eight hexadecimal digits; their
  // previews are swatches of that colour 48 x 24 units large.
  bool IsPresetContentNeedData() override { return true; }
  bool GetPresetContent(ZXmlItem& preset, ZContent& content, ZControl& control) override;
  bool SavePreset(ZXmlItem& preset, int index, ZControl& control, char silent, const ZStringT<60>& name) override;
  // Makes the preset's colour the edited one (field included, previous
  // swatch kept); the manager raises the change event afterwards.
  bool LoadPreset(ZXmlItem& preset, ZControl* control) override;
  // The control's keys, then "color" made the edited and previous colour.
  void LoadDefinition(ZXmlItem& item) override;
  // 32 x 32 units; the layouts enlarge it.
  void GetMinimalClientAreaSize(int& x, int& y) override;
  // "color", from the four channel values; always written.
  bool SaveState(ZXmlItem& item) override;
  // Only with the full-state flag on (off after construction) are "color"
  // and the mode read back.
  void LoadState(ZXmlItem& item) override;

  // Makes colour the edited colour: the storage takes it over, the channel
  // values follow (black keeps hue and saturation, a grey keeps hue), the
  // trackers, the entry and "ColorBox" show it; with updateField the field
  // follows the same way and both bitmaps are refilled; with setPrevious
  // "ColorBoxPrevious" shows it too. Raises no change event.
  void SetColorEdited(const ZColorStorage& color, char updateField, char setPrevious);
  // The colour of the red, green, blue and alpha values.
  ZColor GetChannelColor() const;

  // Handlers; each ends with the change event (queued) except
  // OnFixedChange.
  void OnRandomize(ZOnItemParams<ZCaptionButton*>& params);
  void OnRandomizeWithAlpha(ZOnItemParams<ZCaptionButton*>& params);
  void OnColorButton(ZOnClickParams& params);
  void OnEditorChange(ZOnNotifyParams& params);
  void OnTrackerChange(ZOnNotifyParams& params);
  void OnHSVTrackerChange(ZOnNotifyParams& params);
  void OnHexChange(ZOnNotifyParams& params);
  void OnSelectPreviousColor(ZOnClickParams& params);
  void OnFixedChange(ZOnNotifyParams& params);

  ZColorStorage Color = ZColorStorage(ZColor(255, 255, 255, 255), 0);
  ChannelValue Values[ChannelCount];
  ZCheckBoxGroup Modes;
  // Children, owned by the control tree.
  ZPointerList<ZTracker, 0> Trackers;
  ZColorEditorField* Field = nullptr;
  ZEdit* Hex = nullptr;
  ZColorBox* ColorBox = nullptr;
  ZColorBox* ColorBoxPrevious = nullptr;
  ZCheckBox* ModeBoxes[3] = {};
  ZPresetManager PresetManager;

private:
  // Sets a channel value (written only when it differs) and marks it set.
  void SetChannel(int channel, int value);
  // Field components from the channel values, then from colour by the
  // black-and-grey rule.
  void UpdateField(const ZColor& colour);
  // The field's fixed component from a mode box's tag; both bitmaps
  // refilled.
  void ApplyFixed(ZCheckBox* checked);
  void EditAndNotify(const ZColor& colour, char updateField);
};

// A colour button whose click edits its colour in the modal window
// "Select a color": live changes reach the button (and its change event)
// while the window is open; Cancel puts the colour it had back.
class ZColorSelectButton : public ZColorButton {
public:
  using ZColorButton::ZColorButton;
  // Runs the window; returns when it ends. The change event is raised by
  // the button's click, by each live change and once more at the end.
  void Click(const ZVector2DT<int>& position) override;
  // The open editor's channel colour becomes the button's.
  void OnEditorChange(ZOnNotifyParams& params);

  // The editor while its window runs; null otherwise.
  ZColorEditor* Editor = nullptr;
};

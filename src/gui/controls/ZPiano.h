#pragma once
// ZPiano: an on-screen piano keyboard (by default 128 keys, MIDI notes
// 0..127, octaves starting on C). The left button selects one key, or in
// marks mode toggles the mark of any key; the owner may highlight keys.
// Octaves are labelled; when the keys do not fit, a zoomer below them or
// two repeater buttons at the edges scroll them (or, in fit mode, every key
// is squeezed into the width). The hit areas of the keys are those of the
// last paint: before the first paint no key can be clicked or hovered.
// User-interface thread only; building throws std::bad_alloc only.
#include <vector>

#include "graphics/ZColor.h"
#include "graphics/ZRect.h"
#include "gui/ZControl.h"
#include "gui/values/ZTypeStorage.h"
#include "gui/style/ZStyle.h"

class ZZoomer;
class ZRepeaterButton;

// The scrolling aid: 0 none (the keys fit the width), 1 two repeater
// buttons, 2 a zoomer, 3 a zoomer with zoom buttons.
enum class ZPianoScrollMode : int32 { Fit = 0, Buttons = 1, Zoomer = 2, ZoomerWithButtons = 3 };

class ZPiano : public ZControl {
public:
  enum : uint8 {
    OwnsMarks = 1 << 0,
    OwnsHighlights = 1 << 1,
    Fit = 1 << 2,
    OctaveLabels = 1 << 3,
    ScrollToSelected = 1 << 4,  // at initialisation (single selection only)
    HasZoomer = 1 << 5
  };
  // An octave of the key table is this many standard units wide.
  static constexpr int OctaveUnits = 112;

  ZPiano(ZControl& parent, const ZStringT<60>& id, ZPianoScrollMode mode);
  ~ZPiano() override;

  // A standalone storage whose changed flag is set gives its key to the
  // current selection (one without the flag returns the piano to its own
  // storage); a bound one is bound by pointer. When anything changed the
  // piano repaints and, with ensureVisible, scrolls to the storage's key.
  void SetSelected(const ZTypeStorage<int, int>& storage, char ensureVisible);
  int GetSelected() const { return SelectedKey.Get(); }
  // Marks mode: one byte per key (KeyCount of them), owned (deleted with
  // the piano or the next array) when owns is set; null returns to single
  // selection. The same for the owner's highlights.
  void SetMarks(uint8* marks, char owns);
  void SetHighlights(uint8* highlights, char owns);
  bool IsMarksMode() const { return Marks != nullptr; }

  // Scrolls so that the key's approximate position is in view; nothing in
  // fit mode or without width.
  void EnsureVisible(int key);
  // The first visible x in unzoomed pixels, kept within the keyboard
  // (through the zoomer when there is one); nothing in fit mode.
  void SetScrollBarPosition(int position);
  // The current first visible x in unzoomed pixels (0 in fit mode).
  int GetScrollPosition();
  // A left click at position (own coordinates): selects or toggles the key
  // hit, then queues the key event, also beside the keys.
  void ProcessClick(ZVector2DT<int> position);
  // The key whose hit areas hold position (own coordinates), or -1.
  int KeyAt(ZVector2DT<int> position) const;
  // The key width factor.
  int GetZoom() const { return Zoom.Get(); }

  // The scroll buttons and the zoomer's custom zoom.
  void OnButtonClick(ZOnClickParams& params);
  void OnZoomIn(ZOnNotifyParams& params);
  void OnZoomOut(ZOnNotifyParams& params);

  void GetMinimalClientAreaSize(int& x, int& y) override;
  ZSet<char> DetectResizability() override { return ZSet<char>(char(1)); }
  void InitializeControl() override;
  void Paint(ZDrawer& drawer) override;
  void GetHelpInfo(ZXmlItem& item) override;
  bool HasHelpInfo() const override { return true; }
  int Event(const ZSystemEventParams& event) override;

  ZZoomer* Zoomer = nullptr;
  ZRepeaterButton* LeftButton = nullptr;
  ZRepeaterButton* RightButton = nullptr;
  ZTypeStorage<int, int> ScrollPosition = ZTypeStorage<int, int>(0, 1);
  ZTypeStorage<int, int> SelectedKey = ZTypeStorage<int, int>(0, 1);
  ZTypeStorage<int, int> Zoom = ZTypeStorage<int, int>(1, 1);
  // The hit areas the last paint wrote, one per key (own coordinates): the
  // upper part of every key, the lower part of white keys (empty for black
  // ones).
  std::vector<ZRectT<int> > UpperRects;
  std::vector<ZRectT<int> > LowerRects;
  // One text per octave ((KeyCount + 11) / 12 of them) replacing the "C"
  // labels (borrowed), or null.
  const char* const* LabelTexts = nullptr;
  // The key event: queued after every left click, with the piano as sender
  // (it hides the control's own click event, whose parameters carry no key).
  ZEvent<ZOnNotifyParams> OnClick;
  // The colours of marked, highlighted and both: the custom colour while
  // its alpha is above 0, else the standard one.
  ZStdColor::Enum MarkedStdColor = ZStdColor::Red;
  ZColor MarkedColor = ZColor(0, 0, 0, 0);
  ZStdColor::Enum HighlightedStdColor = ZStdColor::Blue;
  ZColor HighlightedColor = ZColor(0, 0, 0, 0);
  ZStdColor::Enum MarkedHighlightedStdColor = ZStdColor::Green;
  ZColor MarkedHighlightedColor = ZColor(0, 0, 0, 0);
  int32 HoverKey = -1;
  // The number the first octave's "C" label carries.
  int32 FirstOctave = -1;
  // Keys from a C on.
  int32 KeyCount = 128;
  // Standard units of key height above the minimum (0: the whole height).
  int32 KeyHeight = 0;
  uint8 PianoFlags = 0;

private:
  uint8* Marks = nullptr;
  uint8* Highlights = nullptr;

  int StandardX(int v) const;
  int StandardY(int v) const;
  int ClientWidth() const { return ClientRect.right - ClientRect.left + 1; }
  // The full keyboard width in unzoomed pixels.
  int FullWidth() const;
  // The zoomer's range, page and position follow the keyboard and the zoom.
  void UpdateZoomer(double position);
};

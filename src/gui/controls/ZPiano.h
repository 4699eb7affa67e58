#pragma once
// ZPiano: the on-screen piano keyboard (128 keys, MIDI notes 0..127) with
// one selected key. For now the selection, its options and the key event;
// painting, hit areas, scrolling aids, marks and the mouse come with the
// controls' own issue (a key is clicked through ClickKey until then).
// User-interface thread.
#include "gui/ZControl.h"
#include "gui/ZTypeStorage.h"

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

  ZPiano(ZControl& parent, const ZStringT<60>& id, ZPianoScrollMode mode) : ZControl(parent, id) {
    ControlType = ZControlType::NoBackground;
    TabStop = true;
    PianoFlags |= OctaveLabels;
    if (mode == ZPianoScrollMode::Fit) PianoFlags |= Fit;
    if (mode == ZPianoScrollMode::Zoomer || mode == ZPianoScrollMode::ZoomerWithButtons) PianoFlags |= HasZoomer;
  }

  // A standalone storage whose changed flag is set gives its key to the
  // current selection (one without the flag returns the piano to its own
  // storage); a bound one is bound by pointer. Repaints when anything
  // changed. Scrolling into view comes with the scrolling aids.
  void SetSelected(const ZTypeStorage<int, int>& storage, char ensureVisible) {
    (void)ensureVisible;
    bool changed = false;
    if (!storage.IsBound()) {
      if (storage.IsChanged()) {
        changed = SelectedKey.Get() != storage.Get();
        if (changed) SelectedKey.Set(storage.Get());
      } else if (SelectedKey.IsBound()) {
        SelectedKey.Unbind();
        changed = true;
      }
    } else if (SelectedKey.GetTarget() != storage.GetTarget()) {
      SelectedKey.Rebind(*storage.GetTarget());
      SelectedKey.SetChanged();
      changed = true;
    }
    if (changed) Invalidate();
  }
  int GetSelected() const { return SelectedKey.Get(); }

  // A left click on key: a new selection fires OnChange (queued); the key
  // event is queued in every case. Keys outside 0..KeyCount - 1 are a click
  // beside the keys.
  void ClickKey(int key) {
    if (key >= 0 && key < KeyCount && key != SelectedKey.Get()) {
      SelectedKey.Set(key);
      ExecuteOnChange();
      Invalidate();
    }
    OnClick.Execute(ZEventProcessor::Global, ZOnNotifyParams(this));
  }

  // The key event (it hides the control's own click event, whose
  // parameters carry no key).
  ZEvent<ZOnNotifyParams> OnClick;
  ZTypeStorage<int, int> SelectedKey = ZTypeStorage<int, int>(0, 1);
  int32 KeyCount = 128;
  uint8 PianoFlags = 0;
};

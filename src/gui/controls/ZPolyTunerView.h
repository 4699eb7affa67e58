#pragma once
// ZPolyTunerView: the display of a polyphonic and a monophonic tuner. The
// polyphonic display shows every string's deviation at once, the mono
// display the note, cents and frequency of the mono tuner; in automatic
// mode the mono display stands in until five strings are found.
//
// User-interface thread. The tuners belong to the owner and are fed on the
// audio thread; painting reads the mono tuner under its lock and the
// polyphonic tuner's results without one (a torn frame shows for one
// repaint at most).
#include "dsp/ZPolyTuner.h"
#include "graphics/ZFont.h"
#include "gui/ZControl.h"

class ZPolyTunerView : public ZControl {
public:
  // Bits of Flags.
  enum : uint8 {
    // Strings side by side; clear: in rows from the bottom up.
    Columns = 0x01,
    // "Roboto" sized from the control instead of the standard fonts.
    ScalableFonts = 0x02,
    // A left click switches the view on and off.
    ClickToggles = 0x04,
    On = 0x08,
    // The mono display unless at least five strings are found.
    Automatic = 0x10,
    // Mono display only; the owner does not feed the polyphonic tuner.
    PolyOff = 0x20,
  };

  // Either tuner may be null.
  ZPolyTunerView(ZControl& parent, const ZStringT<60>& id, ZPolyTuner* poly, ZTuner* mono);

  void Paint(ZDrawer& drawer) override;
  // With ClickToggles, a left press or double click switches On.
  int Event(const ZSystemEventParams& event) override;

  // Whether Paint shows the polyphonic display now.
  bool ShowsPolyphonicDisplay() const;

  ZTuner* MonoTuner;
  ZPolyTuner* PolyTuner;
  ZFont MonoNoteFont;
  ZFont MonoDetailFont;
  ZFont StringFont;
  // The owner copies it into both tuners at set-up.
  double ReferencePitch = 440.0;
  uint8 Flags = Columns | On | Automatic;

private:
  void PaintPolyphonic(ZDrawer& drawer);
  void PaintMono(ZDrawer& drawer);
  // The font loaded as "Roboto" at the pixel size (a negative width or
  // height), or fallback when it cannot be loaded.
  static ZFont* LoadScalable(ZFont& font, double width, double height, ZFont* fallback);
};

#pragma once
// ZPolyTunerViewWithProcessors: the tuner display of an editor together
// with the pair of tuners it shows, which an analyser slot of the product
// holds and the audio thread feeds. The view borrows them: the slot's owner
// deletes them (under its lock) and the view goes with its editor. The
// view's on and polyphonic-off flags are the feed's switches.
//
// User-interface thread; the tuners' readers are safe from any thread.
#include "dsp/ZPolyTuner.h"
#include "gui/controls/ZPolyTunerView.h"

class ZPolyTunerViewWithProcessors : public ZPolyTunerView {
public:
  ZPolyTunerViewWithProcessors(ZControl& parent, const ZStringT<60>& id, ZTunerProcessors& processors)
      : ZPolyTunerView(parent, id, &processors.Poly, &processors.Mono), Processors(&processors) {
    Flags.SetFeed(&processors);
    ReferencePitch.SetFeed(&processors);
  }

  ZTunerProcessors* Processors;
};

// libFuzzer target of the equalizer's band graph and auto-listen graph in
// a graph editor: bands in random states (positions anywhere, widths,
// types, dynamics, selection), random options and zoom, then random
// presses, moves, releases, double clicks, wheel turns and focus losses on
// pointers 0 to 20, with and without modifiers. Nothing faults; after every
// event each band lies in its ranges with a width in 0 .. 1 and a dynamic
// range in -24 .. 24, and the processor rebuilds from what the graphs
// wrote (listening included) without leaving its section list.
//
// Input: eight bytes of set-up (band count, two option bytes, flags, zoom
// start and end of both axes), four bytes per band (x, y, width, type and
// flags), then six bytes per event (kind, pointer, x, y, modifiers and
// buttons, wheel).
#include <cmath>
#include <cstdlib>

#include "support/ZGraphEditorTest.h"
#include "dsp/equalizer/ZEqualizerProcessor.h"

namespace {

using ZEv = ZSystemEventParams;
using Processor = ZEqualizerProcessor<(char)0>;

void Check(Processor& eq) {
  const auto& list = eq.BandGraph.List;
  for (int i = 0; i < list.GetCount(); ++i) {
    const ZEqualizerBandPoint& b = list[i];
    if (!(b.X >= list.MinX && b.X <= list.MaxX && b.Y >= list.MinY && b.Y <= list.MaxY)) std::abort();
    if (!(b.q >= 0 && b.q <= 1)) std::abort();
    if (!(b.Dynamic.Range >= -24 - 1e-9 && b.Dynamic.Range <= 24 + 1e-9)) std::abort();
  }
  if (eq.ActiveSectionCount < 0 || eq.ActiveSectionCount > eq.Sections.GetCount()) std::abort();
  if (!std::isfinite(eq.ListenFrequency.load()) || !(eq.ListenLevel >= 0 && eq.ListenLevel <= 1)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  // The window lives across inputs; each input gets a fresh editor.
  static ZGraphEditorTestWindow& w = *new ZGraphEditorTestWindow;
  static ZControl& window = *new ZControl(w.Module.GetRootControl(), ZStringT<60>("W"));
  ZGraphEditor& editor = w.Attach(window);
  struct Editor {
    ZGraphEditor* Made;
    ~Editor() { delete Made; }
  } made{&editor};
  Processor eq;
  const int bands = 1 + data[0] % 10;
  eq.Create(nullptr, bands, char(data[3] & 1));
  eq.CombinationMode = (data[3] >> 1) % 3;
  eq.Setup(2, (data[3] & 8) ? 44100.0 : 96000.0);
  eq.BandGraph.Options = uint16(data[1] | data[2] << 8);
  eq.AutoListenEnabled = (data[3] & 16) != 0;
  const double zoom[4] = {data[4] / 512.0, 0.5 + data[5] / 512.0, data[6] / 512.0, 0.5 + data[7] / 512.0};
  editor.MinX.Set(zoom[0]);
  editor.MaxX.Set(zoom[1]);
  editor.MinY.Set(zoom[2]);
  editor.MaxY.Set(zoom[3]);
  data += 8;
  size -= 8;
  auto& list = eq.BandGraph.List;
  for (int i = 0; i < bands && size >= 4; ++i, data += 4, size -= 4) {
    ZEqualizerBandPoint& b = list[i];
    b.X = list.MinX + (list.MaxX - list.MinX) * data[0] / 255.0;
    b.Y = list.MinY + (list.MaxY - list.MinY) * data[1] / 255.0;
    b.q = data[2] / 255.0;
    b.type = data[3] % 11;
    b.Enabled = (data[3] & 0x10) != 0;
    b.Selected = (data[3] & 0x20) != 0;
    b.Dynamic.Enabled = (data[3] & 0x40) != 0;
    b.Dynamic.Range = (data[3] & 0x80) ? 12.0 : -6.0;
    b.RefreshProcessing();
  }
  editor.AddGraph(eq.BandGraph, 0);
  editor.AddGraph(eq.AutoListenGraph, 0);
  editor.ActualiseState();
  eq.Initialize();
  Check(eq);

  static const int32 Kinds[] = {ZEv::LeftButtonDown, ZEv::RightButtonDown, ZEv::LeftButtonUp, ZEv::RightButtonUp,
                                ZEv::LeftDoubleClick, ZEv::MouseMove,      ZEv::MouseMove,   ZEv::MouseMove,
                                ZEv::MouseWheel,      ZEv::FocusLost,      ZEv::Activation};
  int count = 0;
  for (; size >= 6 && count < 200; data += 6, size -= 6, ++count) {
    ZSystemEventParams e;
    e.control = &window;
    e.type = Kinds[data[0] % (sizeof(Kinds) / sizeof(Kinds[0]))];
    e.pointerDevice = data[1] % 21;
    e.position = ZVector2DT<int>(data[2] * 240 / 256 - 20, data[3] * 140 / 256 - 20) + editor.TotalPos;
    e.flags = data[4];
    e.wheelDelta = int8_t(data[5]) * 4;
    try {
      editor.Event(e);
    } catch (const ZException&) {
    }
    eq.TryInitialize();
    Check(eq);
    if (count % 16 == 15) w.PaintWhole();
  }
  w.PaintWhole();
  return 0;
}

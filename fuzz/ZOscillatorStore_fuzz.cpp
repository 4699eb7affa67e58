// libFuzzer target of the oscillator's document form: any document loads
// into an oscillator (or gives a ZException), and what loaded renders, and
// builds and reads its band-limited tables, without a crash, a hang or an
// unbounded allocation.
#include "FuzzDocument.h"
#include "data/ZXmlStore.h"
#include "dsp/ZOscillator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZXmlItem root;
  if (!FuzzLoadBytes(root, data, size)) return 0;
  int children = 0;
  for (ZXmlItem* child = root.GetChildren().GetFirst(); child && children < 4; child = child->GetNext(), ++children) {
    ZOscillator oscillator;
    oscillator.ActivateBandLimited();
    oscillator.HFO = true;
    try {
      ZXmlStore store(*child, 0);
      oscillator.Store(store);
    } catch (const ZException&) {
      continue;
    }
    float display[ZOscillator::TableSize];
    oscillator.RenderEdited(display);
    const int index = oscillator.GetBandLimitedIndex20000(440.0, 48000.0, 1);
    if (const ZOscillator::ZBandLimited* entry = oscillator.GetBandLimited(index)) {
      volatile float sink = entry->Table[-1] + entry->Table[ZOscillator::TableSize + 1];
      (void)sink;
    }
  }
  return 0;
}

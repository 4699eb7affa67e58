// libFuzzer target of the envelope and envelope-generator document forms:
// any document loads into an envelope and a generator (or gives a
// ZException), and what loaded builds and evaluates without a crash, a hang
// or an unbounded allocation.
#include <vector>

#include "FuzzDocument.h"
#include "data/ZXmlStore.h"
#include "dsp/ZADSR.h"
#include "dsp/ZEnvelope.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZXmlItem root;
  if (!FuzzLoadBytes(root, data, size)) return 0;
  std::vector<float> out(64);
  for (ZXmlItem* child = root.GetChildren().GetFirst(); child; child = child->GetNext()) {
    for (int ranges = 0; ranges < 2; ++ranges) {
      ZEnvelope envelope;
      if (ranges) envelope.Settings |= ZEnvelope::StoreRanges;
      try {
        ZXmlStore store(*child, 0);
        envelope.Store(store, char(ranges));
        ZEnvelopeComputer computer(envelope);
        computer.GetIncreasing(out.data(), envelope.MinX - 0.1, 0.01, 64);
        computer.GetByIndices(out.data(), out.data(), 64);
      } catch (const ZException&) {
      }
    }
    ZADSR adsr;
    adsr.SampleRate = 48000;
    try {
      ZXmlStore store(*child, 0);
      adsr.Store(store);
    } catch (const ZException&) {
      continue;
    }
    adsr.Initialize();
    ZADSR::State voice;
    adsr.PrepareState(voice);
    adsr.Start(voice, 3, nullptr);
    for (int i = 0; i < 32; ++i) {
      if (i == 20) adsr.Stop(voice, 1, 1, nullptr);
      if (i == 25) adsr.Start(voice, 0, nullptr);
      adsr.GetT(voice, 97);
    }
  }
  return 0;
}

// libFuzzer target of the analyser settings: any document loads into an
// analyser (or gives a ZException); what loaded sets up, analyses a block,
// assembles its graphs and saves again without a crash, a hang or an
// unbounded allocation.
#include <vector>

#include "FuzzDocument.h"
#include "data/ZXmlStore.h"
#include "dsp/ZAnalyzer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZXmlItem root;
  if (!FuzzLoadBytes(root, data, size)) return 0;
  std::vector<float> left(512), right(512);
  for (int i = 0; i < 512; ++i) {
    left[size_t(i)] = float((i * 37) % 101) / 101.0f - 0.5f;
    right[size_t(i)] = float((i * 53) % 89) / 89.0f - 0.5f;
  }
  float* channels[2] = {left.data(), right.data()};
  int flags = 0;
  for (ZXmlItem* child = root.GetChildren().GetFirst(); child; child = child->GetNext(), ++flags) {
    ZSpectralAnalyzerAdvancedT<float, 1024> analyzer;
    analyzer.Options = uint8(analyzer.Options | (flags & 3));
    try {
      ZXmlStore store(*child, 0);
      analyzer.Store(store);
    } catch (const ZException&) {
      continue;
    }
    analyzer.EnableWhenHidden = true;
    analyzer.MaximumBlockSize = 512;
    try {
      analyzer.Initialize(44100, true);
    } catch (const ZException&) {
      continue;
    }
    analyzer.Process(channels, channels, channels, 512, 2);
    analyzer.ComputePeakMax();
    ZXmlItem saved("Analyzer");
    ZXmlStore store(saved, ZXmlStore::Saving);
    analyzer.Store(store);
  }
  return 0;
}

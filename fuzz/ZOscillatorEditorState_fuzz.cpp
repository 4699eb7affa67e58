// libFuzzer target of the oscillator editor's saved state: each child of
// the document is loaded as a state item (its "value" sub-item holds the
// oscillator), then saved again. Nothing faults or hangs, damaged input
// gives at most a ZException, and the oscillator's settings stay in their
// ranges.
#include <cmath>
#include <cstdlib>

#include "FuzzDocument.h"
#include "core/ZException.h"
#include "data/ZXmlItem.h"
#include "dsp/ZOscillator.h"
#include "gui/shapes/ZOscillatorEditor.h"
#include "gui/style/ZWindowsModule.h"

namespace {

bool Within(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }

void Check(const ZOscillator& o) {
  if (o.Mode != 0 && o.Mode != 1) std::abort();
  if (o.Count < 1 || o.Count > ZOscillator::HarmonicCount) std::abort();
  const ZOscillator::ParameterSetNormal& n = o.ProcessingNormal;
  if (!Within(n.Value, 0, 15) || !Within(n.EnvelopeDepth, 0, 1) || !Within(n.StepDepth, 0, 1) ||
      !Within(n.Smoothness, 0, 1))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZXmlItem root;
  if (!FuzzLoadBytes(root, data, size)) return 0;
  static ZWindowsModule module;
  static ZOscillatorEditor* editor = new ZOscillatorEditor(module.GetRootControl(), ZStringT<60>("Editor"));
  int children = 0;
  for (ZXmlItem* child = root.GetChildren().GetFirst(); child && children < 4; child = child->GetNext(), ++children) {
    try {
      editor->LoadState(*child);
    } catch (const ZException&) {
      continue;
    }
    Check(*editor->Oscillator);
    ZXmlItem saved(ZStringT<60>("state"));
    editor->SaveState(saved);
  }
  return 0;
}

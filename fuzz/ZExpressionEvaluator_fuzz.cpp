// libFuzzer target of the envelope point menu's formula box: mutated
// formula texts and point counts, each handed to the box as the user's
// change (the edit's change for a text, the count knob for a count).
// Nothing faults, and after every change each point is finite, inside the
// envelope's ranges, in x order, and the envelope holds either the points
// it had or as many as the count asks for.
//
// Input: one byte choosing the envelope's ranges, then lines (split at
// '\n'): a line starting with '#' sets the count from its second byte
// through the knob, any other line is the whole formula text (bytes as
// Latin-1 characters).
#include <cmath>
#include <cstdlib>
#include <string>

#include "support/ZGraphEditorTest.h"
#include "core/ZEvent.h"
#include "dsp/ZEnvelope.h"
#include "gui/ZControlValue.h"
#include "gui/controls/ZEdit.h"
#include "gui/shapes/ZEnvelopeGraph.h"
#include "gui/shapes/ZExpressionEvaluator.h"

namespace {

struct Ranges {
  double MinX, MaxX, MinY, MaxY;
};
constexpr Ranges RangeTable[] = {{0, 1, 0, 1},          {-1, 1, -1, 1},        {0, 20000, -60, 6},
                                 {-100, 0.5, 0, 1e-3},  {0.25, 0.25, 0, 1},    {0, 1, 0.5, 0.5},
                                 {1e-9, 2e-9, -1e9, 1e9}, {-1e150, 1e150, -1, 1}};

void Check(const ZEnvelope& e, int before, int count) {
  const int n = e.GetCount();
  if (n != before && n != count) std::abort();
  for (int i = 0; i < n; ++i) {
    const ZEnvelopeItem& p = e.GetItem(i);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) std::abort();
    if (p.x < e.MinX || p.x > e.MaxX || p.y < e.MinY || p.y > e.MaxY) std::abort();
    if (i > 0 && p.x < e.GetItem(i - 1).x) std::abort();
  }
}

}  // namespace

// Built once: a window with the graph and the dialog costs far more than
// a run; every input starts from the same state (see Reset).
struct Scene {
  ZGraphEditorTestWindow W;
  ZControl Window{W.Module.GetRootControl(), ZStringT<60>("W")};
  ZGraphEditor& Editor = W.Attach(Window);
  ZEnvelopeGraph Graph;
  ZEnvelopeGraphMenu::ZExpressionEvaluator* Dialog = nullptr;

  Scene() {
    Editor.AddGraph(Graph, 1);
    Dialog = new ZEnvelopeGraphMenu::ZExpressionEvaluator(Window, Graph);
  }
  void Reset(const Ranges& r) {
    ZEnvelope& e = *Graph.GetEnvelope();
    e.MinX = r.MinX;
    e.MaxX = r.MaxX;
    e.MinY = r.MinY;
    e.MaxY = r.MaxY;
    e.DeleteAll();
    e.AddEnvelopePoints(r.MinY, r.MaxY);
    e.RepairFull();
    Dialog->Count.Storage.Write(ZEnvelopeGraphMenu::ZExpressionEvaluator::DefaultCount);
    Dialog->Edit->SetText(ZStringT<60>());
  }
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  // Never destroyed: the program ends with it.
  static Scene* scene = new Scene;
  const Ranges& r = RangeTable[data[0] % (sizeof(RangeTable) / sizeof(RangeTable[0]))];
  scene->Reset(r);
  ZEnvelope& envelope = *scene->Graph.GetEnvelope();
  ZEnvelopeGraphMenu::ZExpressionEvaluator& dialog = *scene->Dialog;

  size_t start = 1;
  int changes = 0;
  while (start <= size && changes < 16) {
    size_t end = start;
    while (end < size && data[end] != '\n') ++end;
    const int before = envelope.GetCount();
    if (end > start && data[start] == '#') {
      const double ratio = end > start + 1 ? data[start + 1] / 255.0 : 0.0;
      dialog.CountKnob->SetRatio(ratio, 0);
    } else {
      std::u16string text;
      for (size_t i = start; i < end; ++i) text.push_back(char16_t(data[i]));
      dialog.Edit->SetText(ZStringT<60>(text.data(), int(text.size())));
      dialog.Edit->ExecuteOnChangeImmediately();
      ZEventProcessor::Global.ExecuteEvents();
    }
    Check(envelope, before, dialog.Count.GetValue());
    if (dialog.Count.GetValue() < 2 || dialog.Count.GetValue() > 256) std::abort();
    start = end + 1;
    ++changes;
  }
  return 0;
}

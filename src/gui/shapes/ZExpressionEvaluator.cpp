/*
 * Replaces an envelope's points with values computed from a typed formula in x. Edits, accepted
 * text and the point count knob all lead to OnExpressionChange, which parses the formula first and
 * only then takes the exclusive lock and rebuilds the points. A formula that does not parse
 * therefore leaves the envelope as it was.
 */
#include "gui/shapes/ZExpressionEvaluator.h"

#include <cmath>
#include <memory>

#include "core/ZCharFilter.h"
#include "core/ZException.h"
#include "core/ZLock.h"
#include "core/ZOnStringParams.h"
#include "dsp/ZEnvelope.h"
#include "gui/ZControlValue.h"
#include "gui/controls/ZEdit.h"
#include "gui/controls/ZPanel.h"
#include "gui/dialogs/ZInfoDialog.h"
#include "gui/shapes/ZEnvelopeGraph.h"
#include "plugin/modulation/ZExpression.h"

ZEnvelopeGraphMenu::ZExpressionEvaluator::ZExpressionEvaluator(ZControl& parent, ZEnvelopeGraph& graph)
    : ZEditTextDialog(parent, ZStringT<60>("GraphExpression"), ZStringT<60>("Expression evaluator"), ZStringT<60>(),
                      1, ZCharFilter::All, 0, 0, 0),
      Count(ZTypeStorage<int>(DefaultCount, 1), MinCount, MaxCount),
      Graph(&graph) {
  Count.Default = DefaultCount;
  Count.Inc = 1;
  Count.MaxInc = 10;
  Count.SetId(ZStringT<4>("value"));
  OnChange.Add(this, &ZExpressionEvaluator::OnExpressionChange);
  OnText.Add(this, &ZExpressionEvaluator::OnTextAccepted);
  // The knob works directly on the Count member, which is set up before it; turning the knob
  // recomputes the points like an edit of the text.
  CountKnob = &Container->CreateLabelKnob(ZContent("Number of points"), ZStringT<60>("Count"), &Count, 0);
  CountKnob->OnChange.Add(this, &ZExpressionEvaluator::OnExpressionChange);
}

ZEnvelopeGraphMenu::ZExpressionEvaluator::~ZExpressionEvaluator() = default;

// Adapts the text event to the plain notification that OnExpressionChange expects.
void ZEnvelopeGraphMenu::ZExpressionEvaluator::OnTextAccepted(ZOnStringParams& params) {
  ZOnNotifyParams notify(params.Control);
  OnExpressionChange(notify);
}

void ZEnvelopeGraphMenu::ZExpressionEvaluator::OnExpressionChange(ZOnNotifyParams&) {
  ZGuard("ZEnvelopeGraphMenu::ZExpressionEvaluator::OnExpressionChange", [&] {
    ZEnvelope* envelope = Graph ? Graph->GetEnvelope() : nullptr;
    if (!envelope || !Edit) return;
    using ZExpression = ZExpressionT<double>;
    ZExpression::Parameters variables;
    variables.Names.Add(ZStringT<60>("x"));
    variables.SetVariableCount(1);
    std::unique_ptr<ZExpression::Item> expression(ZExpression::Parse(Edit->GetText(), variables));
    // Thrown before the lock and DeleteAll, so half-typed formulas don't clear the graph.
    if (!expression)
      throw ZException(ZStringT<60>(), ZStringT<60>("Expression couldn't be parsed. Please check your syntax."));

    const int n = Count.GetValue();
    // Both ends of the range get a point, hence n - 1 steps: 5 points over 0 to 1 lie at 0, 0.25,
    // 0.5, 0.75 and 1. The division needs n to be at least 2.
    const double minX = envelope->MinX, width = envelope->MaxX - minX, step = 1.0 / (n - 1);
    ZLockerT<1> lock(envelope->Synchronizer, true, 1);
    envelope->DeleteAll();
    envelope->BumpChangeCounter();
    for (int i = 0; i < n; ++i) {
      const double x = double(i) * width * step + minX;
      variables.Values[0].Value = x;
      double y = expression->Get(variables);
      // Infinite results are also held to the nearer limit here.
      if (y > envelope->MaxY) y = envelope->MaxY;
      if (y < envelope->MinY) y = envelope->MinY;
      // A value that is no number passes both limits; it is stored as the
      // bottom of the range so the points stay finite.
      if (std::isnan(y)) y = envelope->MinY;
      envelope->AddItem(new ZEnvelopeItem(x, y, 0));
    }
    // Sorting and repair happen before the lock is released, so others waiting for it never see
    // the half-built list.
    envelope->Sort();
    envelope->RepairFull();
    envelope->BumpChangeCounter();
  });
}

void ZEnvelopeGraphMenu::OnExpression(ZOnNotifyParams&) {
  ZGuard(
      "ZEnvelopeGraphMenu::OnExpression",
      [&] {
        ZExpressionEvaluator dialog(*this, Graph);
        // Passes the dialog's changes on through the menu while the dialog is open.
        dialog.OnChange.Add(this, &ZControl::OnChangeForward);
        dialog.DoModal();
      },
      [&](const ZException& e) { ZShowError(*this, ZContent(e.GetMessage()), ZStringT<60>()); });
}

#pragma once
// The slots, items and own parameters of a ZModulationProcessor, and the
// value type of its "Depth" parameter. Threads as in ZModulationProcessor.h.
#include <memory>

#include "core/ZLock.h"
#include "dsp/ZEnvelope.h"
#include "gui/values/ZValueScale.h"
#include "gui/values/ZValueUnits.h"
#include "plugin/ZModulationProcessor.h"
#include "plugin/ZParameterDouble.h"

// The value of the depth parameter, -1..1; its texts show the depth in
// percent and where the target then reaches: "50.00% , max 700 Hz".
class ZValueModulationProcessorDepth : public ZValueDouble_TextViaRatio {
public:
  ZValueModulationProcessorDepth() : ZValueDouble_TextViaRatio(ZTypeStorage<double>(), -1.0, 1.0) {}

  ZStringT<60> GetRatioText(double ratio) const override;
  // A percentage -100..100 to a ratio (number * 0.005 + 0.5), not limited.
  double ParseRatioText(const ZStringT<60>& text) const override;

  // Both set by the processor (borrowed).
  ZParameterWithGUI* Target = nullptr;
  const ZModulationProcessor* Processor = nullptr;
};

// One item of a slot: a source read through invert, curve and amount.
struct ZModulationProcessorItem {
  ZModulationProcessorItem() = default;
  ZModulationProcessorItem(const ZModulationProcessorItem&) = delete;
  ZModulationProcessorItem& operator=(const ZModulationProcessorItem&) = delete;

  // Makes sure the item has a curve (the identity line over -1..1 heights)
  // with an evaluator built for it. Main thread; waits for the item's lock
  // (ZException "Could not acquire lock.").
  void CreateTransformation();
  // Rebuilds the evaluator after the curve changed. Main thread; waits.
  void CurveChanged();
  // Back to an unset source: no invert, "Mul", amount 1 (limited to its
  // range), no curve. Main thread; waits for the item's lock.
  void Clear();

  // x inverted when the item inverts, then through the curve when it is
  // on, its evaluator is current and its lock free. Audio thread.
  double TransformValue(double x);
  // The same for count values; dst may be src.
  void TransformValues(float* dst, const float* src, int count);
  // Whether TransformValues changes anything.
  bool Transforms() const { return Invert != 0 || CurveEnabled != 0; }

  // Source index in the manager; -1: unset.
  int32 Source = -1;
  uint8 Invert = 0;
  int32 Operator = ZModulationProcessorOp::Mul;
  ZParameterDoubleT<ZPrivate::ZValuePercentsPower11, double> Amount;
  uint8 CurveEnabled = 0;
  ZLock Lock;
  std::unique_ptr<ZEnvelope> Curve;
  std::unique_ptr<ZEnvelopeComputer> Evaluator;
};

struct ZModulationProcessorData {
  using Item = ZModulationProcessorItem;

  Item Slots[ZModulationProcessor::SlotCount][ZModulationProcessor::ItemsPerSlot];
  // Per slot: the first item's value t is used as 2t - 1 ("UpAndDown").
  uint8 Bipolar[ZModulationProcessor::SlotCount] = {};
  ZParameterDoubleT<ZValueModulationProcessorDepth, double> Depth;
  ZParameterDoubleT<ZPrivate::ZValuePercentsSqr, double> Drift;
};

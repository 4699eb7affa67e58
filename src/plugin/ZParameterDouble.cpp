/*
 * Provides the helpers that continuous parameters share: reading a stored double, filling ramp
 * positions for per-voice blocks, storing the modulation sub-item with clean-up, and deriving the
 * block's modulation flags. It also compiles every listed value-type instantiation once.
 */
#include "plugin/ZParameterDouble.h"

#include "accelerate/vDSP.h"
#include "dsp/kernels/ZArrayGain.h"

namespace ZPrivate {

bool ZReadStoredDouble(const ZXmlItem& item, const ZStringT<60>& name, double& value) {
  // An absent attribute returns false and leaves value unchanged.
  if (!item.HasAttribute(name)) return false;
  value = item.GetAttribute().GetDouble();
  return true;
}

void ZFillPositions(float* out, int count, double start, double step) {
  if (count <= 0) return;
  // For example, start 0.2, step 0.01 and count 3 give 0.2, 0.21 and 0.22; steps below 1e-10 fill
  // the constant start.
  if (std::fabs(step) >= 1e-10) {
    ZArray_CopyIncreasing_FloatPtr(out, count, start, step);
  } else {
    const float value = float(start);
    vDSP_vfill(&value, out, 1, vDSP_Length(count));
  }
}

void ZStoreModulation(ZXmlStore& store, ZModulationProcessor& processor, const ZStringT<60>& identifier) {
  ZStringT<60> name("MOD");
  name << identifier;
  ZXmlItem& item = store.GetItem().GetSubItem(name);
  // Settings at their defaults leave no empty item behind, also when the
  // processor fails half-way.
  auto removeWhenEmpty = [&item] {
    if (item.GetAttributes().IsEmpty() && item.GetChildren().IsEmpty()) item.Delete();
  };
  try {
    ZXmlStore modulation(store, item);
    processor.Store(modulation);
  } catch (...) {
    removeWhenEmpty();
    throw;
  }
  removeWhenEmpty();
}

void ZPrepareModulationFlags(ZParameterDoubleBase& parameter, bool moved) {
  parameter.Ramp = moved ? 1 : 0;
  const ZModulationProcessor* processor = parameter.GetModulationProcessor();
  bool voice = false;
  bool constant = true;
  // Voice modulation needs an enabled processor with slots or with analog drift; constancy then
  // comes from IsConstantAlways.
  if (processor && processor->IsEnabled()) {
    if (processor->GetSlotCount() > 0) {
      voice = true;
      constant = processor->IsConstantAlways();
    } else if (processor->IsAnalogDriftEnabled()) {
      voice = true;
      constant = processor->IsConstantAlways();
    }
  }
  parameter.VoiceModulation = voice ? 1 : 0;
  parameter.ConstantModulation = constant ? 1 : 0;
  // A block is constant only when the value did not move and the modulation is constant: a moved
  // value gives 0.
  parameter.ConstantBlock = !moved && constant ? 1 : 0;
}

}  // namespace ZPrivate

#define ZPARAMETER_DOUBLE_DEFINE(V, T) template class ZParameterDoubleT<V, T>;
// Expands to one explicit instantiation per listed pair.
ZPARAMETER_DOUBLE_INSTANCES(ZPARAMETER_DOUBLE_DEFINE)
#undef ZPARAMETER_DOUBLE_DEFINE

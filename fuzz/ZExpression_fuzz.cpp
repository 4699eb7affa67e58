// Any text either parses into a tree that evaluates and is freed, or throws
// a ZException; nothing else (no fault, leak, deep recursion or other
// exception). Variables x, p1 and mp1 exist, as for a binding's formula.
// The same text as a macro control's "Expression" value-mode texts shows a
// value (or its parse error) and reads a typed value back within 0..1.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/ZException.h"
#include "core/ZString.h"
#include "data/ZBuffer.h"
#include "plugin/ZMultiParameter.h"
#include "plugin/modulation/ZExpression.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using ZExpression = ZExpressionT<double>;
  ZBuffer bytes;
  bytes.Attach(const_cast<uint8_t*>(data), static_cast<long long>(size));
  ZStringT<60> text;
  text.SetUTF8(bytes);

  ZExpression::Parameters parameters;
  static const char* const names[] = {"x", "p1", "mp1"};
  parameters.SetVariableCount(3);
  for (int i = 0; i < 3; ++i) {
    parameters.Names.Add(ZStringT<60>(names[i]));
    parameters.Values[i].Value = 0.25 * (i + 1);
    parameters.Values[i].Source = &parameters.Values[i].Value;
  }
  try {
    std::unique_ptr<ZExpression::Item> tree(ZExpression::Parse(text, parameters));
    if (!tree) std::abort();
    volatile double value = tree->Get(parameters);
    (void)value;
  } catch (const ZException&) {
  }

  static ZAudioPlugin* plugin = [] {
    ZPluginCreateParams params;
    params.Name = "Fuzz";
    auto* p = new ZAudioPlugin(params);
    p->CreateMultiParameters(1);
    p->InitializeParameters(1);
    p->SetSampleRate(48000);
    return p;
  }();
  ZAudioPlugin::ZMultiParameter& multi = *plugin->GetMultiParameters()[0];
  multi.ValueMode = ZMultiParameterValueMode::Expression;
  multi.VMExpression = text;
  multi.VMExpressionToValue = text;
  volatile int length = multi.GetRatioText(0.3).GetLength();
  (void)length;
  const double ratio = multi.ParseRatioText(text);
  if (!(ratio >= 0 && ratio <= 1)) std::abort();
  return 0;
}

#pragma once
// ZParameterTextByValueT: a continuous parameter whose texts can be handed
// to a proxy value (a crossover that splits by level shows its limits in
// dB while the stored log-frequency stays). The proxy is swapped and read
// under the parameter's own lock (waiting, recursive), so a host thread
// asking for a text never meets a proxy being replaced. Text calls may run
// on any thread; they allocate nothing beyond the proxy's own text work.
#include "core/ZLock.h"
#include "gui/values/ZValueTextByValue.h"
#include "gui/values/ZValueUnits.h"
#include "plugin/ZParameterDouble.h"

template <class V>
class ZParameterTextByValueT : public ZParameterDoubleT<ZValueParameterTextByValueT<V>, double> {
  using Base = ZParameterDoubleT<ZValueParameterTextByValueT<V>, double>;

public:
  ZParameterTextByValueT() {
    this->Value.Owner = this;
    this->Value.ProxyLock = &Lock;
    this->Value.Proxy = nullptr;
  }

  // Null restores the value's own texts. Waits for text readers.
  void SetProxy(ZValue* proxy) {
    ZLockerT<1> locker(Lock, true, 1);
    this->Value.Proxy = proxy;
  }
  ZValue* GetProxy() {
    ZLockerT<1> locker(Lock, true, 1);
    return this->Value.Proxy;
  }

  ZStringT<60> GetParameterValueText() override {
    ZLockerT<1> locker(Lock, true, 1);
    if (ZValue* proxy = this->Value.Proxy) return proxy->GetRatioText(this->Value.GetRatio());
    return this->Value.GetText_();
  }
  ZStringT<60> GetParameterValueTextFrom01(double position) override {
    ZLockerT<1> locker(Lock, true, 1);
    if (ZValue* proxy = this->Value.Proxy) return proxy->GetRatioText(position);
    return this->Value.GetRatioText(position);
  }
  double ParseParameterValueText(const ZStringT<60>& text) override {
    ZLockerT<1> locker(Lock, true, 1);
    if (ZValue* proxy = this->Value.Proxy) return proxy->ParseRatioText(text);
    return this->Value.ParseRatioText(text);
  }

  ZLock Lock;
};

extern template class ZParameterDoubleT<ZValueParameterTextByValueT<ZValueFrequencyLog>, double>;
extern template class ZParameterTextByValueT<ZValueFrequencyLog>;

#pragma once
// ZValueTextByValueT and ZValueParameterTextByValueT: values whose texts can
// be handed to a proxy value.
#include "core/ZLock.h"
#include "gui/values/ZValueNumber.h"

class ZParameter;

// V whose texts all go through its ratio, and through a proxy value when one
// is set: the proxy shows and parses the same 0..1 ratio in its own unit,
// so the stored value and the host ratio never change with the proxy. The
// proxy is read under ProxyLock (waiting; null = unguarded); the owner
// replaces it under the same lock. Any thread.
template <class V>
class ZValueTextByValueT : public V {
public:
  using V::V;

  virtual ZValue* GetProxy() const { return Proxy; }
  virtual ZSynchronizer* GetCurrentProxyLock() const { return ProxyLock; }

  ZStringT<60> GetText_() const override {
    return GetRatioText(this->Min == this->Max ? 0.0 : this->GetRatio());
  }
  // A text reading as no valid position gives ratio 0 (the minimum). True
  // when it wrote, also when the range then took the value back.
  bool SetText_(const ZStringT<60>& text) override {
    return this->WriteValue(this->ToStored(this->RatioToValue(ParseRatioText(text))));
  }
  ZStringT<60> GetRatioText(double ratio) const override {
    ZLockerT<1> locker(GetCurrentProxyLock(), true, 1);
    if (ZValue* proxy = GetProxy()) return proxy->GetRatioText(ratio);
    return V::GetRatioText(ratio);
  }
  double ParseRatioText(const ZStringT<60>& text) const override {
    ZLockerT<1> locker(GetCurrentProxyLock(), true, 1);
    if (ZValue* proxy = GetProxy()) return proxy->ParseRatioText(text);
    return V::ParseRatioText(text);
  }

  ZSynchronizer* ProxyLock = nullptr;
  ZValue* Proxy = nullptr;
};

// The value embedded in a parameter: the proxy and its lock belong to the
// owning parameter (set by it when it is made).
template <class V>
class ZValueParameterTextByValueT : public ZValueTextByValueT<V> {
public:
  using ZValueTextByValueT<V>::ZValueTextByValueT;

  ZValue* GetProxy() const override { return this->Proxy; }
  ZSynchronizer* GetCurrentProxyLock() const override { return this->ProxyLock; }

  ZParameter* Owner = nullptr;
};

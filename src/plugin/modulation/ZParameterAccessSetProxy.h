#pragma once
// The host faces of a binding set: 24 parameter proxies, one for each of
// the range values "Value", "MaxValue" and "Range" of the set's first eight
// bindings, named "Parameter 1 Value" ... "Parameter 8 Range". A host
// automates the range of the third binding through them, whatever binding
// currently sits there; without a binding at that position a proxy gives
// its neutral fallback.
//
// Set is the binding set: it has Bindings (a list of binding pointers) and
// its bindings answer GetRangeParameter(kind). The proxies forward under the
// set's lock (ZParameterProxy). Built and destroyed on the main thread.
#include <memory>

#include "core/ZStringFormatter.h"
#include "plugin/modulation/ZParameterProxy.h"

template <class Set>
class ZParameterAccessSetProxyT : public ZParameterProxy {
public:
  enum Kind : int32 { KindValue = 0, KindMaxValue = 1, KindRange = 2 };

  // The binding's range parameter; null without owner or binding.
  ZParameter* GetProxy() override {
    if (!Owner || Index < 0 || Index >= Owner->Bindings.GetCount()) return nullptr;
    return Owner->Bindings[Index]->GetRangeParameter(Kind);
  }

  Set* Owner = nullptr;  // not owned
  int32 Index = 0;       // binding index 0..7
  int32 Kind = KindValue;
};

template <class Set>
class ZParameterAccessSetProxiesT {
public:
  static constexpr int Groups = 8;
  static constexpr int Kinds = 3;
  // The version tag of the proxies of groups 5 to 8, registered later than
  // the first four.
  static constexpr int LaterVersion = 120000;
  using Proxy = ZParameterAccessSetProxyT<Set>;

  // Names the proxies and points them at the set and its lock; those of
  // groups 5 to 8 get the later version and are not counted for the host.
  ZParameterAccessSetProxiesT(Set& owner, ZSynchronizer* lock) {
    static const char* const kinds[Kinds] = {"Value", "MaxValue", "Range"};
    for (int g = 0; g < Groups; ++g) {
      for (int k = 0; k < Kinds; ++k) {
        Proxy& p = Proxies[g][k];
        p.Name = ZStringFormatter("Parameter {0} ").arg(g + 1).GetString();
        p.Name << ZStringT<60>(kinds[k]);
        p.Owner = &owner;
        p.ProxyLock = lock;
        p.Index = g;
        p.Kind = k;
        if (g >= 4) {
          p.SetVersion(LaterVersion);
          p.SetSetting(ZParameter::HostVisible, false);
        }
      }
    }
  }
  ZParameterAccessSetProxiesT(const ZParameterAccessSetProxiesT&) = delete;
  ZParameterAccessSetProxiesT& operator=(const ZParameterAccessSetProxiesT&) = delete;

  Proxy& Get(int i) { return Proxies[i / Kinds][i % Kinds]; }
  static constexpr int Count = Groups * Kinds;

  Proxy Proxies[Groups][Kinds];
};

// The set's parameter update: with the proxies wanted (the set keeps its
// ranges or automation-compatibility mode is on) they are built when
// missing; otherwise they are destroyed when present. True when the set of
// host parameters changed.
template <class Set>
bool ZUpdateParameterSetProxies(std::unique_ptr<ZParameterAccessSetProxiesT<Set>>& proxies, bool wanted, Set& owner,
                                ZSynchronizer* lock) {
  if (wanted) {
    if (proxies) return false;
    proxies = std::make_unique<ZParameterAccessSetProxiesT<Set>>(owner, lock);
    return true;
  }
  if (!proxies) return false;
  proxies.reset();
  return true;
}

// The set's assignability check: only while rangesEnabled is set and the
// proxies exist, the flag is cleared and set again when the top-level
// plug-in reports any of the 24 proxies as bound (to a macro control, LFO,
// controller or the parameter lock).
template <class Set, class Plugin>
void ZDetectAssignableProxies(ZParameterAccessSetProxiesT<Set>* proxies, bool& rangesEnabled, Plugin* top) {
  if (!rangesEnabled || !proxies) return;
  rangesEnabled = false;
  if (!top) return;
  for (int i = 0; i < ZParameterAccessSetProxiesT<Set>::Count; ++i) {
    if (top->IsParameterAttached(proxies->Get(i))) {
      rangesEnabled = true;
      return;
    }
  }
}

#pragma once
// A plug-in object with a parameter registry and nothing else, for tests of
// the parameter sets: lists its records' identifiers and answers the
// attachment test from a set of parameters the test chooses. Also a counter
// of notification events.
#include <set>
#include <string>
#include <vector>

#include "plugin/ZAudioPluginBase.h"
#include "support/ZStringTest.h"

class ZTestRegistryPlugin : public ZAudioPluginBase {
public:
  void LoadUpdate() override {}
  void LoadUpdateGUI() override {}
  bool IsParameterAttached(ZParameter& parameter) override { return Attached.count(&parameter) != 0; }

  // The identifiers of the records, in order.
  std::vector<std::u16string> Registered() {
    std::vector<std::u16string> names;
    for (int i = 0; i < GetAutomatonCount(); ++i) names.push_back(U16(GetParameterID(i)));
    return names;
  }

  // Parameters a binding, modulator or controller targets.
  std::set<ZParameter*> Attached;
};

// Counts the executions of the events it is added to.
class ZTestNotifyCounter : public ZEventTarget {
public:
  void OnNotify(ZOnNotifyParams&) { ++Count; }
  int Count = 0;
};

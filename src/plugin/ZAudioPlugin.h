#pragma once
// ZAudioPlugin: the plug-in object that modules, the product class and
// sub-plug-ins derive from. The processing road, set-up and the nested
// modulation objects come with the plug-in core; so far it adds the link to
// a hosting parent plug-in.
#include "plugin/ZAudioPluginBase.h"

class ZAudioPlugin : public ZAudioPluginBase {
public:
  // A macro control (multiparameter) driving other parameters.
  class ZMultiParameter;

  ZAudioPlugin() = default;
  explicit ZAudioPlugin(const ZPluginCreateParams& params) : ZAudioPluginBase(params) {}
  ~ZAudioPlugin() override;

  void LoadUpdate() override {}
  void LoadUpdateGUI() override {}

  // The plug-in that hosts this one, or null.
  ZAudioPlugin* GetParentPlugin() const { return mParentPlugin; }
  void SetParentPlugin(ZAudioPlugin* parent) { mParentPlugin = parent; }
  // The plug-in identifiers from the root plug-in down to this one, joined
  // with " - ".
  ZStringT<60> GetIDUpToRootPlugin() const;

private:
  ZAudioPlugin* mParentPlugin = nullptr;
};

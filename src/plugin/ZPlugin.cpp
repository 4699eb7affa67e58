/*
 * Sets up a plug-in's identity from its creation parameters and saves or loads its parameters
 * through a ZXmlStore, either every Stored one in list order or one group block. Both paths call
 * StoreNewParameterIDs first, then hand the store to each parameter's own Store.
 */
#include "plugin/ZPlugin.h"

#include "core/ZModule.h"
#include "data/ZXmlStore.h"
#include "plugin/ZParameter.h"

ZPluginCreateParams::ZPluginCreateParams(const ZStringT<60>& name, const ZStringT<60>& text)
    : Module(ZGetModuleByID(name)), Name(name), Text(text) {}

ZPlugin::ZPlugin(const ZPluginCreateParams& params) : mCreateParams(params) {
  InitializePluginID(params.Name, ZStringT<60>());
  // InitializePluginID empties the second text, so Text is copied only after that call.
  mPluginText = params.Text;
}

ZPlugin::~ZPlugin() = default;

void ZPlugin::InitializePluginID(const ZStringT<60>& identifier, const ZStringT<60>& text) {
  mPluginID = identifier;
  mPluginName = identifier;
  mVisualName = identifier;
  mShortName = identifier;
  mDataName = identifier;
  mPluginText = text;
}

void ZPlugin::DestroyPlugin() { mParameters.Clear(0, 1); }

void ZPlugin::Store(ZXmlStore& store) {
  store.StoreNewParameterIDs();
  // A parameter's Store may change the list (a group rebuilding its
  // members), so the count is read on every pass.
  for (int i = 0; i < mParameters.GetCount(); ++i) {
    ZParameterWithGUI* parameter = mParameters[i];
    if (parameter->GetSetting(ZParameter::Stored)) parameter->Store(store, false);
  }
}

bool ZPlugin::StoreGroup(ZParameterWithGUI& group, ZXmlStore& store) {
  store.StoreNewParameterIDs();
  int index = -1;
  for (int i = 0; i < mParameters.GetCount(); ++i)
    if (mParameters[i] == &group) {
      index = i;
      break;
    }
  if (index < 0) return false;
  const bool genericBlock = group.GetSetting(ZParameter::GenericGroupStore);
  auto store1 = [&](ZParameterWithGUI& parameter) {
    // A member stores generically only when the group and that member both carry
    // GenericGroupStore.
    parameter.Store(store, genericBlock && parameter.GetSetting(ZParameter::GenericGroupStore));
  };
  store1(group);
  // The count is read again on each pass, as in Store.
  for (int i = index + 1; i < mParameters.GetCount(); ++i) {
    ZParameterWithGUI& member = *mParameters[i];
    // A group of type 7 without SectionStart stays inside the block and is stored as an ordinary
    // member.
    if (member.GetParameterType() == 7 && member.GetInterfaceSetting(ZParameterWithGUI::SectionStart)) break;
    store1(member);
  }
  return true;
}

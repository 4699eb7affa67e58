// The context menu of a parameter's control: its entries, showing it and
// performing the chosen entry (also for the host's own menu).
#include "editor/ZPluginWindow.h"
#include "gui/ZContent.h"
#include "gui/dialogs/ZInfoDialog.h"
#include "gui/views/ZMenu.h"
#include "gui/stml/ZSTML.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameter.h"

namespace {
// The edited value to its default, and the processing value along when
// the edited one changed: at once, without a ramp or a report to the host.
void ResetToDefault(ZParameter& parameter) {
  ZPlugin* owner = parameter.GetPlugin();
  ZLockerT<1> state(owner ? &owner->GetStateLock() : nullptr, true, 1);
  const double value = parameter.GetParameterDefaultValue();
  if (parameter.SetParameterEdited(value)) parameter.SetParameterProcessing(value);
}
}  // namespace

void ZAudioPlugin::GetParameterRClickMenu(int index, ZList<ZPluginMenuItem, 0>& items) {
  items.Add(new ZPluginMenuItem{ZStringT<60>("Default value"), ZStringT<60>("Resets the parameter to its default value."),
                                ZStdIcon::reset, MenuDefaultValue});
  ZParameter* parameter = GetParameter(index);
  if (parameter && !parameter->GetHelpMessage().IsEmpty())
    items.Add(new ZPluginMenuItem{ZStringT<60>("Help"), ZStringT<60>("Displays information about the parameter."),
                                  ZStdIcon::help, MenuHelp});
}

bool ZAudioPlugin::ProcessParameterRClick(int index, ZControl& control) {
  ZList<ZPluginMenuItem, 0> items;
  GetParameterRClickMenu(index, items);
  ZMenu menu(control, ZStringT<60>());
  for (const ZPluginMenuItem* item : items) {
    if (item->Id < 0)
      menu.AddSeparator();
    else
      menu.AddItem(new ZMenuItem(item->Text, item->HelpText, item->Icon, item->Id));
  }
  menu.DoModal();
  const long long chosen = menu.Result;
  // An id the entries cannot have (a closed menu) performs nothing.
  ProcessParameterRClickMenu(index, chosen >= 0 && chosen <= 0x7fffffff ? int(chosen) : -1, &menu);
  return true;
}

void ZAudioPlugin::ProcessParameterRClickMenu(int index, int id, ZMenu* menu) {
  (void)menu;
  ZAutomaton* record = GetAutomaton(index);
  if (!record) return;
  if (id == MenuDefaultValue) {
    ZParameter* start = record->Parameter;
    if (ZParameter* own = GetParameter(record->HostIndex)) ResetToDefault(*own);
    // The ring of linked parameters, once round. A chain that runs into a
    // loop without coming back is left when a half-speed walker meets it.
    ZParameter* slow = start;
    bool advance = false;
    for (ZParameter* linked = start->GetNextLinkedParameter(); linked && linked != start;
         linked = linked->GetNextLinkedParameter()) {
      if (GetParameterIndex(*linked) >= 0) ResetToDefault(*linked);
      if (advance) slow = slow->GetNextLinkedParameter();
      advance = !advance;
      if (linked == slow) break;
    }
  } else if (id == MenuHelp) {
    ZControl* control = GetEditorWindow() ? static_cast<ZControl*>(GetEditorWindow()) : GetSecondEditorControl();
    if (!control) return;
    ZStringT<60> text(ZControl::HelpInfoTemplate);
    text << record->Parameter->GetHelpMessage();
    auto* stml = new ZSTML;
    stml->Load(text);
    ZContent content;
    content.GetData().SetSTML(stml);
    ZShowInfo(*control, content, ZStringT<60>("Help"));
  }
}

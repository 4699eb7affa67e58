// The custom editor's context menu: its rows from the definition, the fixed
// commands and the global options, and what each row does.
#include <memory>
#include <vector>

#include "core/ZBuildConstants.h"
#include "core/ZException.h"
#include "core/ZStringFormatter.h"
#include "data/ZFile.h"
#include "data/ZPathFormat.h"
#include "editor/ZCustomEditor.h"
#include "gui/ZContent.h"
#include "gui/dialogs/ZFileDialog.h"
#include "gui/dialogs/ZInfoDialog.h"
#include "gui/stml/ZDocumentation.h"
#include "gui/style/ZWindowsModule.h"
#include "gui/views/ZMenu.h"
#include "plugin/ZCustomPresetEditor.h"
#include "plugin/ZMultiParameter.h"

namespace {

using ZMulti = ZAudioPlugin::ZMultiParameter;

// The index into this table is also the menu id of the size row: FillContextMenu gives the rows
// the ids 0 to 4, and PerformContextMenu reads the percentage back with ZEditorSizes[id]. A sixth
// size would need both loop bound and the id test there raised, and the id 5 free of other
// commands.
constexpr int ZEditorSizes[5] = {50, 75, 100, 150, 200};
// Runs parallel to ZEditorSizes, entry by entry, so both tables must keep the same order and
// length.
constexpr ZStdIcon::Enum ZEditorSizeIcons[5] = {ZStdIcon::zoomout, ZStdIcon::zoomout, ZStdIcon::zoomdefault,
                                                ZStdIcon::zoomin, ZStdIcon::zoomin};

// What the documentation page says of the menu.
constexpr char ZContextMenuHelp[] =
    "<name>Context menu</name> opens with a right click on the editor. The rows at the top switch the "
    "oversampling and the macro controls the product offers here; then come the editor sizes, the settings "
    "through the clipboard, a screenshot of the editor, the product's web pages, support mail and presets "
    "folder, and the global options of the user interface.";

constexpr char ZPresetWindowHelp[] =
    "<name>Presets</name> opens with a click on the preset name. The left list holds the preset folders, the "
    "right one the presets of the selected folder: <control>Load</control>, <control>New</control>, "
    "<control>Replace</control> and <control>Delete</control> act on the selected preset, <control>New</control> "
    "under the folders makes a folder.";

// Makes a row whose id is the only link to its action: the menu reports it as Result and
// PerformContextMenu turns it into a command.
ZMenuItem* ZRow(const char* text, ZStdIcon::Enum icon, int64 id) {
  return new ZMenuItem(ZStringT<60>(text), icon, id, 0);
}

ZMenuItem* ZRow(const ZStringT<60>& text, ZStdIcon::Enum icon, int64 id) { return new ZMenuItem(text, icon, id, 0); }

ZStdIcon::Enum ZTick(bool on) { return on ? ZStdIcon::checkboxon : ZStdIcon::checkboxoff; }

// Whether the vendor has a web site yet (the build's address is no placeholder).
bool HasSite() { return !ZIsPlaceholderAddress(ZStringT<60>(ZCompanyWWW)); }

// The plug-in is asleep for the status row as the processing road decides
// it (the global switch is the row's own condition).
bool ZIsAsleep(const ZAudioPlugin& plugin) {
  // A plug-in without a parent needs only the first three conditions; one that sits inside another
  // must also carry the option for sleeping there.
  return plugin.Settings.SleepOnSilence != 0 && plugin.IsSleeping() &&
         plugin.HasOption(ZAudioPlugin::OptionSleepOnSilenceAvailable) &&
         (!plugin.GetParentPlugin() || plugin.HasOption(ZAudioPlugin::OptionSleepOnSilenceInsidePlugin));
}

}  // namespace

// Builds the rows from the current state, so it has to run anew for each opening. The caller must
// keep multis as filled here and hand it to PerformContextMenu, because the ids of the macro rows
// are positions in that vector. Without custom plug-in data the rows from the definition and their
// separator are left out, and the rest still appears.
void ZAudioPlugin::ZCustomEditor::FillContextMenu(ZMenu& menu, std::vector<ZMultiParameter*>& multis) {
  ZCustomPluginData* data = Plugin->GetCustomPluginData();
  ZList<ZMulti, 0>& all = Plugin->GetMultiParameters();
  bool definitionRows = false;
  if (data) {
    for (const ZStringT<60>& target : ZEditorDefinition(data->Definition).GetMenuTargets()) {
      if (ZDefinitionTextEquals(target, "oversampling")) {
        const int current = data->Oversampling.GetValue();
        menu.AddItem(ZRow("Oversampling OFF", ZTick(current == 0), MenuOversampling));
        // The row's id carries the exponent, not the factor: n = 3 reads "8x" and gets the id
        // MenuOversampling + 3. The bound of 31 keeps 1 << n within an int when PerformContextMenu
        // computes the factor.
        for (int n = 1; n <= data->Oversampling.Max && n < 31; ++n)
          menu.AddItem(ZRow(ZStringFormatter(ZStringT<60>("Oversampling {0}x")).arg(int64(1) << n).GetString(),
                            ZTick(n == current), MenuOversampling + n));
        definitionRows = true;
        continue;
      }
      // Only the number of an existing macro control makes a row.
      if (target.IsEmpty() || !ZIsNumericTarget(target)) continue;
      const int number = ZReadDefinitionInt(target);
      // Numbers in the definition count from 1, the list from 0: with four macro controls "4"
      // takes all[3], while "0" and "5" are skipped without a message.
      if (number < 1 || number > all.GetCount()) continue;
      ZMulti& multi = *all[number - 1];
      // The id holds the position in multis, taken before the push_back below, and not the
      // control's number. With the targets "3" and "1" the rows get MenuMultiParameter + 0 and +
      // 1, and multis holds all[2] and all[0]. The two lines must stay in this order.
      menu.AddItem(ZRow(multi.Name, ZTick(multi.GetEditedValue() >= 0.5), MenuMultiParameter + int64(multis.size())));
      multis.push_back(&multi);
      definitionRows = true;
    }
  }
  if (definitionRows) menu.AddSeparator();

  for (int i = 0; i < 5; ++i)
    menu.AddItem(ZRow(ZStringFormatter(ZStringT<60>("{0}%")).arg(ZEditorSizes[i]).GetString(), ZEditorSizeIcons[i], i));
  menu.AddItem(ZRow("Copy settings", ZStdIcon::clipboardcopy, MenuCopySettings));
  menu.AddItem(ZRow("Paste settings", ZStdIcon::clipboardpaste, MenuPasteSettings));
  menu.AddItem(ZRow("Save screenshot", ZStdIcon::save, MenuScreenshot));
  menu.AddSeparator();
  // A placeholder address is said to be none, and its row opens nothing.
  menu.AddItem(ZRow(HasSite() ? "WWW" : "WWW: there is no web site yet", ZStdIcon::www, MenuWWW));
  menu.AddItem(ZRow("Documentation", ZStdIcon::help, MenuHelp));
  const bool support = !ZIsPlaceholderAddress(GetSupportAddress());
  menu.AddItem(ZRow(support ? "Contact support" : "Contact support: there is no support address yet", ZStdIcon::mail,
                    MenuEmail));
  menu.AddItem(ZRow("Open presets folder", ZStdIcon::directory, MenuPresetsFolder));
  menu.AddItem(ZRow(ZStringT<60>("Version: ") << ZStringT<60>(ZVersion), ZStdIcon::www, MenuVersion));
  menu.AddSeparator();
  menu.AddItem(ZRow("GPU acceleration", ZTick(ZWindows::EnableGPU != 0), MenuGPU));
  // The status row depends on both the plug-in's option and the global switch, so ZIsAsleep need
  // not test the switch itself.
  if (Plugin->HasOption(OptionSleepOnSilenceAvailable)) {
    const bool sleep = ZWindows::PluginSleepOnSilence.load(std::memory_order_relaxed);
    menu.AddItem(ZRow("Intelligent sleep on silence", ZTick(sleep), MenuSleepOnSilence));
    if (sleep)
      menu.AddItem(ZRow(ZStringT<60>("Current status: ") << ZStringT<60>(ZIsAsleep(*Plugin) ? "Disabled" : "Active"),
                        ZStdIcon::signal, MenuSleepStatus));
  }
  menu.AddItem(ZRow("Tablet mode", ZTick(ZWindows::EnableTabletMode), MenuTabletMode));
}

// Sorts the id by ranges, from the sizes at 0 to 4 to the two open-ended ranges, and leaves the
// fixed commands to the switch. Oversampling is tested before the macro controls, so
// MenuOversampling must lie above every macro id, and the fixed commands must lie between 4 and
// MenuMultiParameter. A negative id does nothing.
void ZAudioPlugin::ZCustomEditor::PerformContextMenu(int64 id, const std::vector<ZMultiParameter*>& multis) {
  if (id < 0) return;
  if (id <= 4) {
    ZWindowSystem* system = GetWindowSystem();
    // The factor 0.005 is a percentage halved, so the background counts as twice the size of the
    // editor at 100%. A background 1600 wide gives 1600 * 0.005 * 100 = 800 at a DPI factor of 1,
    // and its full 1600 at 200%. Without a window system the DPI factor is taken as 1.
    const double f = (system ? system->GetDPIFactor(*this) : 1.0) * 0.005 * ZEditorSizes[id];
    const ZVector2DT<int> b = GetBackgroundSize();
    SetSize(ZVector2DT<int>(ZCustomRound(b.x * f), ZCustomRound(b.y * f)));
    return;
  }
  if (id >= MenuOversampling) {
    ZCustomPluginData* data = Plugin->GetCustomPluginData();
    if (!data) return;
    const int n = int(id - MenuOversampling);
    // Stored without the value's change event: the plug-in is set below.
    if (data->Oversampling.GetValue() != n) data->Oversampling.Storage.Set(n);
    // The factor is set before the latency is worked out, so that the update sees the new one.
    // Choosing the row already ticked runs both calls again.
    Plugin->SetOversamplingFactor(1 << n);
    Plugin->SetupAndUpdateLatency();
    return;
  }
  if (id >= MenuMultiParameter) {
    const size_t k = size_t(id - MenuMultiParameter);
    if (k >= multis.size()) return;
    ZMulti& multi = *multis[k];
    ZParameter& parameter = multi.ValueParameter;
    // Toggles around the same 0.5 that decides the tick in FillContextMenu, then clamps to the
    // parameter's range. With a range of 0 to 0.8 a value of 0.3 becomes 0.8, and the next click
    // brings it back to 0.
    double value = multi.GetEditedValue() < 0.5 ? 1.0 : 0.0;
    const double lo = double(multi.ValueParameter.Value.Min), hi = double(multi.ValueParameter.Value.Max);
    if (value < lo) value = lo;
    if (value > hi) value = hi;
    // As an edit from the macro control's own control.
    multi.SetValueAndEdited(value);
    parameter.NotifyChanged(true, false, true);
    return;
  }
  switch (id) {
    case MenuWWW:
      // The row stays in the menu without a site, so the condition that chose its text is tested
      // again here.
      if (!HasSite()) break;
      ZFile::ExecuteWWW(ZStringFormatter(ZStringT<60>("{0}/{1}/"))
                            .arg(ZStringT<60>(ZCompanyWWW))
                            .arg(Plugin->GetPluginName())
                            .GetString());
      break;
    case MenuHelp: WWWHelp(); break;
    case MenuEmail:
      if (!ZIsPlaceholderAddress(GetSupportAddress())) Email();
      break;
    case MenuPresetsFolder:
      ZFile::ExecuteFile(Plugin->GetCustomPresetsPath(ZStringT<60>(), 0), nullptr, ZStringT<60>(), 0, 0);
      break;
    case MenuVersion:
      // Only the page is opened: the program itself asks nothing.
      ZFile::ExecuteWWW(ZStringFormatter(ZStringT<60>("{0}/{1}/version-check?v={2}"))
                            .arg(ZStringT<60>(ZCompanyWWW))
                            .arg(Plugin->GetPluginName())
                            .arg(ZStringT<60>(ZVersion))
                            .GetString());
      break;
    case MenuScreenshot: {
      ZBitmap picture;
      // The picture is taken before the file dialog opens, so it shows the editor as it was when
      // the row was chosen.
      GenerateScreenshot(picture);
      ZFileFilter filter;
      filter.Add(ZStringT<60>("PNG files"), ZStringT<60>("png"));
      ZStringT<60> path = ZFileDialog::ShowSystemFileDialog(*this, 1, ZStringT<60>("Save screenshot"), &filter);
      if (path.IsEmpty()) break;
      // Only a name without an extension is completed: "shot" becomes "shot.png", while a name
      // that has one is kept as typed.
      if (ZPathFormat<0>::ExtractExtension(path).IsEmpty()) path = ZPathFormat<0>::ChangeExtension(path, ZStringT<60>("png"));
      picture.SavePNG(path);
      break;
    }
    case MenuCopySettings: CopySettingsToClipboard(); break;
    case MenuPasteSettings: PasteSettingsFromClipboard(); break;
    case MenuGPU:
      // A number rather than a flag: any value but 0 counts as on and goes to 0, and switching on
      // always sets 2.
      ZWindows::EnableGPU = ZWindows::EnableGPU == 0 ? 2 : 0;
      ZWindows::StoreGPUSettings();
      break;
    case MenuSleepOnSilence:
      ZWindows::PluginSleepOnSilence.store(!ZWindows::PluginSleepOnSilence.load(std::memory_order_relaxed),
                                           std::memory_order_relaxed);
      ZWindows::StoreGPUSettings();
      break;
    case MenuTabletMode:
      ZWindows::EnableTabletMode = !ZWindows::EnableTabletMode;
      ZWindows::StoreGPUSettings();
      break;
    default: break;  // the status row
  }
}

void ZAudioPlugin::ZCustomEditor::OnRightClick(ZOnNotifyParams&) {
  try {
    // The menu outlives DoModal because Result is read from it afterwards. The whole course from
    // filling to performing lies in the try block, so a ZException from a command also ends in the
    // error box.
    std::unique_ptr<ZMenu> menu(new ZMenu(*this, ZStringT<60>()));
    std::vector<ZMultiParameter*> multis;
    FillContextMenu(*menu, multis);
    menu->DoModal();
    PerformContextMenu(menu->Result, multis);
  } catch (const ZException& e) {
    ZShowError(*this, ZContent(e.GetMessage()), ZStringT<60>());
  }
}

void ZAudioPlugin::ZCustomEditor::OnRightClick(ZOnClickParams& params) {
  ZOnNotifyParams notify(params.Control, params.Data);
  OnRightClick(notify);
}

void ZAudioPlugin::ZCustomEditor::ForwardGenerateDoc(ZDocumentationContext& context) {
  ZPluginWindow::ForwardGenerateDoc(context);
  DocumentHiddenControls(context);
  // Named, so that its picture has a file name of its own.
  std::unique_ptr<ZMenu> menu(new ZMenu(*this, ZStringT<60>("ContextMenu")));
  // Needed only as FillContextMenu's output; no command is performed here.
  std::vector<ZMultiParameter*> multis;
  FillContextMenu(*menu, multis);
  menu->SetHelpMessage(ZStringT<60>(ZContextMenuHelp));
  menu->GenerateDocWindow(context, ZStringT<60>("ContextMenu"), 1);
  // The menu window is destroyed before the preset window is made.
  menu.reset();
  // The window the preset name opens, in the product's skin like the menu.
  ZCustomPresetEditor presets(*this, *Plugin, ZStringT<60>());
  presets.SetHelpMessage(ZStringT<60>(ZPresetWindowHelp));
  presets.GenerateDocWindow(context, ZStringT<60>("Presets"), 1);
}

// Documents child controls that are hidden now but have help text, by showing each in turn in the
// live window and taking a screenshot. It needs a real system window, and returns without one.
void ZAudioPlugin::ZCustomEditor::DocumentHiddenControls(ZDocumentationContext& context) {
  ZWindowSystem* system = GetWindowSystem();
  ZControl& window = *GetTopWindow();
  if (!system || !window.HasSystemWindow) return;
  // The comparisons are strict, so controls that merely touch do not overlap: one at x = 0 with a
  // width of 100 and one at x = 100 can both stay. Positions are comparable because both are
  // children of this editor.
  auto overlap = [](const ZControl& a, const ZControl& b) {
    const ZVector2DT<int> sa = a.GetEffectiveSize(), sb = b.GetEffectiveSize();
    return a.Pos.x < b.Pos.x + sb.x && b.Pos.x < a.Pos.x + sa.x && a.Pos.y < b.Pos.y + sb.y && b.Pos.y < a.Pos.y + sa.y;
  };
  for (int i = 0; i < Children.GetCount(); ++i) {
    ZControl& hidden = *Children[i];
    const ZVector2DT<int> size = hidden.GetEffectiveSize();
    if (!hidden.Documented || hidden.ExcludedFromDocumentation || hidden.HelpMessage.IsEmpty() ||
        hidden.IsShownUpToWindow() || size.x <= 0 || size.y <= 0)
      continue;
    // As its mode shows it: in the place of the documented controls it
    // shares, which step aside meanwhile.
    std::vector<ZControl*> aside;
    for (int j = 0; j < Children.GetCount(); ++j) {
      ZControl& other = *Children[j];
      if (&other != &hidden && other.Documented && other.IsShownUpToWindow() && overlap(other, hidden))
        aside.push_back(&other);
    }
    ZBitmap shot;
    // Undoes the changes at the end of each pass, also when an exception leaves it. It is declared
    // after shot and so destroyed first, which takes the context's pointer off the bitmap before
    // that dies.
    struct Restore {
      ZControl& Hidden;
      std::vector<ZControl*>& Aside;
      ZDocumentationContext& Context;
      ZBitmap* Screenshot;
      std::vector<bool> Enabled;
      ~Restore() {
        Context.Screenshot = Screenshot;
        Hidden.Hide();
        for (size_t k = 0; k < Aside.size(); ++k) {
          Aside[k]->SetEnabled(Enabled[k]);
          Aside[k]->Show();
        }
      }
    } restore{hidden, aside, context, context.Screenshot, {}};
    // Disabled too: the skin draws a disabled control not at all.
    for (ZControl* c : aside) {
      // The state is recorded before it is changed, in the order of aside, because the destructor
      // pairs the two lists by index.
      restore.Enabled.push_back(c->IsEnabled());
      c->SetEnabled(false);
      c->Hide();
    }
    hidden.Show();
    // Painted anew: the window's last frame still shows the others.
    window.Invalidate();
    window.Update();
    system->GetScreenshot(window, shot);
    context.Screenshot = &shot;
    // A control of the editor's section, as the shown ones are.
    ++context.SectionLevel;
    hidden.GenerateDoc_(context, ZStringT<60>());
    --context.SectionLevel;
  }
  // The last restore only changed the controls' states, so the window is painted once more to show
  // them.
  window.Invalidate();
  window.Update();
}

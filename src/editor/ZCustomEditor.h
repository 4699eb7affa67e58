#pragma once
// ZAudioPlugin::ZCustomEditor: the skinned editor a product builds from its
// definition document. For now a recorded stand-in: Load reads the root
// and layout keys through the definition reader and lists the targets of
// the layout's "control" elements, then of the root's "menu" elements; the
// plug-in editor builds the controls here. The command handlers and the
// settings exchange act on the plug-in in full.
//
// User-interface thread: every member runs inside the event dispatch of the
// control that raised it, or under the caller's own catch.
#include "core/ZStringList.h"
#include "data/ZXmlItem.h"
#include "editor/ZEditorDefinition.h"
#include "editor/ZPluginWindow.h"
#include "plugin/ZCustomPluginData.h"

class ZAudioPlugin::ZCustomEditor : public ZAudioPlugin::ZPluginWindow {
public:
  ZCustomEditor(ZControl& parent, const ZStringT<60>& name, ZAudioPlugin& plugin, bool flag)
      : ZPluginWindow(parent, name, plugin), Flag(flag) {}

  // Without an item, the plug-in's definition (nothing without one).
  // Throws what the definition reader throws.
  void Load(ZXmlItem* item = nullptr) {
    if (!item) {
      ZCustomPluginData* data = Plugin->GetCustomPluginData();
      if (!data) return;
      item = &data->Definition;
    }
    const ZEditorDefinition definition(*item);
    const ZEditorRootKeys& keys = definition.GetRootKeys();
    (void)keys;
    LayoutNumber = definition.ReduceLayoutNumber(LayoutNumber);
    Layout = ZEditorDefinition::ReadLayoutKeys(definition.GetLayout(LayoutNumber));
    Targets.Clear(0, 1);
    for (ZXmlItem* control : ZEditorDefinition::GetControls(definition.GetLayout(LayoutNumber)))
      Targets.Add(ZEditorDefinition::ReadControl(*control).Target);
    for (const ZStringT<60>& target : definition.GetMenuTargets()) Targets.Add(target);
    ++LoadCount;
  }

  // --- Settings exchange: the main preset as one "$" base-64 text line.
  // Each asks for a ".settings" file through the modal file dialog
  // "SaveSettings" and ends doing nothing when it is not confirmed. Copy
  // replaces the file; paste reads any document form and applies it like a
  // preset. File, document and plug-in failures pass as ZException; a
  // failure before the preset is applied changes nothing.
  void CopySettings();
  void PasteSettings();
  // The same text through the system clipboard (no line end); an empty
  // clipboard pastes an empty document. Failures pass as ZException.
  void CopySettingsToClipboard();
  void PasteSettingsFromClipboard();

  // --- Commands. The addresses come from the definition root: "www",
  // "wwwhelp" (default the "www" value), "email" (default ZCompanyEmail).
  void WWW();
  void WWWHelp();
  // A new mail to the support address with the plug-in's name as subject.
  void Email();
  // Command held: CopySettings; else Option held: PasteSettings; else the
  // active A/B slot is copied into the other. A ZException is shown in the
  // error window and ends the command.
  void CopyAB();

  // Handlers of the command targets' click events ("a" and "b", "copyab",
  // "undo", "redo", "www", "help", "email", "random", "panic") and of the "oversampling" change event. Other
  // failures than CopyAB's go to the event dispatch.
  void OnAB(ZOnClickParams& params);
  void OnCopyAB(ZOnClickParams& params);
  void OnUndo(ZOnClickParams& params);
  void OnRedo(ZOnClickParams& params);
  void OnWWW(ZOnClickParams& params);
  void OnWWWHelp(ZOnClickParams& params);
  void OnEmail(ZOnClickParams& params);
  // Randomises the main preset; mild with Command held.
  void OnRandom(ZOnClickParams& params);
  // The previous and next preset of the preset ID the button keeps under
  // ZAudioPlugin::PresetIDTag.
  void OnPresetPrev(ZOnClickParams& params);
  void OnPresetNext(ZOnClickParams& params);
  void OnPanic(ZOnClickParams& params);
  // The factor 2^n of the oversampling value, then set-up and latency.
  void OnOversamplingChange(ZOnNotifyParams& params);

  ZAudioPlugin& GetPlugin() const { return *Plugin; }

  bool Flag;
  ZStringList Targets;
  ZEditorLayoutKeys Layout;
  int LayoutNumber = 0;
  int LoadCount = 0;
};

#pragma once
// ZAudioPlugin::ZCustomPresetEditor: the window in which the user manages
// the product presets of one preset ID: the first-level folders of the
// ID's folder ("Root" first, the other IDs' "@" folders left out; only
// with "presetfolders" on), the ".preset" files of the selected folder,
// and buttons to create a folder and to load, create, replace and delete
// presets. Every action shows its ZException over the window, which stays
// open, and refills the lists from disk.
//
// User-interface thread. The constructor throws what resolving the ID's
// folder and making the window throw ("Unknown preset ID." among them);
// the plug-in owns the one window (ShowCustomPresets).
#include "core/ZStringList.h"
#include "gui/ZControl.h"
#include "gui/views/ZStringListBoxItem.h"
#include "plugin/ZAudioPlugin.h"

class ZButton;

class ZAudioPlugin::ZCustomPresetEditor : public ZWindow {
public:
  // A window under the module's root control, owned by asking's window.
  ZCustomPresetEditor(ZControl& asking, ZAudioPlugin& plugin, const ZStringT<60>& presetID);
  ~ZCustomPresetEditor() override;

  void ActualiseFolderList();
  void ActualisePresetList();

  void OnChangeFolder(ZOnNotifyParams& params);
  void OnNewFolder(ZOnNotifyParams& params);
  void OnLoadPreset(ZOnNotifyParams& params);
  void OnNewPreset(ZOnNotifyParams& params);
  void OnReplacePreset(ZOnNotifyParams& params);
  void OnDeletePreset(ZOnNotifyParams& params);

  // The selected folder (empty for "Root" or without folders) and preset
  // name (empty without presets).
  ZStringT<60> GetSelectedFolder() const;
  ZStringT<60> GetSelectedPreset() const;

  ZAudioPlugin* Plugin;
  ZStringT<60> PresetID;
  ZStringT<60> RootPath;
  char FoldersEnabled = 1;
  // Children of the window; the folder list only with folders enabled.
  ZStringListBox* FolderList = nullptr;
  ZStringListBox* PresetList = nullptr;
  ZStringList FolderNames;
  ZStringList PresetNames;

  ZButton* NewFolderButton = nullptr;
  // "Load", "New", "Replace", "Delete".
  ZButton* PresetButtons[4] = {};

private:
  void OnButton(ZOnClickParams& params);
  // Runs an action, showing a ZException over the window.
  template <class Body>
  void Guarded(Body&& body);
  void Select(ZStringListBox& list, int row);
};

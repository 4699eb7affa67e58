#pragma once
// The preset window: a preset manager's library as a folder tree beside the
// list of the selected folder's presets, with button rows, a search field
// and an information field. The window writes through: every change of the
// library is saved at once, and after a failed change the file is read
// again and the tree rebuilt.
//
// Tree nodes and list rows point into the manager's document: every change
// that deletes document items is followed by ReloadTree or Actualise, which
// rebuild them. User-interface thread only; handlers never let an exception
// out (a ZException is shown, anything else reaches the fatal hook).
#include <vector>

#include "core/ZKeywordFilter.h"
#include "core/ZStringList.h"
#include "gui/controls/ZButton.h"
#include "gui/controls/ZEdit.h"
#include "gui/presets/ZPresetManager.h"
#include "gui/views/ZListBox.h"
#include "gui/views/ZSplitter.h"
#include "gui/views/ZTreeControl.h"

// One folder of the library: the root (the document's root item) or a
// "Directory" item. Randomizer folders are left out of the tree.
class ZPresetManager::ZPresetTree : public ZTreeT<ZPresetManager::ZPresetTree> {
public:
  ZPresetTree() = default;
  // Builds the sub-folders of item (document order, then stably sorted by
  // name ignoring case and diacritics). Throws std::bad_alloc.
  void Load(ZXmlItem& item);
  // The node's name identifies it in saved tree states.
  ZStringT<60> GetIdentifier() const { return Name; }
  bool IsOpen() const { return (State & ZListItemState::Open) != 0; }
  void SetOpen(bool open) { State = uint8(open ? State | ZListItemState::Open : State & ~ZListItemState::Open); }
  uint8 GetCheck() const { return State & ZListItemState::CheckMask; }
  void SetCheck(int check) { State = uint8((State & ~ZListItemState::CheckMask) | (check & ZListItemState::CheckMask)); }
  bool IsEnabled() const { return (State & ZListItemState::Enabled) != 0; }
  bool HasCheckBox() const { return (State & ZListItemState::HasCheckBox) != 0; }

  uint8 State = ZListItemState::Enabled | ZListItemState::Open | ZListItemState::HasCheckBox;
  ZStringT<60> Name;
  ZXmlItem* XmlItem = nullptr;
  ZContent Content;
};

// The folder tree: presets dragged from the list drop onto its folders.
class ZPresetManager::ZPresetTreeControl : public ZTreeControlT<ZPresetManager::ZPresetTree> {
public:
  ZPresetTreeControl(ZControl& parent, const ZStringT<60>& id, ZPresetWindow* window);
  // Only "preset" drags; the folder under the pointer is selected (no
  // notification) as feedback.
  bool CanDrop(ZControl& source, const ZStringT<60>& item, ZVector2DT<int> pos) override;
  // Moves the dragged preset into the folder under the pointer; false when
  // there is none or the write failed (shown, the file read again).
  bool ProcessDrop(ZControl& source, const ZStringT<60>& item, ZVector2DT<int> pos) override;

  ZPresetWindow* Window_ = nullptr;
};

// What a preset row carries besides its content: the preset item.
struct ZPresetRow : ZListBoxAttachment {
  explicit ZPresetRow(ZXmlItem* preset) : Preset(preset) {}
  ZXmlItem* Preset;
};

// The preset list: rows dragged out as "preset", row heights by content.
class ZPresetManager::PresetListBox : public ZListBoxT<ZList<ZListBoxItem, 0>> {
public:
  PresetListBox(ZControl& parent, const ZStringT<60>& id, ZPresetWindow* window);
  // Ends the drag as the list does, then shows the window's folder again
  // (no notification) and refreshes the window.
  void AfterDragDrop(ZControl& target, const ZStringT<60>& item, ZVector2DT<int> pos, char dropped) override;
  // The preset of a row, or null for an invalid row.
  ZXmlItem* GetPreset(int index) {
    if (index < 0 || index >= GetCount()) return nullptr;
    auto* row = static_cast<ZPresetRow*>(GetItem(index).Attachment);
    return row ? row->Preset : nullptr;
  }
  // Rows plus the optional extra row (none here).
  int GetRowCount() const { return GetCount(); }

  ZPresetWindow* PresetWindow = nullptr;
};

class ZPresetManager::ZPresetWindow : public ZWindow {
public:
  // A hidden window "Presets_<name>" over owner's window with the whole
  // browser built; throws what making a window or reading the library
  // throws.
  ZPresetWindow(ZPresetManager& manager, ZControl& owner);
  ~ZPresetWindow() override;

  void InitializeControl() override;
  // Tree labels, list, button states and information field again.
  void Actualise() override;
  // Two passes: everything but the list, a refresh, then the list.
  void LoadState(ZXmlItem& item) override;

  // --- Tree and list
  void ReloadTree();
  void SetFolderContent(ZPresetTree* node, ZKeywordFilter* filter);
  void GetFolderCountSearch(ZXmlItem& folder, ZKeywordFilter* filter, int& total, int& found);
  // Appends the rows of the presets the iterator yields, taking the rows
  // of spare (the last listing's) again before making new ones; the number
  // of presets renamed.
  template <class Iterator>
  int FillPresetList(Iterator& iterator, ZKeywordFilter* filter, ZList<ZListBoxItem, 0>& spare);
  // Moves the list's selected preset into target's folder and saves.
  void ProcessTreeDrop(ZPresetTree* target);
  // Saves the library when the manager has a file. Throws its ZException.
  void SaveLibrary() { Manager->SaveLibrary(); }

  // --- Folder import and restore
  // Puts a loaded folder export document into folder: its presets' "info"
  // first prefixed (then trimmed) when prefix is not empty, then either
  // every sub-item of the folder replaced by copies of the document's, or
  // the document merged in, duplicates added. The number of presets below
  // the folder (replace) or added (merge); throws what Merge throws.
  static int ImportFolder(ZXmlItem& folder, ZXmlItem& loaded, const ZStringT<60>& prefix, bool replace);
  // Packs every ".presets" file below the data folder base (their relative
  // paths, sorted, into files) into a backup at path, compressed on the
  // framework's thread pool. An earlier file at path is replaced only when
  // the backup is complete. Throws what listing, reading and writing throw.
  static void CompileBackup(const ZStringT<60>& path, const ZStringT<60>& base, ZStringList& files);
  // Restores the library files of the backup at path below the data folder
  // base: missing ones written as stored, existing ones merged after a
  // copy under "PRESETBACKUP". Entries that are no library file inside base
  // are not written and named in errors, as are failed merges. Throws what
  // reading the backup, its entries, existing libraries and the copies
  // throw; files written before stay.
  static void RestoreBackup(const ZStringT<60>& path, const ZStringT<60>& base, int& written, ZStringList& processed,
                            ZStringT<60>& errors);

  // --- Navigation
  void ActualiseInfo();
  void SelectPreset(ZXmlItem* preset);
  void MarkSelectedPreset(ZXmlItem* preset);

  // --- Handlers
  void OnTreeSelect(ZOnNotifyParams& params);
  void OnListBoxSelect(ZOnNotifyParams& params);
  void OnListBoxDoubleClick(ZOnNotifyParams& params);
  void OnListBoxMove(ZOnItemParams<ZVector2DT<int>>& params);
  void OnSelectPrevPreset(ZOnNotifyParams& params);
  void OnSelectNextPreset(ZOnNotifyParams& params);
  void OnSelectRandomPresetFromList(ZOnNotifyParams& params);
  void OnFavourite(ZOnNotifyParams& params);
  void OnAutoOpen(ZOnNotifyParams& params);
  void OnOpenAll(ZOnNotifyParams& params);
  void OnCloseAll(ZOnNotifyParams& params);
  void OnClearSearch(ZOnNotifyParams& params);
  // Filled in with the backup and exchange operations.
  void OnBackup(ZOnNotifyParams& params);
  void OnBackupRestore(ZOnNotifyParams& params);
  void OnAddDirectory(ZOnNotifyParams& params);
  void OnRenameDirectory(ZOnNotifyParams& params);
  void OnDeleteDirectory(ZOnNotifyParams& params);
  void OnExportDirectory(ZOnNotifyParams& params);
  void OnImportDirectory(ZOnNotifyParams& params);
  void OnOnlinePresetExchange(ZOnNotifyParams& params);
  void OnOnlinePresetExchangeDownload(ZOnNotifyParams& params);
  void OnAdd(ZOnNotifyParams& params);
  void OnRename(ZOnNotifyParams& params);
  void OnReplace(ZOnNotifyParams& params);
  void OnDelete(ZOnNotifyParams& params);
  void OnEditInfo(ZOnNotifyParams& params);

  // --- Members, in declaration order
  char NamedMode = 0;
  char AutoOpen = 0;
  char FavouritesOnly = 0;
  char SortedView = 0;
  ZPresetTree* TreeRoot = nullptr;
  ZPresetTreeControl* Tree = nullptr;
  ZPresetTree* CurrentFolder = nullptr;
  ZButton* FolderAdd = nullptr;
  ZButton* FolderRename = nullptr;
  ZButton* FolderDelete = nullptr;
  ZButton* FolderExport = nullptr;
  ZButton* FolderImport = nullptr;
  ZButton* PresetLoad = nullptr;
  ZButton* PresetAdd = nullptr;
  ZButton* PresetRename = nullptr;
  ZButton* PresetReplace = nullptr;
  ZButton* PresetDelete = nullptr;
  ZButton* PresetSubmit = nullptr;
  ZButton* PresetDownload = nullptr;
  ZButton* ClearButton = nullptr;
  ZCaptionButton* RandomButton = nullptr;
  ZCaptionButton* NextButton = nullptr;
  ZCaptionButton* PreviousButton = nullptr;
  ZPresetManager* Manager = nullptr;
  ZXmlItem* PendingPreset = nullptr;
  PresetListBox* List = nullptr;
  ZEditMultiLine* Info = nullptr;
  ZEdit* Search = nullptr;
  ZSplitter* Splitter = nullptr;
  // The presets of the rows as last listed, in row order: a row drag is
  // reported after the list's rows may have been rebuilt.
  std::vector<ZXmlItem*> ListedPresets;

private:
  // Handlers bound to other events' parameters.
  template <void (ZPresetWindow::*Handler)(ZOnNotifyParams&)>
  void OnClickForward(ZOnClickParams&) {
    ZOnNotifyParams params(this);
    (this->*Handler)(params);
  }
  template <void (ZPresetWindow::*Handler)(ZOnNotifyParams&)>
  void OnCaptionForward(ZOnItemParams<ZCaptionButton*>&) {
    ZOnNotifyParams params(this);
    (this->*Handler)(params);
  }
  template <void (ZPresetWindow::*Handler)(ZOnNotifyParams&)>
  ZButton* AddButton(ZControl& parent, ZLayout& row, const char* id, const char* text, const char* help);
  template <void (ZPresetWindow::*Handler)(ZOnNotifyParams&)>
  ZCaptionButton* AddCaptionButton(ZControl& control, ZCaptionButton* button, const char* help);
  // The list's row as a preset, when the selection is a valid, non-empty row.
  ZXmlItem* SelectedPreset();
  // The tree's selected node, or the root made selected (no notification)
  // when none is; null without a root.
  ZPresetTree* TakeCurrentFolder();
  // Selects row with notification and loads it.
  void SelectAndLoad(int row);

public:
  // After a failed change: the error shown, the file read again, the tree
  // rebuilt.
  void Recover(const ZException& error);
};

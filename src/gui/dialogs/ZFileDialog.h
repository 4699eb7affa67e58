#pragma once
// ZFileDialog: the toolkit's window for choosing a file to load or a name
// to save to (a path line, a file selector, a file-name line in save mode, a
// Filter button for several file types, a panel for the caller's controls,
// Ok and Cancel), and the platform's own open and save panels. The dialog
// is a window of its own under the module's root control; its state file is
// named after "File_" and its identifier, so dialogs of one identifier share
// it. ZDirectoryDialog chooses a folder the same way ("Directory_" and its
// identifier). User-interface thread.
#include "core/ZEvent.h"
#include "core/ZSet.h"
#include "core/ZString.h"
#include "data/ZFile.h"
#include "gui/ZControl.h"

class ZAudioBuffer;
class ZDirectoryTreeControl;
class ZFileType;
class ZXmlItem;

class ZButton;
class ZEdit;
class ZFileSelector;
class ZMenu;

class ZFileDialog : public ZWindow {
public:
  // DialogFlags bits. Init sets ConfirmOverwrite; KeepOpen keeps the dialog
  // open when a file is double-clicked.
  enum : uint8 { SaveMode = 1, ConfirmOverwrite = 2, KeepOpen = 4 };
  // Option that hides the path line (with its label).
  static constexpr short HidePathOption = 64;

  // A hidden dialog with its content built, owned by owner's window (none
  // when owner is the module's root control). The filter is borrowed and
  // must outlive the dialog. The window system's and Init's failures pass
  // through, with everything built so far destroyed.
  ZFileDialog(ZControl& owner, const ZStringT<60>& id, char saveMode, const ZStringT<60>& caption,
              const ZFileFilter& filter, const ZStringT<60>& path, ZSet<short> options);
  ~ZFileDialog() override;

  // Builds the content: the path line at the top, the file selector over
  // path filling the client area, and rows from the bottom up: Ok and
  // Cancel, the custom panel, the Filter button (two file types or more),
  // the file-name line (save mode only). Sets Filter, FilterIndex and
  // DialogFlags. Throws std::bad_alloc only.
  void Init(char saveMode, const ZStringT<60>& path, const ZFileFilter* filter, ZSet<short> options);

  // The chosen name: in save mode the typed name, with "." and the type's
  // extension when the type in use has exactly one (empty while nothing is
  // typed); in open mode the file under the list's cursor, or empty.
  ZStringT<60> GetFileName() const;
  // The chosen file in the selector's open folder; empty without a name.
  ZStringT<60> GetFilePath() const;
  // Makes the listed file of that name current and, in save mode, name the
  // typed name (without the type's single extension, all selected). With
  // force the stored name no longer replaces it when the state is loaded.
  void SetFileName(ZStringT<60> name, char force);
  // Opens a folder below the selector's root, when it is accessible; with
  // force the stored folder no longer replaces it when the state is loaded.
  void SetSubPath(const ZStringT<60>& subPath, char force);
  // The path line shows the open folder below the root.
  void FillPath();
  // Save mode: the file-name line shows the file under the list's cursor.
  void FillFileName();
  // Hands the type in use alone to the selector and names it on the Filter
  // button.
  void SetupFilter();
  // "Description (ext1;ext2)", or the description alone without extensions;
  // empty without a filter or for an index outside it.
  ZStringT<60> GetFilterString(int index) const;
  // The file type in use, or null.
  const ZFileType* GetCurrentType() const;

  // The window's keys, then "Selector", "Custom", "filterindex" (two types
  // or more), "RootPath" (a selector whose root was given empty or "/"),
  // "Path" and "FileName". A stored filter index outside the filter is
  // ignored.
  bool SaveState(ZXmlItem& item) override;
  void LoadState(ZXmlItem& item) override;

  // Ends the run; Ok in save mode over an existing file first asks whether
  // to rewrite it (No is the default), and No keeps the dialog open.
  void EndModal(ZModalValue value) override;

  // Handlers bound by Init.
  // Enter in the path line: the typed folder below the root is opened when
  // it is accessible. A text not starting with "/" or "~" is taken below
  // the root, as the line shows it.
  void OnChangeDir(ZOnNotifyParams& params);
  // The Locate button: the open folder in the system's file browser.
  void OnShowInExplorer(ZOnClickParams& params);
  void OnPathChange(ZOnNotifyParams& params);
  void OnFileClick(ZOnNotifyParams& params);
  // A file (not a folder) under the cursor: its name is shown, OnChange and
  // OnFileChosen are queued and, unless KeepOpen, the dialog ends with
  // Ok.
  void OnFileDblClick(ZOnNotifyParams& params);
  // Makes FilterMenu anew (one row per file type) and runs it; nothing
  // while the menu runs (a second queued click runs inside its loop).
  void OnFilterButton(ZOnClickParams& params);
  // A chosen row (0 or more, inside the filter) becomes the type in use.
  void OnFilterButtonHandler(long long choice);
  // Ends with Ok when a file is chosen (in save mode any name that is not a
  // folder), after OnChange ran; otherwise says "You have to select a file."
  void OnOkClick(ZOnClickParams& params);

  // Runs an open dialog over the audio files below rootPath (name
  // "LoadAudio" and title "Load audio file" when empty) and loads the
  // chosen file into buffer. False when cancelled or when loading failed
  // (shown in an error window); chosenPath, when given, receives the path
  // of an accepted choice. Defined with the audio files.
  static bool BrowseForAudioFile(ZControl& parent, ZAudioBuffer& buffer, const ZStringT<60>& title,
                                 const ZStringT<60>& name, ZStringT<60>* chosenPath, const ZStringT<60>& rootPath);

  // The platform's open or save panel; the chosen path, empty when
  // cancelled. Main thread; never throws.
  static ZStringT<60> ShowSystemFileDialog(ZControl& parent, char save, const ZStringT<60>& title,
                                           ZFileFilter* filter);
  // The panel itself lives with the window system, which installs it here
  // at start-up (the toolkit never links it); without one every panel
  // counts as cancelled. Tests may install their own.
  using SystemFileDialogHook = ZStringT<60> (*)(ZControl& parent, char save, const ZStringT<60>& title,
                                                ZFileFilter* filter);
  static inline SystemFileDialogHook SystemFileDialog = nullptr;

  // Children of the dialog (owned through Children); the fields only refer
  // to them.
  ZEdit* PathEdit = nullptr;
  ZFileSelector* FileSelector = nullptr;
  ZEdit* FileNameEdit = nullptr;
  ZButton* FilterButton = nullptr;
  ZControlContainer* CustomPanel = nullptr;
  // Owned: the menu of file types, made anew at each Filter click.
  ZMenu* FilterMenu = nullptr;
  const ZFileFilter* Filter = nullptr;
  int32 FilterIndex = 0;
  ZFileFilter CurrentFilter;
  uint8 DialogFlags = 0;
  ZButton* OkButton = nullptr;
  ZButton* CancelButton = nullptr;
  // Queued with the dialog when a file is chosen in the selector (double
  // click, stepping), before the dialog ends with Ok.
  ZEvent<ZOnNotifyParams, ZHandlerNoAdditionals> OnFileChosen;

private:
  bool FilterMenuRunning = false;
  void DestroyOwnFields();
  // Makes the listed file of that name the cursor, without notification.
  void SelectListedFile(const ZStringT<60>& name);
  // name without the type's single extension, when it ends in it.
  ZStringT<60> WithoutTypeExtension(const ZStringT<60>& name) const;
};

// A modal folder chooser: the tree "tree" over a root, a panel "custom" for
// the caller's controls and, when asked for, Ok and Cancel. Its state (all
// sub-controls, "Root" and "Path") is written on every close.
class ZDirectoryDialog : public ZWindow {
public:
  // A hidden dialog owned by owner's window. The window system's failures
  // pass through.
  ZDirectoryDialog(ZControl& owner, const ZStringT<60>& name, const ZStringT<60>& title,
                   const ZStringT<60>& rootPath, char okCancel);
  ~ZDirectoryDialog() override;

  bool SaveState(ZXmlItem& item) override;
  // Moves the root to "Root" and selects "Path" while the tree's state is
  // enabled; afterwards the tree's own state is no longer applied.
  void LoadState(ZXmlItem& item) override;

  // The chosen folder: the selected one, or the root.
  ZStringT<60> GetPath() const;

  ZDirectoryTreeControl* Tree = nullptr;
  ZControlContainer* CustomPanel = nullptr;
};

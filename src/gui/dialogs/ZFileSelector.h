#pragma once
// ZFileSelector: a directory tree ("DirectoryTree") beside a file list
// ("FileList") in a two-column splitter. The tree's selection is the
// current folder; the list shows its files that pass the filter. Options
// (bits): 1 small captions, 2 the tree's buttons, 4 the list's buttons, 8
// folder icons, 16 file icons, 32 with 16 no file icons when the filter
// lists a single extension, 64 no splitter (the tree hidden), 128
// Previous, Random and Next above the list. Events are queued on
// ZEventProcessor::Global; dropped files select the first one.
// User-interface thread only; building throws std::bad_alloc only.
#include "core/ZEvent.h"
#include "core/ZSet.h"
#include "core/ZString.h"
#include "core/ZStringList.h"
#include "data/ZFile.h"
#include "gui/controls/ZPanel.h"
#include "gui/dialogs/ZDirectoryTreeControl.h"
#include "gui/dialogs/ZFileListBox.h"

class ZSplitter;

class ZFileSelector : public ZPanel {
public:
  enum : short {
    SmallCaptions = 1,
    TreeButtons = 2,
    ListButtons = 4,
    FolderIcons = 8,
    FileIcons = 16,
    NoIconsForOneExtension = 32,
    NoSplitter = 64,
    SteppingButtons = 128
  };

  // The filter is borrowed. Creates the root folder when it is missing
  // (failing quietly) and lists it.
  ZFileSelector(ZControl& parent, const ZStringT<60>& id, const ZStringT<60>& rootPath, const ZFileFilter* filter,
                ZSet<short> options);

  ZSet<char> DetectResizability() override { return ZSet<char>(3); }
  void InitializeControl() override;
  void GetHelpInfo(ZXmlItem& item) override;
  bool HasHelpInfo() const override { return true; }
  // The first path is selected; false for none, a disabled selector or a
  // failure.
  bool AcceptFiles(ZStringList& files) override;
  // The tree's state first, then the list's over the reloaded folder.
  void LoadState(ZXmlItem& item) override;

  // Lists the current folder anew (disabled and empty when it cannot be
  // read); the file named name becomes current, without notification.
  void ReloadFileList(const ZStringT<60>& name);
  // A new root, when it differs (case and diacritics ignored).
  void SetRootPath(const ZStringT<60>& root, char showPath);
  // Selects the folder below the root (the deepest existing one on its
  // way) and the file name in it, without the tree's notification.
  void SetSubPath(const ZStringT<60>& subPath, const ZStringT<60>& name);
  // Selects the folder and file of an absolute path (or the folder).
  void SetFilePath(const ZStringT<60>& path);
  // Lists again through filter (borrowed); the current file stays while it
  // passes.
  void SetFilter(const ZFileFilter* filter);
  // Appends the marked files' paths, or the current file's when paths is
  // still empty.
  void GetFilePathMultiSelect(ZStringList& paths) const;

  // The selected folder's path (the root's when none is selected).
  ZStringT<60> GetCurrentPath() const;
  // The selected folder below the root; empty when none is selected.
  ZStringT<60> GetCurrentSubPath() const;
  ZStringT<60> GetRootPath() const { return DirectoryTree->GetRootPath(); }
  // The list's cursor item is a file.
  bool HasCurrentFile() const;
  // Its name, or empty.
  ZStringT<60> GetCurrentFileName() const;

  void OnTreeSelChange(ZOnNotifyParams&);
  void OnPathChangeForward(ZOnNotifyParams&);
  void OnFileClickForward(ZOnClickParams&);
  void OnFileDblClickHandler(ZOnClickParams&);
  void OnNextFile(ZOnClickParams& params);
  void OnRandomFile(ZOnClickParams&);

  const ZFileFilter* Filter;
  ZSet<short> Options;
  // The root was given empty or as "/": the file dialog stores it.
  bool UnrestrictedRoot;
  ZSplitter* Splitter = nullptr;  // null with option 64
  ZDirectoryTreeControl* DirectoryTree = nullptr;
  ZFileListBox* FileList = nullptr;
  // The folder changed; the list was clicked; a file was chosen (double
  // click, Previous, Next, Random).
  ZEvent<ZOnNotifyParams, ZHandlerNoAdditionals> OnPathChange, OnFileClick, OnFileDblClick;

private:
  void Raise(ZEvent<ZOnNotifyParams, ZHandlerNoAdditionals>& event) {
    event.Execute(ZEventProcessor::Global, ZOnNotifyParams(this));
  }
};

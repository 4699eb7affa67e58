#pragma once
// ZFileSelector: the directory tree and file list of the file dialog. For
// now a bare control: the root folder (movable when it was given empty or
// as "/"), the folder below it that is open, the names of that folder's
// files passing the filter (the file list, naturally sorted), the file under
// the list's cursor, its options and the events the dialog listens to; the
// tree, the list box and browsing come with the file-browsing controls.
// User-interface thread.
#include "core/ZEvent.h"
#include "core/ZSet.h"
#include "core/ZString.h"
#include "core/ZStringList.h"
#include "data/ZFile.h"
#include "data/ZPathFormat.h"
#include "gui/ZControl.h"

class ZFileSelector : public ZControl {
public:
  // Lists the root folder.
  ZFileSelector(ZControl& parent, const ZStringT<60>& id, const ZStringT<60>& rootPath, const ZFileFilter* filter,
                ZSet<short> options)
      : ZControl(parent, id), RootPath(rootPath), Filter(filter), Options(options),
        UnrestrictedRoot(rootPath.IsEmpty() || rootPath.CompareCS(ZStringT<60>("/")) == 0) {
    ReloadFileList(ZStringT<60>());
  }

  // The open folder: the root joined with the sub path.
  ZStringT<60> GetCurrentPath() const {
    return SubPath.IsEmpty() ? RootPath : ZPathFormat<0>::AppendPath(RootPath, SubPath);
  }
  // Lists the open folder anew (nothing when it is not accessible); the
  // file named name becomes the current file, else there is none.
  void ReloadFileList(const ZStringT<60>& name) {
    Files.Clear(0, 0);
    CurrentFile = ZStringT<60>();
    CurrentIsFolder = false;
    const ZStringT<60> folder = GetCurrentPath();
    if (!ZFile::IsPathAccessible(folder)) return;
    ZFile::GetFileList(0, 1, folder, folder, 0, Files, Filter, nullptr);
    if (!name.IsEmpty()) SelectFileOnly(name);
  }
  // The first listed file named name (natural order: case and diacritics
  // ignored, digit runs by value) becomes the current file, without
  // notification; false when the list holds none.
  bool SelectFileOnly(const ZStringT<60>& name) {
    for (int i = 0; i < Files.GetCount(); ++i) {
      if (Files[i].CompareAlphaNum(name) != 0) continue;
      CurrentFile = Files[i];
      CurrentIsFolder = false;
      return true;
    }
    return false;
  }
  // Moves the root when it differs (case and diacritics ignored) and lists
  // it; showPath asks the tree to name the root by its path.
  void SetRootPath(const ZStringT<60>& root, char showPath) {
    if (root.Compare(RootPath) == 0) return;
    RootPath = root;
    SubPath = ZStringT<60>();
    ShowRootPath = showPath != 0;
    ReloadFileList(ZStringT<60>());
  }
  // Applies a filter (borrowed) and lists again; the current file stays
  // while it passes.
  void SetFilter(const ZFileFilter* filter) {
    Filter = filter;
    ReloadFileList(HasCurrentFile() ? CurrentFile : ZStringT<60>());
  }
  // Opens a folder below the root with the file name (may be empty) at the
  // cursor, without notification; the open folder (case and diacritics
  // ignored) only selects the file.
  void SetSubPath(const ZStringT<60>& subPath, const ZStringT<60>& name) {
    if (subPath.Compare(SubPath) == 0) {
      SelectFileOnly(name);
      return;
    }
    SubPath = subPath;
    ReloadFileList(name);
  }
  bool HasCurrentFile() const { return !CurrentFile.IsEmpty() && !CurrentIsFolder; }

  ZStringT<60> RootPath;
  ZStringT<60> SubPath;
  // The file list: names of the open folder's files that pass the filter.
  ZStringList Files;
  // The name of the list's cursor item; empty when none.
  ZStringT<60> CurrentFile;
  bool CurrentIsFolder = false;
  const ZFileFilter* Filter;
  ZSet<short> Options;
  // The root was given empty or as "/": the dialog stores it and may move it.
  bool UnrestrictedRoot;
  bool ShowRootPath = false;
  // The file list lets several files be marked.
  bool MultiSelect = false;
  // The open folder changed; the list was clicked or double-clicked.
  ZEvent<ZOnNotifyParams> OnPathChange, OnFileClick, OnFileDblClick;
};

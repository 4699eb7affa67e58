#pragma once
// ZFileSelector: the directory tree and file list of the file dialog. For
// now the bare control: the root folder, the folder below it that is open,
// the file under the list's cursor, the filter it applies (not owned), its
// options and the events the dialog listens to; listing and browsing come
// with the file-browsing controls. User-interface thread.
#include "core/ZEvent.h"
#include "core/ZSet.h"
#include "core/ZString.h"
#include "data/ZFile.h"
#include "data/ZPathFormat.h"
#include "gui/ZControl.h"

class ZFileSelector : public ZControl {
public:
  ZFileSelector(ZControl& parent, const ZStringT<60>& id, const ZStringT<60>& rootPath, const ZFileFilter* filter,
                ZSet<short> options)
      : ZControl(parent, id), RootPath(rootPath), Filter(filter), Options(options) {}

  // The open folder: the root joined with the sub path.
  ZStringT<60> GetCurrentPath() const {
    return SubPath.IsEmpty() ? RootPath : ZPathFormat<0>::AppendPath(RootPath, SubPath);
  }
  // Applies a filter (borrowed); the current file stays only while it
  // passes.
  void SetFilter(const ZFileFilter* filter) {
    Filter = filter;
    if (!CurrentFile.IsEmpty() && !CurrentIsFolder && Filter && !Filter->Is(CurrentFile)) CurrentFile = ZStringT<60>();
  }
  // Opens a folder below the root with name (may be empty) at the cursor;
  // OnPathChange runs at once.
  void SetSubPath(const ZStringT<60>& subPath, const ZStringT<60>& name) {
    SubPath = subPath;
    CurrentFile = name;
    CurrentIsFolder = false;
    OnPathChange.ExecuteImmediately(ZOnNotifyParams(this));
  }
  bool HasCurrentFile() const { return !CurrentFile.IsEmpty() && !CurrentIsFolder; }

  ZStringT<60> RootPath;
  ZStringT<60> SubPath;
  // The name of the list's cursor item; empty when none.
  ZStringT<60> CurrentFile;
  bool CurrentIsFolder = false;
  const ZFileFilter* Filter;
  ZSet<short> Options;
  // The open folder changed; the list was clicked or double-clicked.
  ZEvent<ZOnNotifyParams> OnPathChange, OnFileClick, OnFileDblClick;
};

#pragma once
// ZDirectoryTreeControl: the tree of folders below a root path. For now
// the control with its root and options; reading folders, icons and
// browsing come with the file browsing controls. User-interface thread.
#include "gui/views/ZTreeControl.h"

class ZDirectoryTreeControl : public ZTreeControl {
public:
  // With icons the rows are at least 18 pixels high.
  ZDirectoryTreeControl(ZControl& parent, const ZStringT<60>& id, const ZStringT<60>& rootPath, char showFiles,
                        char icons)
      : ZTreeControl(parent, id), RootPath(rootPath), ShowFiles(showFiles != 0), Icons(icons != 0) {
    if (Icons && ItemHeight < 18) ItemHeight = 18;
  }

  ZStringT<60> RootPath;
  bool ShowFiles;
  bool Icons;
};

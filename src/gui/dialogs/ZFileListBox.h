#pragma once
// ZFileListBox: the list of a folder's files. For now the list box with
// its options; listing, icons and browsing come with the file browsing
// controls. User-interface thread.
#include "gui/views/ZListBox.h"

class ZFileListBox : public ZListBox {
public:
  // With icons the rows are at least 18 pixels high.
  ZFileListBox(ZControl& parent, const ZStringT<60>& id, char folders, char icons)
      : ZListBox(parent, id), Folders(folders != 0), Icons(icons != 0) {
    if (Icons && ItemHeight < 18) ItemHeight = 18;
  }

  bool Folders;
  bool Icons;
};

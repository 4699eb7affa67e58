#pragma once
// ZStringListBoxItem: the row of a list box of plain texts, and the list
// box over it. The row's identifier is its text; its check state is also
// kept in a boolean it points to (its own one unless the owner points it
// elsewhere), which the list box writes whenever it sets the check.
//
// User-interface thread; building rows throws std::bad_alloc only.
#include "gui/views/ZListBox.h"

class ZStringListBoxItem {
public:
  explicit ZStringListBoxItem(const ZStringT<60>& text = ZStringT<60>()) : Content(text) {}
  ZStringListBoxItem(const ZStringListBoxItem&) = delete;
  ZStringListBoxItem& operator=(const ZStringListBoxItem&) = delete;

  ZStringT<60> GetText() const { return Content.GetText(); }
  // The list box's report of a new check state: the mirror is written
  // when it differs, and the row marked changed.
  void MirrorCheck(bool checked) {
    if (*CheckMirror != checked) *CheckMirror = checked;
    CheckChanged = true;
  }

  uint8 Check = 0;  // 0 unchecked, 1 checked, 2 undetermined
  uint8 Enabled = 1;
  uint8 Selected = 0;  // only under MultiSelect
  uint8 Open = 0;
  uint8 HasCheckBox = 1;
  ZContent Content;
  bool OwnCheck = false;
  // Never null; the owner of another target keeps it alive with the row.
  bool* CheckMirror = &OwnCheck;
  bool CheckChanged = false;
};

// The row height: its text's height for the width.
int ZListBoxItemHeight(const ZStringListBoxItem& item, ZListBoxBase& box, ZDrawer& drawer, int width, bool current);

using ZStringListBox = ZListBoxT<ZList<ZStringListBoxItem, 0>>;
extern template class ZListBoxT<ZList<ZStringListBoxItem, 0>>;

#pragma once
// Finding controls of a window by their ids in tests.
#include <string>

#include "gui/ZControl.h"
#include "support/ZDialogWatcher.h"

// The first control below root, depth first, whose id is id; null when none.
inline ZControl* ZFindControl(ZControl& root, const std::string& id) {
  for (int i = 0; i < root.Children.GetCount(); ++i) {
    ZControl& child = *root.Children[i];
    if (ZDialogNarrow(child.ID) == id) return &child;
    if (ZControl* found = ZFindControl(child, id)) return found;
  }
  return nullptr;
}

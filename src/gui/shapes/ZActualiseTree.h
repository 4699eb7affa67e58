#pragma once
// Every control under root reads its shown value again (root itself not):
// the secondary windows' answer to an oscillator's group notification.
// User-interface thread.
#include "gui/ZControl.h"

inline void ZActualiseTree(ZControl& root) {
  for (int i = 0; i < root.Children.GetCount(); ++i) {
    ZControl& child = *root.Children[i];
    child.Actualise();
    ZActualiseTree(child);
  }
}

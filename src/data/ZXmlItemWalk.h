#pragma once
// A walk over an item's subtree in document order without recursion, for
// the document writers: trees of any depth (from damaged or hostile
// documents) cannot overflow the stack.
#include "data/ZXmlItem.h"

namespace ZPrivate {

// Calls open(item, depth) before an item's children and close(item, depth)
// after them, depth 0 being start. The tree must not change meanwhile.
template <class Open, class Close>
void ZWalkXmlTree(const ZXmlItem& start, Open&& open, Close&& close) {
  const ZXmlItem* item = &start;
  int depth = 0;
  for (;;) {
    open(*item, depth);
    if (const ZXmlItem* child = item->GetChildren().GetFirst()) {
      item = child;
      ++depth;
      continue;
    }
    for (;;) {
      close(*item, depth);
      if (item == &start) return;
      if (const ZXmlItem* next = item->GetNext()) {
        item = next;
        break;
      }
      item = item->GetParent();
      --depth;
    }
  }
}

}  // namespace ZPrivate

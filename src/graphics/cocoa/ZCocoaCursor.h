#pragma once
// ZCocoaCursor: the platform cursor of a ZCursor, built from its image once
// (sized in points: pixels over the image's pixel scale) and kept in the
// cursor's tag set until the cursor dies. Main thread only.
#include "gui/ZCursor.h"

class NSCursor;

class ZCocoaCursor {
public:
  static constexpr int32 Tag = 0x44433357;  // "W3CD" in memory order

  // Builds the platform cursor; none (null) when the image gives none.
  explicit ZCocoaCursor(ZCursor& cursor);
  virtual ~ZCocoaCursor();
  ZCocoaCursor(const ZCocoaCursor&) = delete;
  ZCocoaCursor& operator=(const ZCocoaCursor&) = delete;

  // The cursor's platform cursor, made and stored on first use; null when
  // its tag set has no room.
  static ZCocoaCursor* For(ZCursor& cursor);
  // What to show for the cursor: its own image cursor, else the system
  // cursor of the standard number (below 16), else null.
  static NSCursor* Resolve(ZCursor& cursor, int standard);
  // The system cursor standing in for a standard cursor without an image.
  static NSCursor* SystemCursor(int standard);

  NSCursor* Cursor = nullptr;
};

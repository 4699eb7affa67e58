// Platform cursors of the control tree's cursors.
#include "graphics/cocoa/ZCocoaCursor.h"

#include "appkit/NSCursor.h"
#include "graphics/ZBitmap.h"

ZCocoaCursor::ZCocoaCursor(ZCursor& cursor) {
  const ZBitmap* image = cursor.Image;
  // An image without pixels returns here and leaves Cursor null, so Resolve falls back to the
  // system cursor of the standard number.
  if (!image || !image->GetPixels()) return;
  // A pixel scale of 0 or below counts as 1. Integer division gives the size in points: a 64 x 64
  // image at scale 2 becomes a 32 x 32 point cursor.
  const int k = image->PixelScale > 0 ? image->PixelScale : 1;
  const NSSize size{double(image->GetWidth() / k), double(image->GetHeight() / k)};
  NSImage picture(reinterpret_cast<const uint8_t*>(image->GetPixels()), image->GetWidth(), image->GetHeight(), size);
  picture.setSize(size);
  try {
    // The hot spot is divided by the same scale, truncating, so hot spot (11, 6) at scale 2
    // becomes (5, 3).
    Cursor = new NSCursor(picture, NSPoint{double(cursor.HotSpotX / k), double(cursor.HotSpotY / k)});
  } catch (...) {
    Cursor = nullptr;  // the standard cursor is shown instead
  }
}

ZCocoaCursor::~ZCocoaCursor() { delete Cursor; }

ZCocoaCursor* ZCocoaCursor::For(ZCursor& cursor) {
  // A cursor that already carries the tag gets its stored object back, so the platform cursor is
  // built only on the first call.
  if (auto* existing = static_cast<ZCocoaCursor*>(cursor.Tags.Get(Tag))) return existing;
  auto* made = new ZCocoaCursor(cursor);
  // A full tag set deletes it: the cursor then shows its standard form.
  return cursor.Tags.SetOwned(Tag, made) ? made : nullptr;
}

NSCursor* ZCocoaCursor::Resolve(ZCursor& cursor, int standard) {
  ZCocoaCursor* own = For(cursor);
  if (own && own->Cursor) return own->Cursor;
  // Without an own image cursor, standard numbers of 16 and above give null.
  return standard < 16 ? SystemCursor(standard) : nullptr;
}

NSCursor* ZCocoaCursor::SystemCursor(int standard) {
  switch (standard) {
    case ZStdCursor::Cross: return NSCursor::crosshairCursor();
    case ZStdCursor::IBeam: return NSCursor::IBeamCursor();
    case ZStdCursor::Link: return NSCursor::pointingHandCursor();
    case ZStdCursor::No: return NSCursor::closedHandCursor();
    case ZStdCursor::Size:
    case ZStdCursor::ArrowLR: return NSCursor::resizeLeftRightCursor();
    case ZStdCursor::ArrowUD: return NSCursor::resizeUpDownCursor();
    // A standard of 0 ... 15 that is not listed shows the arrow; a negative number gives null.
    default: return standard >= 0 && standard < 16 ? NSCursor::arrowCursor() : nullptr;
  }
}

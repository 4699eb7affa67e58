#include "gui/style/ZStyleArt.h"

// A named namespace: unity builds put this file beside others.
namespace ZStyleArtData {
#include "gui/style/ZStyleArt.inc"
static_assert(sizeof icons26 / sizeof icons26[0] == ZStyleArt::IconCount);
static_assert(sizeof icons13 / sizeof icons13[0] == ZStyleArt::IconCount);
static_assert(sizeof cursors / sizeof cursors[0] == ZStyleArt::CursorCount);
}  // namespace ZStyleArtData

const ZStyleArt::Entry* ZStyleArt::GetIconSet(bool large) { return large ? ZStyleArtData::icons26 : ZStyleArtData::icons13; }

ZStyleArt::Entry ZStyleArt::GetIcon(bool large, int i) {
  if (i < 0 || i >= IconCount) return Entry{0, nullptr};
  return GetIconSet(large)[i];
}

ZStyleArt::CursorEntry ZStyleArt::GetCursor(int i) {
  if (i < 0 || i >= CursorCount) return CursorEntry{0, 0, 0, nullptr};
  return ZStyleArtData::cursors[i];
}

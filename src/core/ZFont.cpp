// The font subsystem's user count and FreeType's lifetime. It lives with the
// framework core until the graphics library has a target of its own.
#include "graphics/ZFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "core/ZGlobals.h"

namespace {
// Both guarded by the globals' font lock.
int FontUsers = 0;
FT_Library Library = nullptr;
}  // namespace

void ZFont::Init() {
  ZLockerT<1> guard(ZGlobalsInstance.FontLock, true, 1);
  if (++FontUsers == 1 && FT_Init_FreeType(&Library) != 0) Library = nullptr;
}

void ZFont::Close() {
  ZLockerT<1> guard(ZGlobalsInstance.FontLock, true, 1);
  if (FontUsers <= 0) return;  // an unpaired Close changes nothing
  if (--FontUsers > 0) return;
  ZGlobalsInstance.FontProcessors.Clear(0, 1);
  if (Library) FT_Done_FreeType(Library);
  Library = nullptr;
}

int ZFont::GetUseCount() {
  ZLockerT<1> guard(ZGlobalsInstance.FontLock, true, 1);
  return FontUsers;
}

void* ZFont::GetLibrary() { return Library; }

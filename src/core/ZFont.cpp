// The font system's user count and FreeType's lifetime. It lives with the
// framework core, which creates and destroys module objects; the face list
// and the shared processors are deleted here through their virtual
// destructors, so core needs nothing of the graphics library.
#include <ft2build.h>
#include FT_FREETYPE_H

#include "graphics/ZFont.h"

#include "core/ZGlobals.h"

FT_Library ZFont::Library = nullptr;
int ZFont::Initialized = 0;
char ZFont::SystemFontsScanned = 0;

void ZFont::Init() {
  ZLockerT<1> guard(ZGlobalsInstance.FontLock, true, 1);
  if (++Initialized == 1 && FT_Init_FreeType(&Library) != 0) Library = nullptr;
}

void ZFont::Close() {
  ZLockerT<1> guard(ZGlobalsInstance.FontLock, true, 1);
  if (Initialized <= 0) return;  // an unpaired Close changes nothing
  if (--Initialized > 0) return;
  SystemFonts.Clear(0, 1);
  SystemFontsScanned = 0;
  // Every face is closed before the library goes.
  ZGlobalsInstance.FontProcessors.Clear(0, 1);
  if (Library) FT_Done_FreeType(Library);
  Library = nullptr;
}

#include "gui/controls/ZControlGlyphs.h"

#include "core/ZTypes.h"
#include "graphics/ZAlphaMask.h"

// A named namespace: unity builds put this file beside others.
namespace ZControlGlyphsData {
#include "gui/controls/ZControlGlyphs.inc"

struct Entry {
  const uint8* Data;
  int Size;
};
const Entry kGlyphs[ZControlGlyphs::Count] = {
    {ZEditKeyboardIcon, int(sizeof ZEditKeyboardIcon)},
    {ZKeyboardControlEnter, int(sizeof ZKeyboardControlEnter)},
    {ZKeyboardControlBackspace, int(sizeof ZKeyboardControlBackspace)},
};
}  // namespace ZControlGlyphsData

void ZControlGlyphs::Load(Enum glyph, ZAlphaMask& mask) {
  const ZControlGlyphsData::Entry& e = ZControlGlyphsData::kGlyphs[glyph];
  mask.Load(e.Data, e.Size, true);
}

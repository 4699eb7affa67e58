// libFuzzer target of font loading: any bytes loaded as a font file must
// give a face or a ZException, and every glyph the face renders must come
// out as a mask or nothing. The first byte picks the size and the styles to
// synthesise; the glyphs of the codes 0 to 383 are rendered, laid out and
// turned into a vertical mask.
#include "FuzzDocument.h"
#include "graphics/ZAlphaMask.h"
#include "graphics/ZFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ZFont::Init(), true);
  (void)started;
  if (size < 1) return 0;
  const uint8_t options = data[0];
  ZMemoryStream stream;
  FillFuzzStream(stream, data + 1, size - 1);
  ZFont font;
  try {
    font.LoadFile(stream, char(options & 1), char(options >> 1 & 1), -double(4 + (options >> 2 & 31)), 0);
    ZStringT<60> text;
    for (int code = 0; code < 384; ++code) {
      font.Processor->GetCharacter(ZChar(code));
      const ZChar unit = ZChar(code);
      if (code >= 32 && code % 7 == 0) text << ZStringT<60>(&unit, 1);
    }
    font.GetTextSize(text);
    ZAlphaMask mask;
    font.GetVerticalTextAlphaMask(text, mask, char(options >> 7));
  } catch (const ZException&) {
  }
  return 0;
}

#pragma once
// ZControlGlyphs: the built-in glyphs of the edit field's "Key" button and
// of the on-screen keyboard, drawn by tools/gen_control_glyphs.py and
// compiled in as zlib-packed "MASK" streams. Constant data: any thread may
// load them; loading allocates the mask.
class ZAlphaMask;

struct ZControlGlyphs {
  enum Enum { EditKeyboardIcon = 0, KeyboardControlEnter, KeyboardControlBackspace, Count };
  // Replaces mask with the glyph (19 x 11, 24 x 12 and 20 x 5 pixels).
  static void Load(Enum glyph, ZAlphaMask& mask);
};

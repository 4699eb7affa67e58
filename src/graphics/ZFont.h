#pragma once
// The font subsystem's use count and the shared font renderers. The globals
// keep the owned list of renderers and the font lock that guards it.
//
// For now the subsystem only counts its users: the FreeType library is not
// linked yet, so Init and Close start and stop no library.

// A shared font renderer, deleted through its virtual destructor.
class ZFontProcessor {
public:
  virtual ~ZFontProcessor() = default;
};

class ZFont {
public:
  // Counts one more user. Any thread; never throws.
  static void Init();
  // Counts one user less; the last one deletes every font renderer of the
  // globals under the font lock. Never throws.
  static void Close();
  // The users counted now.
  static int GetUseCount();
};

#pragma once
// The font subsystem's use count and the shared font renderers. The globals
// keep the owned list of renderers and the font lock that guards it. The
// first user starts the FreeType library, the last one shuts it down.

// A shared font renderer, deleted through its virtual destructor.
class ZFontProcessor {
public:
  virtual ~ZFontProcessor() = default;

  // The height of one text line in pixels.
  int LineHeight = 0;
};

class ZFont {
public:
  // The shared renderer of this font; null while none is loaded (text then
  // draws nothing).
  ZFontProcessor* Processor = nullptr;

  // Counts one more user; the first starts FreeType. Any thread (takes the
  // font lock); never throws: a library that fails to start stays null.
  static void Init();
  // Counts one user less; the last one deletes every font renderer of the
  // globals and shuts FreeType down, under the font lock. An unpaired Close
  // changes nothing. Never throws.
  static void Close();
  // The users counted now.
  static int GetUseCount();
  // The FreeType library handle (an FT_Library), null without users. Use it
  // only under the font lock.
  static void* GetLibrary();
};

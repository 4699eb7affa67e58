#pragma once
// ZSTML: a document of the styled-text help mark-up. Until the styled-text
// subsystem parses and lays it out, a document keeps the text it was loaded
// from. User-interface thread.
#include "core/ZString.h"

class ZSTML {
public:
  // Parses help mark-up text (here: keeps it).
  void Load(const ZStringT<60>& text) { mText = text; }
  const ZStringT<60>& GetText() const { return mText; }

private:
  ZStringT<60> mText;
};

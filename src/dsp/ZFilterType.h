#pragma once
// ZFilterType: the filter section types of ZFilter, their name texts and
// the images editors show for them. Plain constants: any thread.
#include "core/ZTypes.h"

class ZBitmap;
template <int N>
class ZStringT;

struct ZFilterType {
  enum Enum : int32 {
    Peak = 0,
    PeakAnalog,
    LowShelf,
    HighShelf,
    LowPass,
    HighPass,
    LowPass6,
    HighPass6,
    BandPass,
    Notch,
    AllPass,
    AllPass6,
    LowPass6B,
    HighPass6B,
    LowPass6A,
    HighPass6A,
  };
  // Texts of values 0 to 11 (10 and 11 share "AllPass"); none from 12 on.
  static const char* const Names[];
  // Values 0 ("Peak") to 9 ("Notch") from their text, ignoring case; any
  // other text, "AllPass" too, gives -1.
  static int ParseString(const ZStringT<60>& text);
  // The types whose sections take a gain: the peaks and shelves.
  static bool HasGain(int type) { return type >= Peak && type <= HighShelf; }
  // Images of the types for editors; built empty at start-up.
  static ZBitmap Images[12];
};

#include "core/ZLocale.h"

#include <climits>
#include <cmath>

#include "core/ZStringFormatter.h"

const char* const ZNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

constinit ZLocale Locale;
constinit ZLocale LocaleC;

namespace {

// 1/440 and 12/ln 2: note numbers from frequencies, A4 = 440 Hz = 69.
constexpr double InverseA4 = 0.0022727272727272726;
constexpr double SemitonesPerLn = 17.31234049066756;
// 20/ln 10: decibels from the natural logarithm of a gain.
constexpr double DecibelsPerLn = 8.685889638065037;

// Nearest integer, halves to even (the default rounding mode). Like the
// processor's conversion, NaN and values outside 32 bits give INT_MIN, which
// every caller below treats as out of range.
int Round(double x) {
  const double r = std::nearbyint(x);
  if (!(r >= double(INT_MIN) && r <= double(INT_MAX))) return INT_MIN;
  return int(r);
}

ZStringT<60> Fixed(double value, int decimals) {
  ZStringT<60> text;
  text.InitializeFloat(value, char(decimals));
  return text;
}

ZStringT<60> Integer(long long value) {
  ZStringT<60> text;
  text.InitializeInt(value);
  return text;
}

// Pitch class and octave of a note number, floor division for negatives.
ZStringT<60> NoteName(long long note) {
  const long long octave = (note >= 0 ? note / 12 : -((-note + 11) / 12)) - 1;
  ZStringT<60> text(ZNoteNames[note - (octave + 1) * 12]);
  text << Integer(octave);
  return text;
}

}  // namespace

ZStringT<60> ZVOLUMETOSTRING_NODB(double gain) {
  if (gain < 1e-10) return "-inf";
  const double decibels = std::log(gain) * DecibelsPerLn;
  return Fixed(decibels, std::fabs(decibels) >= 10 ? 1 : 2);
}

ZStringT<60> ZVOLUMETOSTRING(double gain) {
  if (gain < 1e-10) return "silence";
  ZStringT<60> text = ZVOLUMETOSTRING_NODB(gain);
  text << ZStringT<60>(" dB");
  return text;
}

ZStringT<60> ZFREQUENCYTOSTRING(double hertz) {
  const double a = std::fabs(hertz);
  if (a < 9.9999e-6) return "0 Hz";
  ZStringT<60> text;
  if (a >= 9999.9999999999) {
    text = Fixed(hertz / 1000, 1);
    text << ZStringT<60>(" kHz");
    return text;
  }
  if (a >= 999.9999999999)
    text = Integer(Round(hertz));
  else
    text = Fixed(hertz, a >= 99.9999999999 ? 1 : a >= 9.9999999999 ? 2 : a >= 0.9999999999 ? 3 : 4);
  text << ZStringT<60>(" Hz");
  return text;
}

double ZSTRINGTOFREQUENCY(const ZStringT<60>& text) {
  const double value = text.GetDouble();
  return text.SearchT("kHz", 0) >= 0 ? value * 1000 : value;
}

ZStringT<60> ZFREQUENCYTOSTRINGASNOTE(double hertz) {
  const int note = Round(std::log(hertz * InverseA4) * SemitonesPerLn + 69);
  if (note < -1200) return ZStringT<60>();
  return NoteName(note);
}

ZStringT<60> ZFREQUENCYTOSTRINGASNOTEWITHCENTS(double hertz) {
  // Note numbers raised by 1200 so that the ones kept are not negative.
  const double v = std::log(hertz * InverseA4) * SemitonesPerLn + 1269;
  const int c = Round(v);
  if (c < 0) return ZStringT<60>();
  return ZStringFormatter("{0}{1} ({2+} cents)")
      .arg(ZStringT<60>(ZNoteNames[c % 12]))
      .arg(c / 12 - 101)
      .arg(Round((v - c) * 100));
}

ZStringT<60> ZNoteToString(int note) { return NoteName(note); }

ZStringT<60> ZPANTOSTRING(double pan) {
  if (std::fabs(pan) < 1e-10) return "center";
  ZStringT<60> text;
  if (pan > 0) {
    text = Integer(Round(pan * 100));
    text << ZStringT<60>("% right");
  } else {
    text = Integer(Round(-pan * 100));
    text << ZStringT<60>("% left");
  }
  return text;
}

ZStringT<60> ZPHASETOSTRING(double phase) {
  const ZStringT<60> degree(u"\u00B0", 1);
  if (std::fabs(phase) < 1e-10) return ZStringFormatter("0{0} (0%)").arg(degree);
  return ZStringFormatter("{0}{1} ({2.1}%)").arg(Round(360 * phase)).arg(degree).arg(phase * 100);
}

ZStringT<60> ZLocale::TimeToStringMS(double seconds) const {
  const double a = std::fabs(seconds);
  if (a < 1e-10) return "0 ms";
  const double ms = seconds * 1000;
  ZStringT<60> text;
  if (a < 1e-4)
    text = Fixed(ms, 3);
  else if (a < 0.001)
    text = Fixed(ms, 2);
  else if (a < 0.01)
    text = Fixed(ms, 1);
  else
    text = Integer(Round(ms));
  text << ZStringT<60>(" ms");
  return text;
}

ZStringT<60> ZLocale::TimeToStringMSInt(int milliseconds, char inMilliseconds) const {
  if (milliseconds == 0) return "0 s";
  long long ms = milliseconds;
  ZStringT<60> text;
  if (ms < 0) {
    text = "-";
    ms = -ms;
  }
  const int r = int(ms % 1000);
  if (inMilliseconds && r != 0) {
    text << Integer(ms) << ZStringT<60>("ms");
    return text;
  }
  text << Integer(ms / 1000);
  if (r == 0) {
    text << ZStringT<60>(" s");
    return text;
  }
  // Fraction digits without trailing zeros.
  char fraction[5] = {',', char('0' + r / 100), 0, 0, 0};
  if (r % 100 != 0) {
    fraction[2] = char('0' + r / 10 % 10);
    if (r % 10 != 0) fraction[3] = char('0' + r % 10);
  }
  text << ZStringT<60>(fraction);
  return text;
}

ZStringT<60> ZLocale::PercentsToString(double ratio) const {
  if (std::fabs(ratio) >= 0.01) return ZStringFormatter("{0.1}%").arg(ratio * 100);
  return ZStringFormatter("{0.2}%").arg(ratio * 100);
}

ZStringT<60> ZLocale::PercentsToStringPlus(double ratio) const {
  if (std::fabs(ratio) >= 0.01) return ZStringFormatter("{0+.1}%").arg(ratio * 100);
  return ZStringFormatter("{0+.2}%").arg(ratio * 100);
}

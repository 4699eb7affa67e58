// The arithmetic of the value text editors.
#include "gui/values/ZValueEditors.h"

#include <cmath>

const char* const ZValueTextEditors::SyncNames[SyncCount] = {
    "1/128 T", "1/128", "1/128 D", "1/64 T", "1/64", "1/64 D", "1/32 T", "1/32", "1/32 D", "1/16 T",
    "1/16",    "1/16 D", "1/8 T",  "1/8",    "1/8 D", "1/4 T",  "1/4",    "1/4 D", "1/2 T",  "1/2",
    "1/2 D",   "1 T",    "1",      "1 D",    "2 T",   "2",      "2 D",    "4 T",   "4",      "4 D",
    "8 T",     "8",      "8 D",    "16 T",   "16",    "16 D",   "32 T",   "32",    "32 D"};

namespace {

// Each length as a divisor of a whole note, shortest first.
constexpr double ZSyncDivisors[13] = {128, 64, 32, 16, 8, 4, 2, 1, 0.5, 0.25, 0.125, 0.0625, 0.03125};

}  // namespace

double ZValueTextEditors::FrequencyOfText(const ZStringT<60>& text) {
  double hz = text.GetDouble();
  // The number is scaled whenever "kHz" appears anywhere in the text.
  if (text.SearchT(ZStringT<60>("kHz"), 0) >= 0) hz *= 1000;
  // NaN ends at the lower limit as well.
  if (!(hz <= 20000)) hz = hz > 20000 ? 20000 : 0.00001;
  // Zero and negative numbers end at the lower limit too, e.g. -5 becomes 0.00001.
  if (hz < 0.00001) hz = 0.00001;
  return hz;
}

int ZValueTextEditors::NoteOfFrequency(double hz, double tuning) {
  // 17.3123… is 12 / ln 2, which turns the natural log of the ratio into semitones. At tuning 440,
  // 440 Hz gives 69 and 880 Hz gives 81.
  const double note = std::round(std::log(hz / tuning) * 17.31234049066756 + 69);
  // NaN fails this test, so it also returns 0.
  if (!(note >= 1)) return 0;
  return note > 127 ? 127 : int(note);
}

double ZValueTextEditors::FrequencyOfNote(int note, double tuning) {
  // At tuning 440, note 81 gives 440 * 2 = 880 Hz.
  return tuning * std::pow(2.0, (note - 69) / 12.0);
}

bool ZValueTextEditors::SyncMilliseconds(int index, double tempo, double& milliseconds) {
  if (index < 0 || index >= SyncCount || !std::isfinite(tempo) || !(tempo > 0)) return false;
  // index / 3 picks the length and index % 3 the variant. Variant 0 (triplet) multiplies the
  // divisor by 1.5, shortening the note to 2/3; variant 2 (dotted) multiplies it by 2/3,
  // lengthening the note by half.
  double d = ZSyncDivisors[index / 3];
  if (index % 3 == 0)
    d *= 1.5;
  else if (index % 3 == 2)
    d *= 2.0 / 3.0;
  // A whole note lasts 240000 / tempo ms (four beats of 60000 / tempo). Index 16 ("1/4") uses
  // divisor 4, so at 120 bpm it gives 240000 / 480 = 500 ms.
  milliseconds = 240000 / (d * tempo);
  return true;
}

ZStringT<60> ZValueTextEditors::Format(double value) {
  ZStringT<60> text;
  text.InitializeFloat(value, 4);
  return text;
}

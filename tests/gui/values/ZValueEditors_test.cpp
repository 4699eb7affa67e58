/*
 * Checks the value editors' text helpers. They parse a typed frequency and convert between
 * frequency and note number against a tuning reference. They also give tempo-synced lengths, which
 * report success through a bool and leave the output untouched when they cannot compute one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/ZGlobalTempo.h"
#include "gui/values/ZValueEditors.h"
#include "support/ZStreamTest.h"

namespace ZValueEditorsTests {
namespace {

TEST(ZValueTextEditors, EditTextsGiveLimitedFrequenciesAndNotes) {
  struct Case {
    const char* text;
    double hz;
    int note;  // at 440
  };
  // Parsed frequencies are held to 0.00001..20000 Hz, with unparsable and negative text at the low
  // end. Notes follow 69 + 12 log2(f / 440), made whole and held to 0..127: 1500 Hz gives 90.2, so
  // 90, and 20000 Hz gives about 135, so 127.
  const Case cases[] = {{"1.5kHz", 1500, 90}, {"440", 440, 69}, {"0", 0.00001, 0}, {"30000", 20000, 127},
                        {"-5", 0.00001, 0},   {"abc", 0.00001, 0}};
  for (const Case& c : cases) {
    const double hz = ZValueTextEditors::FrequencyOfText(ZStringT<60>(c.text));
    EXPECT_DOUBLE_EQ(hz, c.hz) << c.text;
    EXPECT_EQ(ZValueTextEditors::NoteOfFrequency(hz, 440), c.note) << c.text;
  }
  EXPECT_DOUBLE_EQ(ZValueTextEditors::FrequencyOfNote(69, 440), 440);
  EXPECT_DOUBLE_EQ(ZValueTextEditors::FrequencyOfNote(69, 432), 432);
  EXPECT_DOUBLE_EQ(ZValueTextEditors::FrequencyOfNote(81, 440), 880);
}

TEST(ZValueTextEditors, SyncLengthsAtATempoAndNothingWithoutOne) {
  EXPECT_EQ(std::string(ZValueTextEditors::SyncNames[ZValueTextEditors::SyncDefault]), "1/4");
  EXPECT_EQ(std::string(ZValueTextEditors::SyncNames[14]), "1/8 D");
  struct Case {
    int index;
    double tempo;
    bool written;
    double ms;
  };
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  // At 120 beats per minute, index 16 is one 500 ms beat and index 14 is three quarters of one;
  // index 38 at 60 is 192 beats of 1000 ms. A tempo that is not positive and finite, or an index
  // outside 0..38, returns false and leaves the -7 in place.
  const Case cases[] = {{16, 120, true, 500},     {14, 120, true, 375},   {12, 120, true, 500.0 / 3},
                        {38, 60, true, 192000}, {16, 0, false, 0},      {16, -1, false, 0},
                        {16, inf, false, 0},       {16, nan, false, 0},    {39, 120, false, 0},
                        {-1, 120, false, 0}};
  for (const Case& c : cases) {
    double ms = -7;
    EXPECT_EQ(ZValueTextEditors::SyncMilliseconds(c.index, c.tempo, ms), c.written) << c.index << " " << c.tempo;
    if (c.written)
      EXPECT_NEAR(ms, c.ms, 1e-9 * c.ms) << c.index;
    else
      EXPECT_EQ(ms, -7);
  }
  EXPECT_EQ(Narrow(ZValueTextEditors::Format(500)), "500.0000");
  // The plug-in layers' tempo is the same variable.
  EXPECT_EQ(ZGlobalTempo.load(), 120.0);
}

}  // namespace
}  // namespace ZValueEditorsTests

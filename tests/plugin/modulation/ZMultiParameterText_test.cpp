// The macro control's value texts by value mode and their parsing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "plugin/ZMultiParameter.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZStringTest.h"

namespace ZMultiParameterTextTests {

using Multi = ZAudioPlugin::ZMultiParameter;
using Mode = ZMultiParameterValueMode;

// A percent parameter that calls OnText, when set, before each text.
class HookedPercent : public ZParameterDoubleT<ZValuePercents, double> {
public:
  // The hook runs before the base class builds the text, so a test can block or call back while
  // the macro control is still waiting for its target's answer.
  ZStringT<60> GetParameterValueTextFrom01(double position) override {
    if (OnText) OnText();
    return ZParameterDoubleT<ZValuePercents, double>::GetParameterValueTextFrom01(position);
  }
  // Empty by default. The tests store lambdas that capture their locals by reference, so they set
  // it back to nullptr before those locals go.
  std::function<void()> OnText;
};

// A percent target "A" and two macro controls at 48 kHz.
class TextPlugin : public TestAudioPlugin {
public:
  TextPlugin() {
    A.SetD(this, "A", "", "");
    S.SetB(this, "S", "", "", false);
    CreateMultiParameters(2);
    InitializeParameters(1);
    SetSampleRate(48000);
  }
  HookedPercent A;
  ZParameterBool S;
};

class MultiTextTest : public AudioPluginFixture {
protected:
  Multi& M() { return *Plugin.GetMultiParameters()[0]; }
  // Goes through U16 so that the result compares with u"" literals.
  std::u16string Text(double r) { return U16(M().GetRatioText(r)); }
  // The names go in last, after UpdateBankNames has run for the new count, so nothing it does to
  // the list can overwrite them.
  void Banks(std::initializer_list<const char*> names, Mode::Enum mode) {
    M().Mode = Multi::ModeBanks;
    M().BankCount = int(names.size());
    M().UpdateBankNames();
    int i = 0;
    for (const char* name : names) M().BankNames[i++] = name;
    M().ValueMode = mode;
  }
  // The ID is resolved to a parameter before the binding joins the list. The macro's lock is held
  // over both the add and PrepareParameters, so a holder of that lock doesn't meet a binding that
  // is listed but not prepared. The reference returned stays in use after the binding was handed
  // to the list, so a test must not use it once the list has dropped it.
  ZAudioPlugin::ZMultiParameterItem& Bind(const char* id) {
    auto* binding = new ZAudioPlugin::ZMultiParameterItem(Plugin);
    binding->TargetID = ZStringT<60>(id);
    binding->UpdateParameterAssociation();
    ZLockerT<1> lock(M().Lock, true, 1);
    M().Bindings.Add(binding);
    M().PrepareParameters();
    return *binding;
  }
  TextPlugin Plugin;
};

TEST_F(MultiTextTest, PercentsOffAndSteps) {
  EXPECT_EQ(Text(0), u"0.00%");
  EXPECT_EQ(Text(0.25), u"25.0%");
  // MinIsOff touches the bottom end alone: ratio 1 still reads as a percentage until MaxIsOff is
  // set too.
  M().MinIsOff = true;
  EXPECT_EQ(Text(0), u"Off");
  EXPECT_EQ(Text(1), u"100.0%");
  M().MaxIsOff = true;
  EXPECT_EQ(Text(1), u"Off");
  M().MinIsOff = M().MaxIsOff = false;
  // Five steps lie at 0, 0.25, 0.5, 0.75 and 1. The ratio 0.3 is 1.2 steps up, so the text shows
  // step 1, 25%.
  M().StepCount.Value.Storage.Set(5);
  EXPECT_EQ(Text(0.3), u"25.0%");
  M().ValueMode = Mode::PercentsBipolar;
  EXPECT_EQ(Text(1), u"+100.0%");

  // Back to a count of 1, so the five-step grid has no part in the parsing cases.
  M().StepCount.Value.Storage.Set(1);
  // The bipolar scale runs from -100 to +100, so "50" is (50 + 100) / 200 = 0.75, while in plain
  // percents it is 0.5.
  struct Case {
    Mode::Enum mode;
    const char* text;
    double ratio;
  } parses[] = {
      {Mode::PercentsBipolar, "50", 0.75},
      {Mode::Percents, "50", 0.5},
      {Mode::Percents, "250", 2.5},  // the value limits it
  };
  for (const Case& c : parses) {
    M().ValueMode = c.mode;
    EXPECT_DOUBLE_EQ(M().ParseRatioText(c.text), c.ratio) << c.text;
  }
}

TEST_F(MultiTextTest, BankTexts) {
  // With four banks, ratio 0.5 is position 0.5 * 3 = 1.5, halfway between B and C. The mixed text
  // names both, the plain name rounds up to C, and the number counts from one: 2.50. Ratio 1/3 is
  // position 1 exactly, so B stands there without a percentage.
  struct Case {
    std::initializer_list<const char*> names;
    Mode::Enum mode;
    double ratio;
    // Interpolated names keep their unit and sign. Halfway from 100 to 1000 is 550 on the linear
    // scale and sqrt(100 * 1000) = 316.2 on the logarithmic one; a quarter of the way from 1000 to
    // 3000 is 1500.
    const char16_t* text;
  } cases[] = {
      {{"A", "B", "C", "D"}, Mode::ByBankNamesWithPercents, 0.5, u"50% B, 50% C"},
      {{"A", "B", "C", "D"}, Mode::ByBankNamesWithPercents, 1.0, u"D"},
      {{"A", "B", "C", "D"}, Mode::ByBankNamesWithPercents, 1.0 / 3, u"B"},
      {{"A", "B", "C", "D"}, Mode::ByBankName, 0.5, u"C"},
      {{"A", "B", "C", "D"}, Mode::ByBankNumber, 0.5, u"2.50"},
      {{"A", "B", "C", "D"}, Mode::ByBankNumberAndName, 0.5, u"2.50 C"},
      {{"100 Hz", "1000 Hz"}, Mode::ByBankNameInterpolatedLog, 0.5, u"316.2 Hz"},
      {{"100 Hz", "1000 Hz"}, Mode::ByBankNameInterpolated, 0.5, u"550.0 Hz"},
      {{"+2 dB", "+6 dB"}, Mode::ByBankNameInterpolated, 0.5, u"+4.00 dB"},
      {{"1000 ms", "3000 ms"}, Mode::ByBankNameInterpolated, 0.25, u"1500 ms"},
      {{"Low", "High"}, Mode::ByBankNameInterpolated, 0.25, u"Low"},  // no numbers: the name
  };
  for (const Case& c : cases) {
    Banks(c.names, c.mode);
    EXPECT_EQ(Text(c.ratio), c.text) << int(c.mode) << " " << c.ratio;
  }
}

TEST_F(MultiTextTest, BankTextsParseBack) {
  // Names match without regard to case. Numbers count from one, so "3" of five banks is (3 - 1) /
  // 4 = 0.5, and "9" is held at the last bank.
  struct Case {
    std::initializer_list<const char*> names;
    Mode::Enum mode;
    const char* text;
    // For interpolated names, the ratio is the segment plus the place within it, over the number
    // of segments. 1500 lies halfway through the second of two segments: (1 + 0.5) / 2 = 0.75. In
    // 5, 5, 10 the flat first segment cannot hold 7.5, so the second gives 0.75 as well.
    double ratio;
  } cases[] = {
      {{"Low", "Mid", "High"}, Mode::ByBankName, "High", 1.0},
      {{"Low", "Mid", "High"}, Mode::ByBankName, "mid", 0.5},
      {{"A", "B", "C", "D", "E"}, Mode::ByBankNumber, "3", 0.5},
      {{"A", "B", "C", "D", "E"}, Mode::ByBankNumber, "9", 1.0},
      {{"100 Hz", "1000 Hz"}, Mode::ByBankNameInterpolatedLog, "316.22776601683796", 0.5},
      {{"100 Hz", "1000 Hz", "2000 Hz"}, Mode::ByBankNameInterpolated, "1500", 0.75},
      {{"5", "5", "10"}, Mode::ByBankNameInterpolated, "7.5", 0.75},  // equal neighbours skipped
      {{"100 Hz", "1000 Hz"}, Mode::ByBankNameInterpolated, "40", 0.4},  // outside: percents
      {{"Only"}, Mode::ByBankName, "Only", 0.0},                         // one bank: no scale
  };
  for (const Case& c : cases) {
    Banks(c.names, c.mode);
    // A tolerance, since the logarithmic case doesn't come back to exactly 0.5.
    EXPECT_NEAR(M().ParseRatioText(c.text), c.ratio, 1e-9) << c.text;
  }
}

TEST_F(MultiTextTest, ExpressionTexts) {
  M().ValueMode = Mode::Expression;
  // Inside braces stands an expression of the ratio x, with the number of decimals after a
  // semicolon; text outside is kept. A negative count acts as zero decimals, so 0.6 reads "1". A
  // broken expression gives its error message as the text, and asin(2), which has no real value,
  // reads as zero.
  struct Case {
    const char* source;
    double ratio;
    const char16_t* text;
  } cases[] = {
      {"Delay {x*1000;0} ms", 0.25, u"Delay 250 ms"},
      {"{x;1} and {x*2;3}", 0.5, u"0.5 and 1.000"},
      {"{SR/1000} kHz", 0, u"48.00 kHz"},
      {"{x;-3}", 0.6, u"1"},
      {"Delay {x", 0.25, u"Missing '}'"},
      {"{x+}", 0.25, u"Not enough arguments for '+' in 'x+'."},
      {"plain", 0.25, u"plain"},
      {"{asin(2)}", 0.25, u"0.00"},
  };
  for (const Case& c : cases) {
    M().VMExpression = c.source;
    EXPECT_EQ(Text(c.ratio), c.text) << c.source;
  }
  // The way back has an expression of its own, in which x is the number typed: 250 / 1000 = 0.25.
  // Unlike the percent modes, its result is limited here, so 5000 gives 1 and not 5.
  M().VMExpressionToValue = "x/1000";
  EXPECT_DOUBLE_EQ(M().ParseRatioText("250"), 0.25);
  EXPECT_DOUBLE_EQ(M().ParseRatioText("5000"), 1.0);
  // An expression that doesn't compile, or one without a real result, parses to 0.
  M().VMExpressionToValue = "x/";
  EXPECT_DOUBLE_EQ(M().ParseRatioText("250"), 0.0);
  M().VMExpressionToValue = "asin(x)";
  EXPECT_DOUBLE_EQ(M().ParseRatioText("2"), 0.0);
}

TEST_F(MultiTextTest, FirstParameterTexts) {
  M().ValueMode = Mode::ByFirstParameter;
  EXPECT_EQ(Text(0.5), u"50.0%");  // no binding: percents
  auto& binding = Bind("A");
  // The binding spans 0.2 to 0.6, so ratio 0.5 reaches 0.2 + 0.5 * 0.4 = 0.4. Parsing undoes this:
  // (0.4 - 0.2) / 0.4 = 0.5.
  binding.Value.SetParameterEdited(0.2);
  binding.MaxValue.SetParameterEdited(0.6);
  EXPECT_DOUBLE_EQ(M().GetValueAt(0.5), 0.4);
  EXPECT_EQ(Text(0.5), U16(Plugin.A.GetParameterValueTextFrom01(0.4)));
  EXPECT_NEAR(M().ParseRatioText(Plugin.A.GetParameterValueTextFrom01(0.4)), 0.5, 1e-9);
  EXPECT_DOUBLE_EQ(M().ParseRatioText(Plugin.A.GetParameterValueTextFrom01(0.2)), 0.0);

  // Banks: the first binding's bank values at the ratio.
  Banks({"a", "b", "c"}, Mode::ByFirstParameter);
  // Ratio 0.25 is halfway from 0.1 to 0.5, which is 0.3. The value 0.4 occurs in both segments, as
  // the banks rise and then fall; the first match wins, three quarters through segment one, or
  // 0.75 / 2 = 0.375.
  binding.BankValues[0] = 0.1;
  binding.BankValues[1] = 0.5;
  binding.BankValues[2] = 0.3;
  EXPECT_EQ(Text(0.25), U16(Plugin.A.GetParameterValueTextFrom01(0.3)));
  EXPECT_NEAR(M().ParseRatioText(Plugin.A.GetParameterValueTextFrom01(0.4)), 0.375, 1e-9);

  // A target showing this macro control's own text gets a plain percentage.
  M().Mode = Multi::ModeNormal;
  // The percentage is of the bound value, not of the ratio: the range is still 0.2 to 0.6, so
  // ratio 0.5 reads 40.0%.
  binding.TargetID = M().ValueParameter.GetIdentifier();
  binding.UpdateParameterAssociation();
  ASSERT_EQ(binding.GetTarget(), &M().ValueParameter);
  EXPECT_EQ(Text(0.5), u"40.0%");
}

// A switch bound inverted (a "Limit" macro over its limiter's bypass)
// reads in the macro's sense, both ways; bound straight, it reads as
// itself.
TEST_F(MultiTextTest, AnInvertedSwitchReadsInTheMacrosSense) {
  M().Mode = Multi::ModeSwitch;
  M().ValueMode = Mode::ByFirstParameter;
  auto& binding = Bind("S");
  const std::u16string on = U16(Plugin.S.GetParameterValueTextFrom01(1));
  const std::u16string off = U16(Plugin.S.GetParameterValueTextFrom01(0));
  // If both states read alike, the comparisons below would prove nothing.
  ASSERT_NE(on, off);
  EXPECT_EQ(Text(1), on);
  EXPECT_EQ(Text(0), off);
  binding.Invert = true;
  // The switch itself gets 0 at ratio 1, yet the text is the one for on: the inversion is undone
  // for the text, not for the value.
  EXPECT_DOUBLE_EQ(M().GetValueAt(1), 0.0);
  EXPECT_EQ(Text(1), on);
  EXPECT_EQ(Text(0), off);
  EXPECT_NEAR(M().ParseRatioText(Plugin.S.GetParameterValueTextFrom01(1)), 1.0, 1e-9);
  EXPECT_NEAR(M().ParseRatioText(Plugin.S.GetParameterValueTextFrom01(0)), 0.0, 1e-9);
  // A continuous target shows the value it takes.
  binding.TargetID = "A";
  // A new TargetID takes effect once it is resolved again. Invert is still set, so the text of "A"
  // must follow GetValueAt.
  binding.UpdateParameterAssociation();
  EXPECT_EQ(Text(1), U16(Plugin.A.GetParameterValueTextFrom01(M().GetValueAt(1))));
}

// Texts are refused only when they come back into the same macro control on
// the same thread: a second thread asking while the first is inside its
// target's text gets the target's text too, not the fallback.
TEST_F(MultiTextTest, TwoThreadsAskingAtOnceBothGetTheTargetsText) {
  M().ValueMode = Mode::ByFirstParameter;
  auto& binding = Bind("A");
  binding.Value.SetParameterEdited(0.2);
  binding.MaxValue.SetParameterEdited(0.6);
  // Taken before the hook is set, so this call isn't counted.
  const std::u16string expected = U16(Plugin.A.GetParameterValueTextFrom01(0.4));

  std::atomic<bool> firstInside{false}, secondDone{false};
  std::atomic<int> calls{0};
  Plugin.A.OnText = [&] {
    // The first caller alone waits; the second passes straight through. The ten-second limit turns
    // a second thread that cannot finish into a failed comparison instead of a hang.
    if (calls.fetch_add(1) > 0) return;
    firstInside = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!secondDone && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  };
  std::u16string first, second;
  std::thread a([&] { first = Text(0.5); });
  while (!firstInside) std::this_thread::yield();
  std::thread b([&] {
    second = Text(0.5);
    secondDone = true;
  });
  // The second thread is the one that releases the first, so it is joined first.
  b.join();
  a.join();
  Plugin.A.OnText = nullptr;
  EXPECT_EQ(first, expected);
  EXPECT_EQ(second, expected);
  // One call for each thread: neither was answered by the fallback.
  EXPECT_EQ(calls.load(), 2);
}

// A target whose text asks the macro control back gets the fallback on
// that thread, and the outer text is the target's.
TEST_F(MultiTextTest, ATextAskedBackOnTheSameThreadFallsBack) {
  M().ValueMode = Mode::ByFirstParameter;
  Bind("A");
  std::u16string inner;
  Plugin.A.OnText = [&] {
    // Once inner is filled, later texts don't ask back. The nested request must not reach the
    // target, whose hook would run again with inner still empty.
    if (inner.empty()) inner = Text(0.25);
  };
  const std::u16string outer = Text(0.5);
  Plugin.A.OnText = nullptr;
  EXPECT_EQ(inner, u"25.0%");
  // The hook is cleared by now, so this is the target's plain text.
  EXPECT_EQ(outer, U16(Plugin.A.GetParameterValueTextFrom01(M().GetValueAt(0.5))));
}

}  // namespace ZMultiParameterTextTests

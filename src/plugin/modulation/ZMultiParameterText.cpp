// The macro control's value as text by its value mode, and typed text back
// to a value; the expressions of the "Expression" value mode.
#include <algorithm>
#include <cmath>

#include "core/ZList.h"
#include "core/ZLocale.h"
#include "core/ZStringFormatter.h"
#include "core/ZThreadReentry.h"
#include "plugin/ZMultiParameter.h"

using ZMultiParameter = ZAudioPlugin::ZMultiParameter;
using ZValueMode = ZMultiParameterValueMode;

// Texts and parses that come back into the same macro control on the same
// thread (through a target showing the macro's own text) fall back; other
// threads asking at the same time get the real answer.
struct ZMultiParameterTextCalls;
// Both types serve as mere tags for the re-entry guard, one for making texts and one for parsing,
// so they need no definition.
struct ZMultiParameterParseCalls;

namespace ZMultiParameterTexts {

// Texts compared unit by unit (CompareCS ignores diacritics).
bool SameUnits(const ZStringT<60>& a, const ZStringT<60>& b) {
  // Used to notice an edited expression, where a change of a single accent must already cause a
  // new parse.
  if (a.GetLength() != b.GetLength()) return false;
  for (int i = 0; i < a.GetLength(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

bool StartsNumeric(const ZStringT<60>& text) {
  if (text.IsEmpty()) return false;
  const ZChar c = text[0];
  // Looks at the first character alone: "+3 dB" and "10 ms" count as numeric, ".5" and "Off" do
  // not.
  return c == u'+' || c == u'-' || (c >= u'0' && c <= u'9');
}

// The negated test sends NaN to 0 along with the negative numbers.
double Limit01(double x) { return !(x > 0) ? 0.0 : (x > 1 ? 1.0 : x); }

ZStringT<60> Number(double value, int decimals) {
  ZStringT<60> text;
  text.InitializeFloat(value, char(decimals));
  return text;
}

}  // namespace ZMultiParameterTexts

using namespace ZMultiParameterTexts;

// --- ZValueModeExpression ----------------------------------------------------------

ZMultiParameter::ZValueModeExpression::ZItem::~ZItem() { delete Tree; }

ZMultiParameter::ZValueModeExpression::ZValueModeExpression() {
  // The order of the names fixes the slots: GetString and ParseString put x into Values[0] and the
  // sample rate into Values[1].
  Variables.SetVariableCount(2);
  Variables.Names.Add(ZStringT<60>("x"));
  Variables.Names.Add(ZStringT<60>("SR"));
}

ZMultiParameter::ZValueModeExpression::~ZValueModeExpression() = default;

void ZMultiParameter::ZValueModeExpression::ParseDisplay() {
  // Cuts each "{expression;decimals}" out of the text and remembers where it stood in what
  // remains. "a{x}b{SR;0}c" leaves the template "abc" with x at position 1 with 2 decimals, and SR
  // at position 2 with none.
  Blocks.Clear(0, 1);
  ZStringT<60> text = DisplaySource;
  try {
    int g = 0;
    for (;;) {
      const int open = text.SearchCST(ZStringT<60>("{"), g);
      if (open < 0) break;
      const int close = text.SearchCST(ZStringT<60>("}"), open + 1);
      if (close < 0) throw ZException(ZStringT<60>(), ZStringT<60>("Missing '}'"));
      ZStringT<60> block = text.GetSubString(open + 1, close - open - 1);
      text.Delete(open, close - open + 1);
      // The block is gone from the text, so the search goes on at the place where it stood, not
      // after its former end.
      g = open;
      int decimals = 2;
      const int semicolon = block.SearchCST(ZStringT<60>(";"), 0);
      if (semicolon >= 0) {
        // An optional minus and digits, up to the first other character.
        int k = semicolon + 1;
        const bool negative = k < block.GetLength() && block[k] == u'-';
        if (negative) ++k;
        long long n = 0;
        // Capped at 1000 in each round so that a long row of digits cannot overflow; the clamp
        // below then brings it to 0..10. ";12" gives 10, ";-3" gives 0, and a bare ";" gives 0
        // rather than the usual 2.
        for (; k < block.GetLength() && block[k] >= u'0' && block[k] <= u'9'; ++k) n = std::min(n * 10 + (block[k] - u'0'), 1000LL);
        decimals = int(std::clamp(negative ? -n : n, 0LL, 10LL));
        block = block.GetSubString(0, semicolon);
      }
      auto* item = new ZItem;
      item->Position = g;
      item->Decimals = decimals;
      // Added to the list before its expression is parsed: Parse can throw, and the Clear in the
      // catch block then covers this item too.
      Blocks.Add(item);
      item->Tree = ZExpressionT<double>::Parse(block, Variables);
    }
    // Last position first.
    for (int i = 0, j = Blocks.GetCount() - 1; i < j; ++i, --j) std::swap(Blocks[i], Blocks[j]);
    Template = text;
  } catch (const ZException& e) {
    // The error message takes the place of the template and, with no blocks left, is shown for
    // every ratio until the expression is edited.
    Template = e.GetMessage();
    Blocks.Clear(0, 1);
  }
}

ZStringT<60> ZMultiParameter::ZValueModeExpression::GetString(const ZMultiParameter& multi, double ratio) {
  // Parsing happens on the first call and after an edit of the expression. Callers hold
  // mValueModeExpressionLock, since the parsed blocks and Variables are shared by all threads and
  // by ParseString.
  if (!Parsed || !SameUnits(multi.VMExpression, DisplaySource)) {
    DisplaySource = multi.VMExpression;
    Parsed = true;
    ParseDisplay();
  }
  if (Blocks.IsEmpty()) return Template;
  Variables.Values[0].Value = ratio;
  Variables.Values[1].Value = multi.Owner ? multi.Owner->GetSampleRate() : 0.0;
  ZStringT<60> text = Template;
  // Blocks run from last to first, so an insertion does not shift the positions still to come. For
  // "{x}{SR}" both positions are 0: SR goes in first and x then lands in front of it, which
  // restores the written order.
  for (ZItem* block : Blocks) {
    double value = block->Tree->Get(Variables);
    if (value != value) value = 0;
    text.Replace(std::min(int(block->Position), text.GetLength()), 0, Number(value, block->Decimals));
  }
  return text;
}

double ZMultiParameter::ZValueModeExpression::ParseString(const ZMultiParameter& multi, const ZStringT<60>& text) {
  if (!ReverseParsed || !SameUnits(multi.VMExpressionToValue, ReverseSource)) {
    ReverseSource = multi.VMExpressionToValue;
    // Set before the attempt, so a faulty expression is not parsed again on each call. Reverse is
    // emptied first, so a failed parse leaves no tree of the earlier text and the result is 0
    // until the next edit.
    ReverseParsed = true;
    Reverse.reset();
    try {
      Reverse.reset(ZExpressionT<double>::Parse(ReverseSource, Variables));
    } catch (const ZException&) {
    }
  }
  if (!Reverse) return 0;
  // Here x is the typed number, not the ratio: with "x/100", typing "25" gives 0.25. The result is
  // limited to 0..1, NaN becoming 0.
  Variables.Values[0].Value = text.GetDouble();
  Variables.Values[1].Value = multi.Owner ? multi.Owner->GetSampleRate() : 0.0;
  return Limit01(Reverse->Get(Variables));
}

// --- The macro control's texts ---------------------------------------------------------

double ZMultiParameter::GetValueAt(double source) const {
  auto& self = const_cast<ZMultiParameter&>(*this);
  ZLockerT<1> lock(self.Lock, true, 1);
  // Without bindings, or in bank mode, the ratio passes through unchanged; ParseRatioText relies
  // on this when its bank search finds nothing.
  if (Bindings.IsEmpty() || Mode == ModeBanks) return source;
  ZMultiParameterItem& first = *self.Bindings[0];
  double s = first.ShapeEnabled ? first.ApplyShape(source) : source;
  // Moves the shaped ratio from 0..1 to -1..1, where inverting is a change of sign: 0.75 becomes
  // 0.5, inverted -0.5. ApplyRange takes this bipolar value.
  double b = 2 * s - 1;
  if (first.Invert) b = -b;
  return first.ApplyRange(b, first);
}

bool ZMultiParameter::InvertedSwitchFirst() const {
  auto& self = const_cast<ZMultiParameter&>(*this);
  int index = -1;
  {
    ZLockerT<1> lock(self.Lock, true, 1);
    if (Bindings.IsEmpty() || Mode == ModeBanks || !Bindings[0]->Invert) return false;
    // The index is copied under the lock and the target asked after its release, so no parameter
    // is called with this lock held.
    index = Bindings[0]->TargetIndex;
  }
  ZParameter* target = Owner ? Owner->GetParameter(index) : nullptr;
  return target && target->GetParameterType() == 4;
}

ZStringT<60> ZMultiParameter::GetRatioText(double r) const {
  // Comes before the re-entry check, so "Off" shows even in a nested call. The ends have a
  // tolerance of 1e-10, and with MinIsOff a NaN ratio also reads "Off".
  if ((MinIsOff && !(r > 1e-10)) || (MaxIsOff && r + 1e-10 >= 1)) return ZStringT<60>("Off");
  const ZThreadReentryGuard<ZMultiParameterTextCalls> reentry(this);
  if (!reentry.Entered()) return Locale.PercentsToString(r);
  auto& self = const_cast<ZMultiParameter&>(*this);

  bool stepped = false;
  const bool continuous = AllowSteppedContinuous && Owner && Owner->HasOption(OptionSteppedContinuousAllowed);
  const int c = StepCount.GetInt();
  if (!continuous && c >= 2) {
    // Snaps to the nearest of c evenly spaced steps: with 5 steps 0.3 becomes 1.2, then 1, then
    // 0.25. As c is at least 2 here, the divisor is not 0. The lambdas below capture r by
    // reference and see the snapped value.
    r = std::nearbyint(r * (c - 1)) / (c - 1);
    stepped = true;
  }
  // The first target's own text of its ratio v.
  auto targetText = [&](bool banks) {
    int index = -1;
    double v = 0;
    {
      // The binding is read under the lock, the target asked for its text after it. That text may
      // lead back into this method, which the guard at the top catches.
      ZLockerT<1> lock(self.Lock, true, 1);
      if (Bindings.IsEmpty()) return Locale.PercentsToString(r);
      index = Bindings[0]->TargetIndex;
      if (banks) v = self.GetValueInBanksMode(*Bindings[0], r);
    }
    if (!banks) v = GetValueAt(r);
    ZParameter* target = Owner ? Owner->GetParameter(index) : nullptr;
    if (!target) return ZStringT<60>();
    // A switch bound inverted states the opposite of the macro ("Limit" on
    // is its limiter's bypass off): the macro reads the switch's text of
    // its own sense.
    if (!banks && InvertedSwitchFirst()) v = 1.0 - v;
    return target->GetParameterValueTextFrom01(v);
  };
  auto expression = [&] {
    // Creation on first use and evaluation share one lock, since GetString changes the cached
    // blocks and the variables.
    ZLockerT<1> lock(mValueModeExpressionLock, true, 1);
    if (!mValueModeExpression) mValueModeExpression = std::make_unique<ZValueModeExpression>();
    return mValueModeExpression->GetString(*this, r);
  };

  if (Mode != ModeBanks) {
    switch (ValueMode) {
      case ZValueMode::Expression: return expression();
      case ZValueMode::ByFirstParameter: return targetText(false);
      case ZValueMode::PercentsBipolar: return Locale.PercentsToStringPlus(2 * r - 1);
      default: return Locale.PercentsToString(r);
    }
  }

  const int count = std::max(int(BankCount), 1);
  // Counts the stretches between banks. Four banks have 3, so a ratio of 1 is bank index 3; in
  // cyclic mode they have 4, and a ratio of 1 reaches index 4, which bankName wraps to the first
  // bank.
  const int n = CyclicMode ? count : count - 1;
  auto bankName = [&](long long i) {
    if (i < 0) return ZStringT<60>();
    i %= count;
    return i < BankNames.GetCount() ? BankNames[int(i)] : ZStringT<60>();
  };
  auto byName = [&] { return bankName(std::max<long long>(std::llrint(r * n), 0)); };
  switch (ValueMode) {
    case ZValueMode::Percents: return Locale.PercentsToString(r);
    case ZValueMode::PercentsBipolar: return Locale.PercentsToStringPlus(2 * r - 1);
    case ZValueMode::ByFirstParameter: return targetText(true);
    case ZValueMode::ByBankName: return byName();
    case ZValueMode::ByBankNamesWithPercents: {
      // The whole part picks the bank, the fraction the share of the next: four banks without
      // cyclic mode at 0.4 give 1.2, so 80% of the second name and 20% of the third. A fraction
      // within 0.001 of a bank shows that bank's name alone.
      const double p = r * n;
      long long k = (long long)p;
      double f = p - double(k);
      if (f > 0.999) {
        f = 0;
        ++k;
      }
      const ZStringT<60> a = bankName(k);
      if (f < 0.001) return a;
      const ZStringT<60> b = k < -1 ? ZStringT<60>() : bankName(k + 1);
      return ZStringFormatter("{0}% {1}, {2}% {3}")
          .arg(int(std::nearbyint(100 - 100 * f)))
          .arg(a)
          .arg(int(std::nearbyint(100 * f)))
          .arg(b)
          .GetString();
    }
    // Numbers shown count from 1: four banks at 0.5 without cyclic mode give 1.5 + 1 = 2.5.
    case ZValueMode::ByBankNumber: return Number(r * n + 1, 2);
    case ZValueMode::ByBankNumberAndName: {
      const double p = r * n;
      ZStringT<60> text = Number(p + 1, 2);
      text << ZStringT<60>(" ") << bankName(std::max<long long>(std::llrint(p), 0));
      return text;
    }
    case ZValueMode::ByBankNameInterpolated:
    case ZValueMode::ByBankNameInterpolatedLog: {
      // Continuous values are asked for but not allowed, and no step count has snapped the ratio
      // either: the nearest bank's name stands in for a number between banks.
      if (AllowSteppedContinuous && !continuous && !stepped) return byName();
      const double p = r * n;
      // At the top end m can be the last bank, and m + 1 then wraps to the first. Its number has
      // no effect there, as t is 0, but its name still has to start like a number.
      const int m = std::clamp(int(p), 0, count - 1);
      const ZStringT<60> a = bankName(m);
      const ZStringT<60> b = bankName(m + 1);
      if (!StartsNumeric(a) || !StartsNumeric(b)) return byName();
      const double x = a.GetDouble(), y = b.GetDouble(), t = p - m;
      double w;
      if (ValueMode == ZValueMode::ByBankNameInterpolated) {
        w = x + (y - x) * t;
      } else {
        // The floor of 1e-10 keeps zero and negative numbers out of the division and the power.
        // Halfway between 10 and 1000 this gives 10 * 100^0.5 = 100, where the linear mode gives
        // 505.
        const double low = std::max(x, 1e-10);
        w = low * std::pow(std::max(y, 1e-10) / low, t);
      }
      const double size = std::fabs(w);
      ZStringT<60> text;
      if (w > 0.0001 && (a[0] == u'+' || b[0] == u'+')) text = ZStringT<60>("+");
      text << Number(w, size >= 1000 ? 0 : (size >= 100 ? 1 : 2));
      int unit = 0;
      // Skips the number at the start of the lower bank's name; the rest is its unit, so "10 ms"
      // contributes " ms".
      while (unit < a.GetLength() &&
             ((a[unit] >= u'0' && a[unit] <= u'9') || a[unit] == u'+' || a[unit] == u'-' || a[unit] == u'.'))
        ++unit;
      text << a.GetSubString(unit, a.GetLength() - unit);
      return text;
    }
    case ZValueMode::Expression: return expression();
  }
  return Locale.PercentsToString(r);
}

double ZMultiParameter::ParseRatioText(const ZStringT<60>& text) const {
  const ZThreadReentryGuard<ZMultiParameterParseCalls> reentry(this);
  if (!reentry.Entered()) return 0;
  auto& self = const_cast<ZMultiParameter&>(*this);

  // The first target's ratio of the text; false without a binding.
  auto targetRatio = [&](double& v) {
    // Fails without a binding; with a binding whose target is not found it succeeds with a ratio
    // of 0.
    int index;
    {
      ZLockerT<1> lock(self.Lock, true, 1);
      if (Bindings.IsEmpty()) return false;
      index = Bindings[0]->TargetIndex;
    }
    ZParameter* target = Owner ? Owner->GetParameter(index) : nullptr;
    v = target ? target->ParseParameterValueText(text) : 0.0;
    return true;
  };

  if (Mode == ModeBanks) {
    const int count = std::max(int(BankCount), 1);
    const int n = CyclicMode ? count : count - 1;
    // A single bank without cyclic mode has no scale: its ratio is 0.
    auto scaled = [n](double position) { return n > 0 ? position / n : 0.0; };
    switch (ValueMode) {
      case ZValueMode::ByFirstParameter: {
        double v;
        if (!targetRatio(v) || count < 2) break;
        ZLockerT<1> lock(self.Lock, true, 1);
        // Checked again because the lock was released while the target parsed the text, and the
        // bindings may have changed meanwhile.
        if (Bindings.IsEmpty()) break;
        ZMultiParameterItem& first = *self.Bindings[0];
        if (first.ShapeEnabled) {
          auto shape = [&first](double x) { return first.ApplyShape(x); };
          // Undoes the shape by searching for the input that gives v, since the bank values are
          // compared before shaping.
          v = ZAlgorithms::BinarySearchFunction(v, 0.0, 1.0, shape, 1e-10, 1e-10);
        }
        // Takes the first stretch whose two bank values enclose v. With three banks of 0, 0.2 and
        // 1 and v = 0.6 that is i = 1, t = 0.5, so the ratio is 1.5 / 2 = 0.75. Equal neighbours
        // use t = 0 to avoid dividing by 0.
        for (int i = 0; i + 1 < count; ++i) {
          const double a = first.BankValues[i], b = first.BankValues[i + 1];
          if (std::min(a, b) <= v + 1e-10 && v <= std::max(a, b) + 1e-10) {
            const double t = std::fabs(a - b) >= 1e-10 ? (v - a) / (b - a) : 0.0;
            return Limit01(scaled(i + t));
          }
        }
        // Goes on to the second switch, where GetValueAt returns its argument in bank mode, so the
        // search there yields the target's own ratio.
        break;
      }
      case ZValueMode::ByBankName: {
        int best = 0, bestScore = 0;
        for (int i = 0; i < std::min(count, BankNames.GetCount()); ++i) {
          const int score = text.GetSimilarity_SubStringsT(BankNames[i]);
          // A strict comparison, so the earlier bank wins a tie, and a text resembling no name
          // gives the first bank.
          if (score > bestScore) {
            bestScore = score;
            best = i;
          }
        }
        return scaled(best);
      }
      case ZValueMode::ByBankNamesWithPercents:
      case ZValueMode::ByBankNumber:
      // Takes off the 1 that the display adds: "2.5" with four banks and no cyclic mode gives 1.5
      // / 3 = 0.5.
      case ZValueMode::ByBankNumberAndName: return Limit01(scaled(text.GetDouble() - 1));
      case ZValueMode::ByBankNameInterpolated:
      case ZValueMode::ByBankNameInterpolatedLog: {
        const double x = text.GetDouble();
        for (int i = 0; i + 1 < std::min(count, BankNames.GetCount()); ++i) {
          const double a = BankNames[i].GetDouble(), b = BankNames[i + 1].GetDouble();
          double t;
          if (ValueMode == ZValueMode::ByBankNameInterpolated) {
            // Neighbours of (nearly) one value give no fraction: skipped.
            if (!(std::fabs(b - a) >= 1e-8)) continue;
            t = (x - a) / (b - a);
          } else {
            const double low = std::max(a, 1e-10);
            // The inverse of the power in GetRatioText: 100 between 10 and 1000 gives log 10 / log
            // 100 = 0.5. Equal neighbours divide by 0, and the resulting NaN or infinity fails the
            // range test below.
            t = std::log(std::max(x, 1e-10) / low) / std::log(std::max(b, 1e-10) / low);
          }
          if (t >= -1e-10 && t <= 1.0000000001) return Limit01(scaled(t + i));
        }
        // A number outside all stretches ends up at the last line and is read as a percentage.
        break;
      }
      default: break;
    }
  }

  switch (ValueMode) {
    case ZValueMode::Expression: {
      ZLockerT<1> lock(mValueModeExpressionLock, true, 1);
      if (!mValueModeExpression) mValueModeExpression = std::make_unique<ZValueModeExpression>();
      return mValueModeExpression->ParseString(*this, text);
    }
    case ZValueMode::ByFirstParameter: {
      double v;
      if (!targetRatio(v)) break;
      // The text names the switch's state of the macro's own sense (see
      // GetRatioText).
      if (InvertedSwitchFirst()) v = 1.0 - v;
      auto valueAt = [this](double x) { return GetValueAt(x); };
      // Finds the ratio whose GetValueAt is v, which undoes shape, inversion and range together
      // without needing an inverse for each.
      return ZAlgorithms::BinarySearchFunction(v, 0.0, 1.0, valueAt, 1e-10, 1e-10);
    }
    // The inverse of 2 * r - 1 in percent: "+50%" gives 0.25 + 0.5 = 0.75.
    case ZValueMode::PercentsBipolar: return text.GetDouble() * 0.005 + 0.5;
    default: break;
  }
  return text.GetDouble() * 0.01;
}

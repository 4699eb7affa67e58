/*
 * Parses expression text into an Item tree with Parse or ParseBlock, then either evaluates it with
 * Get against the same Parameters or catches the ZException a bad text throws and compares its
 * message. The Variables fixture registers named slots and gives both paths one Parameters object.
 * The checks cover operator precedence and grouping, guarded arithmetic, the nesting and
 * tree-height limits, where ParseBlock leaves its position, and that Get reads variable sources
 * when it runs, without allocating.
 */
#include "plugin/modulation/ZExpression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/ZException.h"
#include "support/ZAllocationCount.h"
#include "support/ZStringTest.h"

namespace {

using ZExpression = ZExpressionT<double>;

// Variables x, a..e registered the usual way: a name, and a slot whose
// source is its own value field.
struct Variables {
  // Parse resolves names against these parameters and Get reads the slots through them, so every
  // call here passes this same object.
  ZExpression::Parameters parameters;
  // Appends the name first and then grows the variable count to i + 1, so Values[i] exists before
  // it is written. The slot's Source points at its own Value, so reading through Source yields
  // Value until a caller redirects it.
  ZExpression::Parameters::ZValue* Add(const char* name, double value) {
    // The current name count is the new slot's index: with x, a and b registered, "c" gets index
    // 3.
    const int i = parameters.Names.GetCount();
    parameters.Names.Add(ZStringT<60>(name));
    parameters.SetVariableCount(i + 1);
    ZExpression::Parameters::ZValue& slot = parameters.Values[i];
    slot.Value = value;
    slot.Source = &slot.Value;
    return &slot;
  }
  // Registration order fixes the indexes (x is 0, e2 is 5), and VariablesAreReadAtEvaluation
  // relies on x being Values[0]. With no variable named e, "2*e" still reads the constant e,
  // giving 5.4365...
  Variables() {
    Add("x", 0.5);
    Add("a", 1);
    Add("b", 2);
    Add("c", 3);
    Add("d", 4);
    Add("e2", 5);
  }
  // A parse error propagates out of Eval and fails the calling test. The unique_ptr frees the tree
  // after the single evaluation.
  double Eval(const std::string& text) {
    std::unique_ptr<ZExpression::Item> tree(ZExpression::Parse(ZStringT<60>(text.c_str()), parameters));
    return tree->Get(parameters);
  }
  // Returns the message of the ZException thrown by Parse, or "(parsed)" when the text parsed, so
  // a wrong expectation shows up as a readable mismatch.
  std::string Error(const std::string& text) {
    try {
      std::unique_ptr<ZExpression::Item> tree(ZExpression::Parse(ZStringT<60>(text.c_str()), parameters));
    } catch (const ZException& e) {
      // Every parse error here is expected to carry code 0.
      EXPECT_EQ(e.GetCode(), 0);
      const std::u16string m = U16(e.GetMessage());
      // Each UTF-16 code unit is converted to one char, which keeps ASCII messages as they are.
      return std::string(m.begin(), m.end());
    }
    return "(parsed)";
  }
};

TEST(ZExpression, EvaluatesTheOperatorTable) {
  // The expected values trace the parser's rules. In "2*7%4", 7%4=3 is taken first, giving 6. In
  // "-2^2" the sign binds before the power, giving 4. "2^3^2" groups as (2^3)^2=64, and
  // "a?b:c?d:e2" groups as (1?2:3)?4:5=4. Whitespace is dropped, so "2 3" is 23 and "sin x"
  // becomes the unknown name sinx, which reads 0. The guarded results match a zero operand taken
  // as 1e-10: 1/0 is 1e10, ln(0) is ln(1e-10), todb(0) is 20*log10(1e-10)=-200.
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      // Precedence and grouping.
      {"2*7%4", 6}, {"-2^2", 4}, {"2^3^2", 64}, {"3--2", 5}, {"1||0&&0", 0}, {"1<2==1", 1}, {"1+2*3", 7},
      {"(1+2)*3", 9}, {"10-4-3", 3}, {"2*-3", -6},
      // Terminators and whitespace.
      {"1+2)", 3}, {"1+2,", 3}, {"(1+2", 3}, {"sin(0", 0}, {"2 3", 23}, {" s in ( x ) ", std::sin(0.5)},
      // Names: constants, functions and variables ignore letter case; unknown names are 0.
      {"foo+1", 1}, {"SIN(PI/2)", 1}, {"sin x", 0}, {"2*e", 5.43656365691809}, {"X*2", 1}, {"e2+ln2", 5.6931471805599453},
      {"sqrt2*sqrt2", 2.0000000000000004},
      // Numbers.
      {"1e+5", 100000}, {"1.5e-1", 0.15}, {"1.2.3", 1.2}, {"1e+", 1}, {"-3", -3},
      // Guarded evaluation.
      {"1/0", 1e10}, {"-1/0", -1e10}, {"5%0", std::fmod(5.0, 1e-10)}, {"ln(0)", -23.025850929940457}, {"todb(0)", -200}, {"sqrt(-4)", 0},
      {"log10(1000)", 3}, {"log(8,2)", 3},
      // Rounding and signs.
      {"sgn(-0)", 0}, {"sgn(-2)", -1}, {"sgn(3)", 1}, {"round(-0.5)", 0}, {"round(2.5)", 3}, {"floor(-1.5)", -2},
      {"ceil(1.2)", 2}, {"abs(-2)", 2}, {"sqr(3)", 9}, {"inv(4)", 0.25},
      // Comparisons and logic within 1e-10.
      {"1==1+1e-11", 1}, {"1!=1+1e-11", 0}, {"1<1", 0}, {"1<=1", 1}, {"2>1", 1}, {"1>=1", 1}, {"!0", 1}, {"!2", 0},
      {"x!=1", 1}, {"1^^0", 1}, {"1^^1", 0},
      // Two- and three-argument functions.
      {"max(1,2)", 2}, {"min(1,2)", 1}, {"limit(5,0,1)", 1}, {"limit(-5,0,1)", 0}, {"limit(0.5,2,1)", 2},
      {"to01(5,0,10)", 0.5}, {"to01(20,0,10)", 1}, {"from01(0.5,10,20)", 15}, {"from01(2,10,20)", 20},
      {"limit(x*2-1,0,1)", 0},
      // Frequency and decibel mappings.
      {"f01(20)", 0}, {"f01(20000)", 1}, {"ffrom01(0)", 20}, {"ffrom01(2)", std::exp(9.903487552536127)}, {"fromdb(0)", 1},
      // The conditional: "?" and ":" group from the left.
      {"1?2:3", 2}, {"0?2:3", 3}, {"a?b:c?d:e2", 4}, {"0?b:0?d:e2", 5}, {"a?0?c:d:e2", 4},
      // A prefix operator after a binary one waits for the operand that follows.
      {"2+-cos(0)", 1}, {"2+--x", 2.5}, {"2*-sin(0)", 0},
  };
  Variables v;
  for (const Case& c : cases) {
    // Names the failing text in the report, since all cases run in one loop.
    SCOPED_TRACE(c.text);
    // EXPECT_DOUBLE_EQ allows a few units in the last place, so "sqrt2*sqrt2" must be written as
    // 2.0000000000000004.
    EXPECT_DOUBLE_EQ(v.Eval(c.text), c.value);
  }
}

// The quoted text has its whitespace removed, which is why " \t\n" reports ''. A missing argument
// counts as empty, so "max(1)" fails this way. "1e+5" parses but "1e5", "2e" and "2exp(1)" do not,
// because an e after digits starts an exponent that needs a sign. A function name followed by an
// operator, as in "sin+1", is an invalid function, while "sqrt2" applies sqrt to 2.
TEST(ZExpression, ReportsBadTextWithExactMessages) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "Expression '' is empty."},
      {" \t\n", "Expression '' is empty."},
      {"()", "Expression '()' is empty."},
      {"max(1)", "Expression 'max(1)' is empty."},
      {"max(1,)", "Expression 'max(1,)' is empty."},
      {"1,2", "Expression '1,2' terminated before ending."},
      {"2x", "Expression '2x' could not be completely parsed."},
      {"x**2", "Expression 'x**2' could not be completely parsed."},
      {"x!", "Expression 'x!' could not be completely parsed."},
      {"a?b", "Expression 'a?b' could not be completely parsed."},
      {"1e5", "Invalid floating point number."},
      {"2e", "Invalid floating point number."},
      {"2exp(1)", "Invalid floating point number."},
      {"sin+1", "Invalid function in 'sin+1'."},
      {"sqrt-1", "Invalid function in 'sqrt-1'."},
      {"1:2", "Not enough arguments for ':' in '1:2'."},
      {"*2", "Not enough arguments for '*' in '*2'."},
      {"2+", "Not enough arguments for '+' in '2+'."},
      {"-", "Not enough arguments for '-' in '-'."},
  };
  Variables v;
  // Streaming c.text after the check labels any failure with its input.
  for (const Case& c : cases) EXPECT_EQ(v.Error(c.text), c.message) << c.text;
}

// The limit is 256 levels, whether they come from parentheses, function calls or operator chains.
TEST(ZExpression, BoundsNestingAndTreeHeight) {
  Variables v;
  // nested(2) gives "((x))".
  const auto nested = [](int n) { return std::string(n, '(') + "x" + std::string(n, ')'); };
  EXPECT_DOUBLE_EQ(v.Eval(nested(256)), 0.5);
  EXPECT_EQ(v.Error(nested(257)), "Expression '" + nested(257) + "' is nested too deeply.");
  // Unclosed parentheses and function arguments count alike.
  EXPECT_EQ(v.Error(std::string(300, '(')).substr(0, 12), "Expression '");
  std::string functions;
  // This builds 257 unclosed abs( calls, one past the limit.
  for (int i = 0; i < 257; ++i) functions += "abs(";
  EXPECT_NE(v.Error(functions + "x").find("is nested too deeply."), std::string::npos);

  // A long chain makes a tall tree: 255 operators over 256 leaves is 256 levels.
  std::string sum = "1";
  for (int i = 0; i < 255; ++i) sum += "+1";
  EXPECT_DOUBLE_EQ(v.Eval(sum), 256);
  // One more "+1" gives 256 operators, which is rejected.
  EXPECT_NE(v.Error(sum + "+1").find("is nested too deeply."), std::string::npos);
  EXPECT_NE(v.Error(std::string(300, '-') + "1").find("is nested too deeply."), std::string::npos);
  // 254 negations over x stay within the limit, and an even count cancels out to x = 0.5.
  EXPECT_DOUBLE_EQ(v.Eval(std::string(254, '-') + "x"), 0.5);
}

TEST(ZExpression, ParseBlockStopsAfterItsTerminator) {
  Variables v;
  // ParseBlock advances position by reference, so the second call continues where the first
  // stopped.
  int position = 0;
  const ZStringT<60> text("1+2,x*2)");
  std::unique_ptr<ZExpression::Item> first(ZExpression::ParseBlock(text, v.parameters, position));
  // The first block ends at the comma at index 3, and position is left just past it at 4.
  EXPECT_EQ(position, 4);
  std::unique_ptr<ZExpression::Item> second(ZExpression::ParseBlock(text, v.parameters, position));
  // The second block ends at ')' at index 7, leaving position at 8, the text's length.
  EXPECT_EQ(position, 8);
  EXPECT_DOUBLE_EQ(first->Get(v.parameters), 3);
  // The second block is x*2 = 0.5*2 = 1.
  EXPECT_DOUBLE_EQ(second->Get(v.parameters), 1);
}

TEST(ZExpression, VariablesAreReadAtEvaluation) {
  Variables v;
  ZExpression::Parameters::ZValue* x = &v.parameters.Values[0];
  std::unique_ptr<ZExpression::Item> tree(ZExpression::Parse(ZStringT<60>("x*x+rand(0)"), v.parameters));
  // Slots stay in place while there are at most 16.
  for (int i = 0; i < 10; ++i) v.Add("y", 0);
  EXPECT_EQ(&v.parameters.Values[0], x);
  double outside = 3;
  // Redirecting Source after parsing changes what the already built tree reads.
  x->Source = &outside;
  x->Flag = true;
  // This gives 3*3 = 9, so rand(0) contributes nothing here.
  EXPECT_DOUBLE_EQ(tree->Get(v.parameters), 9);
  outside = 4;
  const long long before = ZTestThreadAllocations();
  double sum = 0;
  // With outside = 4, each evaluation is 16, so 100 of them sum to 1600.
  for (int i = 0; i < 100; ++i) sum += tree->Get(v.parameters);
  EXPECT_EQ(ZTestThreadAllocations(), before);  // Get never allocates
  EXPECT_DOUBLE_EQ(sum, 1600);
  // Cleared parameters read as 0 rather than out of bounds.
  v.parameters.Clear();
  EXPECT_EQ(v.parameters.Values.GetCount(), 0);
  EXPECT_DOUBLE_EQ(tree->Get(v.parameters), 0);
}

TEST(ZExpression, RandomStaysBelowItsBound) {
  Variables v;
  std::unique_ptr<ZExpression::Item> tree(ZExpression::Parse(ZStringT<60>("rand(10)"), v.parameters));
  // Starting low at the top and high at the bottom lets the first draw set both.
  double low = 10, high = 0;
  for (int i = 0; i < 1000; ++i) {
    const double r = tree->Get(v.parameters);
    low = std::fmin(low, r);
    high = std::fmax(high, r);
  }
  EXPECT_GE(low, 0);
  EXPECT_LT(high, 10);
  // A spread above 5 in 1000 draws shows rand is not stuck near one value.
  EXPECT_GT(high - low, 5);  // draws spread over the range
}

}  // namespace

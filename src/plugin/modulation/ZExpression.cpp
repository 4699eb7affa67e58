/*
 * Parses expression text into a tree of operator and operand nodes that compute doubles.
 * OperatorDescriptors lists one row per operator, with its arity, its precedence (a smaller number
 * binds tighter), whether it is a function called with parentheses, its symbol and its compute
 * function. Parse removes whitespace, then ParseBlockAt scans one block up to a closing
 * parenthesis or comma, keeping operands and pending operators on two lists. MergeOperators
 * attaches pending operators to their operands whenever a new row binds no tighter. Parentheses
 * and function arguments recurse one level deeper; both depth and tree height are bounded by
 * MaxDepth, and every error throws a ZException naming the text.
 */
#include "plugin/modulation/ZExpression.h"

#include <climits>
#include <cmath>
#include <memory>

#include "core/ZException.h"
#include "core/ZRand.h"
#include "core/ZStringFormatter.h"

using ZExpression = ZExpressionT<double>;

namespace {

// T is the tolerance behind the clamps and comparisons below: divisors, logarithm arguments and
// truth tests treat magnitudes under it as zero.
constexpr double T = ZExpression::Tolerance;

// min and max as the table defines them: the operand order decides the
// result for values that are not numbers.
inline double Min(double x, double y) { return x < y ? x : y; }
inline double Max(double x, double y) { return x > y ? x : y; }
// Truth for the logical rows and the conditional is a magnitude of at least T, so NaN counts as
// false.
inline bool True(double x) { return std::fabs(x) >= T; }

double OpInv(double& a) { return -a; }
// Logical not uses the same tolerance: a value within T of zero gives 1, anything else 0.
double OpNOT(double& a) { return std::fabs(a) < T ? 1.0 : 0.0; }
double OpAdd(double& a, double& b) { return a + b; }
double OpSub(double& a, double& b) { return a - b; }
double OpMul(double& a, double& b) { return a * b; }
double OpDiv(double& a, double& b) {
  // A divisor closer to zero than T is replaced by T with its sign (zero takes +T), so 1/0 gives
  // 1/T instead of infinity.
  const double d = std::fabs(b) >= T ? b : (b < 0 ? -T : T);
  return a / d;
}
double OpExp(double& a, double& b) { return std::pow(a, b); }
// Any divisor not above T, negative ones included, becomes T.
double OpMod(double& a, double& b) { return std::fmod(a, b > T ? b : T); }
double OpMax(double& a, double& b) { return a > b ? a : b; }
double OpMin(double& a, double& b) { return a < b ? a : b; }
double OpLimit(double& a, double& b, double& c) {
  // limit(a, b, c) clamps a into b..c: first the smaller of a and c, then at least b. limit(5, 0,
  // 2) is 2.
  const double t = c < a ? c : a;
  return t > b ? t : b;
}
// Gives the position of a within b..c, clamped to 0..1: to01(15, 10, 20) is 0.5. A quotient that
// is not a number (a, b and c equal) gives 1, because Min returns its second operand.
double OpTo01(double& a, double& b, double& c) { return Max(0.0, Min((a - b) / (c - b), 1.0)); }
// The inverse of to01, kept within b..c: from01(0.5, 10, 20) is 15.
double OpFrom01(double& a, double& b, double& c) { return Max(Min((c - b) * a + b, c), b); }
// A negative argument gives 0 rather than NaN.
double OpSqrt(double& a) { return std::sqrt(Max(0.0, a)); }
double OpSqr(double& a) { return a * a; }
double OpAbs(double& a) { return std::fabs(a); }
double OpExp(double& a) { return std::exp(a); }
double OpSin(double& a) { return std::sin(a); }
double OpCos(double& a) { return std::cos(a); }
double OpTan(double& a) { return std::tan(a); }
double OpSinh(double& a) { return std::sinh(a); }
double OpCosh(double& a) { return std::cosh(a); }
double OpTanh(double& a) { return std::tanh(a); }
double OpInvert(double& a) { return 1.0 / a; }
double OpASin(double& a) { return std::asin(a); }
double OpACos(double& a) { return std::acos(a); }
double OpATan(double& a) { return std::atan(a); }
// Logarithms clamp their argument to at least T, and log clamps its base the same way, so ln(0)
// equals ln(T).
double OpLn(double& a) { return std::log(Max(a, T)); }
double OpLog10(double& a) { return std::log10(Max(a, T)); }
double OpLog(double& a, double& b) { return std::log(Max(a, T)) / std::log(Max(T, b)); }
double OpSgn(double& a) { return a == 0.0 ? 0.0 : (a < 0.0 ? -1.0 : 1.0); }
double OpFloor(double& a) { return std::floor(a); }
double OpCeil(double& a) { return std::ceil(a); }
// Halves round upward: round(2.5) is 3 and round(-2.5) is -2.
double OpRound(double& a) { return std::floor(a + 0.5); }
double OpRand(double& a) {
  uint32 r = ZRandT<ZRandBase, unsigned int>::Next();
  if (r == 4294967295u) r = 0;
  return a * 2.3283064370807974e-10 * double(r);
}
// 20..20000 Hz logarithmically onto 0..1, and back.
double OpF01(double& a) { return Max(Min(std::log(Max(a, T)) * 0.14476482730108395 + -0.4336766652213271, 1.0), 0.0); }
double OpFFrom01(double& a) {
  const double t = Max(Min(a * 6.907755278982137 + 2.995732273553991, 9.903487552536127), 2.995732273553991);
  return std::exp(t);
}
double OpToDB(double& a) { return std::log(Max(a, T)) * 8.685889638065037; }
double OpFromDB(double& a) { return std::exp(a * 0.11512925464970228); }
// Comparisons allow T of slack. == holds within T, < needs a below b by more than T, and <= lets a
// exceed b by up to T.
double OpE(double& a, double& b) { return std::fabs(a - b) < T ? 1.0 : 0.0; }
double OpNE(double& a, double& b) { return std::fabs(a - b) >= T ? 1.0 : 0.0; }
double OpL(double& a, double& b) { return a < b - T ? 1.0 : 0.0; }
double OpLE(double& a, double& b) { return a <= b + T ? 1.0 : 0.0; }
double OpG(double& a, double& b) { return b < a - T ? 1.0 : 0.0; }
double OpGE(double& a, double& b) { return b <= a + T ? 1.0 : 0.0; }
double OpAND(double& a, double& b) { return True(a) && True(b) ? 1.0 : 0.0; }
double OpOR(double& a, double& b) { return True(a) || True(b) ? 1.0 : 0.0; }
double OpXOR(double& a, double& b) { return True(a) != True(b) ? 1.0 : 0.0; }
double OpIf(double& a, double& b, double& c) { return True(a) ? b : c; }

using F1 = double (*)(double&);
using F2 = double (*)(double&, double&);

// Each row builder sets the arity and the one function pointer that matches it, leaving the other
// two null.
constexpr ZExpression::OperatorDescriptor Unary(int precedence, bool function, const char* symbol, F1 f) {
  return {1, precedence, function, symbol, f, nullptr, nullptr};
}
constexpr ZExpression::OperatorDescriptor Binary(int precedence, bool function, const char* symbol, F2 f) {
  return {2, precedence, function, symbol, nullptr, f, nullptr};
}
constexpr ZExpression::OperatorDescriptor Ternary(int precedence, bool function, const char* symbol,
                                                  double (*f)(double&, double&, double&)) {
  return {3, precedence, function, symbol, nullptr, nullptr, f};
}

// Rows the parser treats specially.
constexpr int RowPrefixMinus = 0;
// Rows 0 and 1 are prefix minus and not. The symbol scan skips them unless a prefix may stand
// there, so a '-' after an operand finds the binary row 3.
constexpr int RowNot = 1;

struct NamedConstant {
  const char* Name;
  double Value;
};
// These names are checked before operator rows and variables, so a variable named pi is never
// reached.
constexpr NamedConstant NamedConstants[] = {
    {"pi", 3.141592653589793}, {"e", 2.718281828459045}, {"ln2", 0.6931471805599453}, {"sqrt2", 1.4142135623730951}};

// Puts the expression text in place of {0} and throws the message as a ZException.
[[noreturn]] void Fail(const char* pattern, const ZStringT<60>& text) {
  throw ZException(ZStringT<60>(), ZStringFormatter(pattern).arg(text).GetString());
}

bool IsDigit(ZChar c) { return c >= u'0' && c <= u'9'; }
bool IsLetter(ZChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Equal ignoring ASCII case and diacritics.
bool SameName(const ZStringT<60>& a, const ZStringT<60>& b) {
  return a.GetLength() == b.GetLength() && a.Compare(b) == 0;
}

// The first matching name wins. -1 means no variable matches, and the parser then uses the
// constant 0.
int FindVariable(const ZExpression::Parameters& parameters, const ZStringT<60>& name) {
  for (int i = 0; i < parameters.Names.GetCount(); ++i)
    if (SameName(parameters.Names[i], name)) return i;
  return -1;
}

// Appends a node the operand list then owns.
void AddOperand(ZList<ZExpression::Item, 0>& operands, std::unique_ptr<ZExpression::Item> item) {
  // If Add throws, the unique_ptr still owns the node and deletes it; ownership passes to the list
  // only after Add returns.
  operands.Add(item.get());
  item.release();
}

}  // namespace

// Precedence levels: prefix 0, functions 10, ^ and % 20, * and / 30, + and - 40, comparisons 50,
// logic 60, ?: 100. Equal levels apply left to right, so 2^3^2 is 64 and 2*7%4 is 2*(7%4) = 6. The
// ? row has arity 0: it only forces the condition to collapse, and the : row, a ternary, then
// takes the condition, the then-part and the else-part.
const ZExpression::OperatorDescriptor ZExpression::OperatorDescriptors[OperatorCount] = {
    Unary(0, false, "-", OpInv),
    Unary(0, false, "!", OpNOT),
    Binary(40, false, "+", OpAdd),
    Binary(40, false, "-", OpSub),
    Binary(30, false, "*", OpMul),
    Binary(30, false, "/", OpDiv),
    Binary(20, false, "^", OpExp),
    Binary(20, false, "%", OpMod),
    Binary(10, true, "max", OpMax),
    Binary(10, true, "min", OpMin),
    Ternary(10, true, "limit", OpLimit),
    Ternary(10, true, "to01", OpTo01),
    Ternary(10, true, "from01", OpFrom01),
    Unary(10, true, "sqrt", OpSqrt),
    Unary(10, true, "sqr", OpSqr),
    Unary(10, true, "abs", OpAbs),
    Unary(10, true, "exp", OpExp),
    Unary(10, true, "sin", OpSin),
    Unary(10, true, "cos", OpCos),
    Unary(10, true, "tan", OpTan),
    Unary(10, true, "sinh", OpSinh),
    Unary(10, true, "cosh", OpCosh),
    Unary(10, true, "tanh", OpTanh),
    Unary(10, true, "inv", OpInvert),
    Unary(10, true, "asin", OpASin),
    Unary(10, true, "acos", OpACos),
    Unary(10, true, "atan", OpATan),
    Unary(10, true, "ln", OpLn),
    Unary(10, true, "log10", OpLog10),
    Binary(10, true, "log", OpLog),
    Unary(10, true, "sgn", OpSgn),
    Unary(10, true, "floor", OpFloor),
    Unary(10, true, "ceil", OpCeil),
    Unary(10, true, "round", OpRound),
    Unary(10, true, "rand", OpRand),
    Unary(10, true, "f01", OpF01),
    Unary(10, true, "ffrom01", OpFFrom01),
    Unary(10, true, "todb", OpToDB),
    Unary(10, true, "fromdb", OpFromDB),
    Binary(50, false, "==", OpE),
    Binary(50, false, "!=", OpNE),
    Binary(50, false, "<", OpL),
    Binary(50, false, "<=", OpLE),
    Binary(50, false, ">", OpG),
    Binary(50, false, ">=", OpGE),
    Binary(60, false, "&&", OpAND),
    Binary(60, false, "||", OpOR),
    Binary(60, false, "^^", OpXOR),
    {0, 100, false, "?", nullptr, nullptr, nullptr},
    Ternary(100, false, ":", OpIf),
};

// --- Parameters -------------------------------------------------------------

void ZExpression::Parameters::SetVariableCount(int n) {
  if (n < 0) n = 0;
  Values.SetCountZeroIfChanged(n);
  Names.AllocateUp(n);
}

void ZExpression::Parameters::Clear() {
  Values.Clear(0, 1);
  Names.Clear(0, 1);
}

// --- Nodes --------------------------------------------------------------------

// Children go in order, each pointer cleared before its node is deleted.
template <class P>
static void DeleteChild(P*& child) {
  P* node = child;
  child = nullptr;
  delete node;
}

ZExpression::UnaryOperator::~UnaryOperator() { DeleteChild(First); }
ZExpression::BinaryOperator::~BinaryOperator() {
  DeleteChild(First);
  DeleteChild(Second);
}
ZExpression::TernaryOperator::~TernaryOperator() {
  DeleteChild(First);
  DeleteChild(Second);
  DeleteChild(Third);
}

// --- Parsing ------------------------------------------------------------------

ZExpression::Item* ZExpression::Parse(ZStringT<60> text, Parameters& parameters) {
  // Whitespace and control characters count nowhere: "2 3" is 23.
  ZStringT<60> compact;
  {
    const int n = text.GetLength();
    int kept = 0;
    for (int i = 0; i < n; ++i)
      if (text[i] > 32) ++kept;
    // When nothing was dropped the text is taken as is; otherwise the kept units are copied into a
    // buffer sized once.
    if (kept == n) {
      compact = text;
    } else {
      compact.PrepareToModifyAndResize(kept);
      ZChar* units = compact.GetWritableUnits();
      int k = 0;
      for (int i = 0; i < n; ++i)
        if (text[i] > 32) units[k++] = text[i];
      compact.SetModifiedLength(kept);
    }
  }
  int position = 0;
  // The unique_ptr owns the tree, so the failure below deletes it.
  std::unique_ptr<Item> tree(ParseBlockAt(compact, parameters, position, 0));
  // A ')' or ',' ends the top block early. In "1)+2" scanning stops after ')' at position 2 of 4,
  // and the check fails.
  if (position < compact.GetLength()) Fail("Expression '{0}' terminated before ending.", compact);
  return tree.release();
}

ZExpression::Item* ZExpression::ParseBlock(const ZStringT<60>& text, Parameters& parameters, int& position) {
  return ParseBlockAt(text, parameters, position, 0);
}

ZExpression::Item* ZExpression::ParseBlockAt(const ZStringT<60>& text, Parameters& parameters, int& position,
                                             int depth) {
  // Each parenthesis or function argument adds one level; beyond MaxDepth parsing throws before
  // the recursion grows further.
  if (depth > MaxDepth) Fail("Expression '{0}' is nested too deeply.", text);
  const int length = text.GetLength();
  ZList<Item, 0> operands;
  ZList<Operator, 0> operators;
  // afterOperator is set when the last token was an operator. A '-' followed by a digit then
  // starts a number literal instead of a binary minus.
  bool afterOperator = false;

  // A found row: pending operators that bind at least as tightly are
  // applied, then the row's node queues; a function reads its arguments.
  auto foundRow = [&](int row) {
    const OperatorDescriptor& d = OperatorDescriptors[row];
    // Pending operators whose precedence number is at most this row's are applied first, which
    // makes equal levels left-associative: in 1-2+3 the '+' first turns 1 and 2 into 1-2.
    MergeOperators(text, operands, operators, true, d.Precedence);
    if (d.Arity > 0) {
      std::unique_ptr<Operator> node;
      if (d.Arity == 1)
        node = std::make_unique<UnaryOperator>(&d);
      else if (d.Arity == 2)
        node = std::make_unique<BinaryOperator>(&d);
      else
        node = std::make_unique<TernaryOperator>(&d);
      // Base records how many operands come before the node. MergeOperators lets a prefix operator
      // take only operands beyond that count.
      node->Base = operands.GetCount();
      operators.Add(node.get());
      node.release();
    }
    afterOperator = true;
    if (d.Function) {
      if (position >= length || text[position] != u'(') Fail("Invalid function in '{0}'.", text);
      // Each argument is parsed as a block ending at its ',' or ')' and becomes an operand.
      // afterOperator is then cleared because the call stands as a value.
      ++position;
      for (int i = 0; i < d.Arity; ++i)
        AddOperand(operands, std::unique_ptr<Item>(ParseBlockAt(text, parameters, position, depth + 1)));
      afterOperator = false;
    }
  };
  // A name that is neither constant nor row: a variable, else 0.
  auto nameOperand = [&](const ZStringT<60>& name) {
    // Unknown names and unknown symbols both become the constant 0. "2&3" yields the operands 2, 0
    // and 3 and fails as not completely parsed.
    const int slot = FindVariable(parameters, name);
    if (slot >= 0)
      AddOperand(operands, std::make_unique<Variable>(slot));
    else
      AddOperand(operands, std::make_unique<Constant>(0.0));
    afterOperator = false;
  };

  while (position < length) {
    const ZChar c = text[position];
    if (c == u'(') {
      ++position;
      AddOperand(operands, std::unique_ptr<Item>(ParseBlockAt(text, parameters, position, depth + 1)));
      afterOperator = false;
      continue;
    }
    if (c == u')' || c == u',') {
      ++position;
      break;
    }
    // A '-' right after an operator folds into the literal, so in 2*-3 the "-3" is one constant.
    // At the very start, "-3" goes through the symbol scan as prefix minus.
    if (IsDigit(c) || (c == u'-' && afterOperator && position + 1 < length && IsDigit(text[position + 1]))) {
      int end = position + 1;
      while (end < length && (IsDigit(text[end]) || text[end] == u'.')) ++end;
      // An exponent needs an explicit sign: 1e+5 parses, while 1e5 throws.
      if (end < length && (text[end] == u'e' || text[end] == u'E')) {
        if (end + 1 >= length || (text[end + 1] != u'+' && text[end + 1] != u'-'))
          throw ZException(ZStringT<60>(), ZStringT<60>("Invalid floating point number."));
        end += 2;
        while (end < length && IsDigit(text[end])) ++end;
      }
      const double value = text.GetSubString(position, end - position).GetDouble();
      AddOperand(operands, std::make_unique<Constant>(value));
      position = end;
      afterOperator = false;
      continue;
    }
    if (IsLetter(c)) {
      // Names run over letters and digits. Since whitespace was removed, "sin 2" becomes the
      // single name sin2, not a call.
      int end = position + 1;
      while (end < length && (IsLetter(text[end]) || IsDigit(text[end]))) ++end;
      const ZStringT<60> name = text.GetSubString(position, end - position);
      position = end;
      bool done = false;
      for (const NamedConstant& k : NamedConstants) {
        if (SameName(name, ZStringT<60>(k.Name))) {
          AddOperand(operands, std::make_unique<Constant>(k.Value));
          afterOperator = false;
          done = true;
          break;
        }
      }
      if (done) continue;
      int row = -1;
      // Letter names can only match function rows, because the other symbols contain no letters.
      for (int r = 0; r < OperatorCount && row < 0; ++r)
        if (SameName(name, ZStringT<60>(OperatorDescriptors[r].Symbol))) row = r;
      if (row >= 0)
        foundRow(row);
      else
        nameOperand(name);
      continue;
    }
    // A symbol runs up to a letter, digit, "(", "-", "!" or ",".
    int end = position + 1;
    while (end < length) {
      const ZChar k = text[end];
      if (IsLetter(k) || IsDigit(k) || k == u'(' || k == u'-' || k == u'!' || k == u',') break;
      ++end;
    }
    const ZStringT<60> symbol = text.GetSubString(position, end - position);
    position = end;
    // A prefix operator may stand at the start of a block or right after another operator.
    const bool prefixAllowed = afterOperator || operands.IsEmpty();
    int row = -1;
    for (int r = 0; r < OperatorCount && row < 0; ++r) {
      if (!prefixAllowed && (r == RowPrefixMinus || r == RowNot)) continue;
      if (SameName(symbol, ZStringT<60>(OperatorDescriptors[r].Symbol))) row = r;
    }
    if (row >= 0)
      foundRow(row);
    else
      nameOperand(symbol);
  }

  // Everything still pending is applied; a binary or ternary operator short of operands throws
  // here.
  MergeOperators(text, operands, operators, false, INT_MAX);
  if (operands.IsEmpty()) Fail("Expression '{0}' is empty.", text);
  if (operands.GetCount() > 1) Fail("Expression '{0}' could not be completely parsed.", text);
  // The single remaining operand is the tree of this block and is handed to the caller.
  Item* tree = operands[0];
  operands.Clear(1, 1);
  return tree;
}

void ZExpression::MergeOperators(const ZStringT<60>& text, ZList<Item, 0>& operands, ZList<Operator, 0>& operators,
                                 bool partial, int limit) {
  while (!operators.IsEmpty()) {
    Operator* op = operators[operators.GetCount() - 1];
    const OperatorDescriptor& d = *op->Row;
    // Stops at the first operator that binds more loosely than the limit. The final merge passes
    // INT_MAX so that every operator is applied.
    if (d.Precedence > limit) return;
    const int count = operands.GetCount();
    // A prefix operator only takes an operand written after it.
    const int available = d.Arity == 1 ? count - op->Base : count;
    if (available < d.Arity) {
      // In a partial merge, a prefix operator with no operand yet waits. In "!!a" the second '!'
      // finds the first with nothing beyond its Base and stops.
      if (partial && d.Arity < 2) return;
      throw ZException(ZStringT<60>(), ZStringFormatter("Not enough arguments for '{0}' in '{1}'.")
                                           .arg(ZStringT<60>(d.Symbol))
                                           .arg(text)
                                           .GetString());
    }
    // The operator takes the last Arity operands in order, so for 1-2 First is 1 and Second is 2.
    const int first = count - d.Arity;
    int height = 0;
    for (int i = first; i < count; ++i)
      if (operands[i]->Height > height) height = operands[i]->Height;
    // A node's height is one more than its tallest operand. Chains such as 1+1+1 grow in height
    // without nesting, so this bound covers what the depth check cannot.
    if (height + 1 > MaxDepth) Fail("Expression '{0}' is nested too deeply.", text);
    op->Height = height + 1;
    if (d.Arity == 1) {
      static_cast<UnaryOperator*>(op)->First = operands[first];
    } else if (d.Arity == 2) {
      auto* binary = static_cast<BinaryOperator*>(op);
      binary->First = operands[first];
      binary->Second = operands[first + 1];
    } else {
      auto* ternary = static_cast<TernaryOperator*>(op);
      ternary->First = operands[first];
      ternary->Second = operands[first + 1];
      ternary->Third = operands[first + 2];
    }
    // The consumed operands leave the list, and the operator, which now owns them, joins the list
    // as a single operand.
    operands.DeleteRange(first, count - 1, 1, 0);
    operators.Delete(operators.GetCount() - 1, 1, 0);
    AddOperand(operands, std::unique_ptr<Item>(op));
  }
}

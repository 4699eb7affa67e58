#pragma once
// ZExpressionT<double>: the formula language of bindings, of the macro
// controls' expression value mode and of the envelope editor's formula box.
// A text such as "limit(x*2-1,0,1)" is parsed once into a tree of nodes that
// is then evaluated against named variables whose values are read at
// evaluation time.
//
// Parse runs on the caller's thread, allocates the nodes and throws
// ZException (code 0) for bad text, with every node built so far freed and
// the Parameters untouched. Get allocates nothing, takes no lock and never
// throws (evaluation is guarded: division, remainder, logarithms and square
// root never fault); it may run on the audio thread. A tree refers to slot
// indexes of the Parameters it was parsed with: it stays valid while those
// slots keep their indexes. Nesting is bounded (MaxDepth), so neither the
// parser nor Get nor deletion can exhaust the stack.
#include "core/ZList.h"
#include "core/ZString.h"
#include "core/ZStringList.h"
#include "core/ZTypes.h"

template <class T>
class ZExpressionT;

template <>
class ZExpressionT<double> {
public:
  // Parentheses and function arguments nest at most this deep, and a tree
  // has at most this many levels.
  static constexpr int MaxDepth = 256;
  // Magnitude below which a value counts as false, and the tolerance of the
  // comparisons.
  static constexpr double Tolerance = 1e-10;

  // The variables of a formula. Register a variable by appending its name
  // to Names and setting up the slot of the same index (SetVariableCount);
  // names must be in place before Parse. Up to InlineSlots slots live inside
  // the object and never move, so users may keep pointers to them.
  class Parameters {
  public:
    static constexpr int InlineSlots = 16;

    struct ZValue {
      double Value;   // the slot's own storage
      double* Source; // where evaluation reads the variable (null: Value)
      bool Flag;      // set by users whose source lies elsewhere; unread here
    };

    Parameters() = default;
    Parameters(const Parameters&) = delete;
    Parameters& operator=(const Parameters&) = delete;

    // Makes n slots exist (new ones zeroed) and room for n names.
    void SetVariableCount(int n);
    // Removes every name and slot and frees their storage.
    void Clear();

    ZStaticList<ZValue, InlineSlots> Values;
    ZStringList Names;
  };

  struct OperatorDescriptor {
    int32 Arity;
    int32 Precedence;  // smaller binds tighter
    bool Function;     // named function taking its arguments in parentheses
    const char* Symbol;
    double (*Function1)(double&);
    double (*Function2)(double&, double&);
    double (*Function3)(double&, double&, double&);
  };
  static constexpr int OperatorCount = 50;
  static const OperatorDescriptor OperatorDescriptors[OperatorCount];

  // --- Nodes: the caller owns the tree that Parse returns and deletes it
  // through the virtual destructor; operators own their children.
  class Item {
  public:
    virtual ~Item() = default;
    virtual double Get(Parameters& parameters) noexcept = 0;
    // Levels of the tree below and including this node.
    int32 Height = 1;
  };
  class Constant : public Item {
  public:
    explicit Constant(double value) : Value(value) {}
    double Get(Parameters&) noexcept override { return Value; }
    double Value;
  };
  class Variable : public Item {
  public:
    explicit Variable(int index) : Index(index) {}
    // A slot index outside the Parameters (they were cleared) reads 0.
    double Get(Parameters& parameters) noexcept override {
      if (uint32(Index) >= uint32(parameters.Values.GetCount())) return 0.0;
      Parameters::ZValue& slot = parameters.Values[Index];
      return slot.Source ? *slot.Source : slot.Value;
    }
    int32 Index;
  };
  class Operator : public Item {
  public:
    explicit Operator(const OperatorDescriptor* row) : Row(row) {}
    const OperatorDescriptor* Row;
    // While parsing: the operand count when the operator was queued. A
    // prefix operator only takes an operand written after it.
    int32 Base = 0;
  };
  class UnaryOperator : public Operator {
  public:
    using Operator::Operator;
    ~UnaryOperator() override;
    double Get(Parameters& parameters) noexcept override {
      double a = First->Get(parameters);
      return Row->Function1(a);
    }
    Item* First = nullptr;
  };
  class BinaryOperator : public Operator {
  public:
    using Operator::Operator;
    ~BinaryOperator() override;
    double Get(Parameters& parameters) noexcept override {
      double a = First->Get(parameters);
      double b = Second->Get(parameters);
      return Row->Function2(a, b);
    }
    Item* First = nullptr;
    Item* Second = nullptr;
  };
  class TernaryOperator : public Operator {
  public:
    using Operator::Operator;
    ~TernaryOperator() override;
    double Get(Parameters& parameters) noexcept override {
      double a = First->Get(parameters);
      double b = Second->Get(parameters);
      double c = Third->Get(parameters);
      return Row->Function3(a, b, c);
    }
    Item* First = nullptr;
    Item* Second = nullptr;
    Item* Third = nullptr;
  };

  // A new tree for text (whitespace and control characters removed first).
  // Throws ZException for bad text; never returns null.
  static Item* Parse(ZStringT<60> text, Parameters& parameters);
  // One block from position; position ends after the block's terminating
  // "," or ")", or at the end of the text. Throws as Parse.
  static Item* ParseBlock(const ZStringT<60>& text, Parameters& parameters, int& position);
  // Applies the pending operators from the last one back while their
  // precedence is at most limit. partial: stop at a prefix operator still
  // waiting for its operand rather than throwing.
  static void MergeOperators(const ZStringT<60>& text, ZList<Item, 0>& operands, ZList<Operator, 0>& operators,
                             bool partial, int limit);

private:
  static Item* ParseBlockAt(const ZStringT<60>& text, Parameters& parameters, int& position, int depth);
};

// Parameter bindings: expressions and their references, the range rules,
// the mapping order, storage and the dependencies between macro controls.
#include "plugin/ZParameterAccess.h"

#include <gtest/gtest.h>

#include <iterator>
#include <thread>

#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "plugin/ZMultiParameter.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZStringTest.h"

namespace ZParameterAccessTests {
namespace {

using Percent = ZParameterDoubleT<ZValuePercents, double>;
using Binding = ZAudioPlugin::ZMultiParameterItem;
using Expression = ZAudioPlugin::ZParameterAccess::ZParameterExpression;

// Two percent parameters "A" and "B" and three macro controls.
class BindingPlugin : public TestAudioPlugin {
public:
  // A and B are reached as p1 and p2 in expressions, and the three macro controls as mp1 to mp3.
  BindingPlugin() {
    A.SetD(this, "A", "", "");
    B.SetD(this, "B", "", "");
    CreateMultiParameters(3);
    InitializeParameters(1);
  }
  Percent A, B;
};

class BindingTest : public AudioPluginFixture {
protected:
  // A binding of the set, targeting id.
  Binding& Bind(const char* id) {
    // Creates a binding on the plug-in, resolves its target from the ID and appends it to Set.
    auto* binding = new Binding(Plugin);
    binding->TargetID = ZStringT<60>(id);
    binding->UpdateParameterAssociation();
    Set.Add(binding);
    return *binding;
  }
  BindingPlugin Plugin;
  ZList<Binding, 0> Set;
};

TEST_F(BindingTest, ExpressionsFindTheirReferencesAndFallBackToTheIdentity) {
  Expression e("x*p2+mp1+p2");
  ASSERT_FALSE(e.Identity);
  ASSERT_EQ(e.Variables.Names.GetCount(), 3);
  EXPECT_EQ(U16(e.Variables.Names[0]), u"x");
  EXPECT_EQ(U16(e.Variables.Names[1]), u"p2");
  EXPECT_EQ(U16(e.Variables.Names[2]), u"mp1");
  // x is the input, not a reference. p2 becomes parameter index 1 of kind 0 and mp1 becomes macro
  // control index 0 of kind 1, so the numbers in the names are 1-based.
  ASSERT_EQ(e.References.size(), 2u);
  EXPECT_EQ(e.References[0].Index, 1);
  EXPECT_EQ(e.References[0].Kind, 0);
  EXPECT_EQ(e.References[1].Index, 0);
  EXPECT_EQ(e.References[1].Kind, 1);
  e.References[0].Value = 0.25;
  e.References[1].Value = 0.5;
  // With x = 2, p2 = 0.25 and mp1 = 0.5, the result is 2 * 0.25 + 0.5 + 0.25 = 1.25.
  EXPECT_DOUBLE_EQ(e.Evaluate(2), 2 * 0.25 + 0.5 + 0.25);

  // None of these texts gives a usable expression, so each falls back to the identity, which has
  // no parse tree and returns its input unchanged.
  for (const char* text : {" X ", "x", "x+", "", "nosuch(x)"}) {
    Expression identity(text);
    EXPECT_TRUE(identity.Identity) << text;
    EXPECT_EQ(identity.Root, nullptr) << text;
    EXPECT_EQ(identity.Evaluate(0.3), 0.3) << text;
  }
  // A result that is not a number counts as 0.
  Expression nan("asin(2)");
  EXPECT_EQ(nan.Evaluate(0.5), 0.0);
}

TEST_F(BindingTest, ReparsingReadsOnlyTheNewTextsVariables) {
  Plugin.A.SetParameterEdited(0.2);
  Plugin.B.SetParameterEdited(0.7);
  Bind("A");
  Binding& b = Bind("B");
  b.ExpressionEnabled = true;
  b.ExpressionText = "p2";
  b.ParseParameterExpression();
  // p2 reads B, which was edited to 0.7; the input 0.1 is unused.
  EXPECT_DOUBLE_EQ(b.EvaluateExpression(0.1, Set), 0.7);
  b.ExpressionText = "p1+p2";
  b.ParseParameterExpression();
  // After reparsing, p1 + p2 = 0.2 + 0.7 = 0.9.
  EXPECT_DOUBLE_EQ(b.EvaluateExpression(0.1, Set), 0.9);
  EXPECT_EQ(b.Expression->Variables.Values.GetCount(), 3);
  // The same text again keeps the parsed object.
  const Expression* parsed = b.Expression.get();
  b.ParseParameterExpression();
  EXPECT_EQ(b.Expression.get(), parsed);
  // References to what is not there read 0; a busy lock passes the input.
  b.ExpressionText = "p7+mp9+mp2*10";
  b.ParseParameterExpression();
  Plugin.GetMultiParameters()[1]->ValueParameter.SetParameterEdited(0.03);
  EXPECT_NEAR(b.EvaluateExpression(0.1, Set), 0.3, 1e-12);
  // The expression lock is held on this thread, so an evaluation from another thread cannot take
  // it and returns its input, 0.1.
  b.ExpressionLock.Enter(true, 0, true);
  std::thread([&] { EXPECT_EQ(b.EvaluateExpression(0.1, Set), 0.1); }).join();
  b.ExpressionLock.Exit(0);
}

TEST_F(BindingTest, RangeRulesMapTheSourceSweep) {
  Binding& b = Bind("A");
  // Each row gives a range mode, its Value, Range and MaxValue, and the expected map at sources 0,
  // 0.5 and 1. For example, mode 4 sweeps from Value to MaxValue (0.3, 0.2, 0.1), Invert reverses
  // that sweep, and the unlisted mode 9 holds Value at 0.3.
  const struct {
    int Mode;
    double V, R, M;
    bool Invert;
    double At0, AtHalf, At1;
  } cases[] = {
      {0, 0.2, 1.0, 1.0, false, 0.0, 0.2, 0.4},  {1, 0.2, 0.5, 1.0, false, 0.0, 0.25, 0.5},
      {2, 0.7, 0.5, 1.0, false, 0.7, 0.85, 1.0}, {3, 0.7, 0.5, 1.0, false, 0.7, 0.45, 0.2},
      {4, 0.3, 1.0, 0.1, false, 0.3, 0.2, 0.1},  {4, 0.3, 1.0, 0.1, true, 0.1, 0.2, 0.3},
      {9, 0.3, 1.0, 0.1, false, 0.3, 0.3, 0.3},
  };
  for (const auto& c : cases) {
    b.RangeMode = c.Mode;
    b.Value.SetEditedAndProcessing(c.V);
    b.Range.SetEditedAndProcessing(c.R);
    b.MaxValue.SetEditedAndProcessing(c.M);
    b.Invert = c.Invert;
    // The third argument is the binding's position in the set.
    EXPECT_NEAR(b.Map(0.0, Set, 0), c.At0, 1e-12) << c.Mode;
    EXPECT_NEAR(b.Map(0.5, Set, 0), c.AtHalf, 1e-12) << c.Mode;
    EXPECT_NEAR(b.Map(1.0, Set, 0), c.At1, 1e-12) << c.Mode;
  }
}

TEST_F(BindingTest, LaterBindingsBorrowTheFirstRangeAndExpressionsRunBeforeOrAfter) {
  Binding& first = Bind("A");
  first.RangeMode = 4;
  first.Value.SetEditedAndProcessing(0.2);
  first.MaxValue.SetEditedAndProcessing(0.6);
  Binding& second = Bind("B");
  second.RangeMode = 0;
  second.UseFirstRange = true;
  second.Invert = true;
  // With UseFirstRange, the second binding uses the first one's mode-4 rule from 0.2 to 0.6, and
  // Invert runs it from 0.6 down to 0.2.
  EXPECT_NEAR(second.Map(0.0, Set, 1), 0.6, 1e-12);
  EXPECT_NEAR(second.Map(1.0, Set, 1), 0.2, 1e-12);

  // Before the range rule: clamped first; after it: applied to the result.
  second.UseFirstRange = false;
  second.Invert = false;
  second.RangeMode = 4;
  second.Value.SetEditedAndProcessing(0);
  second.MaxValue.SetEditedAndProcessing(1);
  second.ExpressionEnabled = true;
  second.ExpressionText = "x*2";
  second.ParseParameterExpression();
  // The expression runs before the 0 to 1 range: 0.3 gives 0.6, while 0.8 gives 1.6, which is
  // clamped to 1.0.
  EXPECT_NEAR(second.Map(0.3, Set, 1), 0.6, 1e-12);
  EXPECT_NEAR(second.Map(0.8, Set, 1), 1.0, 1e-12);
  second.MaxValue.SetEditedAndProcessing(0.5);
  second.ExpressionPostProcess = true;
  // With ExpressionPostProcess, the 0 to 0.5 range first maps 0.8 to 0.4, and the expression then
  // doubles that to 0.8.
  EXPECT_NEAR(second.Map(0.8, Set, 1), 0.8, 1e-12);

  // The shape goes first.
  second.ExpressionEnabled = false;
  second.MaxValue.SetEditedAndProcessing(1);
  // With the single envelope point (1, 0), an input of 0.25 comes out as 0.75 before the identity
  // range is applied.
  second.Shape.AddEnvelopePoints(1, 0);
  second.ShapeChanged();
  second.ShapeEnabled = true;
  EXPECT_NEAR(second.Map(0.25, Set, 1), 0.75, 1e-12);
}

TEST_F(BindingTest, StorageWritesWhatDiffersAndLoadsTheDefaultsOfOldDocuments) {
  Binding& b = Bind("A");
  b.Name = "Cutoff";
  b.Value.SetEditedAndProcessing(0.25);
  b.MaxValue.SetEditedAndProcessing(0.75);
  b.Range.SetEditedAndProcessing(0.5);
  b.RangeMode = 2;
  b.Invert = true;
  b.ExpressionEnabled = true;
  b.ExpressionText = "x*mp2";
  b.Shape.AddEnvelopePoints(0.2, 0.9);
  b.ShapeChanged();
  b.ShapeEnabled = true;
  ZXmlItem item("Parameter");
  ZXmlStore save(item, ZXmlStore::Saving);
  b.Store(save, Plugin);
  // Every setting that differs from its default is written under its own key, ten attributes in
  // all, and the shape goes into a Shape sub item.
  const char* keys[] = {"ParameterName", "Name", "Value", "MaxValue", "Range", "FullRange",
                        "Invert", "ParameterExpressionEnabled", "ParameterExpression", "ShapeEnabled"};
  EXPECT_EQ(item.GetAttributes().GetCount(), int(std::size(keys)));
  for (const char* key : keys) EXPECT_TRUE(item.HasAttribute(ZStringAndHashT<24>(key))) << key;
  EXPECT_NE(item.GetExistingSubItem(ZStringT<60>("Shape")), nullptr);

  Binding loaded(Plugin);
  ZXmlStore load(item, 0);
  loaded.Store(load, Plugin);
  EXPECT_EQ(U16(loaded.Name), u"Cutoff");
  EXPECT_EQ(loaded.Value.GetEditedValue(), 0.25);
  EXPECT_EQ(loaded.MaxValue.GetEditedValue(), 0.75);
  EXPECT_EQ(loaded.Range.GetEditedValue(), 0.5);
  EXPECT_EQ(loaded.RangeMode, 2);
  EXPECT_TRUE(loaded.Invert);
  ASSERT_NE(loaded.Expression, nullptr);  // parsed on loading
  EXPECT_FALSE(loaded.Expression->Identity);
  EXPECT_TRUE(loaded.ShapeEnabled);
  // The reloaded shape point (0.2, 0.9) maps 0.5 to 0.55.
  EXPECT_NEAR(loaded.ApplyShape(0.5), 0.55, 1e-12);

  // A binding of an older document: no "FullRange", no "Value".
  ZXmlItem old("Parameter");
  old.SetAttribute("ParameterName", ZVariant(ZStringT<60>("B")));
  Binding fromOld(Plugin);
  // A new binding starts in range mode 4.
  EXPECT_EQ(fromOld.RangeMode, 4);
  ZXmlStore loadOld(old, 0);
  fromOld.Store(loadOld, Plugin);
  // Loading a document without FullRange gives mode 0, and without Value or MaxValue the values
  // 0.5 and 1.
  EXPECT_EQ(fromOld.RangeMode, 0);
  EXPECT_EQ(fromOld.Value.GetEditedValue(), 0.5);
  EXPECT_EQ(fromOld.MaxValue.GetEditedValue(), 1.0);

  // An empty target stops after the name: disabled, the rest untouched.
  ZXmlItem empty("Parameter");
  empty.SetAttribute("FullRange", ZVariant(int(3)));
  ZXmlStore loadEmpty(empty, 0);
  // This item has FullRange 3 but no ParameterName, so loading stops after the name and disables
  // the binding; mode 0 from the earlier load stays.
  fromOld.Store(loadEmpty, Plugin);
  EXPECT_FALSE(fromOld.Enabled);
  EXPECT_EQ(fromOld.RangeMode, 0);
}

TEST_F(BindingTest, DependenciesFollowTheMacroControlsAnExpressionReads) {
  auto& multis = Plugin.GetMultiParameters();
  Binding& b = Bind("A");
  b.ExpressionEnabled = true;
  // mp1 and mp3 are macro controls 0 and 2; mp8 lies past the three that exist.
  b.ExpressionText = "mp1*mp3+mp8";
  b.ParseParameterExpression();
  b.ManageDependency(1, true);
  // Adding the same dependency twice leaves a single entry, the binding position 1.
  b.ManageDependency(1, true);
  ASSERT_EQ(multis[0]->Dependents.GetCount(), 1);
  EXPECT_EQ(multis[0]->Dependents[0], 1);
  EXPECT_EQ(multis[1]->Dependents.GetCount(), 0);
  ASSERT_EQ(multis[2]->Dependents.GetCount(), 1);
  // Removing the dependency takes the binding off both macro controls it read.
  b.ManageDependency(1, false);
  EXPECT_EQ(multis[0]->Dependents.GetCount(), 0);
  EXPECT_EQ(multis[2]->Dependents.GetCount(), 0);
}

}  // namespace
}  // namespace ZParameterAccessTests

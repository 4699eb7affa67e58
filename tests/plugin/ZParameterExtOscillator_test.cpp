/*
 * Checks ZParameterExtOscillator, which binds a ZOscillator's shape settings to plugin parameters.
 * Create makes four base parameters and, while the oscillator is assignable or the compatibility
 * mode is on, an advanced group whose parts follow the plugin's feature flags and the set's
 * Options. Binders write the oscillator's edited or processing copies and ask for renders, and the
 * oscillator's own events flow back into the matching parameters. The fixture clears the static
 * compatibility mode before each test, so Create, UpdateParameterSet, AddParametersToPlugin and
 * DetectAssignable are checked against the Assignable flag alone unless a test sets the mode
 * itself.
 */
#include "plugin/ZParameterExtOscillator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/ZParameterExtOscillatorAdvanced.h"
#include "support/ZStringTest.h"
#include "support/ZTestRegistryPlugin.h"
#include "support/ZUiTick.h"

// Own namespace: the file shares a unity batch with other tests.
namespace ZParameterExtOscillatorTests {

namespace {

using Names = std::vector<std::u16string>;

// With the oscillator feature flags of the product definition.
class TestPlugin : public ZTestRegistryPlugin {
public:
  // Create reads these flags into the set (see the last test), so tests call this before Create;
  // afterwards it no longer changes which groups are bound.
  void SetFeatures(bool on) {
    ZPluginShared& shared = GetOwnShared();
    // The chained assignment gives all five automation flags the same value, so the features are
    // switched only as a whole here.
    shared.OscAutomateStepSequencer = shared.OscAutomateCustomShape = shared.OscAutomateTransform =
        shared.OscAutomateShapeHarmonics = shared.OscAutomateHarmonics = on ? 1 : 0;
  }
};

using Counter = ZTestNotifyCounter;

class OscillatorSetTest : public ::testing::Test {
protected:
  // The mode is a static shared by every plugin; at 0 the advanced group depends only on
  // Oscillator.Assignable, which most tests here rely on.
  OscillatorSetTest() { ZAudioPluginBase::AutomationCompatibilityMode = 0; }
  // Setting -1 after each test keeps a value a test leaves, such as the 1 set in the first test,
  // from reaching the next one.
  ~OscillatorSetTest() override { ZAudioPluginBase::AutomationCompatibilityMode = -1; }

  // Dereferences without a check, so it may only be called while the group exists, as after Create
  // with Assignable left set.
  ZParameterExtOscillator::ZAdvanced& Advanced() { return *Set.GetAdvanced(); }
  // The parameters of the set's registered records, in order.
  void Register() { Set.AddParametersToPlugin(Plugin); }

  // Declared first, so it is constructed before and destroyed after the plugin, oscillator and
  // set, and their queued notifications have a queue for their whole life.
  ZTestUiQueueScope Queue;
  TestPlugin Plugin;
  ZOscillator Oscillator;
  // Declared last, so it is destroyed first, while the oscillator whose events it handles still
  // exists.
  ZParameterExtOscillator Set;
};

}  // namespace

// --- Base parameters and the set's life cycle -------------------------------------------

TEST_F(OscillatorSetTest, WithoutAssignableFlagOnlyTheBaseParametersExist) {
  Oscillator.Assignable = false;
  // The name given here prefixes every registered name, as "Shape - Shape" below.
  Set.Create(Plugin, Oscillator, "Shape", 1);
  EXPECT_EQ(Set.GetAdvanced(), nullptr);
  // With Assignable clear and the mode at 0 there is no group to create or remove, so the result
  // is 0.
  EXPECT_EQ(Set.UpdateParameterSet(), 0);
  Register();
  EXPECT_EQ(Plugin.Registered(),
            (Names{u"Shape - Shape", u"Shape - Custom morph", u"Shape - Step sequencer", u"Shape - Smoothness"}));
  EXPECT_EQ(Oscillator.ParameterSet, &Set);
  ASSERT_EQ(Plugin.GetRegisteredParameterSets().GetCount(), 1);

  // Base parameters: bound, "~", never stored, not host-visible.
  EXPECT_EQ(Set.Shape.Value.Min, 0);
  EXPECT_EQ(Set.Shape.Value.Max, 15);
  EXPECT_EQ(Set.Shape.Value.Default, 5);
  EXPECT_EQ(Set.Shape.Oscillator, &Oscillator);
  // Registration lists these names with the plugin but adds nothing to its parameter list, which
  // stays empty.
  EXPECT_TRUE(Set.Shape.GetIdentifier().IsEmpty());
  EXPECT_FALSE(Set.Shape.GetSetting(ZParameter::Stored));
  EXPECT_FALSE(Set.CustomMorph.GetSetting(ZParameter::HostVisible));
  EXPECT_EQ(Plugin.GetParameterList().GetCount(), 0);
  EXPECT_EQ(Set.Shape.GetVersion(), 0);
  // The compatibility mode brings the advanced parameters.
  ZAudioPluginBase::AutomationCompatibilityMode = 1;
  // The result is 1 whenever a group existed before or after the call and 0 only when there was
  // none either time; here one is created.
  EXPECT_EQ(Set.UpdateParameterSet(), 1);
  EXPECT_NE(Set.GetAdvanced(), nullptr);
}

TEST_F(OscillatorSetTest, AdvancedParametersComeAndGoWithTheAssignableFlag) {
  // An empty name gives unprefixed names; the oscillator's Assignable flag is set by default, so
  // the group is built at once.
  Set.Create(Plugin, Oscillator, "", 0);
  ZParameterExtOscillator::ZAdvanced* first = Set.GetAdvanced();
  ASSERT_NE(first, nullptr);
  // The group already exists and is kept: the result is 1 and the pointer is unchanged.
  EXPECT_EQ(Set.UpdateParameterSet(), 1);
  EXPECT_EQ(Set.GetAdvanced(), first);
  Oscillator.Assignable = false;
  // Clearing the flag removes the group on the next update, which still reports 1.
  EXPECT_EQ(Set.UpdateParameterSet(), 1);
  EXPECT_EQ(Set.GetAdvanced(), nullptr);
  EXPECT_EQ(Set.UpdateParameterSet(), 0);
  // Deleted parameters leave no handlers on the oscillator's events.
  EXPECT_EQ(Oscillator.OnPhaseChange.GetHandlerCount(), 0);
  EXPECT_EQ(Oscillator.OnShapeOperationsNotify.GetHandlerCount(), 0);
  // Only the base Shape parameter still handles value changes once the advanced parameters are
  // deleted.
  EXPECT_EQ(Oscillator.OnValueChange.GetHandlerCount(), 1);  // the base "Shape"
}

TEST_F(OscillatorSetTest, BindersWriteTheOscillatorsCopies) {
  Set.Create(Plugin, Oscillator, "", 0);
  // Edited side: the oscillator's edited copy, nothing rendered.
  EXPECT_TRUE(Set.CustomMorph.SetParameterEdited(0.5));
  EXPECT_EQ(Oscillator.EditedNormal.EnvelopeDepth, 0.5);
  EXPECT_FALSE(Set.CustomMorph.SetParameterEdited(0.5));
  EXPECT_EQ(Oscillator.ProcessingNormal.EnvelopeDepth, 0);
  EXPECT_FALSE(Oscillator.RenderPending);

  // Processing side: the processing copy and a render request, queued once.
  Counter change;
  Oscillator.OnChange.Add(&change, &Counter::OnNotify);
  // Shape spans 0 .. 15, so ratio 1/3 gives 0 + 15 × 1/3 = 5 on the processing copy.
  Set.Shape.SetParameterProcessing(1.0 / 3);
  EXPECT_DOUBLE_EQ(Oscillator.ProcessingNormal.Value, 5);
  EXPECT_EQ(Oscillator.EditedNormal.Value, 5);
  EXPECT_TRUE(Oscillator.RenderPending);
  EXPECT_FALSE(Oscillator.GeneratorPending);
  Set.Smoothness.SetParameterProcessing(0.25);
  EXPECT_EQ(Oscillator.ProcessingNormal.Smoothness, 0.25);
  // Generator settings ask for the harmonic generator.
  Advanced().Generator[2].SetParameterProcessing(0.75);
  EXPECT_EQ(Oscillator.ProcessingHarmonics.Fullness, 0.75);
  EXPECT_TRUE(Oscillator.GeneratorPending);
  ZTestDrainUi();
  // The three processing writes above queued a single OnChange notification, seen only after the
  // UI queue is drained.
  EXPECT_EQ(change.Count, 1);

  // Generator settings changed on the edited side take effect there.
  EXPECT_TRUE(Advanced().Generator[0].SetParameterEdited(0.25));
  // Ratio 0.25 gives -0.5, as a -1 .. 1 range gives -1 + 0.25 × 2.
  EXPECT_EQ(Oscillator.EditedHarmonics.Harmonicity, -0.5);

  // InitializeByEdited copies every edited setting.
  Oscillator.EditedNormal.Item[3] = 0.125;
  Oscillator.EditedHarmonics.Magnitudes[200] = 0.5f;
  // Called on one parameter, it copies the whole edited state to the processing side, including
  // step items and harmonic magnitudes outside any parameter, and records this parameter's edited
  // value as its previous value.
  Set.CustomMorph.InitializeByEdited();
  EXPECT_EQ(Oscillator.ProcessingNormal.EnvelopeDepth, 0.5);
  EXPECT_EQ(Oscillator.ProcessingNormal.Item[3], 0.125);
  EXPECT_EQ(Oscillator.ProcessingHarmonics.Magnitudes[200], 0.5f);
  EXPECT_EQ(Oscillator.ProcessingHarmonics.Harmonicity, -0.5);
  EXPECT_EQ(Set.CustomMorph.GetPreviousValue(), 0.5);
}

TEST_F(OscillatorSetTest, OscillatorEditsAndNotificationsAreChained) {
  Set.Create(Plugin, Oscillator, "", 0);
  Counter shape, operations;
  Oscillator.OnShapeNotify.Add(&shape, &Counter::OnNotify);
  Oscillator.OnShapeOperationsNotify.Add(&operations, &Counter::OnNotify);

  // The oscillator's editor changed the smoothness.
  Oscillator.EditedNormal.Smoothness = 0.3;
  // ExecuteImmediately runs the handlers now instead of queuing them, so the processing copy can
  // be checked before draining.
  Oscillator.OnSmoothnessChange.ExecuteImmediately(ZOnNotifyParams());
  EXPECT_DOUBLE_EQ(Oscillator.ProcessingNormal.Smoothness, 0.3);
  ZTestDrainUi();
  EXPECT_EQ(shape.Count, 1);

  // A transformation edit notifies OnShapeOperationsNotify only; the shape counter stays at 1.
  Advanced().Skew.SetParameterEdited(0.75);
  ZTestDrainUi();
  EXPECT_EQ(operations.Count, 1);
  EXPECT_EQ(shape.Count, 1);
}

TEST_F(OscillatorSetTest, SwitchAndStepShapeBinders) {
  Plugin.SetFeatures(true);
  Set.Create(Plugin, Oscillator, "", 0);
  ZParameterExtOscillator::ZAdvanced& a = Advanced();
  // The switch turns on at 0.5: 0.4999 still reads as off, equal to the stored 0, so nothing
  // changes and the call returns false.
  EXPECT_FALSE(a.Invert.SetParameterEdited(0.4999));
  EXPECT_TRUE(a.Invert.SetParameterEdited(0.5));
  EXPECT_EQ(Oscillator.Invert, 1);
  Oscillator.RenderPending = false;
  // On the processing side the switch only asks for a render.
  a.Invert.SetParameterProcessing(1);
  EXPECT_TRUE(Oscillator.RenderPending);

  Oscillator.RenderPending = false;
  // Ratio 1 picks the last of the 37 shape entries, number 36.
  EXPECT_TRUE(a.StepShapes[2].SetParameterEdited(1.0));
  EXPECT_EQ(Oscillator.Normal.Types[2], 36);  // 36.5 goes to the even 36
  EXPECT_TRUE(Oscillator.RenderPending);
  Oscillator.RenderPending = false;
  EXPECT_FALSE(a.StepShapes[2].SetParameterEdited(1.0));
  EXPECT_TRUE(Oscillator.RenderPending);  // a render request in every case
  EXPECT_TRUE(a.StepShapes[2].SetParameterEdited(0));
  EXPECT_EQ(Oscillator.Normal.Types[2], 0);
  // The text for ratio 1 is that of the last entry, number 36.
  EXPECT_EQ(U16(a.StepShapes[2].GetParameterValueTextFrom01(1.0)), u"Wobble 4 mirror");
  // The processing side of a step shape has nothing to write.
  Oscillator.RenderPending = false;
  a.StepShapes[2].SetParameterProcessing(1);
  EXPECT_FALSE(Oscillator.RenderPending);
  EXPECT_EQ(Oscillator.Normal.Types[2], 0);
}

// --- Advanced parameters ----------------------------------------------------------------------

TEST_F(OscillatorSetTest, WithoutFeaturesEightAdvancedParametersAreBound) {
  // With every feature flag off and Options cleared, only the eight switches and ranges listed
  // below get names; the arrays and envelope sets stay unbound.
  Plugin.SetFeatures(false);
  Set.Options = 0;
  Set.Create(Plugin, Oscillator, "Shape", 0);
  ZParameterExtOscillator::ZAdvanced& a = Advanced();
  ZParameterWithGUI* const bound[] = {&a.Phase, &a.Skew, &a.FullSkew, &a.Halve,
                                      &a.Invert, &a.CustomSample, &a.Scale, &a.Offset};
  for (ZParameterWithGUI* p : bound) EXPECT_FALSE(p->GetName().IsEmpty());
  EXPECT_EQ(a.StepValues[0].Oscillator, nullptr);
  EXPECT_EQ(a.StepShapes[0].Oscillator, nullptr);
  EXPECT_EQ(a.ShapeHarmonicLevels[0].Oscillator, nullptr);
  EXPECT_EQ(a.Generator[0].Oscillator, nullptr);
  EXPECT_EQ(a.HarmonicLevels[0].Oscillator, nullptr);
  EXPECT_EQ(a.CustomShape.Envelope, nullptr);
  EXPECT_FALSE(a.CustomShape.HasProxies());

  Register();
  // Registration order is the base four, then Custom sample, the transformations and the
  // post-processing pair, each advanced name with its group name in the middle.
  EXPECT_EQ(Plugin.Registered(),
            (Names{u"Shape - Shape", u"Shape - Custom morph", u"Shape - Step sequencer", u"Shape - Smoothness",
                   u"Shape - Custom sample", u"Shape - Transformations - Phase", u"Shape - Transformations - Skew",
                   u"Shape - Transformations - Full skew", u"Shape - Transformations - Halve",
                   u"Shape - Transformations - Invert", u"Shape - Shape post-processing - Scale",
                   u"Shape - Shape post-processing - Offset"}));
}

TEST_F(OscillatorSetTest, EverythingRegisteredInGroupOrder) {
  Plugin.SetFeatures(true);
  Set.Create(Plugin, Oscillator, "", 0);
  Register();
  const Names names = Plugin.Registered();
  // 4 base + 1 custom sample + 64 step parameters (32 values, 32 shapes) + 5 transformations + 3
  // envelopes of 128 points + 14 shape harmonics + 2 post-processing + 10 generator and
  // post-processor + 128 harmonics = 612.
  ASSERT_EQ(names.size(), 4u + 1 + 64 + 5 + 3 * 128 + 14 + 2 + 10 + 128);
  EXPECT_EQ(names[4], u"Custom sample");
  EXPECT_EQ(names[5], u"Step sequencer - Value 1");
  EXPECT_EQ(names[37], u"Step sequencer - Shape 1");
  EXPECT_EQ(names[68], u"Step sequencer - Shape 32");
  EXPECT_EQ(names[69], u"Transformations - Phase");
  EXPECT_EQ(names[74], u"Custom shape - Point 1 X");
  EXPECT_EQ(names[74 + 128], u"Shape transformation - Point 1 X");
  EXPECT_EQ(names[74 + 256], u"Shape amplitude transformation - Point 1 X");
  EXPECT_EQ(names[458], u"Shape harmonics - Level 1");
  // Shape harmonics interleave level and phase, so Level 1 at 458 is followed by Phase 1 at 459;
  // the last harmonic name being Phase 64 fits the same pattern.
  EXPECT_EQ(names[459], u"Shape harmonics - Phase 1");
  EXPECT_EQ(names[472], u"Shape post-processing - Scale");
  EXPECT_EQ(names[474], u"Generator - Harmonicity");
  EXPECT_EQ(names[478], u"Generator - Sample ratio");
  EXPECT_EQ(names[479], u"Post-processor - Sharpen");
  EXPECT_EQ(names[484], u"Harmonics - Level 1");
  EXPECT_EQ(names.back(), u"Harmonics - Phase 64");
  // Registering the envelope sets marks the custom shape envelope as having its parameters
  // exposed.
  EXPECT_TRUE(Oscillator.Normal.CustomShape.Settings & ZEnvelope::ParametersExposed);

  // Without the envelope registration bit the envelope sets stay out.
  TestPlugin plugin;
  plugin.SetFeatures(true);
  ZOscillator oscillator;
  ZParameterExtOscillator set;
  // Clearing only this option keeps the three envelope sets out: 612 - 384 = 228 automatons
  // remain.
  set.Options &= uint8(~ZParameterExtOscillator::OptionEnvelopeRegistration);
  set.Create(plugin, oscillator, "", 0);
  set.AddParametersToPlugin(plugin);
  EXPECT_EQ(plugin.GetAutomatonCount(), int(names.size()) - 3 * 128);
}

TEST_F(OscillatorSetTest, BindingValuesAndDefaults) {
  Plugin.SetFeatures(true);
  // These values are set before Create, which reads them for defaults and clamps the stored step
  // type.
  Oscillator.EditedNormal.Item[4] = 0.7;
  Oscillator.EditedNormal.Phase = 0.25;
  Oscillator.Normal.Types[3] = 40;
  Oscillator.EditedHarmonics.Slope = -0.25;
  Set.Create(Plugin, Oscillator, "", 0);
  ZParameterExtOscillator::ZAdvanced& a = Advanced();

  // Step values: default 0, not the oscillator's value.
  EXPECT_EQ(U16(a.StepValues[4].GetName()), u"Value 5");
  // A step value defaults to 0 while its edited value reads the oscillator's 0.7.
  EXPECT_EQ(a.StepValues[4].Value.Default, 0);
  EXPECT_EQ(a.StepValues[4].GetEditedValue(), 0.7);
  EXPECT_EQ(a.StepValues[4].Value.Min, -1);
  // Step shapes pull a stored number into the list.
  EXPECT_EQ(Oscillator.Normal.Types[3], 36);
  EXPECT_EQ(a.StepShapes[3].GetParameterValueCount(), 37);
  EXPECT_EQ(U16(a.StepShapes[0].GetParameterValueText()), u"Default");
  // The range form reads its default from the oscillator.
  EXPECT_EQ(a.Phase.Value.Default, 0.25);
  EXPECT_EQ(a.Generator[1].Value.Default, -0.25);
  EXPECT_EQ(a.Generator[1].Value.Min, -1);
  // Without a range: 0 .. 1 and the constructed default 0.
  EXPECT_EQ(a.Generator[2].Value.Default, 0);
  // Fullness has no range: it spans 0 .. 1 and keeps the constructed default 0, though the
  // oscillator's value reads 0.5.
  EXPECT_EQ(a.Generator[2].GetEditedValue(), 0.5);
  EXPECT_EQ(a.Scale.Value.Max, 10);
  EXPECT_EQ(a.Scale.Value.Default, 1);
  EXPECT_EQ(U16(a.HarmonicLevels[0].GetName()), u"Level 1");
  EXPECT_EQ(a.HarmonicLevels[0].GetEditedValue(), 1.0f);
  EXPECT_EQ(U16(a.Generator[3].GetName()), u"Fundamental minimum");
  // The envelope sets serve the oscillator's envelopes.
  EXPECT_EQ(a.CustomShape.Envelope, &Oscillator.Normal.CustomShape);
  EXPECT_EQ(a.ShapeAmplitudeTransformation.Envelope, &Oscillator.Normal.AmplitudeTransform);
  // Each envelope set has 128 proxies; the processing test below uses four per point, so this
  // covers 32 points.
  EXPECT_EQ(a.CustomShape.Proxies.GetCount(), 128);
}

TEST_F(OscillatorSetTest, VersionTags) {
  Plugin.SetFeatures(true);
  Set.Create(Plugin, Oscillator, "", 0);
  ZParameterExtOscillator::ZAdvanced& a = Advanced();
  // Each group carries its own version tag, fixed by Create.
  EXPECT_EQ(a.StepValues[0].GetVersion(), 78);
  EXPECT_EQ(a.StepShapes[0].GetVersion(), 78);
  EXPECT_EQ(a.Phase.GetVersion(), 78);
  EXPECT_EQ(a.Invert.GetVersion(), 150000);
  EXPECT_EQ(a.CustomSample.GetVersion(), 130300);
  EXPECT_EQ(a.Scale.GetVersion(), 110500);
  EXPECT_EQ(a.ShapeHarmonicPhases[6].GetVersion(), 78);
  EXPECT_EQ(a.Generator[9].GetVersion(), 90000);
  EXPECT_EQ(a.HarmonicPhases[63].GetVersion(), 90000);
  EXPECT_EQ(a.CustomShape.Version, 90000);
  EXPECT_EQ(a.CustomShape.Proxies[0]->GetVersion(), 90000);

  // A high set version raises every parameter but the envelope sets keep
  // theirs; an audio-rate oscillator's generator parameters have 78.
  TestPlugin plugin;
  plugin.SetFeatures(true);
  ZOscillator oscillator;
  oscillator.HFO = true;
  ZParameterExtOscillator set;
  // A set version above the group tags replaces them for every parameter, even on this audio-rate
  // oscillator, while envelope sets keep their own 90000.
  set.Version = 200000;
  set.Create(plugin, oscillator, "", 0);
  ZParameterExtOscillator::ZAdvanced& b = *set.GetAdvanced();
  EXPECT_EQ(set.Shape.GetVersion(), 200000);
  EXPECT_EQ(b.Invert.GetVersion(), 200000);
  EXPECT_EQ(b.StepShapes[5].GetVersion(), 200000);
  EXPECT_EQ(b.HarmonicLevels[5].GetVersion(), 200000);
  EXPECT_EQ(b.CustomShape.Version, 90000);

  ZOscillator hfo;
  hfo.HFO = true;
  ZParameterExtOscillator hfoSet;
  // With the default set version, the audio-rate oscillator gives its generator and harmonic
  // levels 78 instead of 90000.
  hfoSet.Create(plugin, hfo, "", 0);
  EXPECT_EQ(hfoSet.GetAdvanced()->Generator[0].GetVersion(), 78);
  EXPECT_EQ(hfoSet.GetAdvanced()->HarmonicLevels[0].GetVersion(), 78);
}

TEST_F(OscillatorSetTest, ExposureOptions) {
  Plugin.SetFeatures(true);
  // Both exposure switches are read by Create, so they must be set before it.
  Set.BaseExposed = 1;
  Set.AdvancedExposed = 1;
  Set.Create(Plugin, Oscillator, "", 0);
  ZParameterExtOscillator::ZAdvanced& a = Advanced();
  EXPECT_TRUE(Set.Shape.GetSetting(ZParameter::HostVisible));
  EXPECT_TRUE(a.Phase.GetSetting(ZParameter::HostVisible));
  EXPECT_TRUE(a.Scale.GetSetting(ZParameter::HostVisible));
  EXPECT_TRUE(a.ShapeHarmonicLevels[0].GetSetting(ZParameter::HostVisible));
  EXPECT_TRUE(a.HarmonicPhases[0].GetSetting(ZParameter::HostVisible));
  EXPECT_FALSE(a.CustomSample.GetSetting(ZParameter::HostVisible));  // never
  EXPECT_TRUE(a.CustomShape.HostExposed);
  EXPECT_TRUE(a.CustomShape.Proxies[0]->GetSetting(ZParameter::HostVisible));

  TestPlugin plugin;
  plugin.SetFeatures(true);
  ZOscillator oscillator;
  ZParameterExtOscillator set;
  set.AdvancedExposed = 1;
  // With only OptionGenerator, the transformations become host-visible while post-processing,
  // shape harmonics and envelopes stay hidden; BaseExposed is left clear, so Shape stays hidden
  // too.
  set.Options = ZParameterExtOscillator::OptionGenerator;  // no harmonic or envelope exposure
  set.Create(plugin, oscillator, "", 0);
  ZParameterExtOscillator::ZAdvanced& b = *set.GetAdvanced();
  EXPECT_TRUE(b.Halve.GetSetting(ZParameter::HostVisible));
  EXPECT_FALSE(b.Scale.GetSetting(ZParameter::HostVisible));
  EXPECT_FALSE(b.ShapeHarmonicLevels[0].GetSetting(ZParameter::HostVisible));
  EXPECT_FALSE(b.CustomShape.HostExposed);
  EXPECT_FALSE(set.Shape.GetSetting(ZParameter::HostVisible));
}

TEST_F(OscillatorSetTest, ItemEventsReachTheirParameters) {
  Plugin.SetFeatures(true);
  Set.Create(Plugin, Oscillator, "", 0);
  ZParameterExtOscillator::ZAdvanced& a = Advanced();
  // One handler per array, however many items.
  EXPECT_EQ(Oscillator.OnItemChange.GetHandlerCount(), 1);
  EXPECT_EQ(Oscillator.OnHarmonicChange.GetHandlerCount(), 1);

  Counter edited;
  a.StepValues[6].OnChangeEdited.Add(&edited, &Counter::OnNotify);
  Oscillator.EditedNormal.Item[6] = 0.5;
  // The item event copies edited item 6 to the processing side and raises that step value's
  // edited-change event.
  Oscillator.OnItemChange.ExecuteImmediately(ZOnItemParams<int>(6));
  EXPECT_EQ(edited.Count, 1);
  EXPECT_DOUBLE_EQ(Oscillator.ProcessingNormal.Item[6], 0.5);

  Oscillator.Normal.Types[1] = 7;
  Oscillator.OnTypeChange.ExecuteImmediately(ZOnItemParams<int>(1));
  Oscillator.EditedNormal.Harmonic[2] = -0.5;
  Oscillator.OnHarmonicChange.ExecuteImmediately(ZOnItemParams<int>(2));
  EXPECT_DOUBLE_EQ(Oscillator.ProcessingNormal.Harmonic[2], -0.5);

  // A harmonic with a parameter goes through it; one above the 64th is
  // copied directly, with a render request.
  Oscillator.EditedHarmonics.Magnitudes[10] = 0.25f;
  // Harmonic 10 has a level parameter, so the copy goes through that parameter.
  Oscillator.OnMagnitudeChange.ExecuteImmediately(ZOnItemParams<int>(10));
  EXPECT_FLOAT_EQ(Oscillator.ProcessingHarmonics.Magnitudes[10], 0.25f);
  Oscillator.RenderPending = false;
  // GeneratorPending is raised first, so the check below shows that the direct copy of harmonic 99
  // clears it while asking for a render.
  Oscillator.GeneratorPending = true;
  Oscillator.EditedHarmonics.Magnitudes[99] = 0.75f;
  Oscillator.OnMagnitudeChange.ExecuteImmediately(ZOnItemParams<int>(99));
  EXPECT_EQ(Oscillator.ProcessingHarmonics.Magnitudes[99], 0.75f);
  EXPECT_TRUE(Oscillator.RenderPending);
  EXPECT_FALSE(Oscillator.GeneratorPending);
  Oscillator.EditedHarmonics.Phases[150] = 0.5f;
  // Phases above the 64th are copied directly in the same way.
  Oscillator.OnMagnitudePhaseChange.ExecuteImmediately(ZOnItemParams<int>(150));
  EXPECT_EQ(Oscillator.ProcessingHarmonics.Phases[150], 0.5f);

  // Without the advanced parameters: step events do nothing, harmonics are
  // copied.
  Oscillator.Assignable = false;
  // The group is removed here; afterwards item 6 keeps its processing 0.5, while magnitude 10 is
  // still copied.
  Set.UpdateParameterSet();
  Oscillator.EditedNormal.Item[6] = -1;
  Oscillator.OnItemChange.ExecuteImmediately(ZOnItemParams<int>(6));
  EXPECT_DOUBLE_EQ(Oscillator.ProcessingNormal.Item[6], 0.5);
  Oscillator.EditedHarmonics.Magnitudes[10] = 0.125f;
  Oscillator.OnMagnitudeChange.ExecuteImmediately(ZOnItemParams<int>(10));
  EXPECT_EQ(Oscillator.ProcessingHarmonics.Magnitudes[10], 0.125f);
}

TEST_F(OscillatorSetTest, EnvelopeProcessingChangesRequestARender) {
  Plugin.SetFeatures(true);
  ZEnvelope& shape = Oscillator.Normal.CustomShape;
  // The envelope gets its two points before Create, which binds the custom shape set to it.
  shape.AddItem(new ZEnvelopeItem(0, 0, 0));
  shape.AddItem(new ZEnvelopeItem(1, 0, 0));
  Set.Create(Plugin, Oscillator, "", 0);
  ZParameterExtOscillator::ZAdvanced& a = Advanced();
  // Proxy 5 is point 1's second value, the y coordinate (four proxies per point); ratio 1 gives y
  // = 1.
  a.CustomShape.SetParameterProcessing(5, 1);
  EXPECT_EQ(shape.FastCopy[1].y, 1);  // y range -1 .. 1
  EXPECT_TRUE(Oscillator.RenderPending);
  // A point beyond the envelope's: nothing written, still a request.
  Oscillator.RenderPending = false;
  // Proxy 4 × 7 + 1 addresses point 7's y, beyond the two points, so nothing is written but a
  // render is still requested.
  a.CustomShape.SetParameterProcessing(4 * 7 + 1, 1);
  EXPECT_EQ(shape.FastCopy[7].y, 0);
  EXPECT_TRUE(Oscillator.RenderPending);
  // The envelope's item events reach the set.
  EXPECT_EQ(shape.OnItemChanged.GetHandlerCount(), 1);
}

TEST_F(OscillatorSetTest, DetectAssignable) {
  Plugin.SetFeatures(true);
  Set.Create(Plugin, Oscillator, "", 0);
  ZParameterExtOscillator::ZAdvanced& a = Advanced();
  struct Case {
    const char* what;
    ZParameter* attached;
    bool keeps;
  };
  // Attached harmonic phases, shape harmonic phases and base parameters do not keep the flag, and
  // neither does an empty attachment.
  const Case cases[] = {
      {"nothing", nullptr, false},
      {"a harmonic phase", &a.HarmonicPhases[3], false},
      {"a shape harmonic phase", &a.ShapeHarmonicPhases[3], false},
      {"a shape harmonic level", &a.ShapeHarmonicLevels[3], true},
      {"a step shape", &a.StepShapes[31], true},
      {"custom sample", &a.CustomSample, true},
      {"a harmonic level", &a.HarmonicLevels[63], true},
      {"an envelope point", a.CustomShape.Proxies[40], true},
      {"a base parameter", &Set.Shape, false},
  };
  for (const Case& c : cases) {
    // Each case starts from a set flag, so the check shows whether that single attachment keeps
    // it.
    Oscillator.Assignable = true;
    Plugin.Attached = {c.attached};
    // The result matches the flag the call leaves on the oscillator.
    EXPECT_EQ(Set.DetectAssignable(Plugin), c.keeps) << c.what;
    EXPECT_EQ(Oscillator.Assignable, c.keeps) << c.what;
  }
  // A clear flag is left alone.
  Oscillator.Assignable = false;
  // Even an attached advanced parameter does not set the flag again once it is clear.
  Plugin.Attached = {&a.Phase};
  EXPECT_FALSE(Set.DetectAssignable(Plugin));
  EXPECT_FALSE(Oscillator.Assignable);
}

TEST_F(OscillatorSetTest, FeatureSwitchesComeFromThePlugin) {
  ZPluginShared& shared = Plugin.GetOwnShared();
  // Only the transform flag is set, so only the transformation envelope is bound; the custom shape
  // set stays without an envelope.
  shared.OscAutomateTransform = 1;
  Set.Create(Plugin, Oscillator, "", 0);
  EXPECT_EQ(Set.AutomateCustomShape, 0);
  EXPECT_EQ(Set.AutomateTransform, 1);
  EXPECT_EQ(Advanced().CustomShape.Envelope, nullptr);
  EXPECT_NE(Advanced().ShapeTransformation.Envelope, nullptr);
}

}  // namespace ZParameterExtOscillatorTests

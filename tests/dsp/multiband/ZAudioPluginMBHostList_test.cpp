// The multiband host list: order of the global, crossover and band
// parameters and band sections, the compatibility mode, the fixed-band
// form, which band sections are in use, and band linking.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "editor/ZPluginWindow.h"
#include "gui/ZSystemEventParams.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZStringTest.h"
#include "ZMultibandTestPlugins.h"

namespace ZAudioPluginMBHostListTests {

using namespace ZMultibandTestSupport;

// A position in the returned vector is the parameter's automation index, so what IndexOf finds in
// it can go straight to GetParameter, IsParameterUsed and SendAutomation.
std::vector<std::u16string> Identifiers(ZAudioPluginMB& mb) {
  std::vector<std::u16string> ids;
  for (int i = 0; i < mb.GetAutomatonCount(); ++i) ids.push_back(U16(mb.GetParameterID(i)));
  return ids;
}

using MultibandHostListTest = MultibandFixture;

// An absent id gives -1, which sorts before every real position; a check of order therefore shows
// that an id is present only if it must lie above something at 0 or higher.
int IndexOf(const std::vector<std::u16string>& ids, const std::u16string& id) {
  for (size_t i = 0; i < ids.size(); ++i)
    if (ids[i] == id) return int(i);
  return -1;
}

// The number becomes one character, so it must be 0 to 9: a 2 between "Band " and " - Param 1"
// gives "Band 2 - Param 1", while 10 would give a colon.
std::u16string Numbered(const char16_t* prefix, int number, const char16_t* suffix = u"") {
  return prefix + std::u16string(1, char16_t(u'0' + number)) + suffix;
}

TEST_F(MultibandHostListTest, BandParametersFollowTheCrossoverParametersInTheirOrder) {
  TestMultiband& mb = Open(6, 0x4168);
  const std::vector<std::u16string> ids = Identifiers(mb);
  // The cursor for the checks below, which advance it before each read: with six bands the gains
  // lie at +1 to +6, the five limits between them at +7 to +11, the panoramas at +12 to +17 and
  // the first band section at +18.
  int at = IndexOf(ids, u"Crossover spectral resolution");
  ASSERT_GE(at, 0);
  EXPECT_EQ(IndexOf(ids, u"Crossover type"), at - 8);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(ids[size_t(++at)], Numbered(u"Band gain ", i));
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(ids[size_t(++at)], Numbered(u"Band limit ", i));
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(ids[size_t(++at)], Numbered(u"Band panorama ", i));
  EXPECT_EQ(ids[size_t(++at)], u"Band 1 - Param 1");
  // The band sections come in band order; mutes and bypasses are listed,
  // each mute before its bypass (the host sees them after the visible ones).
  for (int i = 1; i < 6; ++i)
    EXPECT_LT(IndexOf(ids, Numbered(u"Band ", i, u" - Param 1")), IndexOf(ids, Numbered(u"Band ", i + 1, u" - Param 1")));
  for (int i = 1; i <= 6; ++i) {
    // With the mute known to be at 0 or above, the next check also proves that the bypass is
    // listed.
    EXPECT_GE(IndexOf(ids, Numbered(u"Band mute ", i)), 0) << i;
    EXPECT_GT(IndexOf(ids, Numbered(u"Band bypass ", i)), IndexOf(ids, Numbered(u"Band mute ", i))) << i;
    if (i < 6) {
      EXPECT_LT(IndexOf(ids, Numbered(u"Band bypass ", i)), IndexOf(ids, Numbered(u"Band mute ", i + 1))) << i;
    }
  }
}

TEST_F(MultibandHostListTest, CompatibilityModeMovesThePanoramasLast) {
  ZAudioPluginBase::AutomationCompatibilityMode = 1;
  TestMultiband& mb = Open(6, 0x4168);
  const std::vector<std::u16string> ids = Identifiers(mb);
  const int limit = IndexOf(ids, u"Band limit 5");
  // The first band section takes the place right after the last limit, where the panoramas stand
  // without the mode.
  EXPECT_EQ(ids[size_t(limit + 1)], u"Band 1 - Param 1");
  EXPECT_GT(IndexOf(ids, u"Band panorama 1"), IndexOf(ids, u"Param 4"));
  // The six panoramas move as one run, so the last is five places after the first.
  EXPECT_EQ(IndexOf(ids, u"Band panorama 6"), IndexOf(ids, u"Band panorama 1") + 5);

  // A plug-in exempt from the compatibility mode keeps them in place, and
  // its bands inherit the exemption.
  TestMultiband::coreOptions = ZAudioPlugin::OptionAutomationCompatibilityExempt;
  // Opened while the mode is still 1, so that only the option can keep the panoramas in place.
  // Both settings are static and would outlast this instance, hence the return to 0.
  TestMultiband& exempt = Open(6, 0x4168);
  TestMultiband::coreOptions = 0;
  ZAudioPluginBase::AutomationCompatibilityMode = 0;
  const std::vector<std::u16string> kept = Identifiers(exempt);
  EXPECT_EQ(IndexOf(kept, u"Band panorama 1"), IndexOf(kept, u"Band limit 5") + 1);
  EXPECT_TRUE(exempt.GetBandPlugin(3).HasOption(ZAudioPlugin::OptionAutomationCompatibilityExempt));
}

TEST_F(MultibandHostListTest, FixedBandsListNoBandParameters) {
  TestMultiband& mb = Open(6, 0x4168 | ZAudioPluginMB::MBFixedBands);
  // Searching backwards from position 0 can match only at the start, so 0 means that the id begins
  // with "Band "; this covers gains, limits and panoramas as well as the band sections.
  for (const std::u16string& id : Identifiers(mb)) EXPECT_NE(id.rfind(u"Band ", 0), 0u) << std::string(id.begin(), id.end());
}

TEST_F(MultibandHostListTest, SectionsBeyondTheBandCountAreUnused) {
  TestMultiband& mb = Open(6, 0x4168);
  // Lowering the count leaves the identifiers of bands 5 and 6 in the list; only their use
  // changes. Gain 6 stays in use although band 6 is beyond the count.
  mb.SetBandCount(4);
  const std::vector<std::u16string> ids = Identifiers(mb);
  EXPECT_TRUE(mb.IsParameterUsed(IndexOf(ids, u"Band 4 - Param 1")));
  EXPECT_FALSE(mb.IsParameterUsed(IndexOf(ids, u"Band 5 - Param 1")));
  EXPECT_FALSE(mb.IsParameterUsed(IndexOf(ids, u"Band 6 - Param 4")));
  EXPECT_TRUE(mb.IsParameterUsed(IndexOf(ids, u"Band gain 6")));
  EXPECT_TRUE(mb.IsParameterUsed(IndexOf(ids, u"Crossover type")));
}

TEST_F(MultibandHostListTest, LinkedBandsFollowOnceWithinTheBandCount) {
  TestMultiband& mb = Open(6, 0x4168);
  mb.SetBandCount(3);
  const std::vector<std::u16string> ids = Identifiers(mb);
  auto parameter = [&](int band) { return mb.GetParameter(IndexOf(ids, Numbered(u"Band ", band, u" - Param 1"))); };
  // Band 4 lies just beyond the count of 3, so its value has to survive the linked change.
  const double before = parameter(4)->GetParameterEdited();
  const int source = IndexOf(ids, u"Band 2 - Param 1");

  parameter(2)->SetParameterEdited(0.75);
  mb.SendAutomation(source, 0.75);
  EXPECT_NE(parameter(1)->GetParameterEdited(), 0.75);

  mb.Link = true;
  HostObject->ClearCalls();
  // Band 2 already holds 0.75, so it is the sending that carries the value to bands 1 and 3, not a
  // change in band 2.
  mb.SendAutomation(source, 0.75);
  EXPECT_DOUBLE_EQ(parameter(1)->GetParameterEdited(), 0.75);
  EXPECT_DOUBLE_EQ(parameter(3)->GetParameterEdited(), 0.75);
  EXPECT_DOUBLE_EQ(parameter(4)->GetParameterEdited(), before);
  // Global parameters are not linked.
  const int gain = IndexOf(ids, u"Band gain 2");
  // BandGains counts from 0: the gain of band 2 is element 1, and element 0 is the neighbour that
  // must keep its value with the link still on.
  const double other = mb.BandGains[0]->GetParameterEdited();
  mb.BandGains[1]->SetParameterEdited(0.9);
  mb.SendAutomation(gain, 0.9);
  EXPECT_DOUBLE_EQ(mb.BandGains[0]->GetParameterEdited(), other);
}

TEST_F(MultibandHostListTest, AltHeldOverTheShownEditorLinksAsTheSwitchDoes) {
  TestMultiband& mb = Open(6, 0x4168);
  mb.SetBandCount(3);
  const std::vector<std::u16string> ids = Identifiers(mb);
  auto edited = [&](int band) {
    return mb.GetParameter(IndexOf(ids, Numbered(u"Band ", band, u" - Param 1")))->GetParameterEdited();
  };
  const int source = IndexOf(ids, u"Band 2 - Param 1");
  ZRecordingWindowSystem system;
  mb.SetEditorWindow(std::unique_ptr<ZAudioPlugin::ZPluginWindow>(mb.CreatePluginWindowObject(mb.GetEditorParentControl(), "Editor")));
  struct Case {
    int Buttons;
    bool Shown;
    bool Linked;
  };
  // The link switch is left alone throughout; the modifier links only together with a displayed
  // editor.
  const Case cases[] = {
      {ZSystemEventParams::ModifierOption, true, true},
      {ZSystemEventParams::ModifierOption, false, false},
      {ZSystemEventParams::ModifierShift, true, false},
      {0, true, false},
  };
  double value = 0.1;
  for (const Case& c : cases) {
    // Each case sends a new value, 0.3, 0.5, 0.7 and then 0.9, so the 0.3 that bands 1 and 3 keep
    // from the linked case can't pass for a link later.
    value += 0.2;
    system.Buttons = c.Buttons;
    mb.SetPluginWindowDisplayed(c.Shown);
    mb.GetParameter(source)->SetParameterEdited(value);
    mb.SendAutomation(source, value);
    EXPECT_EQ(edited(1) == value && edited(3) == value, c.Linked) << c.Buttons << " " << c.Shown;
  }
  mb.SetPluginWindowDisplayed(false);
  // The plug-in outlives this function but the recording window system is a local, so the window
  // is released before that goes out of scope.
  mb.SetEditorWindow(nullptr);
}

}  // namespace ZAudioPluginMBHostListTests

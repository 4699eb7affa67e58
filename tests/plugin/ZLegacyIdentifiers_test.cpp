#include "plugin/ZAudioPluginBaseLegacy.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameterBool.h"

#include "core/ZStringFormatter.h"
#include "support/ZMessageBoxRecorder.h"
#include "support/ZStreamTest.h"
#include "support/ZStringTest.h"
#include "support/ZUiTick.h"

namespace {

using L = ZLegacyParameterID;
using Text = ZStringT<60>;

struct Case {
  const char* In;
  const char* Out;
};

// A 16-bit copy, as identifiers coming from documents are.
Text Wide(const char* text) {
  std::u16string units;
  for (const char* p = text; *p; ++p) units += char16_t(uint8(*p));
  return Text(units.c_str(), int(units.size()));
}

template <class F>
void ExpectRewrites(F rewrite, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Text id = Wide(c.In);
    rewrite(id);
    EXPECT_EQ(Narrow(id), c.Out) << "from \"" << c.In << '"';
  }
}

TEST(LegacyIdentifiers, OldFormsBeforeTheSecondLookup) {
  ExpectRewrites(L::RewriteOldForms, {
      {"Band 2 - Equalizer band 3 Gain", "Band 2 - EQ 3 Gain"},
      {"equalizer BAND 1 - equalizer band 2", "EQ 1 - EQ 2"},
      {"Arp - Velocity max", "Arp - Enable"},
      {"Arp - VELOCITY MAX", "Arp - Enable"},
      {"Arp - Velocity maximum", "Arp - Velocity maximum"},
      {" - Velocity max", " - Enable"},
      {"Velocity max", "Velocity max"},
      {"MIDI controllers - Controller 5 - Value", "MIDI controllers - 5 - Value"},
      {"MIDI note controllers - Note controller 2 - Note", "MIDI note controllers - 2 - Note"},
      // The prefixes are exact and whole.
      {"midi controllers - Controller 5", "midi controllers - Controller 5"},
      {"MIDI controllers - Controller", "MIDI controllers - Controller"},
      {"", ""},
  });
}

TEST(LegacyIdentifiers, BracketedTextMovesBeforeTheLastCapitalisedWord) {
  ExpectRewrites(L::MoveBracketedText, {
      {"Filter (Band 2)", "Band 2 Filter"},
      {"Band 1 Gain (Left)", "Band 1 Left Gain"},
      {"Amount (Delay - Feedback)", "Delay - Feedback Amount"},
      {"Delay - Feedback - Amount (Left)", "Delay - Feedback - Left Amount"},
      // A lower-case word is passed over for the capitalised one before it.
      {"Band 1 Gain left (Mid)", "Band 1 Mid Gain left"},
      // Text after the bracket stays where it is.
      {"Gain (Left) Value", "Left Gain Value"},
      // Several brackets, one after the other.
      {"Gain (Left) (Band 2)", "Left Band 2 Gain"},
      // No blank before the bracket: the word keeps its last letter.
      {"Gain(Left)", "Left Gain"},
      // Brackets at the edges of the text.
      {"(Left)", "Left "},
      {"(Left) Gain", "Left  Gain"},
      {"Gain (", "Gain ("},
      {"Gain ) (", "Gain ) ("},
      {"A ((b) c)", "b A c "},
  });
}

TEST(LegacyIdentifiers, MacroControlsAndModulators) {
  ExpectRewrites(L::RewriteMultiParameter, {
      {"MultiParameter 3 Value", "MultiParameters - Param 3 Value"},
      {"multiparameter 3 Value", "MultiParameters - Param 3 Value"},
      // Too little after it for a section of its own.
      {"MultiParameter 12", "Param 12"},
      {"Macros - MultiParameter 3 Value", "Macros - Param 3 Value"},
      {"MultiParameters - Param 3 - Value", "MultiParameters - Param 3 - Value"},
  });
  ExpectRewrites(L::RewriteLFO, {
      {"LFO 2 - Value", "Modulators - Mod 2 - Parameter 1 Value"},
      {"LFO 12 - Rate", "Modulators - Mod 12 - Rate"},
      {"Modulators - LFO 3 - Range", "Modulators - Mod 3 - Parameter 1 Range"},
      {"Modulators - LFO 3 - MaxValue", "Modulators - Mod 3 - Parameter 1 MaxValue"},
      // Only the exact value names are mapped.
      {"LFO 1 - value", "Modulators - Mod 1 - value"},
      {"LFO 1 - Value 2", "Modulators - Mod 1 - Value 2"},
      {"LFO 100 - Rate", "Modulators - Mod 100 - Rate"},
      // Cut short: the rest is empty, nothing is read past the end.
      {"LFO 7", "Modulators - Mod 7 - "},
      {"LFO", "LFO"},
      {"lfo 1 - Rate", "lfo 1 - Rate"},
      {"Modulators - Mod 1 - Rate", "Modulators - Mod 1 - Rate"},
  });
  ExpectRewrites(L::RewriteMultiParameterValue, {
      {"MultiParameters - Param 3 - Value", "MultiParameters - Param 3 - Parameter 1 Value"},
      {"MultiParameters - Param 12 - MaxValue", "MultiParameters - Param 12 - Parameter 1 MaxValue"},
      {"MultiParameters - Param 1 - Range", "MultiParameters - Param 1 - Parameter 1 Range"},
      {"MultiParameters - Param 1 - Rate", "MultiParameters - Param 1 - Rate"},
      {"MultiParameters - Param 1", "MultiParameters - Param 1"},
      {"MultiParameters - Param 1 -", "MultiParameters - Param 1 -"},
      {"multiparameters - Param 1 - Value", "multiparameters - Param 1 - Value"},
  });
}

TEST(LegacyIdentifiers, WordsAndSimilarity) {
  ZStringList words;
  L::ExtractWords(Wide("Gain (Band 2) - Left"), words);
  EXPECT_EQ(Narrow(words.GetString(Text("|"))), "Gain|Band 2|Left");

  auto wordsOf = [](const char* id) {
    ZStringList list;
    L::ExtractWords(Wide(id), list);
    return list;
  };
  L::WordLists records;
  records.Add(wordsOf("Delay - Time"));
  records.Add(wordsOf("Delay - Feedback - Amount"));
  records.Add(wordsOf("Filter - Cutoff"));
  EXPECT_EQ(L::FindMostSimilar(wordsOf("Feedback Amount"), records), 1);
  EXPECT_EQ(L::FindMostSimilar(wordsOf("Filter Cut"), records), 2);
  EXPECT_EQ(L::FindMostSimilar(wordsOf("Delay"), records), 0);
  // The earliest of equal scores wins.
  records.Add(wordsOf("Filter - Cutoff"));
  EXPECT_EQ(L::FindMostSimilar(wordsOf("Filter Cut"), records), 2);
  // Nothing in common, no words, no records: 0.
  EXPECT_EQ(L::FindMostSimilar(wordsOf("Xyz"), records), 0);
  EXPECT_EQ(L::FindMostSimilar(wordsOf(" - "), records), 0);
  EXPECT_EQ(L::GetSimilarity(wordsOf(""), wordsOf("Delay")), 0);
  EXPECT_EQ(L::FindMostSimilar(wordsOf("Delay"), L::WordLists()), 0);
  // A record without words is never the best guess.
  L::WordLists withEmpty;
  withEmpty.Add(wordsOf("Filter - Cutoff"));
  withEmpty.Add(wordsOf("---"));
  withEmpty.Add(wordsOf("Delay - Feedback - Amount"));
  EXPECT_EQ(L::FindMostSimilar(wordsOf("Feedback"), withEmpty), 2);
}

TEST(LegacyIdentifiers, LogLines) {
  Text log;
  L::AppendLogLine(log, Wide("Filter (Band 2)"), Wide("Band 2 Filter"), false);
  L::AppendLogLine(log, Wide("Xyz"), Wide("Delay - Time"), true);
  EXPECT_EQ(Narrow(log), "Filter (Band 2)   >>>> Band 2 Filter\nXyz   >>>> Delay - Time   (similarity!)\n");
}

TEST(LegacyIdentifiers, MissesAreShownOnceOnTheNextTick) {
  ZTestUiQueueScope queue;
  ZMessageBoxRecorder boxes;
  ZParameterMissReport report;
  report.Add("Vandrell", "Gain");
  report.Add("Vandrell - Delay", "Time");
  report.Add("Vandrell", "Gain");  // listed once
  EXPECT_EQ(report.GetCount(), 2);
  EXPECT_EQ(boxes.GetCount(), 0u);
  ZTestUiTick();
  EXPECT_EQ(boxes.GetTexts(), std::vector<std::string>{"Parameter doesn't exist! Module 'Vandrell', parameter 'Gain'\n"
                                                       "Parameter doesn't exist! Module 'Vandrell - Delay', "
                                                       "parameter 'Time'"});
  EXPECT_EQ(report.GetCount(), 0);
  // A later load gets a message of its own.
  report.Add("Vandrell", "Gain");
  ZTestDrainUi();
  EXPECT_EQ(boxes.GetCount(), 2u);
}

TEST(LegacyIdentifiers, AMessageListsTheFirstTwentyMisses) {
  ZTestUiQueueScope queue;
  ZMessageBoxRecorder boxes;
  ZParameterMissReport report;
  for (int i = 0; i < 25; ++i) report.Add("M", ZStringFormatter("P{0}").arg(i).GetString());
  ZTestDrainUi();
  ASSERT_EQ(boxes.GetCount(), 1u);
  const std::string text = boxes.GetTexts()[0];
  EXPECT_NE(text.find("parameter 'P19'\n... and 5 more."), std::string::npos) << text;
  EXPECT_EQ(text.find("'P20'"), std::string::npos);
}

TEST(LegacyIdentifiers, AReportDestroyedBeforeTheTickShowsNothing) {
  ZTestUiQueueScope queue;
  ZMessageBoxRecorder boxes;
  {
    ZParameterMissReport report;
    report.Add("M", "P");
  }
  ZTestDrainUi();
  EXPECT_EQ(boxes.GetCount(), 0u);
}

// --- Translation through a registry -------------------------------------------------

// A plug-in whose registry holds switches with the given identifiers, in
// that order.
class IdentifiersPlugin : public ZAudioPlugin {
public:
  explicit IdentifiersPlugin(const std::vector<const char*>& identifiers) {
    InitializePluginID("Vandrell", "");
    for (const char* id : identifiers) {
      Switches.push_back(std::make_unique<ZParameterBool>());
      Switches.back()->SetB(this, Wide(id), "", "", false);
    }
    InitializeParameters(0);
  }
  ~IdentifiersPlugin() override { ClearParameters(); }

  bool GetBCParameterID(ZStringT<60>& identifier) override {
    if (identifier.CompareCS(Text("Old Gain")) != 0) return false;
    identifier = "Gain";
    return true;
  }

  std::string Log() const { return Narrow(GetShared().ParameterReplacementLog); }
  int IndexOf(const char* id) { return GetParameterByIDIfExists(Wide(id)); }

  std::vector<std::unique_ptr<ZParameterBool>> Switches;
};

const std::vector<const char*> CurrentIdentifiers = {
    "Gain",
    "Band 2 Filter",
    "Modulators - Mod 2 - Parameter 1 Value",
    "Modulators - Mod 12 - Rate",
    "Modulators - Mod 3 - Parameter 1 Range",
    "MIDI controllers - 5 - Value",
    "MIDI note controllers - 2 - Note",
    "MultiParameters - Param 3 Value",
    "MultiParameters - Param 4 - Parameter 1 MaxValue",
    "Band 1 - Drive - Amount",
    "Output",
    "EQ 2 Gain",
    "Arp - Enable",
    "Delay - Left Time",
    "Delay - Feedback - Amount",
};

class LegacyTranslation : public testing::Test {
protected:
  ZTestUiQueueScope Queue;
  ZMessageBoxRecorder Boxes;
  IdentifiersPlugin Plugin{CurrentIdentifiers};
};

TEST_F(LegacyTranslation, CurrentIdentifiersAreFoundWithoutALogLine) {
  Text resolved("untouched");
  EXPECT_EQ(Plugin.GetParameterByID(Wide("Output"), &resolved), Plugin.IndexOf("Output"));
  // The backward-compatible form of the plug-in counts as current.
  EXPECT_EQ(Plugin.GetParameterByID(Wide("Old Gain"), &resolved), Plugin.IndexOf("Gain"));
  EXPECT_EQ(Narrow(resolved), "untouched");
  EXPECT_EQ(Plugin.Log(), "");
  // An empty identifier finds nothing at once.
  EXPECT_EQ(Plugin.GetParameterByID(Text(), &resolved), -1);
  EXPECT_EQ(Plugin.Log(), "");
  ZTestDrainUi();
  EXPECT_EQ(Boxes.GetCount(), 0u);
}

TEST_F(LegacyTranslation, OldIdentifiersAreRewrittenAndLogged) {
  const std::vector<Case> cases = {
      {"Filter (Band 2)", "Band 2 Filter"},
      {"LFO 2 - Value", "Modulators - Mod 2 - Parameter 1 Value"},
      {"LFO 12 - Rate", "Modulators - Mod 12 - Rate"},
      {"Modulators - LFO 3 - Range", "Modulators - Mod 3 - Parameter 1 Range"},
      {"MIDI controllers - Controller 5 - Value", "MIDI controllers - 5 - Value"},
      {"MIDI note controllers - Note controller 2 - Note", "MIDI note controllers - 2 - Note"},
      {"MultiParameter 3 Value", "MultiParameters - Param 3 Value"},
      {"MultiParameters - Param 4 - MaxValue", "MultiParameters - Param 4 - Parameter 1 MaxValue"},
      {"Equalizer Band 2 Gain", "EQ 2 Gain"},
      {"Arp - Velocity max", "Arp - Enable"},
      {"Time (Left)", "Delay - Left Time"},
      // A single-band module's parameter now lives in band 1, and back.
      {"Drive - Amount", "Band 1 - Drive - Amount"},
      {"Band 1 - Output", "Output"},
      // The first identifier that contains it, case ignored.
      {"feedback", "Delay - Feedback - Amount"},
  };
  std::string log;
  for (const Case& c : cases) {
    Text resolved;
    const int index = Plugin.GetParameterByID(Wide(c.In), &resolved);
    EXPECT_EQ(index, Plugin.IndexOf(c.Out)) << c.In;
    EXPECT_EQ(Narrow(resolved), c.Out) << c.In;
    log += std::string(c.In) + "   >>>> " + c.Out + "\n";
  }
  EXPECT_EQ(Plugin.Log(), log);
}

TEST_F(LegacyTranslation, UnknownIdentifiersGetTheMostSimilarParameter) {
  Text resolved;
  EXPECT_EQ(Plugin.GetParameterByID(Wide("Amount of Drive"), &resolved), Plugin.IndexOf("Band 1 - Drive - Amount"));
  EXPECT_EQ(Narrow(resolved), "Band 1 - Drive - Amount");
  // Nothing similar at all: index 0.
  EXPECT_EQ(Plugin.GetParameterByID(Wide("Xylophone"), nullptr), 0);
  EXPECT_EQ(Plugin.Log(), "Amount of Drive   >>>> Band 1 - Drive - Amount   (similarity!)\n"
                          "Xylophone   >>>> Gain   (similarity!)\n");
}

TEST_F(LegacyTranslation, MissesOfTheDirectLookupsAreShownOnceAfterwards) {
  Plugin.GetParameterByID(Wide("Filter (Band 2)"), nullptr);
  Plugin.GetParameterByID(Wide("Xylophone"), nullptr);
  EXPECT_EQ(Boxes.GetCount(), 0u);
  ZTestDrainUi();
  ASSERT_EQ(Boxes.GetCount(), 1u);
  // The rewritten form of the first was found; the second was tried twice
  // (as it is and after the rewrites, which left it alone).
  EXPECT_EQ(Boxes.GetTexts()[0],
            "Parameter doesn't exist! Module 'Vandrell', parameter 'Filter (Band 2)'\n"
            "Parameter doesn't exist! Module 'Vandrell', parameter 'Xylophone'");
}

TEST(LegacyTranslationEmpty, AnEmptyRegistryGivesIndexZero) {
  ZTestUiQueueScope queue;
  ZMessageBoxRecorder boxes;
  IdentifiersPlugin plugin({});
  Text resolved("untouched");
  EXPECT_EQ(plugin.GetParameterByID(Wide("Gain"), &resolved), 0);
  EXPECT_EQ(Narrow(resolved), "");
  EXPECT_EQ(plugin.Log(), "Gain   >>>>    (similarity!)\n");
}

}  // namespace

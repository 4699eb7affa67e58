// The preset manager's operations: loading, stepping, random choice, the
// clipboard, the caption buttons and the randomizer, on libraries written
// by the tests, with the global generator seeded.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "appkit/Pasteboard.h"
#include "core/ZRand.h"
#include "data/ZXmlStore.h"
#include "gui/ZCaptionButton.h"
#include "gui/ZClipboard.h"
#include "gui/presets/ZPresetManager.h"
#include "gui/presets/ZPresetWindow.h"
#include "support/ZShownWindowTest.h"
#include "support/ZStreamTest.h"

namespace ZPresetManagerOperationsTests {
namespace {

using ZRand = ZRandT<ZRandBase, unsigned int>;

std::string Attribute(const ZXmlItem& item, const char* name) {
  return Narrow(item.GetAttribute(ZStringAndHashT<24>{ZStringT<60>(name)}, ZStringT<60>("(absent)")));
}

// Keeps a "Level" in presets and a "Private" setting that presets leave
// out; records every load with the preset and randomizer flags of the
// loaded document's root at that moment.
class Owner : public ZPresetBase {
public:
  bool LoadPreset(ZXmlItem& item, ZControl* control) override {
    const ZXmlItem* top = &item;
    while (top->GetParent()) top = top->GetParent();
    Loads.push_back(Attribute(item, "name"));
    Flags.push_back(top->GetFlags() & 3);
    Controls.push_back(control);
    Active.push_back(item.HasSubItem(ZStringT<60>("ActivePreset")) ? Attribute(item.GetSubItem(), "Edit") : "");
    if (Throw) throw ZException("", "Cannot load.", 0);
    Level = Attribute(item, "Level");
    if (!(top->GetFlags() & 1)) Private = Attribute(item, "Private");
    return Result;
  }
  bool SavePreset(ZXmlItem& item, int, ZControl&, char silent, const ZStringT<60>&) override {
    Silent.push_back(silent);
    item.SetAttribute("Level", ZVariant(ZStringT<60>(Level.c_str())));
    if (!(item.GetFlags() & 1)) item.SetAttribute("Private", ZVariant(ZStringT<60>(Private.c_str())));
    return true;
  }
  void RandomizeUsingPresets() override { ++Randomized; }

  std::vector<std::string> Loads, Active;
  std::vector<int> Flags;
  std::vector<ZControl*> Controls;
  std::vector<char> Silent;
  std::string Level = "0", Private = "none";
  int Randomized = 0;
  bool Result = true, Throw = false;
};

struct Heard : ZEventTarget {
  std::vector<ZControl*> Controls;
  std::vector<intptr_t> Data;
  void On(ZOnNotifyParams& p) {
    Controls.push_back(p.Control);
    Data.push_back(p.Data);
  }
};

// Presets "p0" .. as XML text; each has a name and a level.
std::string Presets(int count, const char* prefix = "p", const char* extra = "") {
  std::string out;
  for (int i = 0; i < count; ++i)
    out += "<preset name=\"" + std::string(prefix) + std::to_string(i) + "\" Level=\"" + std::to_string(i) + "\"" +
           extra + "/>";
  return out;
}

// How many draws of the global generator happened since it stood at start.
int DrawsSince(uint64 start) {
  uint64 state = start;
  for (int n = 0; n < 100000; ++n) {
    if (state == (ZRand::Global.load() & ZRand::Mask)) return n;
    state = ZRand::Advance(state);
  }
  return -1;
}

// The value of the draw after a state.
uint32 DrawAfter(uint64 state) { return uint32(ZRand::Advance(state) >> 16); }

class PresetOperations : public ZShownWindowTest {
protected:
  void SetUp() override {
    ZShownWindowTest::SetUp();
    ZPasteboardStandIn::Reset();
  }
  void TearDown() override {
    ZPasteboardStandIn::Reset();
    ZShownWindowTest::TearDown();
  }
  // Binds the manager to a fresh library holding body under its root.
  void Library(const std::string& name, const std::string& body) {
    Manager.Initialize(Object, ZStringT<60>(name.c_str()), Main, ZStringT<60>());
    const std::string path = Narrow(Manager.GetPresetFilePath());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "<x>" << body << "</x>";
    Manager.LoadXML();
  }
  void Seed(uint64 state) { ZRand::Global.store(state); }

  Owner Object;
  ZPresetManager Manager;
};

TEST_F(PresetOperations, NextAndPreviousWrapAndTakeThePresetAsCurrent) {
  Library("Stepping", Presets(3) + "<Directory Name=\"Randomizer\">" + Presets(2, "r") + "</Directory>");
  Heard loaded;
  Manager.OnChange.Add(&loaded, &Heard::On);
  struct Step {
    const char* Current;
    int Direction;
    const char* Loaded;
  } steps[] = {{"p1", 1, "p2"}, {"p2", 1, "p0"}, {"p0", -1, "p2"}, {"", 1, "p0"}, {"", -1, "p1"}, {"gone", -1, "p1"}};
  for (const Step& s : steps) {
    Manager.State->CurrentPresetID = ZStringT<60>(s.Current);
    ASSERT_TRUE(Manager.LoadNextPreset(Main, s.Direction));
    EXPECT_EQ(Object.Loads.back(), s.Loaded) << s.Current << s.Direction;
    EXPECT_EQ(Narrow(Manager.State->CurrentPresetID), s.Loaded);
    EXPECT_EQ(Narrow(Manager.State->CurrentPresetName), s.Loaded);
  }
  EXPECT_EQ(loaded.Controls, std::vector<ZControl*>(6, Main));
  EXPECT_EQ(Object.Controls, std::vector<ZControl*>(6, Main));
  // A compressed preset is loaded from its own document, flagged meanwhile.
  EXPECT_EQ(Object.Flags, std::vector<int>(6, 1));

  // An owner that fails still takes the preset as current, without event.
  Object.Result = false;
  ASSERT_TRUE(Manager.LoadNextPreset(Main, 1));
  EXPECT_EQ(Narrow(Manager.State->CurrentPresetID), "p2");
  EXPECT_EQ(loaded.Controls.size(), 6u);

  ZPresetManager empty;
  empty.Initialize(Object, ZStringT<60>("NoPresetsHere"), Main, ZStringT<60>());
  std::remove(Narrow(empty.GetPresetFilePath()).c_str());
  EXPECT_FALSE(empty.LoadNextPreset(Main, 1));
  EXPECT_FALSE(empty.SelectRandomPreset(Main));
  ZPresetManager unbound;
  unbound.Initialize(Object, ZStringT<60>(), Main, ZStringT<60>());
  EXPECT_FALSE(unbound.LoadNextPreset(Main, 1));
  EXPECT_FALSE(unbound.ClipboardCopy(Main));
}

TEST_F(PresetOperations, AnUncompressedPresetIsLoadedInPlaceWithTheLibraryFlaggedMeanwhile) {
  // An unnamed preset with content stops the compaction: the presets stay
  // as they are.
  Library("InPlace", "<preset Level=\"1\"><curve/></preset><preset name=\"plain\" Level=\"5\"/>");
  ZXmlItem& plain = *Manager.Library.GetChildren().GetLast();
  ASSERT_EQ(Attribute(plain, "compressed"), "(absent)");
  EXPECT_TRUE(Manager.LoadPreset(plain, nullptr));
  EXPECT_EQ(Object.Flags, std::vector<int>{1});
  EXPECT_EQ(Manager.Library.GetFlags() & 1, 0);
  EXPECT_EQ(Object.Level, "5");
}

TEST_F(PresetOperations, RandomChoiceDrawsFromTheSeededGeneratorAvoidingTheCurrentPreset) {
  Library("Random", Presets(3));
  Heard random;
  Manager.OnRandomPreset.Add(&random, &Heard::On);
  for (uint64 seed : {1ull, 77ull, 123456789ull}) {
    Seed(seed);
    Manager.State->CurrentPresetID = ZStringT<60>("p1");
    // The expected draws: again while the current preset comes.
    uint64 state = seed;
    uint32 index = 0;
    int draws = 0;
    do {
      index = DrawAfter(state) % 3;
      state = ZRand::Advance(state);
      ++draws;
    } while (index == 1 && draws < 10);
    ASSERT_TRUE(Manager.SelectRandomPreset(Main));
    EXPECT_EQ(DrawsSince(seed), draws);
    EXPECT_EQ(Object.Loads.back(), "p" + std::to_string(index));
    EXPECT_EQ(Narrow(Manager.State->CurrentPresetID), "p" + std::to_string(index));
  }
  EXPECT_EQ(random.Data, std::vector<intptr_t>(3, reinterpret_cast<intptr_t>(&Manager)));

  // With one preset, and that one current: ten draws, then it again.
  Library("RandomOne", Presets(1));
  Manager.State->CurrentPresetID = ZStringT<60>("p0");
  Seed(99);
  ASSERT_TRUE(Manager.SelectRandomPreset(Main));
  EXPECT_EQ(DrawsSince(99), 10);
  EXPECT_EQ(Object.Loads.back(), "p0");
}

TEST_F(PresetOperations, TheClipboardCarriesEverySettingInEitherForm) {
  Manager.Initialize(Object, ZStringT<60>("Clip"), Main, ZStringT<60>());
  Heard loaded;
  Manager.OnChange.Add(&loaded, &Heard::On);
  for (int option : {0, 0x20}) {
    SCOPED_TRACE(option);
    Object.Level = "7";
    Object.Private = "secret";
    System.Buttons = option;
    ASSERT_TRUE(Manager.ClipboardCopy(Main));
    EXPECT_EQ(Object.Silent.back(), 1);
    const std::string text = Narrow(ZClipboard::Get());
    EXPECT_EQ(text.substr(0, 1), option ? "<" : "$");
    Object.Level = "0";
    Object.Private = "none";
    ASSERT_TRUE(Manager.ClipboardPaste(Main));
    EXPECT_EQ(Object.Level, "7");
    EXPECT_EQ(Object.Private, "secret");
    EXPECT_EQ(Object.Flags.back(), 0);
  }
  EXPECT_EQ(loaded.Controls.size(), 2u);
  EXPECT_TRUE(Manager.State->CurrentPresetID.IsEmpty());

  // The same settings as a preset leave the excluded one alone.
  ZXmlItem preset(ZStringT<60>("preset"));
  preset.SetAttribute("name", ZVariant(ZStringT<60>("x")));
  preset.SetAttribute("Level", ZVariant(ZStringT<60>("3")));
  preset.SetAttribute("Private", ZVariant(ZStringT<60>("other")));
  ASSERT_TRUE(Manager.LoadPreset(preset, Main));
  EXPECT_EQ(Object.Level, "3");
  EXPECT_EQ(Object.Private, "secret");

  // A failing owner or a damaged clipboard: false, nothing else.
  Object.Result = false;
  EXPECT_FALSE(Manager.ClipboardPaste(Main));
  Object.Result = true;
  ZClipboard::Set(ZStringT<60>("$not base 64 at all"));
  EXPECT_FALSE(Manager.ClipboardPaste(Main));
  EXPECT_EQ(loaded.Controls.size(), 3u);
}

std::string Names(const ZControl& control) {
  std::string out;
  for (int i = 0; i < control.CaptionButtons.GetCount(); ++i) {
    const ZCaptionButton& b = *control.CaptionButtons[i];
    out += (i ? " " : "") + Narrow(b.Name) + ":" + std::to_string(b.SortOrder) +
           ((b.Flags & ZCaptionButton::GapAfter) ? "|" : "");
  }
  return out;
}

TEST_F(PresetOperations, TheCaptionButtonsShowTheCurrentPresetAndAreOrdered) {
  Library("Buttons", Presets(2));
  ZCaptionButton& presets = Manager.CreateCaptionButton(*Main, 1, false, true, true);
  Manager.CreateCaptionButtonsCopyPaste(*Main);
  ZCaptionButton& random = Manager.CreateCaptionButtonRandom(*Main, true, true);
  EXPECT_EQ(Names(*Main), "Presets:156 Previous:157 Next:158 Random:159| Copy:165 Paste:165| Random:166|");
  EXPECT_NE(dynamic_cast<ZPresetManager::ZPresetManagerCaptionButton*>(&presets), nullptr);
  EXPECT_EQ(Manager.MainCaptionButton, &presets);
  EXPECT_EQ(Manager.CaptionButtons.GetCount(), 7);
  EXPECT_EQ(Narrow(presets.Content.GetText()), "Presets");
  EXPECT_EQ(presets.Content.GetObject()->ImageKind, ZContentData::KindStdIcon);
  EXPECT_TRUE(presets.Flags & ZCaptionButton::HasAdaptiveContent);
  EXPECT_EQ(presets.LayoutRatioX, 100);
  EXPECT_EQ(presets.MaxWidth, 320);
  EXPECT_EQ(Narrow(random.Content.GetText()), "Random");
  EXPECT_EQ(Narrow(presets.HelpText).rfind("<name><img icon=presets /> Presets</name> button displays", 0), 0u);
  for (int i = 0; i < Manager.CaptionButtons.GetCount(); ++i)
    EXPECT_EQ(Manager.CaptionButtons[i]->Flags & ZCaptionButton::Switchable, 0);

  Main->Show();
  ASSERT_TRUE(Manager.LoadNextPreset(Main, 1));
  EXPECT_EQ(Narrow(presets.Content.GetText()), "p0");
  EXPECT_EQ(Narrow(presets.AdaptiveContent.GetText()), "p0");
  if (presets.ButtonControl) {
    EXPECT_TRUE(presets.ButtonControl->Enabled);
  }

  // Clicks: next through the button; Ctrl-click draws a random preset.
  ZOnItemParams<ZCaptionButton*> click(&presets, Main);
  Manager.Initialize(Object, ZStringT<60>("Buttons"), Main, ZStringT<60>());
  Manager.CaptionButtons[2]->OnClick.ExecuteImmediately(ZOnItemParams<ZCaptionButton*>(nullptr, Main));
  EXPECT_EQ(Object.Loads.back(), "p1");
  System.Buttons = 0x10;
  Seed(5);
  presets.OnClick.ExecuteImmediately(click);
  EXPECT_GE(DrawsSince(5), 1);
  EXPECT_EQ(Manager.Window, nullptr);
  // A plain click opens the window, the next one closes it.
  System.Buttons = 0;
  presets.OnClick.ExecuteImmediately(click);
  ASSERT_NE(Manager.Window, nullptr);
  EXPECT_GT(Manager.Window->Size.x, 0);
  presets.OnClick.ExecuteImmediately(click);
  EXPECT_EQ(Manager.Window, nullptr);

  // Without a file the buttons are disabled.
  Manager.Initialize(Object, ZStringT<60>(), Main, ZStringT<60>());
  Manager.UpdatePresetName();
  for (int i = 0; i < Manager.CaptionButtons.GetCount(); ++i)
    EXPECT_EQ(Manager.CaptionButtons[i]->Flags & ZCaptionButton::Enabled, 0);
  const int loads = int(Object.Loads.size());
  presets.OnClick.ExecuteImmediately(click);
  EXPECT_EQ(int(Object.Loads.size()), loads);
  EXPECT_EQ(Manager.Window, nullptr);
}

TEST_F(PresetOperations, WithoutTheNameThePresetsButtonShowsOnlyItsIcon) {
  Library("IconOnly", Presets(1));
  ZCaptionButton& presets = Manager.CreateCaptionButton(*Main, 0, false, false, false);
  EXPECT_EQ(Names(*Main), "Presets:156|");
  EXPECT_EQ(Narrow(presets.Content.GetText()), "");
  ASSERT_TRUE(Manager.LoadNextPreset(Main, 1));
  EXPECT_EQ(Narrow(presets.Content.GetText()), "");
  EXPECT_FALSE(presets.Flags & ZCaptionButton::HasAdaptiveContent);
}

TEST_F(PresetOperations, ThePresetsButtonOutlivedByItsManagerOrItsPanel) {
  Library("Outlived", Presets(2));
  auto* panel = new ZControl(*Main, ZStringT<60>("Panel"));
  ZCaptionButton& presets = Manager.CreateCaptionButton(*panel, 1, false, true, true);
  Heard destroyed;
  static_cast<ZPresetManager::ZPresetManagerCaptionButton&>(presets).OnDestroy.Add(&destroyed, &Heard::On);
  delete panel;
  EXPECT_EQ(destroyed.Data, std::vector<intptr_t>{reinterpret_cast<intptr_t>(&presets)});
  EXPECT_EQ(Manager.MainCaptionButton, nullptr);
  EXPECT_EQ(Manager.CaptionButtons.GetCount(), 0);
  ASSERT_TRUE(Manager.LoadNextPreset(Main, 1));  // touches no button

  // A manager that goes first leaves working buttons behind.
  auto* other = new ZControl(*Main, ZStringT<60>("Other"));
  {
    ZPresetManager shortLived;
    shortLived.Initialize(Object, ZStringT<60>("Outlived"), other, ZStringT<60>());
    shortLived.CreateCaptionButton(*other, 1, false, true, true);
  }
  other->CaptionButtons[1]->OnClick.ExecuteImmediately(ZOnItemParams<ZCaptionButton*>(nullptr, other));
  delete other;
}

// --- Randomizer -----------------------------------------------------------------------

struct RandomRun {
  int Result;
  int Draws;
};

class PresetRandomizer : public PresetOperations {
protected:
  RandomRun Run(uint64 seed = 42) {
    Seed(seed);
    const int result = Manager.Randomize();
    return {result, DrawsSince(seed)};
  }
};

// Mixes per pool size, each mix three draws of the merge (value, two
// attributes) and one for its index; one draw for the base.
TEST_F(PresetRandomizer, TheNumberOfMixesFollowsThePoolSize) {
  struct Case {
    bool Multi;
    int M, Mixes;
  } cases[] = {{false, 1, 1},  {false, 5, 1},   {false, 6, 2},   {false, 15, 2},  {false, 16, 3},
               {false, 31, 3}, {false, 32, 4},  {false, 55, 4},  {false, 56, 5},  {false, 88, 5},
               {false, 89, 6}, {false, 129, 6}, {false, 130, 7}, {false, 200, 7}, {true, 1, 1},
               {true, 2, 2},   {true, 3, 3},    {true, 7, 3},    {true, 8, 4},    {true, 9, 4},
               {true, 10, 5},  {true, 13, 6},   {true, 15, 7},   {true, 16, 8},   {true, 30, 8}};
  int at = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.M) + (c.Multi ? " multi" : ""));
    const std::string pool = Presets(c.M + 1);
    Library("Mixes" + std::to_string(at++), c.Multi ? "<Directory Name=\"Randomizer Multi\">" + pool + "</Directory>" : pool);
    const RandomRun run = Run();
    const int n = c.M + 1;
    EXPECT_EQ(run.Result, c.Multi ? n * n : n);
    EXPECT_EQ(run.Draws, 1 + 4 * c.Mixes);
  }
}

TEST_F(PresetRandomizer, ARunLoadsAMarkedMixAndClearsTheCurrentPreset) {
  Library("Mix20", Presets(20));
  Heard randomized, loaded;
  Manager.OnRandomize.Add(&randomized, &Heard::On);
  Manager.OnChange.Add(&loaded, &Heard::On);
  Manager.State->CurrentPresetID = ZStringT<60>("p3");
  Manager.State->CurrentPresetName = ZStringT<60>("p3");
  const RandomRun run = Run();
  EXPECT_EQ(run.Result, 20);
  EXPECT_EQ(run.Draws, 1 + 3 * 4);
  ASSERT_EQ(Object.Loads.size(), 1u);
  EXPECT_EQ(Object.Flags.back(), 3);
  EXPECT_EQ(Object.Active.back(), "1");
  EXPECT_EQ(Object.Controls.back(), Main);
  EXPECT_TRUE(Manager.State->CurrentPresetID.IsEmpty());
  EXPECT_TRUE(Manager.State->CurrentPresetName.IsEmpty());
  EXPECT_EQ(Object.Randomized, 1);
  EXPECT_EQ(randomized.Data, std::vector<intptr_t>{reinterpret_cast<intptr_t>(&Manager)});
  EXPECT_EQ(loaded.Controls, std::vector<ZControl*>{Main});

  // A failed load returns 0 without the load event; a throwing one counts
  // as loaded.
  Object.Result = false;
  EXPECT_EQ(Run().Result, 0);
  EXPECT_EQ(loaded.Controls.size(), 1u);
  Object.Result = true;
  Object.Throw = true;
  EXPECT_EQ(Run().Result, 20);
  EXPECT_EQ(loaded.Controls.size(), 2u);
  EXPECT_EQ(randomized.Data.size(), 3u);
}

TEST_F(PresetRandomizer, SmallLibrariesLoadNothingButFinishTheRun) {
  for (int count : {0, 1}) {
    Library(count ? "One" : "None", Presets(count));
    Heard randomized, loaded;
    Manager.OnRandomize.Add(&randomized, &Heard::On);
    Manager.OnChange.Add(&loaded, &Heard::On);
    Manager.State->CurrentPresetID = ZStringT<60>("p0");
    const int randomizedBefore = Object.Randomized;
    const RandomRun run = Run();
    EXPECT_EQ(run.Result, count);
    EXPECT_EQ(run.Draws, 0);
    EXPECT_TRUE(Object.Loads.empty());
    EXPECT_TRUE(Manager.State->CurrentPresetID.IsEmpty());
    EXPECT_EQ(Object.Randomized, randomizedBefore + 1);
    EXPECT_EQ(randomized.Data.size(), 1u);
    EXPECT_EQ(loaded.Controls.size(), 1u);
  }
}

TEST_F(PresetRandomizer, TheFoldersCoinWeightsAndSettingsSteerTheRun) {
  const std::string single = "<Directory Name=\"Randomizer\">" + Presets(4, "s") + "</Directory>";
  const std::string multi = "<Directory Name=\"Randomizer Multi\">" + Presets(4, "m") + "</Directory>";
  Library("BothModes", single + multi + Presets(3));
  // The first draw is the coin.
  for (uint64 seed = 1; seed < 5; ++seed) {
    const bool coin = DrawAfter(seed) & 1;
    const RandomRun run = Run(seed);
    EXPECT_EQ(run.Result, coin ? 16 : 4);
    EXPECT_EQ(Object.Loads.back().substr(0, 1), coin ? "m" : "s");
  }

  // Sub-folders weighted 0 and 100: a draw of 0 still picks the first.
  Library("Weighted", "<Directory Name=\"Randomizer\" Iterations=\"9\">"
                      "<Directory Name=\"zero\" Probability=\"0\" AllowPostProcessing=\"0\" Merge=\"0\">" +
                          Presets(3, "z") +
                          "</Directory>"
                          "<Directory Name=\"full\">" +
                          Presets(3, "f") + "</Directory></Directory>");
  uint64 zeroSeed = 0, fullSeed = 0;
  for (uint64 seed = 1; seed < 100000 && !zeroSeed; ++seed)
    if (DrawAfter(ZRand::Advance(seed)) % 100 == 0) zeroSeed = seed;
  for (uint64 seed = 1; !fullSeed; ++seed)
    if (DrawAfter(ZRand::Advance(seed)) % 100 != 0) fullSeed = seed;
  ASSERT_NE(zeroSeed, 0u);
  int randomized = Object.Randomized;
  // The zero folder: no post-processing, its "Merge" 0 mixes nothing.
  RandomRun run = Run(zeroSeed);
  EXPECT_EQ(run.Result, 3);
  EXPECT_EQ(run.Draws, 3);
  EXPECT_EQ(Object.Loads.back().substr(0, 1), "z");
  EXPECT_EQ(Object.Randomized, randomized);
  // The full folder allows it; the outer "Iterations" does not apply to it,
  // so two presets remain for the single mode's one mix.
  run = Run(fullSeed);
  EXPECT_EQ(Object.Loads.back().substr(0, 1), "f");
  EXPECT_EQ(run.Draws, 3 + 4);
  EXPECT_EQ(Object.Randomized, randomized + 1);

  // "Iterations" beyond the pool stops when it is used up; a folder named
  // randomizer in lower case is an ordinary one.
  Library("Iterations", "<Directory Name=\"Randomizer\" Iterations=\"50\">" + Presets(4) +
                            "</Directory><Directory Name=\"randomizer\">" + Presets(3, "q") + "</Directory>");
  run = Run(7);
  EXPECT_EQ(run.Result, 4);
  EXPECT_EQ(run.Draws, 1 + 1 + 3 * 4);

  // Weights on presets count only when the first has one ("Merge" 0 on
  // the root keeps the base unmixed). The stored items carry them: a
  // compressed preset keeps its own inside.
  Library("PresetWeights", "<preset name=\"a\" Level=\"0\"/><preset name=\"b\" Level=\"1\"/>");
  Manager.Library.SetAttribute("Merge", ZVariant(int32(0)));
  Manager.Library.GetChildren().GetLast()->SetAttribute("Probability", ZVariant(int32(0)));
  for (uint64 seed : {3ull, 4ull}) {
    run = Run(seed);
    EXPECT_EQ(Object.Loads.back(), DrawAfter(seed) % 2 ? "b" : "a");
  }
  Library("FirstWeighted", "<preset name=\"a\" Level=\"0\"/><preset name=\"b\" Level=\"1\"/>");
  Manager.Library.SetAttribute("Merge", ZVariant(int32(0)));
  Manager.Library.GetChildren().GetFirst()->SetAttribute("Probability", ZVariant(int32(0)));
  for (uint64 seed : {3ull, 4ull}) {
    run = Run(seed);
    EXPECT_EQ(Object.Loads.back(), DrawAfter(seed) % 100 == 0 ? "a" : "b");
  }
}

TEST_F(PresetRandomizer, SharedAttributesOfTheChosenFolderOrItsParentReachTheMix) {
  class SharedOwner : public Owner {
  public:
    bool LoadPreset(ZXmlItem& item, ZControl* control) override {
      Shared = Attribute(item, "SharedAttribute0");
      return Owner::LoadPreset(item, control);
    }
    std::string Shared;
  } owner;
  Manager.Initialize(owner, ZStringT<60>("SharedMix"), Main, ZStringT<60>());
  std::ofstream(Narrow(Manager.GetPresetFilePath()), std::ios::binary | std::ios::trunc)
      << "<x><Directory Name=\"Randomizer\" SharedAttribute0=\"parent\"><Directory Name=\"only\">" << Presets(2)
      << "</Directory></Directory></x>";
  Seed(11);
  EXPECT_EQ(Manager.Randomize(), 2);
  EXPECT_EQ(owner.Shared, "parent");
}

}  // namespace
}  // namespace ZPresetManagerOperationsTests

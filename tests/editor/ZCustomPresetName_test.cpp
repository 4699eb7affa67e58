// The preset name display: what it shows for each preset ID and slot,
// painted over its button, and what a click does with the modifier keys.
#include "editor/ZCustomPresetName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/ZEditorControlTest.h"
#include "gui/style/ZWindowsModule.h"
#include "plugin/ZCustomPluginData.h"
#include "plugin/ZMultiParameter.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZScopedEnvironment.h"
#include "support/ZSnapshotTest.h"
#include "support/ZTempFolder.h"

namespace ZCustomPresetNameTests {
namespace {

using namespace ZEditorTest;
using AP = ZAudioPlugin;

class PresetNameTest : public EditorControlTest {
protected:
  // The order matters: the paths are redirected first, then the window system is replaced, and
  // only then are the plugin and the window made that use them.
  void SetUp() override {
    EditorControlTest::SetUp();
    Environment.Set("HOME", Home.Path);
    Environment.Unset("XDG_DATA_HOME");
    // Done after both variables are changed, so that paths are worked out afresh from the
    // temporary home.
    ZFile::SystemPath::ResetForTesting();
    // After the font check of the base: these keep fonts in use.
    System = std::make_unique<ZRecordingWindowSystem>();
    PluginObject = std::make_unique<TestAudioPlugin>();
    // Modifier keys reach controls of a system window.
    Window->MakeWindow(nullptr, ZStringT<60>("W"), 1, ZVector2DT<int>(), ZVector2DT<int>(400, 300), 0);
    // The plugin is set up in stages: its ID, the plugin itself, the custom data, and last the
    // custom part that reads this data.
    Plugin().InitializePluginID(ZStringT<60>("Vandrell"), ZStringT<60>());
    Plugin().InitializePlugin();
    auto data = std::make_unique<AP::ZCustomPluginData>();
    data->Definition.SetAttribute(ZStringAndHashT<24>("publicmulti"), ZVariant(ZStringT<60>("2")));
    data->Definition.SetAttribute(ZStringAndHashT<24>("presetfoldersshow"), ZVariant(ZStringT<60>("1")));
    data->AddPresetID(ZStringT<60>("Drums"));
    data->PresetGroups[0]->Add(0);
    // Ownership moves to the plugin and `data` is null from here on; tests reach the object
    // through Data().
    Plugin().SetCustomPluginData(std::move(data));
    Plugin().InitializeCustomPlugin();
  }
  void TearDown() override {
    // Taken down from the dependents inwards: the presets window first, then the window, whose
    // displays hold a reference to the plugin, then the plugin, and the window system last.
    Plugin().SetCustomPresetsWindow(nullptr);
    Window->DestroySystemWindow();
    Window.reset();
    PluginObject.reset();
    System.reset();
    EditorControlTest::TearDown();
    ZFile::SystemPath::ResetForTesting();
  }
  AP::ZCustomPresetName& Display(const char* presetID, bool upper) {
    auto* display = new AP::ZCustomPresetName(*Window, ZStringT<60>("presets"), Plugin());
    Definition d;
    ZXmlItem& item = d.Control({{"image", "button"}, {"presetid", presetID}, {"uppercase", upper ? "1" : "0"},
                                {"color", "F0F0F0FF"}, {"fontheight", "14"}});
    display->LoadCustomDefinition(item, &Repository);
    // Set after loading, so that it replaces the width the load gave. It equals the cell width of
    // the picture strip.
    display->Size.x = 212;
    return *display;
  }
  AP::ZCustomPluginData& Data() { return *Plugin().GetCustomPluginData(); }

  // Declared before Environment, so the folder lent to HOME still exists when Environment is
  // destroyed.
  ZTempFolder Home;
  ZScopedEnvironment Environment;
  std::unique_ptr<ZRecordingWindowSystem> System;
  std::unique_ptr<TestAudioPlugin> PluginObject;
  // Valid only between SetUp and TearDown, since it dereferences the pointer unchecked.
  TestAudioPlugin& Plugin() { return *PluginObject; }
};

TEST_F(PresetNameTest, ShowsTheCurrentSlotsPresetWithTheMainFolder) {
  AP::ZCustomPresetName& main = Display("", true);
  // Written in lower case while the data holds "Drums". The display keeps the spelling it was
  // given and still finds the preset below, so the lookup ignores case.
  AP::ZCustomPresetName& drums = Display("drums", false);
  EXPECT_FALSE(main.SquareFrames);
  EXPECT_EQ(Narrow(drums.PresetID), "drums");
  EXPECT_EQ(Narrow(main.GetShownText()), "INIT");
  std::vector<ZBitmap> cells{Paint(main)};

  // The getters return references, so these assignments write straight into the selection of the
  // current slot.
  Plugin().GetCustomPresetFolder(ZStringT<60>()) = ZStringT<60>("Bass");
  Plugin().GetCustomPresetName(ZStringT<60>()) = ZStringT<60>("Lead");
  Plugin().GetCustomPresetFolder(ZStringT<60>("Drums")) = ZStringT<60>("Kits");
  Plugin().GetCustomPresetName(ZStringT<60>("Drums")) = ZStringT<60>("Kick");
  // The text keeps its mixed case although this display was made with "uppercase"; that key does
  // not alter what GetShownText returns.
  EXPECT_EQ(Narrow(main.GetShownText()), "Bass / Lead");
  // Other IDs never show their folder.
  EXPECT_EQ(Narrow(drums.GetShownText()), "Kick");
  cells.push_back(Paint(main));
  cells.push_back(Paint(drums));

  // The other slot has its own selection; switching shows it.
  Plugin().CustomPerformAB();
  // Nothing was ever chosen in the second slot, so it still has its initial name.
  EXPECT_EQ(Narrow(main.GetShownText()), "INIT");
  Plugin().CustomPerformAB();
  EXPECT_EQ(Narrow(main.GetShownText()), "Bass / Lead");

  // Nothing to show: the button alone.
  Plugin().GetCustomPresetFolder(ZStringT<60>()) = ZStringT<60>();
  Plugin().GetCustomPresetName(ZStringT<60>()) = ZStringT<60>();
  const ZBitmap empty = Paint(main);
  // A second way to a bare button, with another ID and without upper case. If the two paintings
  // match pixel for pixel, no trace of text is left in either.
  AP::ZCustomPresetName& bare = Display("", false);
  bare.PresetID = ZStringT<60>("Drums");
  Plugin().GetCustomPresetName(ZStringT<60>("Drums")) = ZStringT<60>();
  const ZBitmap button = Paint(bare);
  for (int y = 0; y < empty.GetHeight(); ++y)
    for (int x = 0; x < empty.GetWidth(); ++x) ASSERT_EQ(empty.At(x, y), button.At(x, y)) << x << "," << y;
  cells.push_back(empty);
  ZBitmap strip = Strip(212, main.Size.y, cells);
  ZExpectSnapshot(strip, SnapshotsDir + "presetname.png", {"init", "folder upper", "other id", "empty"}, 2);

  // "Bass" was a folder name above but is not an ID. The display still loads; the error comes when
  // the text is asked for.
  AP::ZCustomPresetName& unknown = Display("Bass", false);
  EXPECT_EQ(MessageOf([&] { unknown.GetShownText(); }), "Unknown preset ID.");
}

// A folder and name wider than the display stay on one line, centred both
// ways (flags 1 | 8 | 16), and are cut at the display's edges.
TEST_F(PresetNameTest, ALongFolderAndNameStayOnOneLine) {
  // Notes the flags of each text call and then passes the call on, so the pixels are drawn as
  // usual.
  struct Recording : ZDrawerToZBitmap {
    using ZDrawerToZBitmap::ZDrawerToZBitmap;
    std::vector<int> Flags;
    void AlignedTextOutCore(ZFont& font, ZRectT<int> rect, const ZStringT<60>& text, ZSet<char> flags,
                            ZColor colour, ZColorOp::Enum op) override {
      Flags.push_back(flags.GetBits());
      ZDrawerToZBitmap::AlignedTextOutCore(font, rect, text, flags, colour, op);
    }
  };
  AP::ZCustomPresetName& main = Display("", false);
  Plugin().GetCustomPresetFolder(ZStringT<60>()) = ZStringT<60>("Basses and leads of the first bank");
  Plugin().GetCustomPresetName(ZStringT<60>()) = ZStringT<60>("Wide detuned saw stack");
  // The same button without text, to compare against. Folder and name are blanked for this one
  // painting and then put back for the real one.
  const ZBitmap bare = [&] {
    Plugin().GetCustomPresetFolder(ZStringT<60>()) = ZStringT<60>();
    Plugin().GetCustomPresetName(ZStringT<60>()) = ZStringT<60>();
    ZBitmap b = Paint(main);
    Plugin().GetCustomPresetFolder(ZStringT<60>()) = ZStringT<60>("Basses and leads of the first bank");
    Plugin().GetCustomPresetName(ZStringT<60>()) = ZStringT<60>("Wide detuned saw stack");
    return b;
  }();
  ZBitmap bitmap;
  bitmap.Create(ZVector2DT<int>(main.Size.x, main.Size.y));
  // The same grey that Paint uses by default. With another fill, pixels left uncovered by the
  // button would differ from `bare` and be counted as text.
  bitmap.Fill(ZColor(20, 20, 20, 255));
  Recording drawer(&bitmap);
  main.PaintBackground(drawer);
  // One element of value 25 = 1 + 8 + 16, so the whole text went out in a single call.
  EXPECT_EQ(drawer.Flags, std::vector<int>{25});
  // The text's rows: one line of the 14-pixel font, not two.
  int top = bitmap.GetHeight(), bottom = -1, left = bitmap.GetWidth(), right = -1;
  for (int y = 0; y < bitmap.GetHeight(); ++y)
    for (int x = 0; x < bitmap.GetWidth(); ++x)
      if (!(bitmap.At(x, y) == bare.At(x, y))) {
        // Grows the bounds around each pixel that differs. They start inside out, with bottom at
        // -1, so a painting without text fails the ASSERT below.
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        left = std::min(left, x);
        right = std::max(right, x);
      }
  ASSERT_GE(bottom, top);
  // Two lines of this font would need about 28 rows.
  EXPECT_LE(bottom - top + 1, 17) << top << ".." << bottom;
  // Text that had been shrunk or shortened to fit would stop short of the edges; this must reach
  // both.
  EXPECT_LE(left, 1);
  EXPECT_GE(right, main.Size.x - 2);
  ZExpectSnapshot(bitmap, SnapshotsDir + "presetname-long.png", {"long folder and name"}, 2);
}

TEST_F(PresetNameTest, OptionClickRandomisesAnotherIDAndOtherClicksToggleTheWindow) {
  AP::ZCustomPresetName& main = Display("", false);
  AP::ZCustomPresetName& drums = Display("Drums", false);
  // Taken before the clicks, so the check below counts only the step that the randomising adds.
  const int steps = Plugin().GetUndoList().Items.GetCount();
  // The recording system keeps this state until it is changed, so it holds for both of the next
  // clicks.
  System->Buttons = 0x20;
  drums.Click(ZVector2DT<int>(5, 5));
  EXPECT_EQ(Plugin().GetCustomPresetsWindow(), nullptr);
  EXPECT_EQ(Plugin().GetUndoList().Items.GetCount(), steps + 1);
  // On the main display Option opens the window.
  main.Click(ZVector2DT<int>(5, 5));
  ASSERT_NE(Plugin().GetCustomPresetsWindow(), nullptr);
  System->Buttons = 0;
  Plugin().GetCustomPresetsWindow()->Size = ZVector2DT<int>(300, 300);
  Plugin().GetCustomPresetsWindow()->Visible = true;
  Window->Visible = true;
  // The window was opened from the main display and is closed from this one: the plugin has one
  // presets window, which the displays share. The next click opens it again.
  drums.Click(ZVector2DT<int>(5, 5));
  EXPECT_EQ(Plugin().GetCustomPresetsWindow(), nullptr);
  drums.Click(ZVector2DT<int>(5, 5));
  EXPECT_NE(Plugin().GetCustomPresetsWindow(), nullptr);
}

}  // namespace
}  // namespace ZCustomPresetNameTests

// The style configuration window of the textured style: what it shows when
// built, and how choosing a style, a size, colours, a scheme, "Ok" and
// "Cancel" change the live style. Input reaches the window as injected
// system events where the control takes them.
#include "gui/style/ZStyleConfiguration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/ZGlobals.h"
#include "core/ZOnItemParams.h"
#include "data/ZModuleDataFolders.h"
#include "data/ZXmlItem.h"
#include "gui/ZCaptionButton.h"
#include "gui/ZControl.h"
#include "gui/dialogs/ZEditTextDialog.h"
#include "gui/controls/ZButton.h"
#include "gui/dialogs/ZColorEditor.h"
#include "gui/controls/ZEdit.h"
#include "gui/controls/ZPanel.h"
#include "gui/presets/ZPresetWindow.h"
#include "gui/controls/ZSelector.h"
#include "gui/style/ZTexturedStyle.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFontTest.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZStreamTest.h"
#include "support/ZStyleLibraryTest.h"
#include "support/ZUiTick.h"

namespace ZStyleConfigurationTests {
namespace {

using namespace ZStyleLibraryTest;
using V = ZVector2DT<int>;
using Ev = ZSystemEventParams;

ZStringAndHashT<24> Key(const char* name) { return ZStringAndHashT<24>(ZStringT<60>(name)); }

// HasAttribute selects the attribute that the argument-less GetAttribute then reads, so the two
// calls must stay in this order. A missing attribute gives "(absent)", which a test can tell from
// an attribute that holds an empty text.
std::string Attribute(const ZXmlItem& item, const char* name) {
  return item.HasAttribute(Key(name)) ? Narrow(item.GetAttribute().GetString()) : "(absent)";
}

// Upper-casing makes the text comparable with the upper-case lists in the tests, whatever letter
// case GetString writes.
std::string Hex(const ZColor& c) {
  ZStringT<60> text = c.GetString();
  text.UpperCase();
  return Narrow(text);
}

// Taking the array by reference with its length lets the loop run over exactly five colours; a
// pointer or an array of another length does not compile.
std::vector<std::string> Hexes(const ZColor (&colors)[5]) {
  std::vector<std::string> out;
  for (const ZColor& c : colors) out.push_back(Hex(c));
  return out;
}

// The documents' own main colours: each style starts from different ones.
const std::vector<std::string> NeonColors = {"112233FF", "445566FF", "778899FF", "AABBCCFF", "10203000"};
// Every entry differs from the one at the same index in NeonColors, so a single colour is enough
// to tell which document a style was loaded from.
const std::vector<std::string> OtherColors = {"D00000FF", "00D000FF", "0000D0FF", "D0D000FF", "20202000"};

// Turns the colours into the attributes MainColor0 to MainColor4 of a complete style document. The
// list must have at least five entries, because the loop indexes it without a check.
std::string StyleFile(const std::vector<std::string>& colors) {
  std::string attributes;
  for (int i = 0; i < 5; ++i) attributes += "MainColor" + std::to_string(i) + "=\"" + colors[i] + "\" ";
  // Panels get a caption bar tall enough to hold their caption buttons.
  return Library(attributes,
                 std::string(DefaultFonts) + "<panel><normalcaption captionheight=\"22\"/></panel>" +
                     "<controlcheckbox iconon=\"mark\" iconoff=\"mark\" icongrayed=\"mark\"/>",
                 {{"mark", MaskStream(8, 8, 255)}});
}

// A scheme library of the style: one preset per colour list, with the flags.
void WriteSchemes(const char* styleName, const std::vector<std::vector<std::string>>& schemes, int invert) {
  // Builds one preset element per scheme, and all of them carry the same invert flag. Each inner
  // list needs five colours. Upper-case is written as 0, so a test that loads a scheme can expect
  // that button to be off.
  std::string body = "<x>";
  for (const auto& scheme : schemes) {
    body += "<preset";
    for (int i = 0; i < 5; ++i) body += " MainColor" + std::to_string(i) + "=\"" + scheme[i] + "\"";
    body += " InvertColors=\"" + std::to_string(invert) + "\" EnableUpperCase=\"0\"/>";
  }
  body += "</x>";
  // For "Neon" the name becomes StyleSettings_Neon.presets, which is the scheme manager's Name
  // plus an extension. The names have to agree for the window to find the library.
  ZStringT<60> file("StyleSettings_");
  file << ZStringT<60>(styleName) << ZStringT<60>(".presets");
  // The unnamed stream is closed at the end of this statement, so the file is complete when the
  // helper returns. A stream creates no folders; SetUp has made the user data folder beforehand.
  std::ofstream(Narrow(ZModuleDataFolders::GetDataPath_File_User_RootLevel(file, 0)), std::ios::binary) << body;
}

// Only type and position are set; the other fields of the event keep their defaults.
Ev MouseEvent(int32 type, V position) {
  Ev e;
  e.type = type;
  e.position = position;
  return e;
}

// A left click at a window position, as the window system delivers it.
void ClickAt(ZControl& window, V position) {
  // Press and release share one position, so both halves of the click land on the same spot of the
  // window.
  Ev down = MouseEvent(Ev::LeftButtonDown, position);
  Ev up = MouseEvent(Ev::LeftButtonUp, position);
  window.EventDispatcher(down);
  window.EventDispatcher(up);
}

V Centre(const ZRectT<int>& r) { return V((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

// The event goes to the top window, so the position has to be in its coordinates: a control at
// TotalPos (50, 30) with a client rectangle from (0, 0) to (19, 9) is clicked at (59, 34).
void ClickControl(ZControl& control) { ClickAt(*control.GetTopWindow(), control.TotalPos + Centre(control.ClientRect)); }

// Copies made for a change read the same style folder.
class FolderStyle : public ZTexturedStyle {
public:
  // The copy receives the resource path and nothing else here, so colours, size and style name
  // have to come from settings loaded into it afterwards. The caller receives a newly allocated
  // object.
  ZStyle* Duplicate() override {
    auto* copy = new FolderStyle;
    copy->ResourcePath = ResourcePath;
    return copy;
  }
};

// Sets up a module with a textured style, a main window and a folder holding two styles, Neon and
// Other. The helpers drive the configuration window by clicks and drain the UI queue before they
// return, so a test can check the result at once. After a change, read the style through
// Current(), because Style keeps pointing at the object made in SetUp.
class StyleConfiguration : public ZFontFolderTest {
protected:
  void SetUp() override {
    ZFontFolderTest::SetUp();
    AddStandardFonts();
    ZGlobalsInstance.Initialize();
    // Work still queued is drained before the window system and module of this test exist.
    ZTestDrainUi();
    System = std::make_unique<ZRecordingWindowSystem>();
    Module = std::make_unique<ZWindowsModule>();
    Folder = Temp / "styles";
    std::filesystem::create_directories(Folder);
    ZTempFolder::Put(Folder + "/Neon.zstyle", StyleFile(NeonColors));
    ZTempFolder::Put(Folder + "/Other.zstyle", StyleFile(OtherColors));
    // WriteSchemes writes into this folder with a plain file stream, which fails when the folder
    // is missing.
    std::filesystem::create_directories(Narrow(ZModuleDataFolders::GetDataPath_User(ZStringT<60>(), 0)));

    Style = new FolderStyle;
    // The path has to be set before LoadConfiguration, which looks up the style by name in this
    // folder.
    Style->ResourcePath = ZStringT<60>(Folder.c_str());
    ZXmlItem settings(ZStringT<60>("StyleConfiguration"));
    // The settings name a style and nothing more, so colours and size start from the document and
    // the defaults: NeonColors at 100%.
    settings.SetAttribute(Key("Style"), ZVariant(ZStringT<60>("Neon")));
    Style->LoadConfiguration(settings);
    Module->InitZWindows(nullptr, Style, System.get());

    Main = new ZControl(Module->GetRootControl(), ZStringT<60>("Main"));
    Main->MakeWindow(nullptr, ZStringT<60>("Main"), 1, V(10, 10), V(300, 200), 0);
    Main->Show();
  }
  void TearDown() override {
    // Queued work is drained while the windows it may refer to are still alive. Then the objects
    // go in reverse order of creation: configuration window, main window, module, and last the
    // window system, whose pointer the module was given.
    ZTestDrainUi();
    Window.reset();
    delete Main;
    ZTestDrainUi();
    Module.reset();
    System.reset();
    ZFontFolderTest::TearDown();
  }

  // The window as ShowConfiguration makes it, shown without waiting.
  ZTexturedStyleConfiguration& Open() {
    ZControl* made = Style->ShowConfiguration(*Main);
    // The fixture takes ownership of the window here, and a window left from an earlier call is
    // destroyed at this point.
    Window.reset(dynamic_cast<ZTexturedStyleConfiguration*>(made));
    EXPECT_NE(Window, nullptr);
    Window->ShowModal();
    return *Window;
  }
  // The style the module paints with now (a private copy may replace it).
  ZTexturedStyle& Current() { return *dynamic_cast<ZTexturedStyle*>(Module->DefaultStyle); }

  void ChooseStyle(const char* name) {
    // The list shows the styles in the order of StyleNames, so the index of the name is also the
    // index of the item to click. An unknown name clicks nothing, and the checks that follow in
    // the test then fail.
    ZSelector& list = *Window->StyleSelector;
    for (int i = 0; i < Window->StyleNames.GetCount(); ++i)
      if (Narrow(Window->StyleNames[i]) == name) ClickAt(*Window, list.TotalPos + Centre(list.Items[i]->Rect));
    ZTestDrainUi();
  }
  void ChooseSize(const char* name) {
    // The size is chosen by its label, such as "120%"; labels and list items share one index.
    ZSelector& sizes = *Window->ResizeSelector;
    for (int i = 0; i < ZTexturedStyleSizes::Count; ++i)
      if (std::string(ZTexturedStyleSizes::Names[i]) == name) ClickAt(*Window, sizes.TotalPos + Centre(sizes.Items[i]->Rect));
    ZTestDrainUi();
  }
  // Edits main colour index through its button's "Select a color" window:
  // the text typed into its hexadecimal entry, Return, then Ok.
  void EditColor(int index, const char* text) {
    ZColorSelectButton& button = *Window->ColorButtons[index];
    int turns = 0;
    // The click on the button opens a modal window, and the recording window system calls this
    // function for it instead of waiting for a user. Without it nothing would type the colour or
    // end the window.
    System->ModalTurn = [&](ZControl& w) {
      auto* editor = dynamic_cast<ZColorEditor*>(&w);
      // The assertion returns from the lambda, not from EditColor, so the code after the click
      // still runs and clears the callback.
      ASSERT_NE(editor, nullptr);
      ++turns;
      // The editor must start from the colour the button shows at that moment.
      EXPECT_EQ(Narrow(editor->Hex->GetText()), Narrow(button.GetColor().GetString()));
      editor->Hex->SetText(ZStringT<60>(text));
      // Setting the text does not stand for pressing Return, so the entry's Return event is raised
      // by hand. The drain after it lets the editor take the colour before Ok closes the window.
      editor->Hex->OnEnter.ExecuteImmediately(ZOnNotifyParams(editor->Hex));
      ZTestDrainUi();
      w.EndModal(ZModalOk);
    };
    ClickControl(button);
    // The callback captures local variables by reference, so it must not stay installed once this
    // function returns.
    System->ModalTurn = nullptr;
    EXPECT_EQ(turns, 1);
    ZTestDrainUi();
  }
  // A press and release on a user caption button's bar button, where the
  // caption bar placed it.
  void ToggleCaptionButton(ZCaptionButton& button) {
    // The bar button belongs to the style's caption bar and not to the user button, so it is asked
    // from the style that paints now.
    ZControl* bar = Current().GetCaptionButtonControl(*Window->ColorPanel, button);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->IsVisible());
    // The helper works in both directions: it remembers the state and expects the opposite one
    // after the click.
    const bool was = button.IsSwitched();
    ClickControl(*bar);
    ZTestDrainUi();
    EXPECT_NE(button.IsSwitched(), was) << Narrow(button.Name);
  }

  std::unique_ptr<ZRecordingWindowSystem> System;
  std::unique_ptr<ZWindowsModule> Module;
  std::string Folder;
  // The fixture does not delete this pointer; it keeps the original style even when the module has
  // moved to a copy.
  ZTexturedStyle* Style = nullptr;
  ZControl* Main = nullptr;
  std::unique_ptr<ZTexturedStyleConfiguration> Window;
};

// --- Building

TEST(TexturedStyleSizes, AScaleSelectsTheFirstSizeAtLeastAsLargeAndTooLargeOnesNinetyPercent) {
  // The comparison has a small tolerance: 0.604 still counts as 60%, while 0.61 already moves up
  // to 80%. A scale above the largest size, such as 3.5, does not stop at 300% but falls back to
  // 90%.
  const struct {
    double Scale;
    const char* Name;
  } cases[] = {{0.1, "60%"}, {0.6, "60%"},   {0.604, "60%"}, {0.61, "80%"},  {0.95, "100%"},
               {1.0, "100%"}, {1.1, "120%"}, {2.5, "250%"},  {3.0, "300%"},  {3.5, "90%"}};
  for (const auto& c : cases)
    EXPECT_EQ(std::string(ZTexturedStyleSizes::Names[ZTexturedStyleSizes::IndexOf(c.Scale)]), c.Name) << c.Scale;
}

TEST_F(StyleConfiguration, TheWindowShowsTheStyleInUseItsSizeColoursAndFlags) {
  ZTexturedStyleConfiguration& w = Open();
  EXPECT_EQ(Narrow(w.ID), "ZBaseStyleConfiguration");
  EXPECT_EQ(Narrow(w.Caption), "Style configuration");
  EXPECT_TRUE(w.IsTopLevel());
  EXPECT_EQ(w.OwnerWindow, Main);
  EXPECT_EQ(w.GetMainStyle(), Style);
  EXPECT_EQ(w.PresetManager.Style, Style);
  EXPECT_FALSE(w.Changed);
  EXPECT_EQ(Narrow(w.PresetManager.Name), "StyleSettings_Neon");

  // The count is asserted because the next lines index the list, and a shorter one must stop the
  // test.
  ASSERT_EQ(w.StyleNames.GetCount(), 2);
  EXPECT_EQ(Narrow(w.StyleNames[0]), "Neon");
  EXPECT_EQ(Narrow(w.StyleNames[1]), "Other");
  EXPECT_EQ(w.StyleSelector->Items.GetCount(), 2);
  EXPECT_EQ(w.StyleSelector->GetSelected(), 0);
  EXPECT_EQ(w.StyleSelector->ColumnCount, 1);
  EXPECT_EQ(Narrow(w.SizeValue.GetText_()), "100%");
  EXPECT_EQ(w.ResizeSelector->Items.GetCount(), ZTexturedStyleSizes::Count);

  EXPECT_EQ(Hexes(w.Colors), NeonColors);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Narrow(w.ColorButtons[i]->ID), "maincoloreditor" + std::to_string(i));
    EXPECT_EQ(Hex(w.ColorButtons[i]->GetColor()), NeonColors[i]);
    ASSERT_NE(w.ColorButtons[i]->Label, nullptr);
  }
  // The label is held under a more general type, so it is cast to read its text; the loop above
  // has already asserted that it is not null.
  EXPECT_EQ(Narrow(static_cast<ZLabel*>(w.ColorButtons[1]->Label)->GetContent(nullptr, V()).GetText()),
            "Title & border");

  // The colour panel's caption: the scheme buttons, Invert, Upper-case.
  ASSERT_EQ(w.ColorPanel->CaptionButtons.GetCount(), 6);
  const char* const schemeButtons[] = {"Presets", "Previous", "Next", "Random"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Narrow(w.ColorPanel->CaptionButtons[i]->Name), schemeButtons[i]);
  EXPECT_EQ(w.ColorPanel->CaptionButtons[4], w.InvertButton);
  EXPECT_EQ(Narrow(w.InvertButton->Name), "InvertColors");
  EXPECT_EQ(Narrow(w.UpperCaseButton->Name), "EnableUpperCase");
  // The style document sets neither flag, so the buttons are compared with the style's own values.
  // Comparing with 0 turns the number into a yes or no.
  EXPECT_EQ(w.InvertButton->IsSwitched(), Style->InvertColors != 0);
  EXPECT_EQ(w.UpperCaseButton->IsSwitched(), Style->UpperCase != 0);

  EXPECT_EQ(w.OkButton->ClickModalValue, ZModalOk);
  EXPECT_EQ(Narrow(w.CancelButton->ID), "cancel");
  EXPECT_TRUE(w.Visible);
}

TEST_F(StyleConfiguration, TheStyleListHasUpToFourColumnsByTheSquareRootOfItsLength) {
  // The root is cut to a whole number: 3 styles give 1.73 and so one column, 4 give exactly 2, and
  // 20 give 4.47 and so four.
  const struct {
    int Styles, Columns;
  } cases[] = {{1, 1}, {3, 1}, {4, 2}, {9, 3}, {20, 4}};
  for (const auto& c : cases) {
    // Files of the previous case would be counted too, so the folder is emptied first.
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
    ZTempFolder::Put(Folder + "/Neon.zstyle", StyleFile(NeonColors));
    // The list needs just the file names, so the added files can stay empty. Neon has real content
    // because it is the style in use.
    for (int i = 1; i < c.Styles; ++i) ZTempFolder::Put(Folder + "/S" + std::to_string(100 + i) + ".zstyle", "");
    Open();
    EXPECT_EQ(Window->StyleSelector->Items.GetCount(), c.Styles);
    EXPECT_EQ(Window->StyleSelector->ColumnCount, c.Columns) << c.Styles;
    Window.reset();
  }
}

// --- Changes

TEST_F(StyleConfiguration, ChoosingAnotherStyleStartsItFromItsDefaultColoursAndShowsThem) {
  // Without a scheme library the new style takes its document's colours; with
  // one, the scheme the settings name (the first).
  const std::vector<std::string> scheme = {"0A0B0CFF", "1A1B1CFF", "2A2B2CFF", "3A3B3CFF", "4A4B4C00"};
  for (bool withSchemes : {false, true}) {
    SCOPED_TRACE(withSchemes);
    // The library must be on disk before the style is chosen. Its invert flag is 1, which is why
    // the Invert button is later expected to equal withSchemes.
    if (withSchemes) WriteSchemes("Other", {scheme}, 1);
    Open();
    // An edited colour in the live style shows whether the change of style wrongly carries old
    // colours over.
    EditColor(0, "123456FF");
    ASSERT_EQ(Hex(Current().ConfiguredMainColors[0]), "123456FF");
    // A copy the user changed but that was never applied must not be written.
    Window->Colors[1] = ZColor(1, 2, 3, 255);

    ChooseStyle("Other");
    ZTexturedStyle& now = Current();
    EXPECT_EQ(Narrow(now.StyleName), "Other");
    // This flag in the stored settings tells the new style to start from its defaults; a change of
    // size alone leaves it out.
    EXPECT_EQ(Attribute(now.StoredConfiguration, "SetDefaultColors"), "1");
    // Attribute keeps the letter case as stored, so both spellings of the unapplied colour are
    // ruled out.
    const std::string written = Attribute(now.StoredConfiguration, "MainColor1");
    EXPECT_NE(written, "010203FF");
    EXPECT_NE(written, "010203ff");
    const std::vector<std::string>& expected = withSchemes ? scheme : OtherColors;
    EXPECT_EQ(Hexes(now.ConfiguredMainColors), expected);
    EXPECT_EQ(Hexes(Window->Colors), expected);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Hex(Window->ColorButtons[i]->GetColor()), expected[i]);
    EXPECT_EQ(Window->InvertButton->IsSwitched(), withSchemes);
    EXPECT_EQ(Narrow(Window->PresetManager.Name), "StyleSettings_Other");
    EXPECT_TRUE(Window->Changed);
    Window.reset();
    // The next round starts from Neon again.
    ZXmlItem back(ZStringT<60>("StyleConfiguration"));
    back.SetAttribute(Key("Style"), ZVariant(ZStringT<60>("Neon")));
    Current().LoadConfiguration(back);
    Current().Initialize(*Module);
  }
}

TEST_F(StyleConfiguration, ChangingOnlyTheSizeKeepsTheColours) {
  ZTexturedStyleConfiguration& w = Open();
  EditColor(2, "ABCDEF80");
  ToggleCaptionButton(*w.InvertButton);
  // Taken after both edits, so it holds the edited colour and serves as the reference for the
  // comparison after the resize.
  const std::vector<std::string> colors = Hexes(Current().ConfiguredMainColors);
  EXPECT_EQ(colors[2], "ABCDEF80");
  EXPECT_EQ(Current().InvertColors, 1);

  ChooseSize("120%");
  EXPECT_DOUBLE_EQ(Current().Resize, 1.2);
  // Ten units at a scale of 1.2 are 12 pixels, so the new size has reached the conversion and not
  // just the Resize field.
  EXPECT_EQ(Current().ConvertStandardX(10), 12);
  EXPECT_EQ(Hexes(Current().ConfiguredMainColors), colors);
  EXPECT_EQ(Hexes(w.Colors), colors);
  EXPECT_EQ(Current().InvertColors, 1);
  EXPECT_EQ(Narrow(Current().StyleName), "Neon");
  // With this flag present, the reload that applies the size would start from the default colours
  // and lose the edits above.
  EXPECT_EQ(Attribute(Current().StoredConfiguration, "SetDefaultColors"), "(absent)");
}

TEST_F(StyleConfiguration, CancelAfterSeveralChangesRestoresColoursSizeAndStyleExactly) {
  ZXmlItem before(ZStringT<60>("StyleConfiguration"));
  // Saved before the window opens, this is the state that Cancel has to bring back.
  Style->SaveConfiguration(before);
  ZTexturedStyleConfiguration& w = Open();
  EditColor(0, "102030FF");
  ChooseSize("200%");
  ToggleCaptionButton(*w.UpperCaseButton);
  ChooseStyle("Other");
  // A colour is edited in each of the two styles, so undoing just the latest change would not
  // restore the start.
  EditColor(3, "FFEEDDFF");
  ASSERT_EQ(Narrow(Current().StyleName), "Other");

  ClickControl(*w.CancelButton);
  ZTestDrainUi();
  EXPECT_EQ(w.ModalValue, ZModalCancel);
  EXPECT_FALSE(w.Visible);
  ZXmlItem after(ZStringT<60>("StyleConfiguration"));
  Current().SaveConfiguration(after);
  // Each key is compared by its text. One that is missing on both sides counts as equal, because
  // Attribute then returns "(absent)" twice.
  for (const char* key : {"Style", "Resize", "MainColor0", "MainColor1", "MainColor2", "MainColor3", "MainColor4",
                          "InvertColors", "EnableUpperCase", "ColorScheme"})
    EXPECT_EQ(Attribute(after, key), Attribute(before, key)) << key;
  EXPECT_EQ(Hexes(Current().ConfiguredMainColors), NeonColors);
  EXPECT_EQ(Current().ConvertStandardX(10), 10);
}

TEST_F(StyleConfiguration, OkKeepsTheChangesInTheLiveStyle) {
  ZTexturedStyleConfiguration& w = Open();
  ChooseSize("80%");
  EditColor(4, "00000080");
  ClickControl(*w.OkButton);
  ZTestDrainUi();
  EXPECT_EQ(w.ModalValue, ZModalOk);
  EXPECT_FALSE(w.Visible);
  EXPECT_DOUBLE_EQ(Current().Resize, 0.8);
  EXPECT_EQ(Hex(Current().ConfiguredMainColors[4]), "00000080");
}

TEST_F(StyleConfiguration, LoadingASchemeKeepsStyleAndSizeAndRefreshesTheButtons) {
  const std::vector<std::string> first = {"010101FF", "020202FF", "030303FF", "040404FF", "05050500"};
  const std::vector<std::string> second = {"F1F1F1FF", "F2F2F2FF", "F3F3F3FF", "F4F4F4FF", "F5F5F500"};
  WriteSchemes("Neon", {first, second}, 1);
  ZTexturedStyleConfiguration& w = Open();
  // A scheme holds neither size nor style name, so a size other than 100% shows whether loading
  // one disturbs it.
  ChooseSize("140%");
  struct Heard : ZEventTarget {
    int Count = 0;
    void OnChange(ZOnNotifyParams&) { ++Count; }
  } heard;
  // The listener is attached after the size change, so the count of 1 below belongs to the scheme
  // alone.
  w.OnChange.Add(&heard, &Heard::OnChange);

  w.PresetManager.LoadXML();
  ZPointerList<ZXmlItem, 0> schemes;
  ZPresetManager::GetPresetList(w.PresetManager.Library, schemes);
  ASSERT_EQ(schemes.GetCount(), 2);
  // The qualified name calls the base class version directly, even if the manager's own class
  // overrides it.
  EXPECT_TRUE(w.PresetManager.ZPresetManager::LoadPreset(*schemes[1], nullptr));
  ZTestDrainUi();
  EXPECT_EQ(Hexes(Current().ConfiguredMainColors), second);
  EXPECT_EQ(Hexes(w.Colors), second);
  EXPECT_EQ(Current().InvertColors, 1);
  EXPECT_TRUE(w.InvertButton->IsSwitched());
  EXPECT_FALSE(w.UpperCaseButton->IsSwitched());
  EXPECT_DOUBLE_EQ(Current().Resize, 1.4);
  EXPECT_EQ(Narrow(Current().StyleName), "Neon");
  // The window's own change notification follows the scheme.
  EXPECT_EQ(heard.Count, 1);

  // A scheme that cannot be read changes nothing.
  ZXmlItem damaged(ZStringT<60>("preset"));
  // The preset claims to be compressed while its eight characters are no zlib stream, so unpacking
  // fails and the colours of the second scheme stay.
  damaged.SetAttribute("compressed", ZVariant(char(1)));
  damaged.SetValue("not zlib", 8, 0);
  EXPECT_FALSE(w.PresetManager.ZPresetManager::LoadPreset(damaged, nullptr));
  ZTestDrainUi();
  EXPECT_EQ(Hexes(Current().ConfiguredMainColors), second);
  EXPECT_EQ(heard.Count, 1);
}

// A style other modules share is copied before the window changes it: the
// window, its scheme manager and the module move to the copy, and the
// others keep theirs as it was.
TEST_F(StyleConfiguration, ASharedStyleIsCopiedAndTheWindowFollowsTheCopy) {
  ZWindows& windows = *Module->GetWindows();
  windows.RegisterStyle(*Style);  // a second module's share
  ZTexturedStyleConfiguration& w = Open();
  ChooseSize("160%");
  ZTexturedStyle& copy = Current();
  EXPECT_NE(&copy, Style);
  EXPECT_EQ(w.GetMainStyle(), &copy);
  EXPECT_EQ(w.PresetManager.Style, &copy);
  // The window keeps the style in several places, and each of them has to move to the copy; one
  // left behind would still change the shared style.
  EXPECT_EQ(w.TexturedStyle, &copy);
  EXPECT_DOUBLE_EQ(copy.Resize, 1.6);
  EXPECT_DOUBLE_EQ(Style->Resize, 1.0);

  EditColor(1, "0F0F0FFF");
  // The copy now belongs to this module alone, so a second change works on it directly and makes
  // no further copy.
  EXPECT_EQ(&Current(), &copy);
  EXPECT_EQ(Hex(copy.ConfiguredMainColors[1]), "0F0F0FFF");
  EXPECT_EQ(Hex(Style->ConfiguredMainColors[1]), NeonColors[1]);
  Window.reset();
  // Gives back the share taken at the start, after the window is gone; Style is not used past this
  // line.
  windows.ReleaseStyle(*Style);
}

TEST_F(StyleConfiguration, TheSchemeManagersWindowNeverShrinksBecauseOfAStyleChange) {
  ZTexturedStyleConfiguration& w = Open();
  w.PresetManager.ShowPresetWindow(w, false);
  ZControl* presets = w.PresetManager.Window;
  ASSERT_NE(presets, nullptr);
  presets->SetSize(V(240, 180));
  // Throws away the calls recorded so far, so an activation found below can only come from the
  // change of size.
  System->Take();

  ChooseSize("60%");
  EXPECT_GE(presets->Size.x, 240);
  EXPECT_GE(presets->Size.y, 180);
  const std::vector<std::string> calls = System->Take();
  // The search accepts any call that starts with this text, because the window's name goes on
  // after it; rfind with position 0 tests the beginning of the string alone.
  EXPECT_NE(std::find_if(calls.begin(), calls.end(),
                         [](const std::string& c) { return c.rfind("Activate Presets_StyleSettings", 0) == 0; }),
            calls.end());

  // Without the manager's window, the configuration window is activated.
  w.PresetManager.DestroyPresetWindow();
  // The change of size has to activate some window again, and with the manager's window destroyed
  // the exact name of the configuration window is expected.
  ChooseSize("100%");
  const std::vector<std::string> later = System->Take();
  EXPECT_NE(std::find(later.begin(), later.end(), "Activate ZBaseStyleConfiguration"), later.end());
}

}  // namespace
}  // namespace ZStyleConfigurationTests

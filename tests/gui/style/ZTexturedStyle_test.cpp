// The textured style: reading the style document into painters,
// descriptors and the control-type table; choosing the style file; copies
// for screens of other scales.
#include "gui/style/ZTexturedStyle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/ZGlobals.h"
#include "data/ZResourceLibrary.h"
#include "data/ZXmlItem.h"
#include "gui/ZControl.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFontTest.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZStreamTest.h"
#include "support/ZStyleLibraryTest.h"

namespace ZTexturedStyleTests {
namespace {

using namespace ZStyleLibraryTest;
using V = ZVector2DT<int>;
using ControlPainter = ZTexturedStyle::ControlPainter;

ZStringAndHashT<24> Key(const char* name) { return ZStringAndHashT<24>(ZStringT<60>(name)); }

// What every document needs besides its own elements: the fonts and the
// check marks of list rows.
const std::string Basics =
    std::string(DefaultFonts) + "<controlcheckbox iconon=\"mark\" iconoff=\"mark\" icongrayed=\"mark\"/>";

Resources Pictures() {
  return {{"mark", MaskStream(8, 8, 255)}, {"wide", Tga(20, 6, 0x808080FF)}, {"tall", Tga(10, 40, 0x808080FF)},
          {"square", Tga(40, 40, 0x808080FF)}};
}

// A library of Basics plus body.
std::string StyleLibrary(const std::string& attributes, const std::string& body) {
  return Library(attributes, Basics + body, Pictures());
}

std::string Attribute(const ZXmlItem& item, const char* name) {
  return Narrow(item.GetAttribute(Key(name), ZStringT<60>("(absent)")));
}

V NormalImageSize(ControlPainter& painter) {
  ZTexturedStyle::Painter& normal = painter.Painters[ControlPainter::Normal];
  return normal.Images.GetCount() > 0 ? normal.Images[0]->Bitmap.Size : V(-1, -1);
}

V Border(ZTexturedStyle& style, ZControlType::Enum type) { return style.GetBorderSize(type, false); }

// Windows report the scale they carry.
class ScaledWindowSystem : public ZRecordingWindowSystem {
public:
  double GetDPIFactor(ZControl& window) override { return window.DPIFactor; }
};

class TexturedStyle : public ZFontFolderTest {
protected:
  void SetUp() override {
    ZFontFolderTest::SetUp();
    AddStandardFonts();
    ZGlobalsInstance.Initialize();
    SavedDPI = ZWindows::DPIFactor;
    Module = std::make_unique<ZWindowsModule>();
  }
  void TearDown() override {
    Module.reset();
    ZWindows::DPIFactor = SavedDPI;
    ZFontFolderTest::TearDown();
  }
  // A new style initialised from a library.
  std::unique_ptr<ZTexturedStyle> Make(const std::string& attributes, const std::string& body) {
    auto style = std::make_unique<ZTexturedStyle>();
    ZTestSource source(StyleLibrary(attributes, body));
    style->Load(source);
    style->Initialize(*Module);
    return style;
  }
  ZResourceLibrary* LibraryOf(const std::string& attributes, const std::string& body) {
    auto* library = new ZResourceLibrary;
    ZTestSource source(StyleLibrary(attributes, body));
    library->Load(source);
    return library;
  }
  // The module's embedded style library, as modules give it to their style.
  static ZResourceLibrary& EmbeddedLibrary() {
    auto* library = new ZResourceLibrary;
    library->Load(ZGlobalsInstance.ResourceLibrary.Get(ZStringT<60>("zstyle")).GetStream());
    return *library;
  }
  // A style folder with the named style files, each marked with its name.
  void WriteStyles(const std::string& folder, const std::vector<std::string>& files) {
    std::filesystem::create_directories(folder);
    for (const std::string& file : files) {
      const std::string name = file.substr(0, file.find('.'));
      std::filesystem::create_directories(std::filesystem::path(folder + "/" + file).parent_path());
      ZTempFolder::Put(folder + "/" + file, StyleLibrary("Marker=\"" + name + "\"", ""));
    }
  }

  std::unique_ptr<ZWindowsModule> Module;
  double SavedDPI = 1.0;
};

// --- Initialisation

TEST_F(TexturedStyle, TheDefaultSkinFillsEveryPainterDescriptorAndTableEntry) {
  for (const char* resize : {"1", "1.5"}) {
    ZTexturedStyle style;
    style.SetResourceLibrary(EmbeddedLibrary());
    ZXmlItem settings(ZStringT<60>("StyleConfiguration"));
    settings.SetAttribute(Key("Resize"), ZVariant(ZStringT<60>(resize)));
    style.LoadConfiguration(settings);
    style.Initialize(*Module);
    SCOPED_TRACE(resize);

    EXPECT_EQ(Narrow(style.GetInfo().ID), "ZTexturedStyle");
    // The embedded document has its own display, editor, value and selector
    // looks, and of the container variants only "rotatorindisplay" is
    // enabled.
    EXPECT_EQ(style.DisplayPainter, &style.OwnDisplayPainter);
    EXPECT_EQ(style.EditorPainter, &style.OwnEditorPainter);
    EXPECT_EQ(style.ValuePainter, &style.OwnValuePainter);
    EXPECT_EQ(style.SelectorPainter, &style.OwnSelectorPainter);
    for (int i = 0; i < ZTexturedStyle::ContainerCount; ++i) {
      EXPECT_EQ(style.KnobIn[i], &style.Knob) << i;
      EXPECT_EQ(style.RotatorIn[i], i == ZTexturedStyle::InDisplay ? &style.OwnRotatorIn[i] : &style.Rotator) << i;
    }
    EXPECT_EQ(style.VTracker.Vertical, 1);
    EXPECT_GT(NormalImageSize(style.VTracker.Image).y, NormalImageSize(style.VTracker.Image).x);
    EXPECT_GT(style.ControlCheckBox.On.GetWidth(), 0);
    EXPECT_TRUE(style.Knob.HasArc && style.Knob.EnableValueButton);

    for (ZControlType::Enum type : {ZControlType::Empty, ZControlType::NoBackground, ZControlType::Static})
      EXPECT_EQ(style.ControlTypes[type].Painter, nullptr) << type;
    EXPECT_EQ(style.ControlTypes[ZControlType::Window].Painter, &style.WindowPainter);
    EXPECT_EQ(style.ControlTypes[ZControlType::Switcher].Painter, &style.OwnValuePainter);
    EXPECT_EQ(style.ControlTypes[ZControlType::Knob].Painter, &style.Knob.ValueButton);
    // The trackers' value texts have boxes of their own, which paint them.
    EXPECT_TRUE(style.Tracker.EnableValueButton && style.VTracker.EnableValueButton);
    EXPECT_EQ(style.ControlTypes[ZControlType::Tracker].Painter, &style.Tracker.ValueButton);
    EXPECT_EQ(style.ControlTypes[ZControlType::MenuBar].Painter, &style.MenuBar.SelectedItem);
  }
}

TEST_F(TexturedStyle, MissingElementsFallBackToTheControlEditAndPlainDescriptors) {
  auto style = Make("", "<edit><image borderx=\"5\"/></edit><knobindisplay baseangle=\"0\"/>"
                        "<rotatorineditor enabled=\"0\"/><knobincontrol enabled=\"1\" baseangle=\"0\"/>");
  EXPECT_EQ(style->DisplayPainter, &style->ControlKindPainter);
  EXPECT_EQ(style->EditorPainter, &style->ControlKindPainter);
  EXPECT_EQ(style->ValuePainter, &style->EditPainter);
  EXPECT_EQ(style->SelectorPainter, &style->EditPainter);
  EXPECT_EQ(style->ControlTypes[ZControlType::Display].Painter, &style->ControlKindPainter);
  EXPECT_EQ(style->ControlTypes[ZControlType::Value].Painter, &style->EditPainter);
  EXPECT_EQ(Border(*style, ZControlType::Selector), V(5, 2));
  // Present without "enabled" is not used; enabled is.
  EXPECT_EQ(style->KnobIn[ZTexturedStyle::InDisplay], &style->Knob);
  EXPECT_EQ(style->RotatorIn[ZTexturedStyle::InEditor], &style->Rotator);
  EXPECT_EQ(style->KnobIn[ZTexturedStyle::InControl], &style->OwnKnobIn[ZTexturedStyle::InControl]);
  EXPECT_EQ(style->OwnKnobIn[ZTexturedStyle::InControl].BaseAngle, 0.0);

  // Initialising again from another document keeps nothing of the first.
  ZTestSource source(StyleLibrary("", "<display><image borderx=\"7\"/></display>"));
  style->Load(source);
  style->Initialize(*Module);
  EXPECT_EQ(style->DisplayPainter, &style->OwnDisplayPainter);
  EXPECT_EQ(Border(*style, ZControlType::Display), V(7, 2));
  EXPECT_EQ(style->KnobIn[ZTexturedStyle::InControl], &style->Knob);
  EXPECT_EQ(Border(*style, ZControlType::Selector), V(2, 2));
}

TEST_F(TexturedStyle, AnEmptyOrMissingVerticalTrackerIsTheHorizontalOneTurned) {
  const std::string tracker =
      "<tracker bordersize=\"3\"><image borderx=\"4\" bordery=\"1\"><normal><image id=\"wide\"/></normal></image>"
      "</tracker>";
  const struct {
    const char* Vertical;
    bool Turned;
  } cases[] = {{"", true}, {"<vtracker/>", true}, {"<vtracker bordersize=\"5\"/>", false},
               {"<vtracker><image/></vtracker>", false}};
  for (const auto& c : cases) {
    auto style = Make("", tracker + c.Vertical);
    SCOPED_TRACE(c.Vertical);
    EXPECT_EQ(style->VTracker.Vertical, 1);
    if (c.Turned) {
      EXPECT_EQ(NormalImageSize(style->VTracker.Image), V(6, 20));
      EXPECT_EQ(style->VTracker.BorderSize, 3);
      EXPECT_EQ(Border(*style, ZControlType::VTracker), V(1, 4));
    } else {
      EXPECT_EQ(NormalImageSize(style->VTracker.Image), V(-1, -1));
      EXPECT_NE(style->VTracker.BorderSize, 3);
    }
    // The horizontal one is never turned.
    EXPECT_EQ(NormalImageSize(style->Tracker.Image), V(20, 6));
  }
}

TEST_F(TexturedStyle, BodyBordersGrowWithTheResizeUnlessTheirImagesAreOversampled) {
  const std::string plain = "<image borderx=\"8\" bordery=\"8\"/>";
  const std::string oversampled =
      "<image borderx=\"10\" bordery=\"4\"><normal><image id=\"square\" Oversampling=\"2\"/></normal></image>";
  const struct {
    const char* Resize;
    std::string Image;
    V Panel;
  } cases[] = {
      {"1.25", plain, V(10, 10)},      // ConvertStandardX(8) is 10
      {"1", oversampled, V(5, 2)},     // converted when loaded, halved
      {"1.25", oversampled, V(6, 2)},  // 12 / 2, 5 / 2: no growth on top
      {"0.75", plain, V(8, 8)},        // only growth counts
  };
  for (const auto& c : cases) {
    auto style = Make(std::string("Resize=\"") + c.Resize + "\"",
                      "<panel>" + c.Image + "</panel><window>" + c.Image + "</window><edit>" + c.Image + "</edit>");
    SCOPED_TRACE(std::string(c.Resize) + c.Image);
    EXPECT_EQ(Border(*style, ZControlType::Panel), c.Panel);
    EXPECT_EQ(Border(*style, ZControlType::Window), c.Panel);
    // The edit body is never grown.
    EXPECT_EQ(Border(*style, ZControlType::Edit), V(style->EditPainter.BorderX, style->EditPainter.BorderY));
  }
}

TEST_F(TexturedStyle, LayoutBordersComeFromThePaintersButNeverForWindowsAndMenus) {
  ZTexturedStyle style;
  style.DefaultLayoutBorders[ZControlType::Window] = V(77, 77);
  style.DefaultLayoutBorders[ZControlType::Menu] = V(66, 66);
  const std::string image = "<image deflayoutborderx=\"4\" deflayoutbordery=\"2\"/>";
  ZTestSource source(StyleLibrary("Resize=\"1.5\"", "<window>" + image + "</window><menu>" + image +
                                                        "</menu><panel>" + image + "</panel><button>" + image +
                                                        "</button>"));
  style.Load(source);
  style.Initialize(*Module);
  EXPECT_EQ(style.DefaultLayoutBorders[ZControlType::Window], V(77, 77));
  EXPECT_EQ(style.DefaultLayoutBorders[ZControlType::Menu], V(66, 66));
  EXPECT_EQ(style.DefaultLayoutBorders[ZControlType::Panel], V(6, 3));
  EXPECT_EQ(style.DefaultLayoutBorders[ZControlType::Button], V(6, 3));
}

TEST_F(TexturedStyle, CheckBoxesMakeRoomForTheirBoxAndTrackersPaintWithTheirValueButton) {
  auto style = Make("", "<checkbox contentspace=\"4\"><image borderx=\"2\" contentoffsetx=\"1\"/><on width=\"10\"/>"
                        "</checkbox><radiobutton><on width=\"30\"/></radiobutton>"
                        "<progressbar enablevaluebutton=\"1\"><valuebutton width=\"80\"/></progressbar>");
  // (10 + 4 + 1) / 2 = 7 on border and content offset; radio buttons use the
  // check-box element here too.
  EXPECT_EQ(Border(*style, ZControlType::CheckBox), V(9, 2));
  EXPECT_EQ(style->ControlTypes[ZControlType::CheckBox].ContentOffsetX, 8);
  EXPECT_EQ(style->ControlTypes[ZControlType::ProgressBar].Painter, &style->ProgressBar.ValueButton);
  EXPECT_EQ(style->ProgressBar.ValueButton.Painters[ControlPainter::Normal].PainterDefaults.Width, 80);
  EXPECT_EQ(style->ControlTypes[ZControlType::Tracker].Painter, &style->Tracker.Image);
}

TEST_F(TexturedStyle, CaptionHeightsAndBordersFollowTheResizeAndTheBodyOversampling) {
  const std::string caption =
      "<normalcaption captionheight=\"20\" topborder=\"3\" contenttopborder=\"2\" contentbottomborder=\"2\" "
      "contentleftborder=\"6\" captionfont=\"Large2\"/>";
  const struct {
    const char* Resize;
    const char* Body;
    int Height, ImageHeight, Top, Left;
  } cases[] = {
      {"1", "<image/>", 20, 20, 3, 6},
      // 4 + ConvertStandardY(16), the top border 4.5 rounded to even.
      {"1.5", "<image/>", 28, 28, 4, 9},
      // Oversampled bodies: converted and divided by the oversampling.
      {"1", "<image><normal><image id=\"square\" Oversampling=\"2\"/></normal></image>", 10, 10, 1, 3},
  };
  for (const auto& c : cases) {
    auto style = Make(std::string("Resize=\"") + c.Resize + "\"", "<panel>" + std::string(c.Body) + caption + "</panel>");
    SCOPED_TRACE(c.Resize + std::string(c.Body));
    ZTexturedStyle::CaptionDescriptor& d = *style->GetCaptionDescriptor(ZControlType::Panel, ZCaptionType::Normal);
    EXPECT_EQ(d.CaptionImageHeight, c.ImageHeight);
    EXPECT_EQ(d.ContentLeftBorder, c.Left);
    EXPECT_EQ(d.CaptionFont, ZStdFont::Large2);
    EXPECT_EQ(style->GetCaptionHeight(ZControlType::Panel, ZCaptionType::Normal, true), c.Height);
    EXPECT_EQ(style->GetCaptionHeight(ZControlType::Panel, ZCaptionType::Normal, false), c.Height + c.Top);
    EXPECT_EQ(style->GetCaptionHeight(ZControlType::Panel, ZCaptionType::None, false), 0);
    EXPECT_EQ(style->GetCaptionHeight(ZControlType::Button, ZCaptionType::Large, false), 0);
    EXPECT_EQ(style->GetCaptionHeight(ZControlType::Panel, ZCaptionType::Small, false), 0);
  }
}

TEST_F(TexturedStyle, DescriptorsReadTheirElements) {
  auto style = Make("",
                    "<knob enablevaluebutton=\"1\" hasarc=\"1\" valuealpha=\"90\"><image><normal><image id=\"square\"/>"
                    "</normal></image><valuebutton/></knob><rotator fontunits=\"bold\"/>"
                    "<hscrollbar arrowsize=\"10\" scrollbarsize=\"14\"><locator><normal><image id=\"tall\"/></normal>"
                    "</locator></hscrollbar><button contentmovex=\"1\" contentmovey=\"2\"/>"
                    "<treecontrol parentcrossoffset=\"2\"/>");
  ZTexturedStyle::RotatorDescriptor& knob = style->Knob;
  EXPECT_EQ(knob.FontLabel, ZStdFont::Bold);
  EXPECT_EQ(style->Rotator.FontLabel, ZStdFont::Large1);
  EXPECT_EQ(style->Rotator.FontUnits, ZStdFont::Bold);
  EXPECT_EQ(knob.ValueAlpha, 90);
  EXPECT_DOUBLE_EQ(knob.SelectorRatio, 0.5);
  // Value buttons are at least 60 units wide.
  EXPECT_EQ(knob.ValueButton.Painters[ControlPainter::Normal].PainterDefaults.Width, 60);
  // The image and the arc show the descriptor's ratio; the arc as a sector.
  for (ControlPainter* bound : {&knob.Image, &knob.Arc}) {
    EXPECT_EQ(bound->Painters[ControlPainter::HL].ValueSource, &knob.CurrentRatio);
    EXPECT_EQ(bound->Painters[ControlPainter::HL].StartSource, &knob.CurrentOrigin);
    EXPECT_DOUBLE_EQ(bound->Painters[ControlPainter::Normal].BaseAngle, knob.BaseAngle);
  }
  EXPECT_EQ(knob.Arc.Painters[ControlPainter::Normal].Arc, 1);
  EXPECT_EQ(knob.Image.Painters[ControlPainter::Normal].Arc, 0);
  EXPECT_EQ(knob.Selector.Painters[ControlPainter::Normal].ValueSource, nullptr);
  EXPECT_EQ(style->Rotator.Arc.Painters[ControlPainter::Normal].ValueSource, nullptr);

  ZTexturedStyle::ScrollBarDescriptor& bar = style->HScrollBar;
  EXPECT_EQ(bar.MinimalLocatorSize, V(16, 40));
  EXPECT_EQ(bar.ArrowSize, V(10, 10));
  EXPECT_EQ(bar.ScrollBarSize, 14);
  EXPECT_EQ(NormalImageSize(bar.LocatorDark), V(10, 40));
  EXPECT_EQ(style->VScrollBar.ArrowSize, V(16, 16));
  EXPECT_EQ(style->VScrollBar.ScrollBarSize, 12);

  EXPECT_EQ(style->Button.ContentMoveY, 2);
  EXPECT_EQ(style->TreeParentCrossOffset, 2);
  EXPECT_EQ(style->TreeInvertLineColor, 0);
  EXPECT_EQ(style->ControlCheckBox.Alpha, 255);
  EXPECT_EQ(V(style->ControlCheckBox.Grayed.GetWidth(), style->ControlCheckBox.Grayed.GetHeight()), V(8, 8));
}

TEST_F(TexturedStyle, RequiredAttributesAreReported) {
  const struct {
    const char* Body;
    const char* Message;
  } cases[] = {
      {"<controlcheckbox iconoff=\"mark\" icongrayed=\"mark\"/>", "Could not find required attribute (iconon)."},
      {"<panel><image><normal><image/></normal></image></panel>", "Could not find required attribute (id)."},
  };
  for (const auto& c : cases) {
    ZTexturedStyle style;
    ZTestSource source(Library("", std::string(DefaultFonts) + c.Body, Pictures()));
    style.Load(source);
    EXPECT_EQ(CatchZ([&] { style.Initialize(*Module); }).Message, c.Message);
  }
}

TEST_F(TexturedStyle, ModulesBuildTheirStyleAsATexturedStyleFromTheEmbeddedLibrary) {
  Module->LoadAndInitializeStyleConfiguration(nullptr);
  auto* style = dynamic_cast<ZTexturedStyle*>(Module->DefaultStyle);
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->SharedResources, 1);
  EXPECT_EQ(style->ControlTypes[ZControlType::Window].Painter, &style->WindowPainter);
  EXPECT_GT(style->GetCaptionHeight(ZControlType::Window, ZCaptionType::Normal, true), 0);
  ZStyle* copy = style->Duplicate();
  EXPECT_NE(dynamic_cast<ZTexturedStyle*>(copy), nullptr);
  delete copy;
}

// --- Configuration

TEST_F(TexturedStyle, TheConfigurationChoosesAStyleFileOfTheFolderOrFallsBack) {
  const struct {
    const char* Name;
    std::vector<std::string> Files;
    const char* Chosen;
  } cases[] = {
      {"Other", {"Neon.zstyle", "Other.zstyle"}, "Other"},
      {"", {"Neon.zstyle", "Other.zstyle"}, "Neon"},
      {"Missing", {"Neon.zstyle"}, "Neon"},
      {"Broken", {"Neon.zstyle", "Broken.zstyle"}, "Neon"},
      // Not a plain file name: absent, though the file exists.
      {"../Escape", {"Neon.zstyle"}, "Neon"},
      {"sub/Other", {"Neon.zstyle", "sub/Other.zstyle"}, "Neon"},
      {"Gone", {"Beta.zstyle", "Alpha.zstyle"}, "Alpha"},
      {"Gone", {"Zed.zrf", "notes.txt"}, "Zed"},
  };
  for (const auto& c : cases) {
    ZTempFolder temp;
    const std::string folder = temp / "styles";
    WriteStyles(folder, c.Files);
    WriteStyles(temp.Path, {"Escape.zstyle"});
    if (c.Name == std::string("Broken")) ZTempFolder::Put(folder + "/Broken.zstyle", "not a style");
    ZTexturedStyle style;
    style.ResourcePath = ZStringT<60>(folder.c_str());
    ZXmlItem settings(ZStringT<60>("StyleConfiguration"));
    if (*c.Name) settings.SetAttribute(Key("Style"), ZVariant(ZStringT<60>(c.Name)));
    settings.SetAttribute(Key("Resize"), ZVariant(ZStringT<60>("1.5")));
    style.LoadConfiguration(settings);
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Narrow(style.StyleName), c.Chosen);
    EXPECT_EQ(Attribute(*style.GetResources(), "Marker"), c.Chosen);
    // The base style's keys follow on the document.
    EXPECT_EQ(Attribute(*style.GetResources(), "Resize"), "1.5");
    EXPECT_EQ(Attribute(style.StoredConfiguration, "Style"), *c.Name ? c.Name : "(absent)");
  }

  ZTempFolder empty;
  ZTexturedStyle style;
  style.ResourcePath = ZStringT<60>(empty.Path.c_str());
  ZXmlItem settings(ZStringT<60>("StyleConfiguration"));
  EXPECT_EQ(CatchZ([&] { style.LoadConfiguration(settings); }).Message,
            "No styles are available. Please reinstall the software.");
  EXPECT_FALSE(style.HasResources());
}

TEST_F(TexturedStyle, WithSharedResourcesOnlyTheKeysGoOntoTheDocument) {
  ZTempFolder temp;
  WriteStyles(temp.Path, {"Neon.zstyle", "Other.zstyle"});
  ZTexturedStyle style;
  style.ResourcePath = ZStringT<60>(temp.Path.c_str());
  ZResourceLibrary* library = LibraryOf("Marker=\"embedded\"", "");
  style.SetResourceLibrary(*library);
  ZXmlItem settings(ZStringT<60>("StyleConfiguration"));
  settings.SetAttribute(Key("Style"), ZVariant(ZStringT<60>("Other")));
  settings.SetAttribute(Key("Resize"), ZVariant(ZStringT<60>("1.5")));
  settings.SetAttribute(Key("MainColor0"), ZVariant(ZStringT<60>("112233FF")));
  style.LoadConfiguration(settings);
  EXPECT_EQ(style.GetResources(), library);
  EXPECT_EQ(Attribute(*library, "Marker"), "embedded");
  EXPECT_EQ(Attribute(*library, "MainColor0"), "112233FF");
  EXPECT_TRUE(style.StyleName.IsEmpty());
  style.Initialize(*Module);
  EXPECT_EQ(style.ConvertStandardX(10), 15);
}

TEST_F(TexturedStyle, TheStyleNameIsSavedAndComparedIgnoringCase) {
  ZTempFolder temp;
  WriteStyles(temp.Path, {"Neon.zstyle", "Other.zstyle"});
  ZTexturedStyle style;
  style.ResourcePath = ZStringT<60>(temp.Path.c_str());
  ZXmlItem settings(ZStringT<60>("StyleConfiguration"));
  settings.SetAttribute(Key("Style"), ZVariant(ZStringT<60>("Other")));
  style.LoadConfiguration(settings);
  style.Initialize(*Module);

  ZXmlItem saved(ZStringT<60>("StyleConfiguration"));
  style.SaveConfiguration(saved);
  EXPECT_EQ(Attribute(saved, "Style"), "Other");
  EXPECT_EQ(Attribute(saved, "MainColor0"), "7f7f7fff");
  EXPECT_TRUE(style.IsSameConfiguration(saved));
  for (const char* name : {"OTHER", "other"}) {
    saved.SetAttribute(Key("Style"), ZVariant(ZStringT<60>(name)));
    EXPECT_TRUE(style.IsSameConfiguration(saved)) << name;
  }
  for (const char* name : {"Neon", ""}) {
    saved.SetAttribute(Key("Style"), ZVariant(ZStringT<60>(name)));
    EXPECT_FALSE(style.IsSameConfiguration(saved)) << name;
  }
  saved.SetAttribute(Key("Style"), ZVariant(ZStringT<60>("Other")));
  saved.SetAttribute(Key("Resize"), ZVariant(ZStringT<60>("2")));
  EXPECT_FALSE(style.IsSameConfiguration(saved));
}

// --- Screens of other scales

class TexturedStyleScreens : public TexturedStyle {
protected:
  void SetUp() override {
    TexturedStyle::SetUp();
    System = std::make_unique<ScaledWindowSystem>();
    One = new ZControl(Module->GetRootControl(), ZStringT<60>("One"));
    Two = new ZControl(Module->GetRootControl(), ZStringT<60>("Two"));
    One->DPIFactor = 1.0;
    Two->DPIFactor = 2.0;
  }
  void TearDown() override {
    delete One;
    delete Two;
    System.reset();
    TexturedStyle::TearDown();
  }
  // Windows at 1 and 2 get two styles, the same ones when asked again.
  void ExpectTwoStylesReused(ZTexturedStyle& style) {
    ZStyle* one = style.GetStyleForWindow(*One);
    ZStyle* two = style.GetStyleForWindow(*Two);
    EXPECT_EQ(one, &style);
    ASSERT_NE(two, &style);
    EXPECT_EQ(style.GetStyleForWindow(*Two), two);
    EXPECT_EQ(style.GetStyleForWindow(*One), one);
    EXPECT_EQ(style.DerivedStyles.GetCount(), 1);
    EXPECT_EQ(two->ConvertStandardX(10), 30);
    EXPECT_EQ(style.ConvertStandardX(10), 15);
    EXPECT_DOUBLE_EQ(static_cast<ZTexturedStyle*>(two)->DPIFactor, 2.0);
    EXPECT_EQ(two->GetStyleForWindow(*Two), two);
  }

  std::unique_ptr<ScaledWindowSystem> System;
  ZControl* One = nullptr;
  ZControl* Two = nullptr;
};

TEST_F(TexturedStyleScreens, ASharedLibraryIsSharedByTheCopiesAndKeepsItsResize) {
  {
    ZTexturedStyle style;
    ZResourceLibrary* library = LibraryOf("Resize=\"1.5\"", "");
    style.SetResourceLibrary(*library);
    style.Initialize(*Module);
    ExpectTwoStylesReused(style);
    auto* two = static_cast<ZTexturedStyle*>(style.GetStyleForWindow(*Two));
    EXPECT_EQ(two->GetResources(), library);
    EXPECT_EQ(Attribute(*library, "Resize"), "1.5");
    // A new initialisation drops the copies.
    style.Initialize(*Module);
    EXPECT_EQ(style.DerivedStyles.GetCount(), 0);
    EXPECT_NE(style.GetStyleForWindow(*Two), &style);
  }  // ASan: the library is deleted once
}

// A window owned by a window of another scale keeps the owner's style and
// asks it for its own copy: a copy held by a window would be gone with the
// style's next initialisation.
TEST_F(TexturedStyleScreens, AnOwnedWindowHoldsItsOwnersStyleNotACopy) {
  ZTexturedStyle style;
  style.SetResourceLibrary(*LibraryOf("Resize=\"1.5\"", ""));
  style.Initialize(*Module);
  Two->HasSystemWindow = true;
  Two->Style = &style;
  auto* owned = new ZControl(Module->GetRootControl(), ZStringT<60>("Owned"));
  owned->DPIFactor = 2.0;
  owned->MakeWindow(Two, ZStringT<60>("Owned"), 1, ZVector2DT<int>(), ZVector2DT<int>(40, 30), 0);
  EXPECT_EQ(owned->Style, &style);
  ZStyle* copy = owned->GetWindowStyle();
  EXPECT_NE(copy, &style);
  EXPECT_EQ(copy, style.GetStyleForWindow(*Two));
  style.Initialize(*Module);  // drops the copies
  EXPECT_EQ(owned->Style, &style);
  EXPECT_EQ(owned->GetWindowStyle()->ConvertStandardX(10), 30);  // a new copy (ASan: no freed one)
  Two->Style = nullptr;
  delete owned;
}

// A window whose contents zoom (the plug-in's editor) hands the zoom, in
// eighths, to the windows it owns: their style copy is made at it, and a
// window kept between showings follows a new zoom when shown again.
TEST_F(TexturedStyleScreens, OwnedWindowsFollowTheirOwnersZoom) {
  struct Zoomed : ZControl {
    using ZControl::ZControl;
    double GetZoomForOwnedWindows() override { return Zoom; }
    double Zoom = 1.3;
  };
  ZTexturedStyle style;
  style.SetResourceLibrary(*LibraryOf("Resize=\"1.5\"", ""));
  style.Initialize(*Module);
  auto* owner = new Zoomed(Module->GetRootControl(), ZStringT<60>("Owner"));
  owner->DPIFactor = 1.0;
  owner->HasSystemWindow = true;
  owner->Style = &style;
  auto* owned = new ZControl(Module->GetRootControl(), ZStringT<60>("Owned"));
  owned->DPIFactor = 1.0;
  owned->MakeWindow(owner, ZStringT<60>("Owned"), 1, ZVector2DT<int>(), ZVector2DT<int>(40, 30), 0);
  EXPECT_DOUBLE_EQ(owned->OwnerZoom, 1.25);
  EXPECT_EQ(owned->GetWindowStyle()->ConvertStandardX(16), 30);  // 16 x 1.5 x 1.25
  EXPECT_EQ(owner->GetWindowStyle(), &style);
  // Shown again after the owner zoomed to 2; a zoom beyond 4 stops there.
  owner->Zoom = 2.0;
  owned->Show();
  EXPECT_DOUBLE_EQ(owned->OwnerZoom, 2.0);
  EXPECT_EQ(owned->GetWindowStyle()->ConvertStandardX(16), 48);
  owner->Zoom = 100.0;
  owned->FollowOwnerZoom();
  EXPECT_DOUBLE_EQ(owned->OwnerZoom, 4.0);
  EXPECT_EQ(owned->GetWindowStyle()->ConvertStandardX(16), 96);
  owner->Zoom = std::nan("");
  owned->FollowOwnerZoom();
  EXPECT_DOUBLE_EQ(owned->OwnerZoom, 1.0);
  EXPECT_EQ(owned->GetWindowStyle(), &style);
  EXPECT_EQ(style.DerivedStyles.GetCount(), 3);
  owner->Style = nullptr;
  delete owned;
  delete owner;
}

TEST_F(TexturedStyleScreens, AStyleFileIsLoadedAgainForTheCopyOrTheStyleItselfAnswers) {
  ZTempFolder temp;
  WriteStyles(temp.Path, {"Neon.zstyle"});
  ZTexturedStyle style;
  style.ResourcePath = ZStringT<60>(temp.Path.c_str());
  ZXmlItem settings(ZStringT<60>("StyleConfiguration"));
  settings.SetAttribute(Key("Resize"), ZVariant(ZStringT<60>("1.5")));
  style.LoadConfiguration(settings);
  style.Initialize(*Module);
  ExpectTwoStylesReused(style);
  EXPECT_EQ(Attribute(style.StoredConfiguration, "Resize"), "1.5");

  // Without style files the copy cannot be made: the style answers.
  std::filesystem::remove(temp / "Neon.zstyle");
  style.Initialize(*Module);
  EXPECT_EQ(style.GetStyleForWindow(*Two), &style);
  EXPECT_EQ(style.DerivedStyles.GetCount(), 0);
  EXPECT_EQ(Attribute(style.StoredConfiguration, "Resize"), "1.5");
}

}  // namespace
}  // namespace ZTexturedStyleTests

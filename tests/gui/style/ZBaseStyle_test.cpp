// The base style: resources, icons, cursors, fonts, metrics, colours,
// configuration keys, standard units and control geometry, over style
// documents built in memory.
#include "gui/style/ZBaseStyle.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ZStringList.h"
#include "data/ZMemoryStream.h"
#include "data/ZResourceLibrary.h"
#include "data/ZXmlItem.h"
#include "data/ZZLibStream.h"
#include "gui/ZControl.h"
#include "gui/ZControlValue.h"
#include "gui/controls/ZSelector.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZBitmapTest.h"
#include "support/ZFontTest.h"
#include "support/ZStreamTest.h"
#include "support/ZStyleLibraryTest.h"

namespace ZBaseStyleTests {
namespace {

using namespace ZStyleLibraryTest;

using V = ZVector2DT<int>;
using R = ZRectT<int>;

// The base style with settable border and caption measurements.
class TestStyle : public ZBaseStyle {
public:
  // Every caption is Caption pixels tall, whatever its control or caption type, so the geometry
  // test can change it by assigning the field.
  int GetCaptionHeight(ZControlType::Enum, ZCaptionType::Enum, bool) override { return Caption; }
  // The flag picks Inner over Outer. The geometry test sets the two to different values to tell
  // which border a calculation used.
  V GetBorderSize(ZControlType::Enum, bool flag) override { return flag ? Inner : Outer; }
  int Caption = 20;
  V Outer = V(3, 2);
  V Inner = V(3, 2);
};

// Lower-cases the colour's string form so expectations can be written as fixed lower-case hex such
// as "c0c0c0ff".
std::string Hex(ZColor c) {
  ZStringT<60> text = c.GetString();
  text.LowerCase();
  return Narrow(text);
}

// Builds the hashed attribute key that the style documents and settings items are looked up by.
ZStringAndHashT<24> Key(const char* name) { return ZStringAndHashT<24>(ZStringT<60>(name)); }

// A style answering only the abstract queries.
class PlainStyle : public ZStyle {
public:
  // Overrides only the abstract queries, so every other answer seen through this class is the base
  // ZStyle behaviour.
  ZAlphaMask* GetIcon(ZStdIcon::Enum, ZControl*, ZControlState::Set) override { return nullptr; }
  ZBitmap* GetBitmap(ZStdBitmap::Enum, ZControl*, ZControlState::Set) override { return nullptr; }
  ZFont* GetFont(ZStdFont::Enum, ZControl*, ZControlState::Set) override { return nullptr; }
  ZColor GetColor(ZStdColor::Enum, ZControl*, ZControlState::Set) override { return ZColor(); }
  ZColor AdjustColor(ZColor c, ZControl*, ZControlState::Set) override { return c; }
  int GetMetrics(ZStyleMetrics::Enum) override { return 0; }
  uint8 GetTextShadowAlpha(ZControl&) override { return 0; }
};

// SetUp registers the standard fonts, then builds a module whose default style is the fixture's
// Style and a window control under the module's root. TearDown undoes all of this.
class BaseStyle : public ZFontFolderTest {
protected:
  void SetUp() override {
    ZFontFolderTest::SetUp();
    AddStandardFonts();
    // Tests assign the global ZWindows::DPIFactor, so it is saved here and restored in TearDown to
    // keep later tests unaffected.
    SavedDPI = ZWindows::DPIFactor;
    Module = std::make_unique<ZWindowsModule>();
    Module->DefaultStyle = &Style;
    // The window is owned by the fixture as a raw pointer. The tests parent their own controls to
    // it.
    Window = new ZControl(Module->GetRootControl(), ZStringT<60>("W"));
  }
  void TearDown() override {
    // The fixture's style outlives the font system.
    for (ZFont& font : Style.Fonts) font.Clear();
    // The window's parent is the module's root control, so the window is deleted before the module
    // is reset.
    delete Window;
    Module.reset();
    ZWindows::DPIFactor = SavedDPI;
    // One test replaces this static hook with a lambda, so it is put back here.
    ZBaseStyle::LoadColorScheme = SavedLoadColorScheme;
    ZFontFolderTest::TearDown();
  }
  // Loads the library into style and initialises it.
  void Init(TestStyle& style, const std::string& attributes, const std::string& body = DefaultFonts,
            const Resources& resources = {}) {
    // Load must come before Initialize: Initialize builds icons, fonts and colours from the loaded
    // document and the module.
    ZTestSource source(Library(attributes, body, resources));
    style.Load(source);
    style.Initialize(*Module);
  }
  void Init(const std::string& attributes, const std::string& body = DefaultFonts,
            const Resources& resources = {}) {
    Init(Style, attributes, body, resources);
  }

  // The style used by the one-argument Init. It is also set as the module's default style.
  TestStyle Style;
  std::unique_ptr<ZWindowsModule> Module;
  ZControl* Window = nullptr;
  double SavedDPI = 1.0;
  // Captured when the fixture is built, before any test body can swap the hook.
  decltype(ZBaseStyle::LoadColorScheme) SavedLoadColorScheme = ZBaseStyle::LoadColorScheme;
};

// --- Standard units

TEST(ZStyleTest, APlainStyleAnswersAsOneWithoutFramesOrPictures) {
  // A plain style has a resize factor of 1, so both conversions return their input unchanged.
  PlainStyle plain;
  EXPECT_EQ(plain.ConvertStandardX(7), 7);
  EXPECT_EQ(plain.ConvertStandardY(7), 7);
  EXPECT_EQ(plain.GetResizeFactor(), 1.0);
  ZXmlItem settings(ZStringT<60>("StyleConfiguration"));
  // A plain style compares equal to no configuration, not even an empty one.
  EXPECT_FALSE(plain.IsSameConfiguration(settings));
  // Cloning is not provided by plain ZStyle; it throws with code 1.
  EXPECT_EQ(CatchZ([&] { plain.Duplicate(); }), (ZCaught{"Service \"Clone style\" is not implemented.", 1}));
  plain.ResourcePath = ZStringT<60>("/some/folder");
  EXPECT_EQ(Narrow(plain.GetResourcePath()), "/some/folder");
}

// Worked cases: 7 × 1.5 = 10.5 rounds to the even 10, while 5 × 1.5 = 7.5 rounds to 8. 7 × 1.7 =
// 11.9 gives 12. Products beyond the int range stop at INT_MAX or INT_MIN. HUGE_VAL × 0 is not a
// number and comes out as 0.
TEST(ZStyleTest, ConversionRoundsHalvesToEvenAndSaturates) {
  const struct {
    double Factor;
    int Value, Expected;
  } cases[] = {
      {1.005, 7, 7},       {1.5, 7, 10},         {1.7, 7, 12},           {1.5, 5, 8},
      {0.995, 100, 100},   {0.98, 100, 98},      {2.0, -3, -6},          {1.5, INT_MAX, INT_MAX},
      {1.5, INT_MIN, INT_MIN}, {1e300, 1, INT_MAX}, {1e300, -1, INT_MIN}, {HUGE_VAL, 0, 0},
  };
  // The streamed factor and value name the failing case, since every case shares one expectation
  // line.
  for (const auto& c : cases)
    EXPECT_EQ(ZStyle::ConvertStandard(c.Value, c.Factor), c.Expected) << c.Factor << " " << c.Value;
}

// The factor is the document's Resize times the display scale. For example "2" at DPI 2 gives 4,
// and 7 then converts to 28. Unreadable, infinite, NaN or out-of-range values ("0.05", "10.01",
// "1e300") fall back to 1, while "10" is still accepted.
TEST_F(BaseStyle, ResizeAndDisplayScaleMakeTheResizeFactor) {
  const struct {
    const char* Resize;
    double DPI;
    double Factor;
    int Seven;
  } cases[] = {
      {"1.005", 1, 1.005, 7}, {"1.5", 1, 1.5, 10}, {"1.7", 1, 1.7, 12}, {"0.05", 1, 1.0, 7}, {"2", 2, 4.0, 28},
      {"nan", 1, 1.0, 7},     {"1e999", 1, 1.0, 7}, {"junk", 1, 1.0, 7},  {"10", 1, 10.0, 70},
      {"10.01", 1, 1.0, 7},   {"1e300", 1, 1.0, 7},
  };
  for (const auto& c : cases) {
    // Set before Init, because the factor is taken while the fresh style initialises.
    ZWindows::DPIFactor = c.DPI;
    // A fresh style per case, so no factor carries over from the previous case.
    TestStyle style;
    Init(style, std::string("Resize=\"") + c.Resize + "\"");
    EXPECT_DOUBLE_EQ(style.GetResizeFactor(), c.Factor) << c.Resize;
    EXPECT_EQ(style.ConvertStandardX(7), c.Seven) << c.Resize;
    EXPECT_EQ(style.ConvertStandardY(7), c.Seven) << c.Resize;
  }
}

// --- Metrics

TEST_F(BaseStyle, MetricsTakeTheDocumentOrTheirDefaultsAndConvertByTheirTable) {
  // At DPI 2 the factor is 2. LabelSpace 5 becomes 10 and the default XSpace 4 becomes 8.
  // SelectorAlpha and YSpaceInZContent are not converted. A document AutoColorInvertLimit of 0
  // comes back as 128.
  ZWindows::DPIFactor = 2.0;
  Init("DefLayoutSpace=\"1\" AutoColorInvertLimit=\"0\" LabelSpace=\"5\" SelectorAlpha=\"99\"");
  const struct {
    ZStyleMetrics::Enum Metric;
    int Expected;
  } cases[] = {
      {ZStyleMetrics::DefLayoutSpace, 3},      // 1 + ConvertStandardX(2) - 2
      {ZStyleMetrics::AutoColorInvertLimit, 128},
      {ZStyleMetrics::LabelSpace, 10},
      {ZStyleMetrics::SelectorAlpha, 99},
      {ZStyleMetrics::XSpaceInZContent, 8},     // default 4, horizontal
      {ZStyleMetrics::YSpaceInZContent, 2},     // not converted
      {ZStyleMetrics::MaxStdIconSizeY, 32},     // vertical
      {ZStyleMetrics::WindowBorderSizeY, 6},
      {ZStyleMetrics::DefaultListBoxItemHeight, 14},
      {ZStyleMetrics::UnitAlphaTracker, 255},
  };
  // Metric names from ZStyleMetrics::Names identify the failing case.
  for (const auto& c : cases) EXPECT_EQ(Style.GetMetrics(c.Metric), c.Expected) << ZStyleMetrics::Names[c.Metric];
  // Parsing a metric name ignores case.
  EXPECT_EQ(ZStyleMetrics::ParseString(ZStringT<60>("selectoralpha")), ZStyleMetrics::SelectorAlpha);
}

// --- Resources

TEST_F(BaseStyle, ResourcesAreLoadedSavedOrReportedMissing) {
  // A style with nothing loaded raises the same code-0 error from every access to its resources.
  TestStyle empty;
  const ZCaught none{"Style resources have not been loaded.", 0};
  EXPECT_EQ(CatchZ([&] { empty.GetResources(); }), none);
  ZMemoryStream out;
  EXPECT_EQ(CatchZ([&] { empty.Save(out); }), none);
  ZXmlItem settings(ZStringT<60>("StyleConfiguration"));
  EXPECT_EQ(CatchZ([&] { empty.LoadConfiguration(settings); }), none);

  // A damaged library leaves the style without one.
  ZTestSource damaged(Library("").substr(0, 20));
  EXPECT_NE(CatchZ([&] { empty.Load(damaged); }).Code, -1);
  EXPECT_FALSE(empty.HasResources());

  // Saved and read back, the library is the same document.
  Init("MainColor2=\"404040FF\"");
  ZMemoryStream saved;
  Style.Save(saved);
  TestStyle copy;
  // Saving leaves the stream at its end, so it is rewound before the copy reads it.
  saved.Seek(0, ZStream::SeekOrigin(0));
  copy.Load(saved);
  EXPECT_EQ(Narrow(copy.GetResources()->GetAttribute(Key("MainColor2"), ZStringT<60>())), "404040FF");
}

TEST_F(BaseStyle, DefaultsComeFromTheModuleLibraryOrLeaveTheStyleWithoutResources) {
  // A module library without a style: the empty settings then find no
  // library either.
  ZResourceLibrary noStyle;
  TestStyle a;
  EXPECT_EQ(CatchZ([&] { a.LoadDefaults(noStyle); }), (ZCaught{"Style resources have not been loaded.", 0}));

  // A module library holding a style library under "zstyle".
  const std::string inner = Library("MainColor2=\"C0C0C0FF\" NoColor2ForTextAndShapes=\"0\"");
  ZTestSource source(Le32(0) + [&] {
    const std::string xml = "<root><resources><resource id=\"zstyle\" offset=\"0\" size=\"" +
                            std::to_string(inner.size()) + "\"/></resources></root>";
    return Le32(int32_t(xml.size())) + Le32(int32_t(inner.size())) + xml + inner;
  }());
  ZResourceLibrary module;
  module.Load(static_cast<ZStream&>(source));
  TestStyle b;
  // LoadDefaults finds the "zstyle" entry. After Initialize, the text colour equals the main
  // colour 2 that the inner library set.
  b.LoadDefaults(module);
  b.Initialize(*Module);
  EXPECT_EQ(Hex(b.GetColor(ZStdColor::Text, nullptr, ZControlState::Set())), "c0c0c0ff");
}

TEST_F(BaseStyle, TheResourceListNamesTheStyleFilesOfTheFolderSorted) {
  // The listing should skip the directory named like a style and the .txt file. It should accept
  // the upper-case extension, and it returns bare names in sorted order.
  const std::string folder = Temp / "styles";
  std::filesystem::create_directories(folder + "/Sub.zstyle");
  for (const char* name : {"Neon.zstyle", "Amber.ZSTYLE", "notes.txt", "Dark.zstyle"})
    std::ofstream(folder + "/" + name) << "x";
  Style.ResourcePath = ZStringT<60>(folder.c_str());
  ZStringList list;
  Style.GetResourceList(list);
  std::vector<std::string> names;
  for (int i = 0; i < list.GetCount(); ++i) names.push_back(Narrow(list[i]));
  EXPECT_EQ(names, (std::vector<std::string>{"Amber", "Dark", "Neon"}));
}

TEST_F(BaseStyle, ResourceFoldersAreTheSetPathTheMakersStylesFolderOrTheModulesFolder) {
  // With no path set and no module, the path is a shared styles folder under the test's global
  // folder, and that folder gets created. Trailing slashes are trimmed before comparing.
  PlainStyle plain;
  std::string shared = Narrow(plain.GetResourcePath());
  while (!shared.empty() && shared.back() == '/') shared.pop_back();
  EXPECT_EQ(shared, Temp / "global/Pellwick/ZStyles");
  EXPECT_TRUE(std::filesystem::is_directory(shared));

  // With a module and no ResourcePath, the module's own folder is used. An explicit ResourcePath
  // takes precedence over it.
  Module->SetPath(ZStringT<60>("/opt/Vandrell/Plugin.vst3"));
  Style.Module = Module.get();
  EXPECT_EQ(Narrow(Style.GetResourcePath()), "/opt/Vandrell");
  Style.ResourcePath = ZStringT<60>("/elsewhere");
  EXPECT_EQ(Narrow(Style.GetResourcePath()), "/elsewhere");
}

TEST_F(BaseStyle, StyleMasksAreReadAndScaledOrCleared) {
  // At Resize 1.5 a scaled 4 × 2 mask becomes 6 × 3. A missing id or a header-only "bad" mask
  // leaves the mask cleared to 0 × 0. No case throws.
  Init("Resize=\"1.5\"", DefaultFonts, {{"mask", MaskStream(4, 2, 77)}, {"bad", "MASQ" + Le32(4) + Le32(2)}});
  const struct {
    const char* ID;
    char Scale;
    V Size;
  } cases[] = {{"mask", 0, V(4, 2)}, {"mask", 1, V(6, 3)}, {"missing", 1, V(0, 0)}, {"bad", 0, V(0, 0)}};
  for (const auto& c : cases) {
    ZAlphaMask mask;
    mask.Create(V(9, 9));
    // The damaged case starts from an empty mask; every other case starts from a 9 × 9 mask that
    // must be replaced.
    if (std::string(c.ID) == "bad") mask.Clear();
    EXPECT_EQ(CatchZ([&] { Style.LoadStyleAlphaMask(mask, ZStringT<60>(c.ID), c.Scale); }).Code, -1) << c.ID;
    EXPECT_EQ(V(mask.GetWidth(), mask.GetHeight()), c.Size) << c.ID << int(c.Scale);
    // The loaded mask never carries the standard-size flag.
    EXPECT_EQ(mask.Flags & ZBaseBitmap::FlagStandardSize, 0);
    // Only a mask that was loaded has a coverage array to read.
    if (c.Size.x > 0) {
      EXPECT_EQ(mask.GetCoverage()[0], 77);
    }
  }
}

TEST_F(BaseStyle, StandardBitmapsAreLoadedScaledAndInvertedOrTransparentWhenMissing) {
  // Only images[0] is given to the cases, so Notice is always missing. Its 1 × 1 placeholder
  // scales to 2 × 2 at 1.5 (1.5 rounds to even 2) and to 0 × 0 at 0.5. Inverting complements each
  // RGB byte and keeps alpha: 0x102030FF becomes 0xEFDFCFFF.
  const Resources images = {{"bitmapyes", Tga(4, 2, 0x102030FF)}, {"bitmapno", "not an image"}};
  // A missing one is 1 x 1 before scaling.
  const struct {
    const char* Attributes;
    V YesSize;
    uint32_t YesPixel;
    V MissingSize;
  } cases[] = {
      {"", V(4, 2), 0x102030FF, V(1, 1)},
      {"Resize=\"1.25\"", V(4, 2), 0x102030FF, V(1, 1)},  // inside [1, 1.5): kept
      {"Resize=\"1.5\"", V(6, 3), 0x102030FF, V(2, 2)},
      {"Resize=\"0.5\"", V(2, 1), 0x102030FF, V(0, 0)},
      {"invertbitmaps=\"1\"", V(4, 2), 0xEFDFCFFF, V(1, 1)},
  };
  for (const auto& c : cases) {
    TestStyle style;
    Init(style, c.Attributes, DefaultFonts, {images[0]});
    ZBitmap& yes = *style.GetBitmap(ZStdBitmap::Yes, nullptr, ZControlState::Set());
    EXPECT_EQ(V(yes.GetWidth(), yes.GetHeight()), c.YesSize) << c.Attributes;
    EXPECT_EQ(Words(yes)[0], c.YesPixel) << c.Attributes;
    EXPECT_EQ(yes.Flags & ZBaseBitmap::FlagStandardSize, 0);
    ZBitmap& notice = *style.GetBitmap(ZStdBitmap::Notice, nullptr, ZControlState::Set());
    EXPECT_EQ(V(notice.GetWidth(), notice.GetHeight()), c.MissingSize) << c.Attributes;
  }
  // "bitmapno" is neither TGA nor JPEG: the document is unusable.
  ZTestSource source(Library("", DefaultFonts, images));
  Style.Load(source);
  EXPECT_NE(CatchZ([&] { Style.Initialize(*Module); }).Code, -1);
}

// --- Icons and cursors

class Pictures : public BaseStyle {
protected:
  // Both sizes of "add" are compressed masks, while "play" in the large set is garbage. Three
  // cursors share one 64 × 64 image, each with hot spot (13 + index, 19), and Move gets
  // undecodable data.
  void SetUp() override {
    BaseStyle::SetUp();
    Large = Compressed(MaskStream(26, 26, 200));
    Small = Compressed(MaskStream(13, 13, 100));
    // The entries point into the fixture's strings. Those strings must outlive any style that uses
    // these tables.
    Set26[ZStdIcon::add] = {int32(Large.size()), reinterpret_cast<const uint8*>(Large.data())};
    Set13[ZStdIcon::add] = {int32(Small.size()), reinterpret_cast<const uint8*>(Small.data())};
    Set26[ZStdIcon::play] = {5, reinterpret_cast<const uint8*>("junk!")};
    Image = Compressed(Tga(64, 64, 0x11223344));
    // IBeam's expected hot spot x of 16 equals 13 + 3, so it sits at index 3 here.
    for (int i : {int(ZStdCursor::IBeam), int(ZStdCursor::DropAllowed), int(ZStdCursor::DropRefused)})
      Cursors[i] = {13 + i, 19, int32(Image.size()), reinterpret_cast<const uint8*>(Image.data())};
    Cursors[ZStdCursor::Move] = {35, 33, 4, reinterpret_cast<const uint8*>("bad!")};
  }
  // Must be called before Init, because Initialize is what builds icons and cursors from these
  // tables.
  void Use(TestStyle& style) {
    style.IconSets[0] = Set26;
    style.IconSets[1] = Set13;
    style.CursorTable = Cursors;
  }
  std::string Large, Small, Image;
  ZStyleArt::Entry Set26[ZStdIcon::Count] = {};
  ZStyleArt::Entry Set13[ZStdIcon::Count] = {};
  ZStyleArt::CursorEntry Cursors[ZStdCursor::Count] = {};
};

// Icon size is 13 × factor rounded: 1.3 gives 16.9, so 17, and 1.38 gives 17.94, so 18. Size 17
// still resamples the 13 set (coverage 100), but size 18 takes the 26 set (coverage 200). At 1.5,
// 19.5 rounds to the even 20.
TEST_F(Pictures, IconsComeFromTheSetThatSuitsTheirSizeResampledToIt) {
  const struct {
    const char* Resize;
    int Size;
    uint8 Coverage;
  } cases[] = {{"1.0", 13, 100}, {"1.3", 17, 100}, {"1.38", 18, 200}, {"1.5", 20, 200}};
  for (const auto& c : cases) {
    TestStyle style;
    Use(style);
    Init(style, std::string("Resize=\"") + c.Resize + "\"");
    ZAlphaMask& icon = *style.GetIcon(ZStdIcon::add, nullptr, ZControlState::Set());
    EXPECT_EQ(V(icon.GetWidth(), icon.GetHeight()), V(c.Size, c.Size)) << c.Resize;
    // The centre pixel is checked with a tolerance of 2, to allow for resampling.
    EXPECT_NEAR(icon.GetCoverage()[(c.Size / 2) * c.Size + c.Size / 2], c.Coverage, 2) << c.Resize;
    EXPECT_EQ(icon.Flags & ZBaseBitmap::FlagStandardSize, 0);
    // A second request returns the same cached mask object.
    EXPECT_EQ(style.GetIcon(ZStdIcon::add, nullptr, ZControlState::Set()), &icon);
  }
}

// At 1.5 the size is 20, so the large set is used: "play" fails to decode and "stop" has no entry,
// and both stay empty.
TEST_F(Pictures, MissingOrDamagedIconsStayEmptyAndASecondInitializeRebuildsAtTheNewSize) {
  Use(Style);
  Init("Resize=\"1.5\"");
  for (ZStdIcon::Enum i : {ZStdIcon::play, ZStdIcon::stop}) {
    ZAlphaMask& icon = *Style.GetIcon(i, nullptr, ZControlState::Set());
    EXPECT_EQ(icon.GetWidth(), 0);
  }
  EXPECT_EQ(Style.GetIcon(ZStdIcon::add, nullptr, ZControlState::Set())->GetWidth(), 20);
  // Changing Resize on the document only takes effect at the next Initialize, which rebuilds "add"
  // at 13.
  Style.GetResources()->SetAttribute(Key("Resize"), ZVariant(1.0));
  Style.Initialize(*Module);
  EXPECT_EQ(Style.GetIcon(ZStdIcon::add, nullptr, ZControlState::Set())->GetWidth(), 13);
}

// The image keeps its 64 × 64 pixels with PixelScale 2. The hot spot is taken from the table as
// is: (13 + 3, 19).
TEST_F(Pictures, CursorsAreBuiltOnceWithTheirHotSpotAtPixelScaleTwo) {
  Use(Style);
  Init("");
  ZCursor& ibeam = *Style.GetCursor(ZStdCursor::IBeam, nullptr, ZControlState::Set());
  ASSERT_NE(ibeam.Image, nullptr);
  EXPECT_EQ(V(ibeam.Image->GetWidth(), ibeam.Image->GetHeight()), V(64, 64));
  EXPECT_EQ(ibeam.Image->PixelScale, 2);
  EXPECT_EQ(Words(*ibeam.Image)[0], 0x11223344u);
  EXPECT_EQ(V(ibeam.HotSpotX, ibeam.HotSpotY), V(16, 19));
  EXPECT_EQ(Style.GetCursor(ZStdCursor::IBeam, nullptr, ZControlState::Set()), &ibeam);

  // The two drag cursors: two objects, one picture.
  ZCursor& allowed = *Style.GetCursor(ZStdCursor::DropAllowed, nullptr, ZControlState::Set());
  ZCursor& refused = *Style.GetCursor(ZStdCursor::DropRefused, nullptr, ZControlState::Set());
  EXPECT_NE(&allowed, &refused);
  ASSERT_TRUE(allowed.Image && refused.Image);
  // The two drop cursors are separate objects, but their pixels come from the same table picture.
  EXPECT_EQ(Words(*allowed.Image), Words(*refused.Image));

  // Without a picture or with a damaged one: a cursor without image.
  EXPECT_EQ(Style.GetCursor(ZStdCursor::Arrow, nullptr, ZControlState::Set())->Image, nullptr);
  EXPECT_EQ(Style.GetCursor(ZStdCursor::Move, nullptr, ZControlState::Set())->Image, nullptr);
  // An empty name parses to Arrow.
  EXPECT_EQ(ZStdCursor::ParseString(ZStringT<60>("")), ZStdCursor::Arrow);
}

// The null case calls Initialize without loading anything, and HasResources then holds. The other
// case loads the defaults, then applies Resize 1.5 through settings, so icons come out at 20.
TEST_F(BaseStyle, TheEmbeddedDefaultSkinInitialisesWithItsIconsCursorsAndColours) {
  const struct {
    const char* Resize;
    int IconSize;
  } cases[] = {{nullptr, 13}, {"1.5", 20}};
  for (const auto& c : cases) {
    TestStyle style;
    if (c.Resize) {
      style.LoadDefaults();
      ZXmlItem settings(ZStringT<60>("StyleConfiguration"));
      settings.SetAttribute(Key("Resize"), ZVariant(ZStringT<60>(c.Resize)));
      style.LoadConfiguration(settings);
    }
    style.Initialize(*Module);
    ASSERT_TRUE(style.HasResources());
    for (ZStdIcon::Enum i : {ZStdIcon::left, ZStdIcon::ok, ZStdIcon::stepsequencer}) {
      ZAlphaMask& icon = *style.GetIcon(i, nullptr, ZControlState::Set());
      EXPECT_EQ(V(icon.GetWidth(), icon.GetHeight()), V(c.IconSize, c.IconSize)) << ZStdIcon::Names[i];
    }
    for (int i = 0; i < ZStdCursor::Count; ++i) {
      ZCursor& cursor = *style.GetCursor(ZStdCursor::Enum(i), nullptr, ZControlState::Set());
      ASSERT_NE(cursor.Image, nullptr) << i;
      EXPECT_EQ(V(cursor.Image->GetWidth(), cursor.Image->GetHeight()), V(64, 64)) << i;
    }
    // ConfiguredMainColors holds the main colour 0 as the document gives it.
    EXPECT_EQ(Hex(style.ConfiguredMainColors[0]), "617c8aff");
    ZControl control(*Window, ZStringT<60>("C"));
    control.Enabled = false;
    // A disabled control's text in the embedded skin has alpha 25.
    EXPECT_EQ(style.GetColor(ZStdColor::Text, &control, control.GetControlState()).A, 25);
    // Every standard font must have a processor after initialising.
    for (ZFont& font : style.Fonts) EXPECT_NE(font.Processor, nullptr);
  }
}

// --- Fonts

TEST_F(BaseStyle, FontsTryTheirFacesThenTheFallbackFamilies) {
  // The first face names a missing family and the second has an empty name, so the third face is
  // the one that loads. It keeps the first face's height 14 and width 10. Spacing 0.5 is held as
  // 32, in 64ths.
  Init("", "<fonts><normal height=\"11\" spacebetweenchars=\"0.5\" verticalshift=\"2\" verticalspace=\"-1\">"
           "<face name=\"No Such Family\" height=\"14\" width=\"10\"/><face name=\"\" height=\"30\"/>"
           "<face name=\"DejaVu Sans Book\"/></normal>"
           "<bold height=\"12\"><face name=\"Missing\" height=\"15\" bold=\"1\"/></bold>"
           "<italic height=\"11\"/><small height=\"9\"/><large1 height=\"16\"/><large2 height=\"19\"/>"
           "<large3 height=\"21\" width=\"20\"/></fonts>");
  ZFont& normal = *Style.GetFont(ZStdFont::Normal, nullptr, ZControlState::Set());
  EXPECT_EQ(Narrow(normal.Style.Family), "DejaVu Sans Book");
  EXPECT_EQ(normal.Style.Height, 14);  // the first face's size stays
  EXPECT_EQ(normal.Style.Width, 10);
  EXPECT_EQ(normal.SpaceBetweenChars, 32);
  EXPECT_EQ(normal.VerticalShift, 2);
  EXPECT_EQ(normal.VerticalSpace, -1);

  // No face loads: Roboto, with the first face's size and style.
  ZFont& bold = *Style.GetFont(ZStdFont::Bold, nullptr, ZControlState::Set());
  EXPECT_EQ(Narrow(bold.Style.Family), "Roboto");
  EXPECT_EQ(bold.Style.Height, 15);
  EXPECT_EQ(bold.Style.Bold, 1);
  ASSERT_NE(bold.Processor, nullptr);

  // Without "large4": "large3" three times over.
  ZFont& large4 = *Style.GetFont(ZStdFont::Large4, nullptr, ZControlState::Set());
  // large3's 21 × 20 size tripled gives 63 × 60.
  EXPECT_EQ(large4.Style.Height, 63);
  EXPECT_EQ(large4.Style.Width, 60);
}

// Initialize reports the first required font element that is absent: the fonts block, then each
// size in order.
TEST_F(BaseStyle, MissingFontElementsAreReported) {
  const struct {
    const char* Body;
    const char* Message;
  } cases[] = {
      {"", "Could not find required subitem (fonts)."},
      {"<fonts><normal/></fonts>", "Could not find required subitem (bold)."},
      {"<fonts><normal/><bold/><italic/><small/><large1/><large2/></fonts>",
       "Could not find required subitem (large3)."},
  };
  for (const auto& c : cases) {
    TestStyle style;
    ZTestSource source(Library("", c.Body));
    style.Load(source);
    EXPECT_EQ(CatchZ([&] { style.Initialize(*Module); }).Message, c.Message);
  }
}

TEST_F(BaseStyle, FontSizesAreTruncatedConvertedAndHeldToTheIntRange) {
  Init("Resize=\"1.5\"");
  const struct {
    const char* Attributes;
    float Multiplier;
    float Width, Height;
  } cases[] = {
      {"", 1, 0, 12},                                    // no height: unchanged
      {"height=\"11.9\"", 1, 16, 16},                    // 11 -> 16 (16.5 to even)
      {"height=\"10\" width=\"7.5\"", 1, 10, 15},
      {"height=\"10\" width=\"0.5\"", 1, 15, 15},        // below 1: the height
      {"height=\"7\"", 3, 32, 32},                       // 21 -> 31.5 -> 32
      {"height=\"1e999\"", 1, 0, 12},                    // not finite: absent
      {"height=\"1e39\" width=\"4\"", 1, 0, 12},          // beyond a float
      {"height=\"10\" width=\"1e999\"", 1, 15, 15},
      {"height=\"junk\"", 1, 0, 0},                        // reads as 0
      {"height=\"1e30\"", 1, float(INT_MAX), float(INT_MAX)},
      {"height=\"-1e30\"", 1, float(INT_MIN), float(INT_MIN)},
      {"height=\"3e38\"", 3, float(INT_MAX), float(INT_MAX)},  // the product overflows
  };
  for (const auto& c : cases) {
    ZXmlItem item(ZStringT<60>("normal"));
    ZMemoryStream source;
    Fill(source, std::string("<normal ") + c.Attributes + "/>");
    item.Load(source);
    // Preset to 0 and 12, so cases that leave the values alone can be told apart.
    float width = 0, height = 12;
    Style.LoadFontDimensions(item, c.Multiplier, width, height);
    EXPECT_EQ(width, c.Width) << c.Attributes;
    EXPECT_EQ(height, c.Height) << c.Attributes;
  }
}

// Upper case needs the document's EnableUpperCase and, when a control is given, also that
// control's UpperCaseAllowed. With no control the document alone decides.
TEST_F(BaseStyle, UpperCaseFollowsTheStyleAndTheControl) {
  ZControl control(*Window, ZStringT<60>("C"));
  const struct {
    const char* Attributes;
    bool Allowed;
    bool WithControl;
    char Expected;
  } cases[] = {
      {"EnableUpperCase=\"1\"", true, true, 1},  {"EnableUpperCase=\"1\"", false, true, 0},
      {"EnableUpperCase=\"1\"", false, false, 1}, {"", true, true, 0},
  };
  for (const auto& c : cases) {
    TestStyle style;
    Init(style, c.Attributes);
    // One control is reused, so its flag is set for every case.
    control.UpperCaseAllowed = c.Allowed;
    EXPECT_EQ(style.GetFont(ZStdFont::Small, c.WithControl ? &control : nullptr, ZControlState::Set())->UpperCase,
              c.Expected)
        << c.Attributes << c.Allowed << c.WithControl;
  }
}

// --- Colours

TEST_F(BaseStyle, TextAndShapeColoursFollowMainColourTwo) {
  // Dark main colours are raised to full value with their hue kept. 204060 scales by 255 / 0x60,
  // giving 55aaff, and 404040 becomes white. C0C0C0 is kept as is. An inverted control gets the
  // main colour itself when it is dark, and black otherwise. Alpha passes through.
  const struct {
    const char* Attributes;
    const char* Normal;
    const char* Inverted;
  } cases[] = {
      {"MainColor2=\"404040FF\" NoColor2ForTextAndShapes=\"0\"", "ffffffff", "404040ff"},
      {"MainColor2=\"C0C0C0FF\" NoColor2ForTextAndShapes=\"0\"", "c0c0c0ff", "000000ff"},
      {"MainColor2=\"00000080\" NoColor2ForTextAndShapes=\"0\"", "ffffff80", "00000080"},
      {"MainColor2=\"204060FF\" NoColor2ForTextAndShapes=\"0\"", "55aaffff", "204060ff"},
      {"MainColor2=\"404040FF\" NoColor2ForTextAndShapes=\"1\"", "ffffffff", "000000ff"},
      {"", "ffffffff", "000000ff"},  // the default metric is 255
  };
  ZControl control(*Window, ZStringT<60>("C"));
  for (const auto& c : cases) {
    TestStyle style;
    Init(style, c.Attributes);
    EXPECT_EQ(Hex(style.GetColor(ZStdColor::Text, nullptr, ZControlState::Set())), c.Normal) << c.Attributes;
    EXPECT_EQ(Hex(style.GetColor(ZStdColor::Shape, nullptr, ZControlState::Set())), c.Normal) << c.Attributes;
    control.Inverted = true;
    EXPECT_EQ(Hex(style.GetColor(ZStdColor::Text, &control, ZControlState::Set(ZControlState::Enabled))),
              c.Inverted)
        << c.Attributes;
    // Inverted and PaintInverted together cancel out.
    control.PaintInverted = true;  // inverted twice: normal again
    EXPECT_EQ(Hex(style.GetColor(ZStdColor::Text, &control, ZControlState::Set(ZControlState::Enabled))),
              c.Normal)
        << c.Attributes;
    // Reset, because the same control is reused by the next case.
    control.Inverted = control.PaintInverted = false;
  }
}

// Inverting mirrors each value about 255 with hue and alpha kept. 617C8A has value 0x8A = 138,
// which becomes 117 = 0x75, and 0x61 scales to 0x52. 7F becomes 80. ConfiguredMainColors keeps the
// document's values.
TEST_F(BaseStyle, InvertColorsMirrorsTheValueOfTheMainColours) {
  Init("InvertColors=\"1\" NoColor2ForTextAndShapes=\"0\" MainColor0=\"617C8AFF\" MainColor1=\"171717FF\" "
       "MainColor2=\"FFFFFFFF\" MainColor3=\"000000FF\" MainColor4=\"7F000000\"");
  const char* used[5] = {"526975ff", "e8e8e8ff", "000000ff", "ffffffff", "80000000"};
  const char* configured[5] = {"617c8aff", "171717ff", "ffffffff", "000000ff", "7f000000"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Hex(Style.MainColors[i]), used[i]) << i;
    EXPECT_EQ(Hex(Style.ConfiguredMainColors[i]), configured[i]) << i;
  }
  // Main colour 2 is black now: white text.
  EXPECT_EQ(Hex(Style.GetColor(ZStdColor::Text, nullptr, ZControlState::Set())), "ffffffff");
}

TEST_F(BaseStyle, SignalColoursTakeTheTextValueAndStateFactorsScaleAlpha) {
  Init("NoColor2ForTextAndShapes=\"0\" MainColor2=\"C8C8C8FF\"",
       std::string(DefaultFonts) +
           "<colors red=\"FF0000\" green=\"00FF0080\" disabledalpha=\"0.1\" focusedalpha=\"0.5\" "
           "highlightedalpha=\"2\" clickedalpha=\"1e999\"/>");
  EXPECT_EQ(Hex(Style.GetColor(ZStdColor::Red, nullptr, ZControlState::Set())), "c80000ff");
  EXPECT_EQ(Hex(Style.InvertedColors[ZStdColor::Red]), "800000ff");
  EXPECT_EQ(Hex(Style.GetColor(ZStdColor::Green, nullptr, ZControlState::Set())), "00c80080");
  // No text: opaque black, grey at the text value.
  EXPECT_EQ(Hex(Style.GetColor(ZStdColor::Blue, nullptr, ZControlState::Set())), "c8c8c8ff");

  ZControl control(*Window, ZStringT<60>("C"));
  const uint8 E = ZControlState::Enabled, F = ZControlState::Focused, H = ZControlState::Hot,
              P = ZControlState::Pushed;
  const struct {
    uint8 State;
    uint8 Alpha;
  } cases[] = {{E, 255}, {0, 25}, {E | F, 127}, {E | F | H, 255}, {uint8(F), 12}, {E | P, 255}};
  for (const auto& c : cases)
    EXPECT_EQ(Style.GetColor(ZStdColor::Text, &control, ZControlState::Set(c.State)).A, c.Alpha) << int(c.State);
  // Without a control the colour is untouched.
  EXPECT_EQ(Style.GetColor(ZStdColor::Text, nullptr, ZControlState::Set()).A, 255);
}

TEST_F(BaseStyle, AdjustColorKeepsColoursReadableOnTheBackground) {
  Init("NoColor2ForTextAndShapes=\"0\" MainColor2=\"E0E0E0FF\"");
  ZControl control(*Window, ZStringT<60>("C"));
  const ZControlState::Set enabled(ZControlState::Enabled);
  // On this background a dark colour is raised to full value, with its saturation held to at most
  // 128. A middle grey is left as it is.
  ZColor dark = Style.AdjustColor(ZColor(0x20, 0x20, 0x20, 255), &control, enabled);
  uint8 h, s, v;
  dark.GetHSV(h, s, v);
  EXPECT_EQ(v, 255);
  EXPECT_LE(s, 128);
  EXPECT_EQ(Hex(Style.AdjustColor(ZColor(0x90, 0x90, 0x90, 255), &control, enabled)), "909090ff");
  // On an inverted control, bright colours are darkened to value 96.
  control.Inverted = true;  // light background: bright colours darken to 96
  ZColor light = Style.AdjustColor(ZColor(0xFF, 0x40, 0x40, 255), &control, enabled);
  light.GetHSV(h, s, v);
  EXPECT_EQ(v, 96);
  EXPECT_LE(s, 128);
}

TEST_F(BaseStyle, InactiveValueButtonSelectorAndBarMeterColours) {
  Init("NoColor2ForTextAndShapes=\"0\" MainColor2=\"FFFFFFFF\" MainColor3=\"FF0000FF\" MainColor4=\"102030FF\" "
       "ValueButtonAlpha=\"128\" BarMeterColorize=\"255\" MainColor0=\"0000FFFF\"");
  // The inactive colour is main colour 4 at half alpha.
  EXPECT_EQ(Hex(Style.GetInactiveColor(nullptr)), "10203080");

  ZControlValue button(*Window, ZStringT<60>("B"), nullptr, 0);
  ZSelector selector(*Window, ZStringT<60>("S"), nullptr, 0, 0);
  EXPECT_EQ(button.ColorizeStrength, -1);
  EXPECT_EQ(button.OwnAlpha, 0);
  EXPECT_EQ(selector.OwnAlpha, -1);
  // Button defaults are ColorizeStrength -1 and OwnAlpha 0. A selector's OwnAlpha starts at -1.
  EXPECT_EQ(Style.GetValueButtonColor(button).A, 255);  // own alpha 0: unchanged
  EXPECT_EQ(Style.GetSelectorColor(selector).A, 128);    // the metric
  selector.OwnAlpha = 0;
  EXPECT_EQ(Style.GetSelectorColor(selector).A, 0);      // own 0: transparent
  button.OwnAlpha = -1;
  // A button's own alpha of -1 takes ValueButtonAlpha, here 128.
  EXPECT_EQ(Style.GetValueButtonColor(button).A, 128);
  button.OwnAlpha = 32767;  // beyond a byte: held to opaque
  EXPECT_EQ(Style.GetValueButtonColor(button).A, 255);

  // Full tint with main colour 3 (red) over white.
  button.ColorizeStrength = 255;
  button.OwnAlpha = 0;
  // Tint strength 255 gives main colour 3 outright, and strength 0 leaves the white shape colour.
  EXPECT_EQ(Hex(Style.GetValueButtonColor(button)), "ff0000ff");
  button.ColorizeStrength = 0;
  EXPECT_EQ(Hex(Style.GetValueButtonColor(button)), "ffffffff");

  // Full tint with main colour 0 (blue) at the white shape's value.
  ZControl meter(*Window, ZStringT<60>("M"));
  // The expected bar meter colour is built through the same HSV conversion, so rounding in that
  // conversion cannot make the comparison fail.
  ZColor blue(0, 0, 255, 255);
  uint8 h, s, v;
  blue.GetHSV(h, s, v);
  blue.SetHSV(h, s, 255);
  EXPECT_EQ(Hex(Style.GetBarMeterColor(meter)), Hex(blue));
}

// --- Configuration

TEST_F(BaseStyle, ConfigurationIsCopiedOntoTheDocumentWrittenAndCompared) {
  // LoadConfiguration writes the settings over the document. Resize, absent from the settings, is
  // reset to "1", while the absent MainColor1 keeps the document's value. EnableUpperCase is
  // written as "0". ColorScheme reads the leading number of "-3x".
  ZTestSource source(Library("Resize=\"1.5\" MainColor1=\"111111FF\""));
  Style.Load(source);
  ZXmlItem settings(ZStringT<60>("StyleConfiguration"));
  settings.SetAttribute(Key("MainColor0"), ZVariant(ZStringT<60>("123456")));
  settings.SetAttribute(Key("InvertColors"), ZVariant(1));
  settings.SetAttribute(Key("ColorScheme"), ZVariant(ZStringT<60>("-3x")));
  Style.LoadConfiguration(settings);
  ZXmlItem& root = *Style.GetResources();
  EXPECT_EQ(Narrow(root.GetAttribute(Key("Resize"), ZStringT<60>())), "1");  // the settings have none
  EXPECT_EQ(Narrow(root.GetAttribute(Key("MainColor0"), ZStringT<60>())), "123456");
  EXPECT_EQ(Narrow(root.GetAttribute(Key("MainColor1"), ZStringT<60>())), "111111FF");
  EXPECT_EQ(Narrow(root.GetAttribute(Key("InvertColors"), ZStringT<60>())), "1");
  EXPECT_EQ(Narrow(root.GetAttribute(Key("EnableUpperCase"), ZStringT<60>())), "0");
  EXPECT_EQ(Style.ColorScheme, -3);
  Style.Initialize(*Module);
  EXPECT_EQ(Style.GetResizeFactor(), 1.0);

  ZXmlItem saved(ZStringT<60>("StyleConfiguration"));
  // Saving writes colours as eight lower-case hex digits, so "123456" gains an ff alpha.
  // MainColor4 has the default 7f7f7f00, and ColorScheme is not written.
  Style.SaveConfiguration(saved);
  EXPECT_EQ(Narrow(saved.GetAttribute(Key("MainColor0"), ZStringT<60>())), "123456ff");
  EXPECT_EQ(Narrow(saved.GetAttribute(Key("MainColor4"), ZStringT<60>())), "7f7f7f00");
  EXPECT_EQ(Narrow(saved.GetAttribute(Key("InvertColors"), ZStringT<60>())), "1");
  EXPECT_FALSE(saved.HasAttribute(Key("ColorScheme")));
  EXPECT_TRUE(Style.IsSameConfiguration(saved));

  // ColorScheme is ignored in the comparison, and Resize is compared with a tolerance. NaN reads
  // as the default 1, and junk reads as 0. InvertColors compares only its low byte, so 256 reads
  // as false and 2 as true. A six-digit colour compares as opaque.
  const struct {
    const char* Name;
    ZVariant Value;
    bool Same;
  } cases[] = {
      {"ColorScheme", ZVariant(5), true},
      {"Resize", ZVariant(1.0 + 1e-12), true},
      {"Resize", ZVariant(1.5), false},
      {"Resize", ZVariant(std::nan("")), true},  // not finite: the default 1
      {"Resize", ZVariant(ZStringT<60>("junk")), false},  // reads as 0
      {"InvertColors", ZVariant(256), false},           // low byte 0
      {"InvertColors", ZVariant(2), true},
      {"EnableUpperCase", ZVariant(1), false},
      {"MainColor3", ZVariant(ZStringT<60>("7F7F7F")), true},
      {"MainColor3", ZVariant(ZStringT<60>("7F7F7F80")), false},
  };
  for (const auto& c : cases) {
    // A fresh copy per case, so each comparison differs from the saved settings in one attribute
    // only.
    ZXmlItem other = saved;
    other.SetAttribute(Key(c.Name), c.Value);
    EXPECT_EQ(Style.IsSameConfiguration(other), c.Same) << c.Name << " " << Narrow(c.Value.GetString());
  }
}

// With SetDefaultColors, a ColorScheme index is merged from the scheme library named after the
// style. When that library is missing or throws, the settings' InvertColors and main colours are
// removed instead.
TEST_F(BaseStyle, ColourSchemesMergeIntoTheSettingsOrDropTheirColours) {
  ZTestSource source(Library(""));
  Style.Load(source);
  const auto settingsWith = [](const char* scheme) {
    ZXmlItem s(ZStringT<60>("StyleConfiguration"));
    s.SetAttribute(Key("SetDefaultColors"), ZVariant(1));
    s.SetAttribute(Key("ColorScheme"), ZVariant(ZStringT<60>(scheme)));
    s.SetAttribute(Key("Style"), ZVariant(ZStringT<60>("Ne-o n")));
    s.SetAttribute(Key("InvertColors"), ZVariant(1));
    s.SetAttribute(Key("MainColor0"), ZVariant(ZStringT<60>("010203FF")));
    return s;
  };
  // No scheme library: the settings lose their colours.
  ZXmlItem none = settingsWith("1");
  Style.PreProcessConfiguration(none);
  EXPECT_FALSE(none.HasAttribute(Key("InvertColors")));
  EXPECT_FALSE(none.HasAttribute(Key("MainColor0")));

  std::string askedName;
  // Static, so the captureless lambda can reach the local string.
  static std::string* asked;
  asked = &askedName;
  ZBaseStyle::LoadColorScheme = [](const ZStringT<60>& manager, int index, ZXmlItem& out) {
    *asked = Narrow(manager);
    // Every index except 1 throws, just as a missing preset would.
    if (index != 1) throw ZException(ZStringT<60>(), ZStringT<60>("Preset hasn't been found."));
    out.SetAttribute(ZStringAndHashT<24>(ZStringT<60>("MainColor0")), ZVariant(ZStringT<60>("AABBCCFF")));
  };
  ZXmlItem one = settingsWith("1");
  Style.LoadConfiguration(one);
  // The manager name is built from the Style attribute "Ne-o n" with its dash and space dropped.
  EXPECT_EQ(askedName, "StyleSettings_Neon");
  EXPECT_EQ(Narrow(one.GetAttribute(Key("MainColor0"), ZStringT<60>())), "AABBCCFF");
  EXPECT_EQ(Narrow(Style.GetResources()->GetAttribute(Key("MainColor0"), ZStringT<60>())), "AABBCCFF");
  EXPECT_EQ(Style.ColorScheme, 1);

  ZXmlItem seven = settingsWith("7");
  Style.PreProcessConfiguration(seven);
  EXPECT_FALSE(seven.HasAttribute(Key("MainColor0")));

  // Without "SetDefaultColors" nothing is merged or dropped.
  ZXmlItem plain = settingsWith("7");
  plain.DeleteAttribute(Key("SetDefaultColors"));
  Style.PreProcessConfiguration(plain);
  EXPECT_TRUE(plain.HasAttribute(Key("MainColor0")));

  // An index beyond int is held at INT_MAX.
  ZXmlItem big(ZStringT<60>("StyleConfiguration"));
  big.SetAttribute(Key("ColorScheme"), ZVariant(ZStringT<60>("99999999999")));
  Style.LoadConfiguration(big);
  EXPECT_EQ(Style.ColorScheme, INT_MAX);
}

// --- Geometry

TEST_F(BaseStyle, BordersCaptionsAndClientAreas) {
  // With borders (3, 2) on a 100 × 50 control, the far corner is at 100 − 3 − 1 = 96 and 50 − 2 −
  // 1 = 47.
  Init("WindowBorderSizeX=\"5\" WindowBorderSizeY=\"4\"");
  ZControl control(*Window, ZStringT<60>("C"));
  control.Size = V(100, 50);
  R outer, inner;

  Style.SetupControlClientArea(control, outer, inner);
  EXPECT_EQ(outer, R(3, 2, 96, 47));
  EXPECT_EQ(inner, R(3, 2, 96, 47));
  Style.Inner = V(1, 1);
  Style.SetupControlClientArea(control, outer, inner);
  EXPECT_EQ(inner, R(1, 1, 98, 48));
  // A window border uses WindowBorderSizeX/Y (5, 4) for both rectangles, giving 100 − 5 − 1 = 94
  // and 50 − 4 − 1 = 45.
  control.WindowBorder = true;  // the window metrics for both
  Style.SetupControlClientArea(control, outer, inner);
  EXPECT_EQ(outer, R(5, 4, 94, 45));
  EXPECT_EQ(inner, outer);
  control.WindowBorder = false;
  Style.Inner = V(3, 2);
  // With a caption, the top edge is the caption height of 20, not the caption plus the border.
  control.CaptionType = ZCaptionType::Normal;
  Style.SetupControlClientArea(control, outer, inner);
  EXPECT_EQ(outer, R(3, 20, 96, 47));
  EXPECT_EQ(inner, R(3, 20, 96, 47));

  // 200 + 2 × 3 = 206, and 100 + 20 + 2 = 122, the caption replacing the top border. Without a
  // caption the height is 100 + 2 × 2 = 104.
  EXPECT_EQ(Style.ClientAreaSizeToSize(control, V(200, 100), 0), V(206, 122));
  // Points above the caption height, or above the top border when there is no caption, count as
  // inside the caption.
  EXPECT_TRUE(Style.IsInsideControlCaption(control, V(0, 19)));
  EXPECT_FALSE(Style.IsInsideControlCaption(control, V(0, 20)));
  EXPECT_EQ(Style.GetCollapsedControlSize(control), V(0, 20));
  control.CaptionType = ZCaptionType::None;
  EXPECT_EQ(Style.ClientAreaSizeToSize(control, V(200, 100), 0), V(206, 104));
  EXPECT_TRUE(Style.IsInsideControlCaption(control, V(0, 1)));
  EXPECT_FALSE(Style.IsInsideControlCaption(control, V(0, 2)));
  Style.Inner = V(3, 3);
  // Collapsed without a caption, the height is twice the inner vertical border: 2 × 3 = 6.
  EXPECT_EQ(Style.GetCollapsedControlSize(control), V(0, 6));

  // The second argument picks the axis: 1 adds 2 × 2 vertically, while 0 adds 2 × 3 horizontally.
  // The inverse functions subtract the same amounts, and results are held below overflow.
  EXPECT_EQ(Style.GetSizeFromClientSize(control, 1, 40), 44);
  EXPECT_EQ(Style.GetSizeFromClientSize(control, 0, 40), 46);
  EXPECT_EQ(Style.GetClientSizeFromSize(control, 1, 44), 40);
  EXPECT_EQ(Style.GetClientSizeFromSize(control, 0, 46), 40);
  EXPECT_EQ(Style.GetSizeFromClientSize(control, 0, INT_MAX), INT_MAX);
  EXPECT_EQ(Style.GetMinimalClientSize(control), V(0, 0));
  Style.Outer = V(-4, 2);
  // A negative border of -4 asks for 8 client pixels.
  EXPECT_EQ(Style.GetMinimalClientSize(control), V(8, 0));

  Style.DefaultLayoutBorders[ZControlType::Control] = V(7, 8);
  EXPECT_EQ(Style.GetDefaultLayoutBorder(control), V(7, 8));
  // Type 25 is outside the layout border table, so it gets (0, 0) borders and no minimal client
  // size.
  control.ControlType = ZControlType::Enum(25);
  EXPECT_EQ(Style.GetDefaultLayoutBorder(control), V(0, 0));
  EXPECT_EQ(Style.GetMinimalClientSize(control), V(0, 0));

  control.MinSize = V(30, 30);
  // With type 25 the collapsed height comes out 0, so both the height and the minimum height drop
  // to 0 while the widths stay.
  Style.SetMinimalSizeAfterCollapse(control);
  EXPECT_EQ(control.Size, V(100, 0));
  EXPECT_EQ(control.MinSize, V(30, 0));
}

// Each control type reads textshadowalpha from its element under contentrendering. Types without
// an element, or outside the known types, get 0.
TEST_F(BaseStyle, TextShadowAlphasComeFromContentRendering) {
  Init("", std::string(DefaultFonts) +
               "<contentrendering><button textshadowalpha=\"90\"/><knob textshadowalpha=\"12\"/></contentrendering>");
  ZControl control(*Window, ZStringT<60>("C"));
  const struct {
    ZControlType::Enum Type;
    uint8 Alpha;
  } cases[] = {{ZControlType::Button, 90}, {ZControlType::Knob, 12}, {ZControlType::Panel, 0},
               {ZControlType::Enum(99), 0}};
  for (const auto& c : cases) {
    control.ControlType = c.Type;
    EXPECT_EQ(Style.GetTextShadowAlpha(control), c.Alpha) << int(c.Type);
  }
}

}  // namespace
}  // namespace ZBaseStyleTests

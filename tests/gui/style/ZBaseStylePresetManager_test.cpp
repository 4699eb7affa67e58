// Colour-scheme presets of a style: the library named after the style,
// saving a style's colours, applying a scheme to another style directly and
// through its settings, the swatch preview, and missing or damaged schemes.
#include "gui/style/ZBaseStylePresetManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "data/ZMemoryStream.h"
#include "data/ZModuleDataFolders.h"
#include "data/ZResourceLibrary.h"
#include "data/ZXmlItem.h"
#include "graphics/ZBitmap.h"
#include "gui/ZContent.h"
#include "gui/ZControl.h"
#include "gui/style/ZBaseStyle.h"
#include "support/ZStreamTest.h"

namespace ZBaseStylePresetManagerTests {
namespace {

class TestStyle : public ZBaseStyle {
public:
  TestStyle() { SetResourceLibrary(*new ZResourceLibrary); }
  int GetCaptionHeight(ZControlType::Enum, ZCaptionType::Enum, bool) override { return 0; }
  ZVector2DT<int> GetBorderSize(ZControlType::Enum, bool) override { return {}; }
};

// A stand-alone control for the arguments the manager ignores.
struct TestControl : ZControl {};

ZStringAndHashT<24> Key(const char* name) { return ZStringAndHashT<24>(ZStringT<60>(name)); }

std::string Attribute(const ZXmlItem& item, const char* name) {
  return item.HasAttribute(Key(name)) ? Narrow(item.GetAttribute().GetString()) : "(absent)";
}

std::string Hex(const ZColor& c) { return Narrow(c.GetString()); }

ZXmlItem Preset(std::initializer_list<std::pair<const char*, const char*>> attributes) {
  ZXmlItem item(ZStringT<60>("preset"));
  for (const auto& [name, value] : attributes) item.SetAttribute(Key(name), ZVariant(ZStringT<60>(value)));
  return item;
}

// Writes a scheme library file for the style name with the given body.
void WriteLibrary(const char* styleName, const std::string& body) {
  ZStringT<60> file("StyleSettings_");
  file << ZStringT<60>(styleName) << ZStringT<60>(".presets");
  std::ofstream(Narrow(ZModuleDataFolders::GetDataPath_File_User_RootLevel(file, 0)), std::ios::binary) << body;
}

std::string XmlOf(const ZXmlItem& item) {
  ZMemoryStream xml;
  item.SaveXML(xml, 0, 0);
  const std::string text = Contents(xml);
  return text.substr(text.find('<', text.find("?>") == std::string::npos ? 0 : text.find("?>")));
}

// Settings asking for scheme index of style "Neon" (named with noise).
ZXmlItem SchemeSettings(const char* index) {
  ZXmlItem s(ZStringT<60>("StyleConfiguration"));
  s.SetAttribute(Key("SetDefaultColors"), ZVariant(1));
  s.SetAttribute(Key("ColorScheme"), ZVariant(ZStringT<60>(index)));
  s.SetAttribute(Key("Style"), ZVariant(ZStringT<60>("Ne o-n")));
  s.SetAttribute(Key("InvertColors"), ZVariant(1));
  s.SetAttribute(Key("MainColor0"), ZVariant(ZStringT<60>("010203FF")));
  return s;
}

TEST(StyleColorSchemes, TheLibraryIsNamedAfterTheStyleNameWithoutBlanksOrPunctuation) {
  ZBaseStylePresetManager manager;
  EXPECT_EQ(Narrow(manager.Name), "StyleSettings");
  EXPECT_EQ(manager.Owner, static_cast<ZPresetBase*>(&manager));
  EXPECT_EQ(manager.Style, nullptr);
  EXPECT_EQ(manager.SwatchWidth, 24);
  EXPECT_EQ(manager.SwatchHeight, 24);

  const struct {
    const char* name;
    const char* cleaned;
  } cases[] = {{"Dark Neon 2", "DarkNeon2"}, {"", ""}, {"- _.", ""}, {"Blue", "Blue"}};
  for (const auto& c : cases) {
    ZStringT<60> name(c.name);
    manager.SetStyleName(name);
    EXPECT_EQ(Narrow(name), c.cleaned) << c.name;
    EXPECT_EQ(Narrow(manager.Name), std::string("StyleSettings_") + c.cleaned) << c.name;
  }
  EXPECT_EQ(Narrow(manager.GetPresetFilePath()),
            Narrow(ZModuleDataFolders::GetDataPath_File_User_RootLevel(ZStringT<60>("StyleSettings_Blue.presets"), 0)));

  // A new name drops the loaded library.
  manager.Library.AddChild(new ZXmlItem(ZStringT<60>("preset")));
  ZStringT<60> other("Other");
  manager.SetStyleName(other);
  EXPECT_EQ(manager.Library.GetChildren().GetCount(), 0);
}

TEST(StyleColorSchemes, ASavedSchemeLoadsIntoAnotherStyleDirectlyAndThroughItsSettings) {
  TestStyle source;
  const ZColor configured[5] = {ZColor(0x10, 0x20, 0x30, 0xFF), ZColor(1, 2, 3, 4), ZColor(0xFF, 0xEE, 0xDD, 0xCC),
                                ZColor(0, 0x7F, 0x7D, 0xFF), ZColor(0x7F, 0, 0, 0)};
  for (int i = 0; i < 5; ++i) {
    source.ConfiguredMainColors[i] = configured[i];
    source.MainColors[i] = ZColor(9, 9, 9, 9);  // the inverted forms are never saved
  }
  source.InvertColors = 1;
  source.UpperCase = 0;

  ZBaseStylePresetManager manager;
  TestControl control;
  ZXmlItem scheme(ZStringT<60>("preset"));
  scheme.SetAttribute(Key("name"), ZVariant(ZStringT<60>("Ocean")));
  EXPECT_FALSE(manager.SavePreset(scheme, 0, control, 0, ZStringT<60>()));  // no style yet
  EXPECT_EQ(Attribute(scheme, "MainColor0"), "(absent)");
  manager.Style = &source;
  EXPECT_TRUE(manager.SavePreset(scheme, 0, control, 0, ZStringT<60>()));
  const char* const expected[5] = {"102030FF", "01020304", "FFEEDDCC", "007F7DFF", "7F000000"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Attribute(scheme, ("MainColor" + std::to_string(i)).c_str()), expected[i]);
  EXPECT_EQ(Attribute(scheme, "InvertColors"), "1");
  EXPECT_EQ(Attribute(scheme, "EnableUpperCase"), "0");

  // Directly: both colour sets and both flags of the other style.
  TestStyle target;
  target.UpperCase = 1;
  manager.Style = &target;
  EXPECT_TRUE(manager.ZBaseStylePresetManagerBase::LoadPreset(scheme, nullptr));
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(target.MainColors[i], configured[i]) << i;
    EXPECT_EQ(target.ConfiguredMainColors[i], configured[i]) << i;
  }
  EXPECT_EQ(target.InvertColors, 1);
  EXPECT_EQ(target.UpperCase, 0);

  // Through the settings: the second scheme of the "Neon" library.
  WriteLibrary("Neon", "<x>" + XmlOf(Preset({{"name", "First"}, {"MainColor0", "000000FF"}})) + XmlOf(scheme) +
                           "</x>");
  TestStyle configuredStyle;
  ZXmlItem settings = SchemeSettings("1");
  configuredStyle.LoadConfiguration(settings);
  ZXmlItem& root = *configuredStyle.GetResources();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Attribute(root, ("MainColor" + std::to_string(i)).c_str()), expected[i]);
  EXPECT_EQ(Attribute(root, "InvertColors"), "1");
  EXPECT_EQ(Attribute(root, "EnableUpperCase"), "0");
  EXPECT_EQ(configuredStyle.ColorScheme, 1);
}

TEST(StyleColorSchemes, MissingAttributesOfASchemeTakeTheirDefaults) {
  TestStyle style;
  style.InvertColors = 1;
  style.UpperCase = 0;
  ZBaseStylePresetManager manager;
  ZXmlItem empty = Preset({});
  EXPECT_FALSE(manager.ZBaseStylePresetManagerBase::LoadPreset(empty, nullptr));  // no style yet
  EXPECT_EQ(style.InvertColors, 1);
  manager.Style = &style;
  EXPECT_TRUE(manager.ZBaseStylePresetManagerBase::LoadPreset(empty, nullptr));
  EXPECT_EQ(style.InvertColors, 0);
  EXPECT_EQ(style.UpperCase, 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Hex(style.MainColors[i]), "7F7F7FFF");
  EXPECT_EQ(Hex(style.ConfiguredMainColors[4]), "7F7F7F00");

  // The flags are read as integers into the 8-bit fields.
  ZXmlItem flags = Preset({{"InvertColors", "257"}, {"EnableUpperCase", "0"}, {"MainColor3", "102030"}});
  manager.ZBaseStylePresetManagerBase::LoadPreset(flags, nullptr);
  EXPECT_EQ(style.InvertColors, 1);
  EXPECT_EQ(style.UpperCase, 0);
  EXPECT_EQ(Hex(style.MainColors[3]), "102030FF");
  EXPECT_EQ(Hex(style.MainColors[4]), "10203000");  // a missing colour 4 is colour 3 made transparent
}

TEST(StyleColorSchemes, ThePreviewShowsFiveSwatchesWithoutTouchingTheStyle) {
  TestStyle style;
  style.MainColors[0] = style.ConfiguredMainColors[0] = ZColor(1, 1, 1, 1);
  ZBaseStylePresetManager manager;
  manager.Style = &style;
  EXPECT_TRUE(manager.IsPresetContentNeedData());
  TestControl control;

  ZXmlItem scheme = Preset({{"MainColor0", "11223380"}});
  ZContent content;
  EXPECT_TRUE(manager.GetPresetContent(scheme, content, control));
  auto* bitmap = dynamic_cast<ZBitmap*>(content.GetData().OwnedImage.get());
  ASSERT_NE(bitmap, nullptr);
  ASSERT_EQ(bitmap->GetWidth(), 120);
  ASSERT_EQ(bitmap->GetHeight(), 24);
  const struct {
    int x;
    const char* colour;
  } cells[] = {{0, "11223380"}, {23, "11223380"}, {24, "7F7F7FFF"}, {71, "7F7F7FFF"}, {95, "7F7F7FFF"},
               {96, "7F7F7F00"}, {119, "7F7F7F00"}};
  for (const auto& c : cells)
    for (int y : {0, 23}) EXPECT_EQ(Hex(bitmap->At(c.x, y)), c.colour) << c.x << "," << y;
  EXPECT_EQ(Hex(style.MainColors[0]), "01010101");
  EXPECT_EQ(Hex(style.ConfiguredMainColors[0]), "01010101");

  // Other swatch sizes; a shared content is copied before it takes the image.
  manager.SwatchWidth = 2;
  manager.SwatchHeight = 3;
  ZContent shared = content;
  ZXmlItem full = Preset({{"MainColor0", "000000FF"}, {"MainColor1", "010101FE"}, {"MainColor2", "020202FD"},
                          {"MainColor3", "030303FC"}, {"MainColor4", "040404FB"}});
  manager.GetPresetContent(full, shared, control);
  auto* small = dynamic_cast<ZBitmap*>(shared.GetData().OwnedImage.get());
  ASSERT_NE(small, nullptr);
  ASSERT_EQ(small->GetWidth(), 10);
  ASSERT_EQ(small->GetHeight(), 3);
  for (int x = 0; x < 10; ++x) EXPECT_EQ(small->At(x, 2).R, x / 2) << x;
  EXPECT_EQ(dynamic_cast<ZBitmap*>(content.GetData().OwnedImage.get()), bitmap);
}

TEST(StyleColorSchemes, AMissingOrDamagedSchemeLeavesTheDocumentColours) {
  const struct {
    const char* what;
    std::string library;
    const char* index;
  } cases[] = {
      {"no library", "", "0"},
      {"index past the last scheme", "<x><preset MainColor0=\"AABBCCFF\"/></x>", "1"},
      {"negative index", "<x><preset MainColor0=\"AABBCCFF\"/></x>", "-1"},
      {"damaged file", "<x><preset MainColor0=\"AABBCCFF\"", "0"},
      {"damaged compressed scheme", "<x><preset compressed=\"1\">@@not-base64@@</preset></x>", "0"},
      {"not a document", std::string("\x00\x01\xFF garbage", 11), "0"},
  };
  for (const auto& c : cases) {
    if (!c.library.empty()) WriteLibrary("Neon", c.library);
    TestStyle style;
    ZXmlItem& root = *style.GetResources();
    root.SetAttribute(Key("MainColor0"), ZVariant(ZStringT<60>("617C8AFF")));
    ZXmlItem settings = SchemeSettings(c.index);
    style.LoadConfiguration(settings);
    EXPECT_EQ(Attribute(settings, "MainColor0"), "(absent)") << c.what;
    EXPECT_EQ(Attribute(settings, "InvertColors"), "(absent)") << c.what;
    EXPECT_EQ(Attribute(root, "MainColor0"), "617C8AFF") << c.what;
    EXPECT_EQ(Attribute(root, "InvertColors"), "0") << c.what;
  }
  // The hook itself reports the missing scheme.
  ZXmlItem out(ZStringT<60>("preset"));
  EXPECT_EQ(CatchZ([&] { ZBaseStylePresetManager::LoadColorScheme(ZStringT<60>("StyleSettings_None"), 0, out); }),
            (ZCaught{"Preset hasn't been found.", 0}));
}

}  // namespace
}  // namespace ZBaseStylePresetManagerTests

// The module's user interface: the roads that build its style (a given
// style, the embedded style library, the settings files, the caller's
// defaults), the failure report, and the settings files it writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "appkit/NSApplication.h"
#include "core/ZGlobals.h"
#include "data/ZFile.h"
#include "gui/ZControl.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZMessageBoxRecorder.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZRecordingStyle.h"
#include "support/ZStreamTest.h"

namespace ZWindowsModuleTests {

// A module with a name, so its own settings file differs from the shared one.
class NamedModule : public ZWindowsModule {
public:
  NamedModule() { SetName(ZStringT<60>("Vandrell")); }
};

// std::filesystem::remove returns false without throwing when the file is already absent, so a
// case may clear a path it never wrote.
static void Remove(const ZStringT<60>& path) { std::filesystem::remove(Narrow(path)); }

class ModuleStyleBase : public ::testing::Test {
protected:
  // The recording factory replaces the global one so every style the module makes can be inspected
  // and counted. Living is static and must start at zero for each test's closing checks. Both
  // default attributes reappear later, as DocumentColor and ConfiguredName on the style or in
  // saved settings.
  void SetUp() override {
    NSApplication::sharedApplication()->resetForTesting();
    Saved = ZWindows::MakeStyle;
    ZWindows::MakeStyle = &ZRecordingStyle::Make;
    ZRecordingStyle::Living = 0;
    ZGlobalsInstance.Initialize();  // the embedded resource library
    Defaults.SetAttribute(ZStringAndHashT<24>("MainColor0"), ZVariant(ZStringT<60>("112233FF")));
    Defaults.SetAttribute(ZStringAndHashT<24>("Name"), ZVariant(ZStringT<60>("FromDefaults")));
  }
  // The factory pointer and both failure switches are static, so they are put back here; otherwise
  // one test would change the style road of every later one.
  void TearDown() override {
    ZWindows::MakeStyle = Saved;
    ZRecordingStyle::FailLibrary = false;
    ZRecordingStyle::FailInitialize = false;
  }
  // The cast holds only while the style came from the recording factory or is a given
  // ZRecordingStyle; callers assert DefaultStyle is non-null first.
  ZRecordingStyle& StyleOf(ZWindowsModule& module) { return *static_cast<ZRecordingStyle*>(module.DefaultStyle); }
  // Writes a one-element StyleConfiguration holding only a Name, so ConfiguredName shows which
  // file configured a style. The temporary stream is flushed and closed at the end of the
  // statement, before the module reads the file.
  static void WriteSettings(const ZStringT<60>& path, const char* name) {
    std::ofstream(Narrow(path), std::ios::binary) << "<StyleConfiguration Name=\"" << name << "\"/>";
  }
  ZStyle* (*Saved)() = nullptr;
  ZXmlItem Defaults{ZStringT<60>("D")};
};

// A missing attribute comes back as the text (absent), so absence compares like any other value.
static std::string Attribute(const ZXmlItem& item, const char* name) {
  return Narrow(item.GetAttribute(ZStringAndHashT<24>{ZStringT<60>(name)}, ZStringT<60>("(absent)")));
}

class ModuleStyle : public ModuleStyleBase {};

TEST_F(ModuleStyle, TheEmbeddedLibraryTakesTheDefaultsAndTheSettingsFileIsNeverRead) {
  NamedModule module;
  WriteSettings(module.GetStyleSettingsPath(true), "FromFile");
  module.InitZWindows(&Defaults, nullptr, nullptr);
  ASSERT_NE(module.DefaultStyle, nullptr);
  // One library taken and no configuration loaded: the library road succeeded, so the file written
  // above with Name FromFile was never loaded. RefCount 1 is the module's own reference.
  EXPECT_EQ(StyleOf(module).LibrariesTaken, 1);
  EXPECT_EQ(StyleOf(module).DocumentColor, "112233FF");  // over the document's own
  EXPECT_EQ(StyleOf(module).ConfigurationsLoaded, 0);
  EXPECT_EQ(StyleOf(module).Module, &module);
  EXPECT_EQ(StyleOf(module).RefCount, 1);
  // A second call keeps root control and style.
  ZControl* root = &module.GetRootControl();
  ZStyle* style = module.DefaultStyle;
  module.InitZWindows(&Defaults, nullptr, nullptr);
  EXPECT_EQ(&module.GetRootControl(), root);
  EXPECT_EQ(module.DefaultStyle, style);
  module.CloseZWindows();
  EXPECT_EQ(ZRecordingStyle::Living, 0);
  module.CloseZWindows();  // again: nothing
}

// The embedded library unusable: the settings files, then the defaults.
TEST_F(ModuleStyle, WithoutTheEmbeddedStyleTheSettingsFilesAndDefaultsDecide) {
  ZRecordingStyle::FailLibrary = true;
  struct Case {
    const char* name;
    bool own, shared;
    const char* configured;
    int origin;
  };
  // SettingsOrigin traces the road. It is 1 when the module's own file loads and its Name Own
  // survives. It is 0 when only the shared file loads, and the defaults' FromDefaults overwrites
  // its Shared. It is -1 when neither file exists and the defaults alone configure the style.
  for (const Case& c : {Case{"own file", true, true, "Own", 1}, Case{"shared only", false, true, "FromDefaults", 0},
                        Case{"no file", false, false, "FromDefaults", -1}}) {
    SCOPED_TRACE(c.name);
    NamedModule module;
    Remove(module.GetStyleSettingsPath(true));
    Remove(module.GetStyleSettingsPath(false));
    if (c.own) WriteSettings(module.GetStyleSettingsPath(true), "Own");
    if (c.shared) WriteSettings(module.GetStyleSettingsPath(false), "Shared");
    module.InitZWindows(&Defaults, nullptr, nullptr);
    ASSERT_NE(module.DefaultStyle, nullptr);
    EXPECT_EQ(StyleOf(module).ConfiguredName, c.configured);  // the defaults merge over the shared file
    EXPECT_EQ(module.SettingsOrigin, c.origin);
  }
}

TEST_F(ModuleStyle, AFailedLoadIsWrittenBackWhenAsked) {
  ZRecordingStyle::FailLibrary = true;
  NamedModule module;
  // With no file the load counts as failed (origin -1), and this flag makes InitZWindows write the
  // module's own settings file from what it built.
  module.SaveAfterFailedLoad = true;
  Remove(module.GetStyleSettingsPath(true));
  module.InitZWindows(&Defaults, nullptr, nullptr);
  EXPECT_EQ(module.SettingsOrigin, -1);
  EXPECT_TRUE(ZFile::Exists(module.GetStyleSettingsPath(true)));
  EXPECT_TRUE(module.SaveAfterFailedLoad);  // cleared only by a completed load
}

TEST_F(ModuleStyle, AGivenStyleBecomesTheModulesAndIsReleasedOnClose) {
  // The test does not delete this style. The module takes it with one reference, and leaving the
  // block destroys the module and releases it; Living 0 shows that release deleted it.
  auto* given = new ZRecordingStyle;
  {
    NamedModule module;
    module.InitZWindows(nullptr, given, nullptr);
    EXPECT_EQ(module.DefaultStyle, given);
    EXPECT_EQ(given->RefCount, 1);
    EXPECT_EQ(given->Module, &module);
  }
  EXPECT_EQ(ZRecordingStyle::Living, 0);
}

TEST_F(ModuleStyle, AFailureIsShownAndLeavesNoRootControlOrStyle) {
  ZRecordingStyle::FailInitialize = true;
  ZMessageBoxRecorder boxes;
  NamedModule module;
  // The exception still reaches the caller after the message box, which wraps its message in a
  // fixed text; the failed style is deleted rather than kept as DefaultStyle.
  EXPECT_EQ(CatchZ([&] { module.InitZWindows(&Defaults, nullptr, nullptr); }).Message, "No fonts.");
  ASSERT_EQ(boxes.GetCount(), 1u);
  EXPECT_EQ(boxes.GetTexts()[0], "Could not initialize the GUI subsystem.\n\nError: No fonts.");
  EXPECT_EQ(module.DefaultStyle, nullptr);
  EXPECT_EQ(ZRecordingStyle::Living, 0);
}

TEST_F(ModuleStyle, SettingsAreWrittenToTheChosenFile) {
  NamedModule module;
  module.InitZWindows(&Defaults, nullptr, nullptr);
  const ZStringT<60> own = module.GetStyleSettingsPath(true), shared = module.GetStyleSettingsPath(false);
  EXPECT_NE(Narrow(own), Narrow(shared));
  Remove(own);
  Remove(shared);
  // Argument 0 writes only the shared path; -1 writes the module's own path, whose read-back holds
  // a StyleConfiguration element with the defaults' MainColor0.
  module.SaveStyleSettings(0);
  EXPECT_TRUE(ZFile::Exists(shared));
  EXPECT_FALSE(ZFile::Exists(own));
  module.SaveStyleSettings(-1);  // the per-module flag is set
  ZXmlItem read(ZStringT<60>("x"));
  read.Load(own);
  EXPECT_EQ(Narrow(read.Name), "StyleConfiguration");
  EXPECT_EQ(Narrow(read.GetAttribute(ZStringAndHashT<24>("MainColor0"), ZStringT<60>())), "112233FF");
}

}  // namespace ZWindowsModuleTests

namespace ZWindowsModuleFitTests {
namespace {

// A window whose minimal size is 1000 x 700 standard units.
class Sized : public ZControl {
public:
  explicit Sized(ZControl* parent) : ZControl(*parent, ZStringT<60>("Sized")) {}
  // Converting the base through the main style makes the minimal size follow the style's Resize
  // setting.
  void DetectMinimalSize() override {
    ZStyle* style = GetMainStyle();
    MinSize = ZVector2DT<int>(style->ConvertStandardX(Base.x), style->ConvertStandardY(Base.y));
  }
  ZVector2DT<int> Base{1000, 700};
};

class WindowFit : public ZWindowsModuleTests::ModuleStyleBase {};
using ZWindowsModuleTests::Attribute;

// Resize steps down by 0.2 while the window is too big. At 1.4 with width 1000 it is retried at
// 1.2 and 1.0 and fits, saving Resize 1. Width 2000 fits at no step, so Resize returns to 1 and
// Style becomes Neon. A start of 0.5 is already below the steps, so Resize stays 0.5 and only the
// style changes.
TEST_F(WindowFit, TheStyleShrinksInFifthsThenFallsBackToNeon) {
  struct Case {
    const char* name;
    double resize;
    int width;
    bool fits;
    const char* finalResize;
    const char* style;
  };
  // On a 1280 x 800 screen with 50 units kept free below.
  for (const Case& c : {Case{"fits already", 1.0, 1000, true, "1", "(absent)"},
                        Case{"1.4 tries 1.2 and 1.0", 1.4, 1000, true, "1", "(absent)"},
                        Case{"never fits", 1.4, 2000, false, "1", "Neon"},
                        Case{"below the lowest step", 0.5, 3000, false, "0.5", "Neon"}}) {
    SCOPED_TRACE(c.name);
    ZWindowsModuleTests::NamedModule module;
    ZRecordingWindowSystem system;
    std::filesystem::remove(Narrow(module.GetStyleSettingsPath(true)));
    Defaults.SetAttribute(ZStringAndHashT<24>("Resize"), ZVariant(c.resize));
    module.InitZWindows(&Defaults, nullptr, nullptr);
    Sized window(&module.GetRootControl());
    window.Base.x = c.width;
    EXPECT_EQ(module.EnsureWindowFitsTheScreen(window, true, ZVector2DT<int>(0, 50)), c.fits);
    ZXmlItem settings(ZStringT<60>("S"));
    module.SaveStyleSettings(settings);
    EXPECT_EQ(Attribute(settings, "Resize"), c.finalResize);
    EXPECT_EQ(Attribute(settings, "Style"), c.style);
    // The own settings file is written only when a shrink succeeded; an unchanged 1.0 or a failed
    // fit leaves none.
    EXPECT_EQ(std::filesystem::exists(Narrow(module.GetStyleSettingsPath(true))), c.fits && c.resize != 1.0);
  }
  // With this static switch set, the fit reports true even for a module never given InitZWindows.
  // It is cleared at once so later tests see the usual check.
  ZWindows::AllowWindowsBiggerThanScreen = true;
  ZWindowsModuleTests::NamedModule module;
  Sized window(&module.GetRootControl());
  EXPECT_TRUE(module.EnsureWindowFitsTheScreen(window, true, ZVector2DT<int>(0, 50)));
  ZWindows::AllowWindowsBiggerThanScreen = false;
}

}  // namespace
}  // namespace ZWindowsModuleFitTests

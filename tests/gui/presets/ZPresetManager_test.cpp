// The preset library of a manager: its file, its listing order, and the
// extraction of stored presets (compressed or not) with shared attributes.
#include "gui/presets/ZPresetManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/ZFile.h"
#include "data/ZMemoryStream.h"
#include "data/ZModuleDataFolders.h"
#include "data/ZPathFormat.h"
#include "gui/ZCaptionButton.h"
#include "gui/ZControl.h"
#include "support/ZScopedEnvironment.h"
#include "support/ZStreamTest.h"

namespace ZPresetManagerTests {
namespace {

class Owner : public ZPresetBase {};

// Records what it is asked to load.
class LoadingOwner : public ZPresetBase {
public:
  bool LoadPreset(ZXmlItem& item, ZControl* control) override {
    Loaded.push_back(Narrow(item.GetAttribute(ZStringAndHashT<24>{ZStringT<60>("name")}, ZStringT<60>())));
    Controls.push_back(control);
    return true;
  }
  std::vector<std::string> Loaded;
  std::vector<ZControl*> Controls;
};

// A stand-alone control.
struct TestControl : ZControl {};

struct ChangeLog : ZEventTarget {
  std::vector<ZControl*> Senders;
  void OnChange(ZOnNotifyParams& p) { Senders.push_back(p.Control); }
};

std::string Attribute(const ZXmlItem& item, const char* name) {
  return Narrow(item.GetAttribute(ZStringAndHashT<24>{ZStringT<60>(name)}, ZStringT<60>("(absent)")));
}

// A "preset" item compressed as the library stores it.
std::string CompressedPreset(const char* name, const char* colour) {
  ZXmlItem preset(ZStringT<60>("preset"));
  preset.SetAttribute(ZStringAndHashT<24>("name"), ZVariant(ZStringT<60>(name)));
  preset.SetAttribute(ZStringAndHashT<24>("MainColor0"), ZVariant(ZStringT<60>(colour)));
  ZMemoryStream zbx;
  preset.SaveZBX(zbx, 0);
  ZXmlItem outer(ZStringT<60>("preset"));
  outer.SetAttribute(ZStringAndHashT<24>("name"), ZVariant(ZStringT<60>(name)));
  outer.SetAttribute(ZStringAndHashT<24>("compressed"), ZVariant(char(1)));
  outer.SetValue(zbx.GetData(), zbx.GetSize(), 1);
  ZMemoryStream xml;
  outer.SaveXML(xml, 0, 0);
  return Contents(xml);
}

TEST(PresetManager, TheLibraryIsListedRootFirstThenFoldersByNameAndExtracted) {
  Owner owner;
  ZPresetManager manager;
  manager.Initialize(owner, ZStringT<60>("StyleSettings_Neon"), nullptr, ZStringT<60>());
  const ZStringT<60> path = manager.GetPresetFilePath();
  EXPECT_EQ(Narrow(path), Narrow(ZModuleDataFolders::GetDataPath_File_User_RootLevel(
                              ZStringT<60>("StyleSettings_Neon.presets"), 0)));
  std::string compressed = CompressedPreset("Packed", "445566FF");
  compressed = compressed.substr(compressed.find("<preset"));
  std::ofstream(Narrow(path), std::ios::binary)
      << "<x><Directory Name=\"b\" SharedAttribute0=\"fromFolder\">" << compressed << "</Directory>"
      << "<Directory Name=\"A\"><preset name=\"InA\" SharedAttribute0=\"own\"/></Directory>"
      << "<preset name=\"Root\" MainColor0=\"112233FF\"/></x>";

  ZPresetManager::Lister lister(manager);
  lister.Refresh();
  ASSERT_EQ(lister.GetCount(), 3);
  ZXmlItem out(ZStringT<60>("out"));
  lister.GetItemExtracted(0, out);
  EXPECT_EQ(Attribute(out, "name"), "Root");
  EXPECT_EQ(Attribute(out, "MainColor0"), "112233FF");
  lister.GetItemExtracted(1, out);
  EXPECT_EQ(Attribute(out, "SharedAttribute0"), "own");
  lister.GetItemExtracted(2, out);
  EXPECT_EQ(Attribute(out, "name"), "Packed");
  EXPECT_EQ(Attribute(out, "MainColor0"), "445566FF");  // from the compressed form
  EXPECT_EQ(Attribute(out, "SharedAttribute0"), "fromFolder");
  for (int index : {-1, 3})
    EXPECT_EQ(CatchZ([&] { lister.GetItemExtracted(index, out); }), (ZCaught{"Preset hasn't been found.", 0}));
}

TEST(PresetManager, AMissingOrDamagedLibraryListsNothingAndARenameDropsTheLoadedOne) {
  Owner owner;
  ZPresetManager manager;
  manager.Initialize(owner, ZStringT<60>("Missing"), nullptr, ZStringT<60>());
  ZPresetManager::Lister lister(manager);
  lister.Refresh();
  EXPECT_EQ(lister.GetCount(), 0);

  manager.Initialize(owner, ZStringT<60>("Damaged"), nullptr, ZStringT<60>());
  std::ofstream(Narrow(manager.GetPresetFilePath()), std::ios::binary) << "<x><preset name=\"a\"/><unclosed";
  lister.Refresh();
  EXPECT_LE(lister.GetCount(), 1);

  manager.Library.AddChild(new ZXmlItem(ZStringT<60>("preset")));
  manager.Initialize(owner, ZStringT<60>("Other"), nullptr, ZStringT<60>());
  EXPECT_EQ(manager.Library.GetChildren().GetCount(), 0);
}


// A library file the way another instance or an older version left it.
void WriteFile(const ZStringT<60>& path, const std::string& text) {
  std::ofstream(Narrow(path), std::ios::binary | std::ios::trunc) << text;
}

std::string ReadFile(const ZStringT<60>& path) {
  std::ifstream in(Narrow(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names of the root's presets and folders in document order, folders
// as "[name]".
std::string Outline(const ZXmlItem& root) {
  std::string out;
  for (const ZXmlItem* c = root.GetChildren().GetFirst(); c; c = c->GetNext()) {
    if (!out.empty()) out += " ";
    if (Narrow(c->Name) == "Directory")
      out += "[" + Attribute(*c, "Name") + ": " + Outline(*c) + "]";
    else
      out += Attribute(*c, "name");
  }
  return out;
}

TEST(PresetManager, AnUnchangedFileIsNotReadAgainAChangedOneIs) {
  Owner owner;
  ZPresetManager manager;
  manager.Initialize(owner, ZStringT<60>("Shapes"), nullptr, ZStringT<60>());
  const ZStringT<60> path = manager.GetPresetFilePath();
  WriteFile(path, "<Shapespresets><preset name=\"a\" compressed=\"1\"/></Shapespresets>");
  manager.LoadXML();
  EXPECT_EQ(Outline(manager.Library), "a");
  EXPECT_EQ(manager.LoadedSize, ZFile::GetFileSize(path));

  // What this manager holds stays while the file keeps its size and time.
  manager.Library.GetChildren().GetFirst()->SetAttribute(ZStringAndHashT<24>("name"), ZVariant(ZStringT<60>("b")));
  manager.LoadXML();
  EXPECT_EQ(Outline(manager.Library), "b");

  // Another instance rewrote the file.
  WriteFile(path, "<Shapespresets><preset name=\"c\" compressed=\"1\"/><preset name=\"d\" compressed=\"1\"/>"
                  "</Shapespresets>");
  manager.LoadXML();
  EXPECT_EQ(Outline(manager.Library), "c d");

  // Forced, the file is read whatever its size and time.
  manager.Library.GetChildren().GetFirst()->SetAttribute(ZStringAndHashT<24>("name"), ZVariant(ZStringT<60>("x")));
  manager.LoadXMLForced();
  EXPECT_EQ(Outline(manager.Library), "c d");
}

class PresetFallbacks : public ::testing::Test {
protected:
  // The all-users folder inside this test's home.
  void SetUp() override {
    Global = std::string(std::getenv("HOME")) + "/global";
    Environment.Set("XDG_DATA_DIRS", Global);
    ZFile::SystemPath::ResetForTesting();
  }
  std::string Global;
  ZScopedEnvironment Environment;
  Owner Object;
};

TEST_F(PresetFallbacks, AMissingFileIsReadFromTheOlderNameThenFromAllUsersAndNothingIsWritten) {
  struct Case {
    bool older, global;
    std::string outline;
  };
  const Case cases[] = {{true, true, "older"}, {false, true, "global"}, {false, false, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outline);
    ZPresetManager manager;
    manager.Initialize(Object, ZStringT<60>("zenvelope"), nullptr, ZStringT<60>());
    const ZStringT<60> older = manager.GetPresetFilePathPrev(), global = manager.GetPresetFilePath(true);
    EXPECT_EQ(Narrow(manager.GetPresetFileNamePrev()), "zenvelopepresets.xml");
    EXPECT_EQ(Narrow(global).rfind(Global + "/", 0), 0u);
    EXPECT_EQ(Narrow(ZPathFormat<0>::ExtractFileName(global)), "zenvelope.presets");
    std::remove(Narrow(older).c_str());
    std::remove(Narrow(global).c_str());
    if (c.older) WriteFile(older, "<zenvelopepresets><preset name=\"older\"/></zenvelopepresets>");
    if (c.global) WriteFile(global, "<zenvelopepresets><preset name=\"global\"/></zenvelopepresets>");
    manager.LoadXML();
    EXPECT_EQ(Outline(manager.Library), c.outline);
    if (c.outline.empty()) {
      EXPECT_EQ(Narrow(manager.Library.Name), "zenvelopepresets");
    }
    EXPECT_TRUE(manager.Library.GetFlags() & 1);
    EXPECT_FALSE(ZFile::Exists(manager.GetPresetFilePath()));
  }
}

TEST_F(PresetFallbacks, AnExplicitPathHasNoOlderFileAndIsItsOwnAllUsersFile) {
  ZPresetManager manager;
  const ZStringT<60> path((std::string(std::getenv("HOME")) + "/mine/Library.presets").c_str());
  manager.Initialize(Object, ZStringT<60>("zenvelope"), nullptr, path);
  EXPECT_EQ(Narrow(manager.GetPresetFileName()), "Library.presets");
  EXPECT_EQ(Narrow(manager.GetPresetFilePathPrev()), "");
  EXPECT_EQ(Narrow(manager.GetPresetFilePath(true)), Narrow(path));
  WriteFile(ZModuleDataFolders::GetDataPath_File_User_RootLevel(ZStringT<60>("zenvelopepresets.xml"), 0),
            "<zenvelopepresets><preset name=\"older\"/></zenvelopepresets>");
  manager.LoadXML();
  EXPECT_EQ(Outline(manager.Library), "");
}

TEST(PresetManager, AReadLibraryIsCompactedAndWrittenBackWhenThatChangedIt) {
  Owner owner;
  ZPresetManager manager;
  manager.Initialize(owner, ZStringT<60>("Shapes"), nullptr, ZStringT<60>());
  const ZStringT<60> path = manager.GetPresetFilePath();
  WriteFile(path,
            "<Shapespresets>"
            "<preset name=\"Warm\" info=\"soft\" Favourite=\"1\" ExchangeIndex=\"7\" Level=\"3\"><curve x=\"1\"/></preset>"
            "<preset/>"
            "<Directory Name=\"ONLINE EXCHANGE\"><preset name=\"e1\"/>"
            "<Directory Name=\"u\"><preset name=\"e2\"/><Directory Name=\"deep\"><preset name=\"e3\"/></Directory></Directory>"
            "<preset name=\"e4\"/><Directory Name=\"v\"><preset name=\"e5\"/></Directory></Directory>"
            "</Shapespresets>");
  manager.LoadXML();
  // The first nested folder's presets and folders move to the end, so a
  // folder inside it is flattened after the later ones.
  EXPECT_EQ(Outline(manager.Library), "Warm [ONLINE EXCHANGE: e1 e4 e2 e5 e3]");

  const ZXmlItem& warm = *manager.Library.GetChildren().GetFirst();
  EXPECT_EQ(Attribute(warm, "info"), "soft");
  EXPECT_EQ(Attribute(warm, "compressed"), "1");
  EXPECT_EQ(Attribute(warm, "Favourite"), "1");
  EXPECT_EQ(Attribute(warm, "ExchangeIndex"), "0");
  EXPECT_EQ(Attribute(warm, "Level"), "(absent)");
  EXPECT_EQ(warm.GetChildren().GetCount(), 0);
  ZXmlItem out(ZStringT<60>("out"));
  ZPresetManager::LoadPresetXML(warm, out);
  EXPECT_EQ(Attribute(out, "ExchangeIndex"), "7");
  EXPECT_EQ(Attribute(out, "Level"), "3");
  ASSERT_NE(out.GetChildren().GetFirst(), nullptr);
  EXPECT_EQ(Attribute(*out.GetChildren().GetFirst(), "x"), "1");

  // The file now holds the compacted library; read anew it needs nothing.
  ZXmlItem stored(ZStringT<60>("stored"));
  stored.Load(path);
  EXPECT_EQ(Outline(stored), "Warm [ONLINE EXCHANGE: e1 e4 e2 e5 e3]");
  EXPECT_EQ(ZPresetManager::Compress(stored), 0);
}

TEST(PresetManager, AnUnnamedPresetWithContentStopsTheCompaction) {
  Owner owner;
  ZPresetManager manager;
  manager.Initialize(owner, ZStringT<60>("Shapes"), nullptr, ZStringT<60>());
  const ZStringT<60> path = manager.GetPresetFilePath();
  const std::string text = "<Shapespresets><preset name=\"a\" Level=\"1\"/><preset Level=\"2\"/>"
                           "<preset name=\"b\" Level=\"3\"/></Shapespresets>";
  WriteFile(path, text);
  manager.LoadXML();
  EXPECT_EQ(ReadFile(path), text);  // not rewritten
  const ZXmlItem& a = *manager.Library.GetChildren().GetFirst();
  EXPECT_EQ(Attribute(a, "compressed"), "1");  // compressed before the walk stopped
  EXPECT_EQ(Attribute(*a.GetNext()->GetNext(), "Level"), "3");
}

TEST(PresetManager, ALoadByIndexAppliesThePresetToTheObjectThenExecutesTheChange) {
  LoadingOwner owner;
  TestControl control;
  ZPresetManager manager;
  manager.Initialize(owner, ZStringT<60>("LoadByIndex"), &control, ZStringT<60>());
  std::ofstream(Narrow(manager.GetPresetFilePath()), std::ios::binary)
      << "<x><Directory Name=\"f\"><preset name=\"Deep\"/></Directory><preset name=\"Top\"/></x>";
  ChangeLog log;
  manager.OnChange.Add(&log, &ChangeLog::OnChange);

  manager.LoadPresetByIndex(1);
  manager.LoadPresetByIndex(0);
  EXPECT_EQ(owner.Loaded, (std::vector<std::string>{"Deep", "Top"}));
  EXPECT_EQ(owner.Controls, (std::vector<ZControl*>{&control, &control}));
  EXPECT_EQ(log.Senders, (std::vector<ZControl*>{&control, &control}));

  for (int index : {-1, 2}) {
    try {
      manager.LoadPresetByIndex(index);
      ADD_FAILURE() << index;
    } catch (const ZException& e) {
      EXPECT_EQ(Narrow(e.GetMessage()), "Preset hasn't been found.");
    }
  }
  EXPECT_EQ(owner.Loaded.size(), 2u);
  EXPECT_EQ(log.Senders.size(), 2u);
}

TEST(PresetManager, TheCaptionButtonIsAPlainPresetsButtonOwnedByThePanel) {
  Owner owner;
  TestControl panel;
  ZPresetManager manager;
  manager.Initialize(owner, ZStringT<60>("Buttons"), nullptr, ZStringT<60>());
  ZCaptionButton& button = manager.CreateCaptionButton(panel);
  ASSERT_EQ(panel.CaptionButtons.GetCount(), 1);
  EXPECT_EQ(panel.CaptionButtons[0], &button);
  EXPECT_EQ(Narrow(button.Name), "Presets");
  EXPECT_EQ(button.Owner, &panel);
  EXPECT_EQ(button.Flags & ZCaptionButton::Switchable, 0);
}

}  // namespace
}  // namespace ZPresetManagerTests

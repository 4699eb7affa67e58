// The preset library of a manager: its file, its listing order, and the
// extraction of stored presets (compressed or not) with shared attributes.
#include "gui/presets/ZPresetManager.h"

#include <gtest/gtest.h>

#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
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

// Adds nothing to the base class. It serves the tests that need an owner to bind a manager but do
// not load a preset through it.
class Owner : public ZPresetBase {};

// The fallback text tells a missing attribute from one stored as an empty string, so the tests can
// assert absence by comparing with "(absent)".
std::string Attribute(const ZXmlItem& item, const char* name) {
  return Narrow(item.GetAttribute(ZStringAndHashT<24>{ZStringT<60>(name)}, ZStringT<60>("(absent)")));
}

// Records what it is asked to load.
class LoadingOwner : public ZPresetBase {
public:
  // One call appends one entry to each of the four lists, so the same index in Loaded, Colours,
  // Shared and Controls belongs to the same call. The name falls back to an empty string, while
  // colour and shared attribute fall back to "(absent)".
  bool LoadPreset(ZXmlItem& item, ZControl* control) override {
    Loaded.push_back(Narrow(item.GetAttribute(ZStringAndHashT<24>{ZStringT<60>("name")}, ZStringT<60>())));
    Colours.push_back(Attribute(item, "MainColor0"));
    Shared.push_back(Attribute(item, "SharedAttribute0"));
    Controls.push_back(control);
    return true;
  }
  std::vector<std::string> Loaded, Colours, Shared;
  std::vector<ZControl*> Controls;
};

// A stand-alone control.
struct TestControl : ZControl {};

struct ChangeLog : ZEventTarget {
  std::vector<ZControl*> Senders;
  void OnChange(ZOnNotifyParams& p) { Senders.push_back(p.Control); }
};

// A "preset" item compressed as the library stores it.
std::string CompressedPreset(const char* name, const char* colour, const char* shared = nullptr) {
  // The full preset is serialized to binary first and becomes the value of an outer item that
  // repeats just the name and adds the compressed mark. A library can therefore be listed by name
  // without unpacking, but the colour and the shared attribute are visible only after extraction.
  ZXmlItem preset(ZStringT<60>("preset"));
  preset.SetAttribute(ZStringAndHashT<24>("name"), ZVariant(ZStringT<60>(name)));
  preset.SetAttribute(ZStringAndHashT<24>("MainColor0"), ZVariant(ZStringT<60>(colour)));
  if (shared) preset.SetAttribute(ZStringAndHashT<24>("SharedAttribute0"), ZVariant(ZStringT<60>(shared)));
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
  // Text is kept from the first "<preset" on, so whatever SaveXML may put before the element does
  // not land in the middle of the larger document built below.
  compressed = compressed.substr(compressed.find("<preset"));
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before LoadXML opens it.
  std::ofstream(Narrow(path), std::ios::binary)
      << "<x><Directory Name=\"b\" SharedAttribute0=\"fromFolder\">" << compressed << "</Directory>"
      << "<Directory Name=\"A\"><preset name=\"InA\" SharedAttribute0=\"own\"/></Directory>"
      << "<preset name=\"Root\" MainColor0=\"112233FF\"/></x>";

  manager.LoadXML();
  // The file holds Packed, InA and Root in that order. The list turns this round: the root's own
  // preset comes first although it is written last, then folder A, then folder b.
  ZPointerList<ZXmlItem, 0> list;
  ZPresetManager::GetPresetList(manager.Library, list);
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(Attribute(*list[0], "name"), "Root");
  EXPECT_EQ(Attribute(*list[1], "name"), "InA");
  EXPECT_EQ(Attribute(*list[2], "name"), "Packed");
  ZXmlItem out(ZStringT<60>("out"));
  // The lister hands out the root's own presets only.
  ZPresetManager::Lister lister(manager);
  lister.GetItemExtracted(0, out);
  EXPECT_EQ(Attribute(out, "name"), "Root");
  EXPECT_EQ(Attribute(out, "MainColor0"), "112233FF");
  // The root has one preset of its own, so 0 is the sole valid index here. Index 1 would be InA in
  // the flat list above, but the lister does not descend into folders and throws.
  for (int index : {-1, 1})
    EXPECT_EQ(CatchZ([&] { lister.GetItemExtracted(index, out); }), (ZCaught{"Preset hasn't been found.", 0}));
  // Loading decompresses and copies the shared attributes, the folder's
  // where the preset has none.
  LoadingOwner loading;
  // Binding again under the same name must keep the loaded library: the pointers in the list refer
  // to items inside it and are used right below. A different name would drop those items.
  manager.Initialize(loading, ZStringT<60>("StyleSettings_Neon"), nullptr, ZStringT<60>());
  // Packed has its colour only inside the compressed value, so "445566FF" shows that it was
  // unpacked before the owner saw it. It has no shared attribute and gets "fromFolder"; InA has
  // "own" and keeps it.
  ASSERT_TRUE(manager.LoadPreset(*list[2], nullptr));
  ASSERT_TRUE(manager.LoadPreset(*list[1], nullptr));
  EXPECT_EQ(loading.Loaded, (std::vector<std::string>{"Packed", "InA"}));
  EXPECT_EQ(loading.Colours, (std::vector<std::string>{"445566FF", "(absent)"}));
  EXPECT_EQ(loading.Shared, (std::vector<std::string>{"fromFolder", "own"}));
}

// A stored preset's own shared attribute (inside its compressed form) wins
// over its folder's; the folder fills in the numbers the preset lacks.
TEST(PresetManager, AStoredPresetKeepsItsOwnSharedAttributes) {
  LoadingOwner loading;
  ZPresetManager manager;
  manager.Initialize(loading, ZStringT<60>("SharedOwn"), nullptr, ZStringT<60>());
  // Both presets carry SharedAttribute0="own" inside their compressed value. The text before the
  // element is cut off, as the result is pasted into a larger document.
  auto inner = [](const char* name) {
    const std::string c = CompressedPreset(name, "445566FF", "own");
    return c.substr(c.find("<preset"));
  };
  // Two levels offer shared attributes: the root has top0 and top1, folder b has fromFolder and
  // f1. The differing texts show which level a result came from.
  std::ofstream(Narrow(manager.GetPresetFilePath()), std::ios::binary)
      << "<x SharedAttribute0=\"top0\" SharedAttribute1=\"top1\">"
      << "<Directory Name=\"b\" SharedAttribute0=\"fromFolder\" SharedAttribute1=\"f1\">" << inner("InB")
      << "</Directory>" << inner("Root") << "</x>";
  manager.LoadXML();
  ZPointerList<ZXmlItem, 0> list;
  ZPresetManager::GetPresetList(manager.Library, list);
  ASSERT_EQ(list.GetCount(), 2);
  ASSERT_EQ(Attribute(*list[1], "name"), "InB");
  EXPECT_EQ(Attribute(*list[1], "SharedAttribute0"), "(absent)");  // only inside the compressed form
  ASSERT_TRUE(manager.LoadPreset(*list[1], nullptr));
  EXPECT_EQ(loading.Shared, (std::vector<std::string>{"own"}));

  ZXmlItem out(ZStringT<60>("out"));
  // Number 0 is found inside the unpacked preset and beats top0. Number 1 is missing there and is
  // filled from the root, the item that directly holds this preset.
  ZPresetManager::Lister(manager).GetItemExtracted(0, out);
  EXPECT_EQ(Attribute(out, "name"), "Root");
  EXPECT_EQ(Attribute(out, "SharedAttribute0"), "own");
  EXPECT_EQ(Attribute(out, "SharedAttribute1"), "top1");

  // The same rule on plain items: only the missing numbers are set.
  ZXmlItem extracted(ZStringT<60>("preset"));
  extracted.SetAttribute("SharedAttribute1", ZVariant(ZStringT<60>("mine")));
  // The source is still in stored form, so its inner "own" cannot be seen here and number 0 comes
  // from the folder. Number 1 is already set on the target, so "mine" is not replaced by f1.
  ZPresetManager::CopySharedAttributes(*list[1], extracted);
  EXPECT_EQ(Attribute(extracted, "SharedAttribute0"), "fromFolder");
  EXPECT_EQ(Attribute(extracted, "SharedAttribute1"), "mine");
}

TEST(PresetManager, AMissingOrDamagedLibraryListsNothingAndARenameDropsTheLoadedOne) {
  Owner owner;
  ZPresetManager manager;
  manager.Initialize(owner, ZStringT<60>("Missing"), nullptr, ZStringT<60>());
  manager.LoadXML();
  EXPECT_EQ(manager.Library.GetChildren().GetCount(), 0);

  manager.Initialize(owner, ZStringT<60>("Damaged"), nullptr, ZStringT<60>());
  std::ofstream(Narrow(manager.GetPresetFilePath()), std::ios::binary) << "<x><preset name=\"a\"/><unclosed";
  manager.LoadXML();
  // How much is recovered from a file that breaks off is left open: the complete preset "a" may be
  // kept or lost, but nothing beyond it may appear.
  EXPECT_LE(manager.Library.GetChildren().GetCount(), 1);

  // Adding a child makes sure that the library is not empty, whatever the damaged read left in it.
  // The count of 0 after the change of name then proves that the old content was dropped.
  manager.Library.AddChild(new ZXmlItem(ZStringT<60>("preset")));
  manager.Initialize(owner, ZStringT<60>("Other"), nullptr, ZStringT<60>());
  EXPECT_EQ(manager.Library.GetChildren().GetCount(), 0);
}


// A library file the way another instance or an older version left it.
void WriteFile(const ZStringT<60>& path, const std::string& text) {
  // Binary mode keeps the bytes exactly as given, which the tests comparing file contents and
  // sizes rely on. The stream closes at the end of the statement, so the file is complete when
  // this returns. The folder must exist already, since std::ofstream does not create one.
  std::ofstream(Narrow(path), std::ios::binary | std::ios::trunc) << text;
}

// Stream buffer iterators copy raw bytes, white space included. A file that cannot be opened gives
// an empty string.
std::string ReadFile(const ZStringT<60>& path) {
  std::ifstream in(Narrow(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names of the root's presets and folders in document order, folders
// as "[name]".
std::string Outline(const ZXmlItem& root) {
  // Folders are walked recursively, and an item with any other name is shown by its "name"
  // attribute. A root preset Warm followed by folder A holding x and y gives "Warm [A: x y]"; an
  // unnamed preset shows as "(absent)".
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
  // The preset is marked as compressed already, so loading finds nothing to compact and write
  // back. The recorded size is then that of the text written here.
  WriteFile(path, "<Shapespresets><preset name=\"a\" compressed=\"1\"/></Shapespresets>");
  manager.LoadXML();
  EXPECT_EQ(Outline(manager.Library), "a");
  EXPECT_EQ(manager.LoadedSize, ZFile::GetFileSize(path));

  // What this manager holds stays while the file keeps its size and time.
  manager.Library.GetChildren().GetFirst()->SetAttribute(ZStringAndHashT<24>("name"), ZVariant(ZStringT<60>("b")));
  // The name was changed in memory only, so it serves as a marker: a second read of the file would
  // bring back "a".
  manager.LoadXML();
  EXPECT_EQ(Outline(manager.Library), "b");

  // Another instance rewrote the file.
  WriteFile(path, "<Shapespresets><preset name=\"c\" compressed=\"1\"/><preset name=\"d\" compressed=\"1\"/>"
                  "</Shapespresets>");
  // The new text has one preset more, so the size differs even if both writes fall within one tick
  // of the file clock.
  manager.LoadXML();
  EXPECT_EQ(Outline(manager.Library), "c d");

  // Forced, the file is read whatever its size and time.
  manager.Library.GetChildren().GetFirst()->SetAttribute(ZStringAndHashT<24>("name"), ZVariant(ZStringT<60>("x")));
  // The file still says "c d" with the size and time already recorded, so a plain LoadXML would
  // leave the "x" in memory. The forced read replaces it.
  manager.LoadXMLForced();
  EXPECT_EQ(Outline(manager.Library), "c d");
}

class PresetFallbacks : public ::testing::Test {
protected:
  // The all-users folder inside this test's home.
  void SetUp() override {
    // HOME must be set, because a std::string cannot be built from the null pointer that getenv
    // returns for a missing variable. The variable for the all-users folder is changed before the
    // reset, and both happen before a test asks a manager for a path.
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
  // The rows step down the order of fallbacks. With both files present the older name wins,
  // without it the all-users file is read, and with neither the library is empty. The expected
  // outline doubles as the trace label.
  const Case cases[] = {{true, true, "older"}, {false, true, "global"}, {false, false, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outline);
    ZPresetManager manager;
    manager.Initialize(Object, ZStringT<60>("zenvelope"), nullptr, ZStringT<60>());
    const ZStringT<60> older = manager.GetPresetFilePathPrev(), global = manager.GetPresetFilePath(true);
    EXPECT_EQ(Narrow(manager.GetPresetFileNamePrev()), "zenvelopepresets.xml");
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the path begins with the folder set up for this test.
    EXPECT_EQ(Narrow(global).rfind(Global + "/", 0), 0u);
    EXPECT_EQ(Narrow(ZPathFormat<0>::ExtractFileName(global)), "zenvelope.presets");
    // The passes share the same folders, so both files are removed first. Otherwise the older file
    // from the first pass would also answer the second.
    std::remove(Narrow(older).c_str());
    std::remove(Narrow(global).c_str());
    if (c.older) WriteFile(older, "<zenvelopepresets><preset name=\"older\"/></zenvelopepresets>");
    if (c.global) WriteFile(global, "<zenvelopepresets><preset name=\"global\"/></zenvelopepresets>");
    manager.LoadXML();
    EXPECT_EQ(Outline(manager.Library), c.outline);
    if (c.outline.empty()) {
      // The root element still gets its usual name when no file was found, so an empty library has
      // a proper root.
      EXPECT_EQ(Narrow(manager.Library.Name), "zenvelopepresets");
    }
    EXPECT_TRUE(manager.Library.GetFlags() & 1);
    // The presets read from the fallback files are uncompressed, which for the manager's own file
    // leads to a rewrite. Here the library's own path must stay without a file, since reading a
    // fallback does not create one.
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
  // A file with the older name is placed where a manager without an explicit path would look. The
  // empty outline then shows that it was ignored, not that it was missing.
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
  // The input covers the cases compaction treats differently: a preset with attributes and a
  // child, an empty preset that is removed, and an exchange folder with nested folders that are
  // flattened.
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
  // Name, info and favourite mark stay readable on the stored item, while its exchange index
  // becomes 0. The original 7, the Level and the curve live on inside the compressed value and
  // return when the preset is extracted.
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
  // A result of 0 means that nothing changed. If a compacted library still reported a change,
  // reading it would lead to another rewrite.
  EXPECT_EQ(ZPresetManager::Compress(stored), 0);
}

TEST(PresetManager, AnUnnamedPresetWithContentStopsTheCompaction) {
  Owner owner;
  ZPresetManager manager;
  manager.Initialize(owner, ZStringT<60>("Shapes"), nullptr, ZStringT<60>());
  const ZStringT<60> path = manager.GetPresetFilePath();
  // The middle preset has content but no name. Unlike an empty unnamed preset, which is dropped,
  // it stops the walk, so "b" behind it stays uncompressed.
  const std::string text = "<Shapespresets><preset name=\"a\" Level=\"1\"/><preset Level=\"2\"/>"
                           "<preset name=\"b\" Level=\"3\"/></Shapespresets>";
  WriteFile(path, text);
  manager.LoadXML();
  // The library in memory is compacted in part, but the file keeps its exact bytes: a compaction
  // that stopped early is not written back.
  EXPECT_EQ(ReadFile(path), text);  // not rewritten
  const ZXmlItem& a = *manager.Library.GetChildren().GetFirst();
  EXPECT_EQ(Attribute(a, "compressed"), "1");  // compressed before the walk stopped
  EXPECT_EQ(Attribute(*a.GetNext()->GetNext(), "Level"), "3");
}

// A damaged library can hold names no document can store ("a/b" in ZBX):
// compaction throws there and leaves that preset and the rest as they are.
TEST(PresetManager, AnUnwritableNameStopsTheCompactionWithAnError) {
  ZXmlItem root(ZStringT<60>("Shapespresets"));
  // The child's name decides whether the preset can be serialized. "fine" can be stored and "a/b"
  // cannot, so the failure falls on the second of three presets.
  const auto add = [&](const char* name, const char* child) {
    ZXmlItem* preset = new ZXmlItem(ZStringT<60>("preset"));
    preset->SetAttribute(ZStringAndHashT<24>("name"), ZVariant(ZStringT<60>(name)));
    preset->AddChild(new ZXmlItem(ZStringT<60>(child)));
    root.AddChild(preset);
  };
  add("a", "fine");
  add("b", "a/b");
  add("c", "fine");
  EXPECT_THROW(ZPresetManager::Compress(root), ZException);
  const ZXmlItem& a = *root.GetChildren().GetFirst();
  EXPECT_EQ(Attribute(a, "compressed"), "1");
  // The failing preset must still have its child and must not carry the mark. Setting the mark or
  // removing the children before serialization has succeeded would lose its content.
  EXPECT_EQ(Attribute(*a.GetNext(), "compressed"), "(absent)");
  EXPECT_EQ(Narrow(ZStringT<60>(a.GetNext()->GetChildren().GetFirst()->Name)), "a/b");
  EXPECT_EQ(Attribute(*a.GetNext()->GetNext(), "compressed"), "(absent)");
}


// --- Writing, stored forms, two managers, damaged files -------------------------------

// A manager over a library file written in the test.
class PresetLibrary : public ::testing::Test {
protected:
  // The name must be bound before the path is asked for, because the path depends on it. As this
  // deletes the file, a further manager on an existing file calls Initialize directly instead.
  void Bind(ZPresetManager& manager, const char* name) {
    manager.Initialize(Object, ZStringT<60>(name), nullptr, ZStringT<60>());
    std::remove(Narrow(manager.GetPresetFilePath()).c_str());
  }
  LoadingOwner Object;
};

// Each extracted preset of a library as "name:Level", root first.
std::string Extracted(ZXmlItem& root) {
  ZPointerList<ZXmlItem, 0> list;
  ZPresetManager::GetPresetList(root, list);
  std::string out;
  for (int i = 0; i < list.GetCount(); ++i) {
    // A fresh item for each preset keeps attributes of one from showing up in the next. Plain and
    // compressed presets both pass through the same extraction, so the result does not depend on
    // how they are stored.
    ZXmlItem preset(ZStringT<60>("preset"));
    ZPresetManager::LoadPresetXML(*list[i], preset);
    out += (i ? " " : "") + Attribute(preset, "name") + ":" + Attribute(preset, "Level");
  }
  return out;
}

TEST_F(PresetLibrary, EveryStoredFormIsReadAndTheWriterStoresThePlainBinaryForm) {
  ZXmlItem document(ZStringT<60>("Formspresets"));
  auto* folder = new ZXmlItem(ZStringT<60>("Directory"));
  document.AddChild(folder);
  folder->SetAttribute("Name", ZVariant(ZStringT<60>("Pads")));
  // Preset a goes to the root and b and c go to the folder, with levels 10, 11 and 12. The folder
  // was added before a, yet a is expected first, since the list starts with the root's own
  // presets.
  for (int i = 0; i < 3; ++i) {
    auto* preset = new ZXmlItem(ZStringT<60>("preset"));
    (i == 0 ? document : *folder).AddChild(preset);
    preset->SetAttribute("name", ZVariant(ZStringT<60>(std::string(1, char('a' + i)).c_str())));
    preset->SetAttribute("Level", ZVariant(int32(i + 10)));
  }
  const std::string expected = "a:10 b:11 c:12";
  for (int form = 0; form < 5; ++form) {
    SCOPED_TRACE(form);
    ZPresetManager manager;
    Bind(manager, "Forms");
    const ZStringT<60> path = manager.GetPresetFilePath();
    // The same document is stored as binary and as XML, each with both flag values, and as BASE64
    // text. The load must recognize the form from the content, as the path is the same in each
    // pass.
    switch (form) {
      case 0: document.SaveZBX(path, 1); break;
      case 1: document.SaveZBX(path, 0); break;
      case 2: document.SaveXML(path, 1); break;
      case 3: document.SaveXML(path, 0); break;
      default: WriteFile(path, Narrow(document.SaveBASE64())); break;
    }
    manager.LoadXML();
    EXPECT_EQ(Extracted(manager.Library), expected);
    // The old uncompressed presets were rewritten compressed at once, in
    // the plain binary form.
    const std::string stored = ReadFile(path);
    ZXmlItem again(ZStringT<60>("again"));
    again.Load(path);
    EXPECT_EQ(Attribute(*again.GetChildren().GetLast(), "compressed"), "1");
    EXPECT_EQ(Extracted(again), expected);
    ZMemoryStream plain;
    // Saving the reloaded library with flag 0 must reproduce the file byte for byte. This shows
    // that the rewrite used that form, whichever of the five was read.
    again.SaveZBX(plain, 0);
    EXPECT_EQ(stored, Contents(plain));

    // A change goes through the writer: compacted, stored, recorded.
    auto* added = new ZXmlItem(ZStringT<60>("preset"));
    manager.Library.AddChild(added);
    added->SetAttribute("name", ZVariant(ZStringT<60>("d")));
    added->SetAttribute("Level", ZVariant(int32(13)));
    // Level was set as a plain attribute, so the compressed mark on the added item shows that
    // saving compacts first. The new size is recorded too, so the manager's own write does not
    // look like a foreign change.
    manager.SaveLibrary();
    EXPECT_EQ(Attribute(*added, "compressed"), "1");
    EXPECT_EQ(manager.LoadedSize, ZFile::GetFileSize(path));
    ZPresetManager reader;
    reader.Initialize(Object, ZStringT<60>("Forms"), nullptr, ZStringT<60>());
    reader.LoadXML();
    // Preset d was added to the root behind the folder but is listed right after a, before the
    // folder's b and c.
    EXPECT_EQ(Extracted(reader.Library), "a:10 d:13 b:11 c:12");
  }
}

// Sets a file's modification time to seconds after the epoch.
void SetFileTime(const ZStringT<60>& path, long seconds) {
  // The first entry is the access time and the second the modification time; both get whole
  // seconds.
  const struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
  // ASSERT macros return from the function they stand in, so this helper must return void. A
  // failure marks the test as failed, but the caller carries on.
  ASSERT_EQ(::utimes(Narrow(path).c_str(), times), 0);
}

TEST_F(PresetLibrary, TwoManagersOnOneFileReadAgainOnlyWhenSizeOrTimeChanged) {
  ZPresetManager first, second;
  Bind(first, "Shared");
  second.Initialize(Object, ZStringT<60>("Shared"), nullptr, ZStringT<60>());
  const ZStringT<60> path = first.GetPresetFilePath();
  WriteFile(path, "<Sharedpresets><preset name=\"a\" compressed=\"1\"/></Sharedpresets>");
  // A fixed time far in the past, set before both loads, gives the two managers the same record
  // and makes a later write certain to differ in time.
  SetFileTime(path, 1000000);
  first.LoadXML();
  second.LoadXML();
  EXPECT_EQ(Outline(second.Library), "a");

  // The first writes a new preset: another size, so the second reads again.
  auto* b = new ZXmlItem(ZStringT<60>("preset"));
  first.Library.AddChild(b);
  b->SetAttribute("name", ZVariant(ZStringT<60>("b")));
  first.SaveLibrary();
  second.LoadXML();
  EXPECT_EQ(Outline(second.Library), "a b");

  // Unchanged: what the second holds stays.
  second.Library.GetChildren().GetFirst()->SetAttribute("name", ZVariant(ZStringT<60>("mine")));
  second.LoadXML();
  EXPECT_EQ(Outline(second.Library), "mine b");

  // The same size at another time is read again.
  ZXmlItem same(ZStringT<60>("Sharedpresets"));
  // The file still holds "a b", as "mine" exists only in the second manager's memory. Replacing
  // "a" by "z" keeps the length and the same binary form is written, so the size matches and the
  // time alone can trigger the read.
  same.Load(path);
  same.GetChildren().GetFirst()->SetAttribute("name", ZVariant(ZStringT<60>("z")));
  same.SaveZBX(path, 0);
  ASSERT_EQ(ZFile::GetFileSize(path), second.LoadedSize);
  SetFileTime(path, 2000000);
  second.LoadXML();
  EXPECT_EQ(Outline(second.Library), "z b");
}

TEST_F(PresetLibrary, ADamagedLibraryIsKeptBesideItselfBeforeTheFirstWrite) {
  ZPresetManager manager;
  Bind(manager, "Broken");
  const ZStringT<60> path = manager.GetPresetFilePath();
  ZStringT<60> kept(path);
  kept << ZStringT<60>(".damaged");
  std::remove(Narrow(kept).c_str());
  // The text ends inside the tag of the second preset, so the document cannot be read to its end.
  const std::string damaged = "<Brokenpresets><preset name=\"a\" compressed=\"1\"/><preset name=\"b\"";
  WriteFile(path, damaged);
  manager.LoadXML();
  EXPECT_EQ(ReadFile(path), damaged);  // a read never replaces it

  auto* added = new ZXmlItem(ZStringT<60>("preset"));
  manager.Library.AddChild(added);
  added->SetAttribute("name", ZVariant(ZStringT<60>("new")));
  // The first write must copy the damaged bytes aside before it replaces the file, or whatever
  // could not be read would be gone.
  manager.SaveLibrary();
  EXPECT_EQ(ReadFile(kept), damaged);
  ZXmlItem stored(ZStringT<60>("stored"));
  stored.Load(path);
  // Only the added preset is required here, because how many of the damaged presets were recovered
  // is left open.
  EXPECT_NE(Outline(stored).find("new"), std::string::npos);

  // Later writes leave the copy alone; a readable file is never copied.
  WriteFile(kept, "older copy");
  // The copy is overwritten with a known text first. If a later save copied again, that text would
  // be lost.
  manager.SaveLibrary();
  EXPECT_EQ(ReadFile(kept), "older copy");
  // With the copy removed, a new one would be noticed. The fresh manager is bound without deleting
  // the file, since it has to read the good library stored by the saves above.
  std::remove(Narrow(kept).c_str());
  ZPresetManager fresh;
  fresh.Initialize(Object, ZStringT<60>("Broken"), nullptr, ZStringT<60>());
  fresh.LoadXML();
  fresh.SaveLibrary();
  EXPECT_FALSE(ZFile::Exists(kept));
}

// --- Identifiers and the flat list --------------------------------------------------

// Nested folders, a folder without name, folders equal but for case and
// accents, duplicate names, names with "~", unnamed presets, and the
// randomizer folders.
const char* const IdentifierLibrary =
    "<Idspresets>"
    "<preset name=\"Top\"/>"
    "<preset Level=\"1\"/>"
    "<Directory Name=\"b\"><preset name=\"InB\"/></Directory>"
    "<Directory Name=\"Pads\"><preset name=\"Warm\"/><preset name=\"Warm\" Level=\"2\"/><preset name=\"x~y\"/>"
    "<Directory Name=\"Deep\"><preset name=\"Warm\"/></Directory></Directory>"
    "<Directory Name=\"A\"><preset name=\"InA1\"/></Directory>"
    "<Directory Name=\"\xC3\xA1\"><preset name=\"InA2\"/></Directory>"
    "<Directory><preset name=\"Nameless\"/></Directory>"
    "<Directory Name=\"Randomizer\"><preset name=\"R1\"/></Directory>"
    "<Directory Name=\"Randomizer Multi\"><preset name=\"R2\"/></Directory>"
    "<Directory Name=\"t~t\"><preset name=\"InTilde\"/></Directory>"
    "</Idspresets>";

TEST(PresetIdentifiers, TheFlatListSortsFoldersStablyAndTheIdentifiersFindTheirPresets) {
  ZXmlItem root(ZStringT<60>("Idspresets"));
  {
    ZMemoryStream text;
    const std::string library = IdentifierLibrary;
    text.Write(library.data(), int64(library.size()));
    // Writing leaves the position at the end of the stream, so it must go back to the start before
    // the load.
    text.Seek(0, ZStream::Begin);
    root.Load(text);
  }
  ZPointerList<ZXmlItem, 0> all, list;
  ZPresetManager::GetPresetList(root, all);
  ZPresetManager::GetPresetList(root, list, true);
  auto names = [](const ZPointerList<ZXmlItem, 0>& l) {
    std::string out;
    for (int i = 0; i < l.GetCount(); ++i) out += (i ? " " : "") + Attribute(*l[i], "name");
    return out;
  };
  // The unnamed folder sorts first; "A" and "á" compare equal and keep
  // their order.
  EXPECT_EQ(names(list), "Top (absent) Nameless InA1 InA2 InB Warm Warm x~y Warm InTilde");
  // Without the third argument the randomizer presets are listed as well. They sort before "t~t"
  // and move InTilde from index 10 to 12, so an index is valid only for a list made with the same
  // setting.
  EXPECT_EQ(names(all), "Top (absent) Nameless InA1 InA2 InB Warm Warm x~y Warm R1 R2 InTilde");

  ZPresetManager manager;
  const struct {
    const char* Id;
    int Index;
  } cases[] = {
      {"", -1},           {"Top", 0},         {"~1", 1},        {"~0", 0},         {"~", 0},
      {"~abc", 0},        {"~-1", -1},        {"~11", -1},      {"~10", 10},       {"~2147483648", -1},
      {"~99999999999999999999", -1},          {"Pads~Warm", 6}, {"Pads~warm", -1}, {"pads~Warm", -1},
      {"Pads~Deep~Warm", 9},                  {"Pads~x~y", -1}, {"t~t~InTilde", -1}, {"b~InB", 5},
      {"Randomizer~R1", -1},                  {"Nameless", -1}, {"Missing", -1},
  };
  // An identifier starting with "~" is an index into the list: "~10" is the last entry, "~11" is
  // out of range, and "~abc" reads as 0. Otherwise "~" separates folders from the preset name.
  // "Pads~Warm" finds the first of two equals at 6, case counts, and "Pads~x~y" finds nothing, as
  // x is taken for a folder.
  for (const auto& c : cases)
    EXPECT_EQ(ZPresetManager::GetPresetIndexByID(root, list, ZStringT<60>(c.Id)), c.Index) << c.Id;

  // Every listed preset's identifier, and back where it can be.
  const char* const ids[] = {"Top", "~1", "~Nameless", "A~InA1", "\xE1~InA2", "b~InB", "Pads~Warm", "Pads~Warm",
                             "Pads~x~y", "Pads~Deep~Warm", "t~t~InTilde"};
  for (int i = 0; i < list.GetCount(); ++i) {
    const ZStringT<60> id = manager.GetPresetID(*list[i], list);
    EXPECT_EQ(Narrow(id), ids[i]) << i;
  }
  // Four positions are left out because their identifiers do not lead back. Entry 2 gives
  // "~Nameless", which is read as an index; entry 7 shares "Pads~Warm" with entry 6; entries 8 and
  // 10 have a "~" inside a name.
  for (int i : {0, 1, 3, 4, 5, 6, 9}) EXPECT_EQ(ZPresetManager::GetPresetIndexByID(root, list, manager.GetPresetID(*list[i], list)), i);
  ZXmlItem stray(ZStringT<60>("preset"));
  // A preset that is not in the list gets the index form with -1, an identifier that finds nothing
  // when looked up.
  EXPECT_EQ(Narrow(manager.GetPresetID(stray, list)), "~-1");
}

TEST(PresetIdentifiers, UnnamedPresetsAreNamedByTheirAttributes) {
  ZXmlItem preset(ZStringT<60>("preset"));
  preset.SetAttribute("Level", ZVariant(int32(3)));
  preset.SetAttribute("exchangeindex", ZVariant(int32(5)));
  preset.SetAttribute("Mode", ZVariant(ZStringT<60>("a")));
  // Attributes are joined as name=value; in their stored order. The exchange index is left out,
  // and its lower-case spelling here shows that case is ignored for that name.
  EXPECT_EQ(Narrow(ZPresetManager::GetPresetIDFromAttributes(preset)), "Level=3;Mode=a;");
  EXPECT_EQ(Narrow(ZPresetManager::GetPresetName(preset)), "Level=3;Mode=a;");
  preset.SetAttribute("name", ZVariant(ZStringT<60>("Named")));
  EXPECT_EQ(Narrow(ZPresetManager::GetPresetName(preset)), "Named");

  ZXmlItem packed(ZStringT<60>("preset"));
  packed.SetAttribute("compressed", ZVariant(char(1)));
  packed.SetValue("abc", 3, 0);
  // A compressed preset has no readable attributes to build a name from, so its value is used: "$"
  // followed by BASE64, where the three bytes "abc" become "YWJj".
  EXPECT_EQ(Narrow(ZPresetManager::GetPresetIDFromAttributes(packed)), "$YWJj");
  packed.SetAttribute("compressed", ZVariant(char(0)));
  // With the mark set to 0 the item counts as uncompressed. Its value is ignored, and the mark is
  // listed like any other attribute.
  EXPECT_EQ(Narrow(ZPresetManager::GetPresetIDFromAttributes(packed)), "compressed=0;");

  ZXmlItem withContent(ZStringT<60>("preset"));
  withContent.AddChild(new ZXmlItem(ZStringT<60>("curve")));
  EXPECT_EQ(CatchZ([&] { ZPresetManager::GetPresetName(withContent); }),
            (ZCaught{"Cannot merge presets without names.", 0}));
}

TEST(PresetIdentifiers, SharedAttributesAndExchangeMarks) {
  ZXmlItem root(ZStringT<60>("root"));
  auto* folder = new ZXmlItem(ZStringT<60>("Directory"));
  root.AddChild(folder);
  folder->SetAttribute("SharedAttribute0", ZVariant(ZStringT<60>("f0")));
  folder->SetAttribute("SharedAttribute1", ZVariant(ZStringT<60>("f1")));
  folder->SetAttribute("SharedAttribute3", ZVariant(ZStringT<60>("f3")));
  auto* preset = new ZXmlItem(ZStringT<60>("preset"));
  folder->AddChild(preset);
  preset->SetAttribute("SharedAttribute0", ZVariant(ZStringT<60>("p0")));
  ZXmlItem out(ZStringT<60>("out"));
  ZPresetManager::CopySharedAttributes(*preset, out);
  EXPECT_EQ(Attribute(out, "SharedAttribute0"), "p0");
  EXPECT_EQ(Attribute(out, "SharedAttribute1"), "f1");
  // The folder has numbers 0, 1 and 3 but no 2, and number 3 is expected not to be copied. Shared
  // attributes should therefore be numbered from 0 without gaps.
  EXPECT_EQ(Attribute(out, "SharedAttribute3"), "(absent)");

  auto* marked = new ZXmlItem(ZStringT<60>("preset"));
  root.AddChild(marked);
  marked->SetAttribute("ExchangeIndex", ZVariant(ZStringT<60>("9")));
  // Without overwriting, only the preset that lacks the mark is changed, so the result is 1. With
  // overwriting, both presets get the new value and the result is 2; the folder is not counted.
  EXPECT_EQ(ZPresetManager::SetExchangeIndex(root, false, ZStringT<60>("4")), 1);
  EXPECT_EQ(Attribute(*marked, "ExchangeIndex"), "9");
  EXPECT_EQ(Attribute(*preset, "ExchangeIndex"), "4");
  EXPECT_EQ(ZPresetManager::SetExchangeIndex(root, true, ZStringT<60>("5")), 2);
  EXPECT_EQ(Attribute(*marked, "ExchangeIndex"), "5");
}

TEST(PresetState, TheStateWritesTheIdentifierAndDerivesAMissingName) {
  ZPresetManagerState state;
  ZXmlItem item(ZStringT<60>("state"));
  item.SetAttribute("CurrentPresetID", ZVariant(ZStringT<60>("a~b~Init")));
  ZXmlStore load(item, 0);
  state.Store(load);
  // The name is the part behind the last "~", so "a~b~Init" gives "Init".
  EXPECT_EQ(Narrow(state.CurrentPresetName), "Init");
  ZXmlItem saved(ZStringT<60>("state"));
  ZXmlStore save(saved, ZXmlStore::Saving);
  state.Store(save);
  EXPECT_EQ(Attribute(saved, "CurrentPresetID"), "a~b~Init");
  // The name can be derived again from the identifier, so saving writes the identifier alone.
  EXPECT_EQ(saved.GetAttributes().GetCount(), 1);
  // A stored name is still read; no "~" makes the whole ID the name.
  for (const auto& [id, name, expected] : {std::tuple{"Plain", "", "Plain"}, std::tuple{"x~Y", "Other", "Other"},
                                            std::tuple{"", "", ""}}) {
    // The same state object is used for each case, and an empty text means that the attribute is
    // not stored at all. The last case therefore also checks that "Other" from the case before
    // does not linger when the input has neither attribute.
    ZXmlItem in(ZStringT<60>("state"));
    if (*id) in.SetAttribute("CurrentPresetID", ZVariant(ZStringT<60>(id)));
    if (*name) in.SetAttribute("CurrentPresetName", ZVariant(ZStringT<60>(name)));
    ZXmlStore from(in, 0);
    state.Store(from);
    EXPECT_EQ(Narrow(state.CurrentPresetName), expected);
  }
}

// --- Merge --------------------------------------------------------------------------

ZXmlItem* AddPreset(ZXmlItem& parent, const char* name, const char* extra = nullptr, const char* value = nullptr) {
  auto* preset = new ZXmlItem(ZStringT<60>("preset"));
  parent.AddChild(preset);
  preset->SetAttribute("name", ZVariant(ZStringT<60>(name)));
  // Without a value the extra attribute is set to "1", which suits marks such as Favourite or
  // compressed. The returned pointer refers to an item held by the parent and must not be used
  // after the parent is gone.
  if (extra) preset->SetAttribute(ZStringAndHashT<24>(ZStringT<60>(extra)), ZVariant(ZStringT<60>(value ? value : "1")));
  return preset;
}
ZXmlItem* AddFolder(ZXmlItem& parent, const char* name) {
  auto* folder = new ZXmlItem(ZStringT<60>("Directory"));
  parent.AddChild(folder);
  folder->SetAttribute("Name", ZVariant(ZStringT<60>(name)));
  return folder;
}

TEST(PresetMerge, ModesExchangeIndexesAndUnmatchedFolders) {
  for (int mode : {1, 2}) {
    for (int exchange : {0, -1}) {
      // The label tells the four passes apart: 10 and 9 stand for mode 1, 20 and 19 for mode 2,
      // with exchange 0 and -1.
      SCOPED_TRACE(mode * 10 + exchange);
      ZXmlItem destination(ZStringT<60>("d")), source(ZStringT<60>("s"));
      // Names differ in case between the two sides, "warm" and "Warm" as well as "Pads" and
      // "pads", so a match must ignore case.
      ZXmlItem* warm = AddPreset(destination, "warm", "Favourite");
      warm->SetAttribute("info", ZVariant(ZStringT<60>("soft")));
      ZXmlItem* kept = AddPreset(destination, "Cold", "Favourite");
      ZXmlItem* pads = AddFolder(destination, "Pads");
      AddPreset(*pads, "P1");

      ZXmlItem* packed = AddPreset(source, "Warm", "compressed");
      packed->SetValue("zz", 2, 0);
      AddPreset(source, "Cold", "ExchangeIndex", "7");
      AddPreset(source, "New");
      ZXmlItem* pads2 = AddFolder(source, "pads");
      AddPreset(*pads2, "P1", "Level", "2");
      ZXmlItem* extra = AddFolder(source, "Extra");
      // Twelve presets with the same name go into a folder the destination lacks. They must arrive
      // as twelve, not replace one another, even in the mode that overwrites matches.
      for (int i = 0; i < 12; ++i) AddPreset(*extra, "E", "ExchangeIndex", "3");

      // The count covers presets and not folders: Warm, Cold and New in the root, P1 in pads, and
      // the twelve in Extra, 16 in total in both modes.
      const int count = ZPresetManager::Merge(destination, source, exchange, mode);
      EXPECT_EQ(count, 3 + 1 + 12);
      if (mode == 1) {
        // Compressed source: the destination keeps its own marks.
        EXPECT_EQ(Attribute(*warm, "name"), "warm");
        EXPECT_EQ(Attribute(*warm, "Favourite"), "1");
        EXPECT_EQ(Attribute(*warm, "info"), "soft");
        EXPECT_EQ(Attribute(*warm, "compressed"), "1");
        // The two bytes "zz" read back as "$eno=", so the compressed content came from the source
        // although name, info and favourite mark stayed those of the destination.
        EXPECT_EQ(Narrow(warm->Value.GetString()), "$eno=");
        // Uncompressed source: an exact copy.
        EXPECT_EQ(Attribute(*kept, "Favourite"), "(absent)");
        EXPECT_EQ(Attribute(*kept, "ExchangeIndex"), exchange == 0 ? "0" : "7");
        EXPECT_EQ(Outline(destination), "warm Cold [Pads: P1] New [Extra: E E E E E E E E E E E E]");
        EXPECT_EQ(Attribute(*pads->GetChildren().GetFirst(), "Level"), "2");
      } else {
        // Mode 2 appends without replacing, so the old Cold keeps its mark and a second Cold
        // follows. Folders are still matched by name, which is why both P1 presets end up in one
        // Pads folder.
        EXPECT_EQ(Attribute(*kept, "Favourite"), "1");
        EXPECT_EQ(Outline(destination),
                  "warm Cold [Pads: P1 P1] Warm Cold New [Extra: E E E E E E E E E E E E]");
      }
      const ZXmlItem* copied = destination.GetChildren().GetLast()->GetChildren().GetFirst();
      EXPECT_EQ(Attribute(*copied, "ExchangeIndex"), exchange == 0 ? "0" : "3");
      // New stands right before the last folder in both modes and has no exchange index in the
      // source. An argument of 0 stamps "0" on what is merged, while -1 leaves the source's own
      // value, or its absence, as it is.
      EXPECT_EQ(Attribute(*destination.GetChildren().GetLast()->GetPrevious(), "ExchangeIndex"),
                exchange == 0 ? "0" : "(absent)");
    }
  }
}

TEST(PresetMerge, UnnamedPresetsWithContentAndNamelessFoldersStopIt) {
  ZXmlItem destination(ZStringT<60>("d")), source(ZStringT<60>("s"));
  AddPreset(source, "First");
  auto* unnamed = new ZXmlItem(ZStringT<60>("preset"));
  source.AddChild(unnamed);
  unnamed->AddChild(new ZXmlItem(ZStringT<60>("curve")));
  AddPreset(source, "Never");
  EXPECT_EQ(CatchZ([&] { ZPresetManager::Merge(destination, source, -1, 2); }),
            (ZCaught{"Cannot merge presets without names.", 0}));
  // The merge works in document order and does not undo anything: First was added before the
  // unnamed preset stopped it, and the preset behind that was not reached.
  EXPECT_EQ(Outline(destination), "First");

  ZXmlItem target(ZStringT<60>("d")), from(ZStringT<60>("s"));
  from.AddChild(new ZXmlItem(ZStringT<60>("Directory")));
  EXPECT_EQ(CatchZ([&] { ZPresetManager::Merge(target, from, -1, 2); }).Message,
            "Could not find required attribute (Name).");
}

}  // namespace
}  // namespace ZPresetManagerTests

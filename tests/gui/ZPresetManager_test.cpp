// The preset library of a manager: its file, its listing order, and the
// extraction of stored presets (compressed or not) with shared attributes.
#include "gui/ZPresetManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "data/ZMemoryStream.h"
#include "data/ZModuleDataFolders.h"
#include "gui/ZCaptionButton.h"
#include "gui/ZControl.h"
#include "support/ZStreamTest.h"

namespace ZPresetManagerTests {
namespace {

// A ZPresetBase with no overrides is enough for a manager that only reads its library.
class Owner : public ZPresetBase {};

// Records what it is asked to load.
class LoadingOwner : public ZPresetBase {
public:
  // Records the preset's name attribute, empty when absent, and the control passed in, then
  // reports success.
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

// Collects the sending control of each OnChange notification in order.
struct ChangeLog : ZEventTarget {
  std::vector<ZControl*> Senders;
  void OnChange(ZOnNotifyParams& p) { Senders.push_back(p.Control); }
};

// Returns "(absent)" for a missing attribute, so tests can tell a missing value from an empty one.
std::string Attribute(const ZXmlItem& item, const char* name) {
  return Narrow(item.GetAttribute(ZStringAndHashT<24>{ZStringT<60>(name)}, ZStringT<60>("(absent)")));
}

// A "preset" item compressed as the library stores it.
std::string CompressedPreset(const char* name, const char* colour) {
  // The inner preset is saved in ZBX form, and that binary becomes the value of an outer preset
  // that carries only the name and compressed=1.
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
  EXPECT_EQ(Narrow(manager.Library.Name), "StyleSettings_Neonpresets");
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
  // The bound allows either dropping the damaged file or keeping the one complete preset read
  // before the damage.
  EXPECT_LE(lister.GetCount(), 1);

  // Initializing under another name empties the library held for the previous one.
  manager.Library.AddChild(new ZXmlItem(ZStringT<60>("preset")));
  manager.Initialize(owner, ZStringT<60>("Other"), nullptr, ZStringT<60>());
  EXPECT_EQ(manager.Library.GetChildren().GetCount(), 0);
}

TEST(PresetManager, ALoadByIndexAppliesThePresetToTheObjectThenExecutesTheChange) {
  LoadingOwner owner;
  TestControl control;
  ZPresetManager manager;
  // The control given here is the one passed to LoadPreset and the one that sends OnChange.
  manager.Initialize(owner, ZStringT<60>("LoadByIndex"), &control, ZStringT<60>());
  std::ofstream(Narrow(manager.GetPresetFilePath()), std::ios::binary)
      << "<x><Directory Name=\"f\"><preset name=\"Deep\"/></Directory><preset name=\"Top\"/></x>";
  ChangeLog log;
  manager.OnChange.Add(&log, &ChangeLog::OnChange);

  // Indices follow the listing order with the root first: 1 is "Deep" in folder f and 0 is "Top".
  // No LoadXML is called before these loads.
  manager.LoadPresetByIndex(1);
  manager.LoadPresetByIndex(0);
  EXPECT_EQ(owner.Loaded, (std::vector<std::string>{"Deep", "Top"}));
  EXPECT_EQ(owner.Controls, (std::vector<ZControl*>{&control, &control}));
  EXPECT_EQ(log.Senders, (std::vector<ZControl*>{&control, &control}));

  // Out-of-range indices throw before anything is loaded or announced, so both counts stay at 2.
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
  // The button is added to the panel's CaptionButtons and is owned by the panel, not by the
  // manager's owner.
  ZCaptionButton& button = manager.CreateCaptionButton(panel);
  ASSERT_EQ(panel.CaptionButtons.GetCount(), 1);
  EXPECT_EQ(panel.CaptionButtons[0], &button);
  EXPECT_EQ(Narrow(button.Name), "Presets");
  EXPECT_EQ(button.Owner, &panel);
  EXPECT_EQ(button.Flags & ZCaptionButton::Switchable, 0);
}

}  // namespace
}  // namespace ZPresetManagerTests

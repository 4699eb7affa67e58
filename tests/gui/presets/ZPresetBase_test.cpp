#include "gui/presets/ZPresetBase.h"

#include <gtest/gtest.h>

#include "data/ZXmlItem.h"
#include "gui/ZContent.h"
#include "gui/ZControl.h"

namespace {

struct HookCall {
  ZPresetBase* Base = nullptr;
  ZXmlItem* Item = nullptr;
  int Kind = 0;
  ZControl* Control = nullptr;
  char Flags = 0;
  ZStringT<60> Name;
  bool Result = false;
};
HookCall Call;

struct TestControl : ZControl {};

bool RecordingHook(ZPresetBase& base, ZXmlItem& item, int kind, ZControl& control, char flags,
                   const ZStringT<60>& name) {
  Call.Base = &base;
  Call.Item = &item;
  Call.Kind = kind;
  Call.Control = &control;
  Call.Flags = flags;
  Call.Name = name;
  return Call.Result;
}

TEST(ZPresetBase, SavePresetAsksThroughTheHook) {
  ZPresetBase base;
  ZXmlItem item;
  TestControl control;
  const ZStringT<60> name("Bright");

  ASSERT_EQ(ZPresetBaseHooks::SavePreset, nullptr);
  EXPECT_FALSE(base.SavePreset(item, 2, control, 1, name));

  ZPresetBaseHooks::SavePreset = &RecordingHook;
  for (bool answer : {true, false}) {
    Call = HookCall();
    Call.Result = answer;
    EXPECT_EQ(base.SavePreset(item, 2, control, 1, name), answer);
    EXPECT_EQ(Call.Base, &base);
    EXPECT_EQ(Call.Item, &item);
    EXPECT_EQ(Call.Kind, 2);
    EXPECT_EQ(Call.Control, &control);
    EXPECT_EQ(Call.Flags, 1);
    EXPECT_EQ(Call.Name.Compare(name), 0);
  }
  ZPresetBaseHooks::SavePreset = nullptr;
}

TEST(ZPresetBase, ThePreviewIsThePresetsName) {
  // A control is a preset base: the preview comes through it.
  TestControl control;
  ZPresetBase& base = control;
  struct Case {
    const char* Name;  // null: no attribute
    bool Shown;
    const char* Text;
  } cases[] = {{"Bright", true, "Bright"}, {"", true, "Unnamed preset"}, {nullptr, false, "kept"}};
  for (const Case& c : cases) {
    ZXmlItem item(ZStringT<60>("preset"));
    if (c.Name) item.SetAttribute("name", ZVariant(ZStringT<60>(c.Name)));
    ZContent content(ZStringT<60>("kept"));
    EXPECT_EQ(base.GetPresetContent(item, content, control), c.Shown);
    EXPECT_EQ(content.GetText().Compare(ZStringT<60>(c.Text)), 0) << c.Text;
  }
  EXPECT_FALSE(base.IsPresetContentNeedData());
}

}  // namespace

#include "gui/presets/ZPresetBase.h"

#include <gtest/gtest.h>

#include "data/ZXmlItem.h"
#include "gui/ZContent.h"
#include "gui/ZControl.h"

namespace {

struct TestControl : ZControl {};

TEST(ZPresetBase, TheDefaultSavingWritesOnlyANameAndNothingWhenSilentOrCancelled) {
  ZPresetBase base;
  TestControl control;
  for (char silent : {char(1), char(0)}) {
    ZXmlItem item(ZStringT<60>("preset"));
    item.SetAttribute("info", ZVariant(ZStringT<60>("kept")));
    // Without a system window the naming window ends cancelled.
    EXPECT_EQ(base.SavePreset(item, 4, control, silent, ZStringT<60>()), silent != 0);
    EXPECT_FALSE(item.HasAttribute("name"));
    EXPECT_EQ(item.GetAttributes().GetCount(), 1);
  }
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

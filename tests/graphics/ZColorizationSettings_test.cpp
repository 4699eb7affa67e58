/*
 * Tests ZColorizationSettings: Store in saving mode writes only the attributes that differ from
 * the defaults, Store without the Saving flag reads them back through ZXmlStore, short colours and
 * algorithm names are parsed on load, and GetID and IsActive follow the enable switch and the
 * adjustments.
 */
#include <gtest/gtest.h>

#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "graphics/ZColorizationSettings.h"
#include "support/ZStringTest.h"

namespace {

// ColorizeEnable and AdjustHue are set away from their defaults first, so the checks show that
// loading resets attributes missing from the item instead of keeping earlier values.
ZColorizationSettings Loaded(ZXmlItem& item) {
  ZColorizationSettings settings;
  settings.ColorizeEnable = true;
  settings.AdjustHue = 0.7;
  ZXmlStore load(item, 0);
  settings.Store(load);
  return settings;
}

TEST(ZColorizationSettingsTest, StoreWritesOnlyWhatDiffers) {
  ZXmlItem empty("c");
  ZColorizationSettings defaults;
  ZXmlStore save(empty, ZXmlStore::Saving);
  defaults.Store(save);
  // Default settings write no attributes at all.
  EXPECT_TRUE(empty.GetAttributes().IsEmpty());
  const ZColorizationSettings back = Loaded(empty);
  EXPECT_FALSE(back.ColorizeEnable);
  EXPECT_EQ(back.AdjustHue, 0);
  EXPECT_EQ(back.Colorize, ZColor(128, 0, 0, 255));

  ZColorizationSettings s;
  s.ColorizeEnable = true;
  s.Colorize = ZColor(1, 2, 3, 4);
  s.AdjustContrast = 1.5;
  s.ColorizeBrightness = true;
  s.ColorizeAlgorithm = ZColorizationBrightnessAlgorithm::BrightnessOnlySaturated;
  ZXmlItem item("c");
  ZXmlStore store(item, ZXmlStore::Saving);
  s.Store(store);
  // The colour is saved as eight hex digits, red first, and the algorithm by its name; the
  // brightness adjustment, still at its default, is not written.
  EXPECT_EQ(U16(item.GetAttribute("Colorize", "")), u"01020304");
  EXPECT_EQ(U16(item.GetAttribute("ColorizeAlgorithm", "")), u"Brightness only saturated");
  EXPECT_FALSE(item.HasAttribute("AdjustBrightness"));
  const ZColorizationSettings r = Loaded(item);
  EXPECT_TRUE(r.ColorizeEnable && r.ColorizeBrightness && !r.ColorizeSaturation);
  EXPECT_EQ(r.Colorize, s.Colorize);
  EXPECT_EQ(r.AdjustContrast, 1.5);
  EXPECT_EQ(r.AdjustHue, 0);
  EXPECT_EQ(r.ColorizeAlgorithm, ZColorizationBrightnessAlgorithm::BrightnessOnlySaturated);
}

TEST(ZColorizationSettingsTest, LoadingNamesAndShortColours) {
  const struct {
    const char* Algorithm;
    int Expected;
  } cases[] = {{"linear brightness", 1}, {"no such thing", 0}, {"", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Algorithm);
    ZXmlItem item("c");
    item.SetAttribute("ColorizeAlgorithm", ZVariant(c.Algorithm));
    item.SetAttribute("Colorize", ZVariant("00ff00"));
    const ZColorizationSettings r = Loaded(item);
    EXPECT_EQ(int(r.ColorizeAlgorithm), c.Expected);
    // A six-digit colour loads with alpha 255.
    EXPECT_EQ(r.Colorize, ZColor(0, 255, 0, 255));
  }
}

TEST(ZColorizationSettingsTest, Identifiers) {
  ZColorizationSettings s;
  s.Colorize = ZColor(255, 0, 0, 255);
  s.AdjustContrast = 2;
  // With colourising off the ID differs from the default ID only in its first eight characters,
  // the colour in upper-case hex; contrast 2 does not appear and does not make the settings
  // active.
  EXPECT_EQ(U16(s.GetID()), U16(ZColorizationSettings().GetID()).replace(0, 8, u"FF0000FF"));
  EXPECT_FALSE(s.IsActive());

  s.ColorizeEnable = true;
  s.AdjustContrast = 1.5;
  // With colourising on and contrast 1.5 the ID gains four numbers printed with four decimals.
  EXPECT_EQ(U16(s.GetID()), u"FF0000FF0.00001.50000.00000.0000");
  s.ColorizeSaturation = true;
  s.ColorizeAlgorithm = ZColorizationBrightnessAlgorithm::LinearBrightness;
  EXPECT_EQ(U16(s.GetID()), u"FF0000FF0.00001.50000.00000.0000101");
  s.AdjustContrast = 1;
  // Contrast back at 1 drops those numbers and leaves the colour and the trailing switch digits.
  EXPECT_EQ(U16(s.GetID()), u"FF0000FF101");
  EXPECT_TRUE(s.IsActive());
  s.Colorize.A = 0;
  // A colour with alpha 0 makes the settings inactive even with colourising on.
  EXPECT_FALSE(s.IsActive());
}

}  // namespace

// Platform cursors of the control tree's cursors.
#include <gtest/gtest.h>

#include "appkit/NSCursor.h"
#include "graphics/ZBitmap.h"
#include "graphics/cocoa/ZCocoaCursor.h"

namespace ZCocoaCursorTests {

// A 64×64 image with PixelScale 2 becomes a 32×32-point cursor that is still 64 pixels wide. The
// hot spot (10, 20), given in pixels, is halved to (5, 10) points.
TEST(CocoaCursor, DoubleDensityImageGivesPointSizedCursor) {
  ZBitmap image(ZVector2DT<int>(64, 64));
  image.PixelScale = 2;
  image.At(10, 20) = ZColor(1, 2, 3, 4);
  ZCursor cursor;
  cursor.Image = &image;
  cursor.HotSpotX = 10;
  cursor.HotSpotY = 20;
  NSCursor* shown = ZCocoaCursor::Resolve(cursor, ZStdCursor::Arrow);
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(shown->image(), nullptr);
  EXPECT_EQ(shown->image()->size().width, 32);
  EXPECT_EQ(shown->image()->size().height, 32);
  EXPECT_EQ(shown->image()->pixelsWide(), 64);
  EXPECT_EQ(shown->hotSpot().x, 5);
  EXPECT_EQ(shown->hotSpot().y, 10);
  // With four bytes per pixel and alpha last, pixel (10, 20) of a 64-wide image starts at byte (20
  // × 64 + 10) × 4 = 5160. Byte 5163 holds the alpha value 4 set above.
  EXPECT_EQ(shown->image()->pixels()[(20 * 64 + 10) * 4 + 3], 4);
  // Built once: a later image change does not rebuild it.
  image.PixelScale = 1;
  EXPECT_EQ(ZCocoaCursor::Resolve(cursor, ZStdCursor::Arrow), shown);
}

// Without an image, each standard cursor maps to a named system cursor. Wait, Move, Hollow and the
// value 15 all fall back to the arrow.
TEST(CocoaCursor, StandardCursorsWithoutImage) {
  const struct {
    ZStdCursor::Enum Standard;
    const char* System;
  } cases[] = {
      {ZStdCursor::Arrow, "arrowCursor"},           {ZStdCursor::Wait, "arrowCursor"},
      {ZStdCursor::Cross, "crosshairCursor"},       {ZStdCursor::IBeam, "IBeamCursor"},
      {ZStdCursor::Link, "pointingHandCursor"},     {ZStdCursor::No, "closedHandCursor"},
      {ZStdCursor::Move, "arrowCursor"},            {ZStdCursor::Size, "resizeLeftRightCursor"},
      {ZStdCursor::ArrowUD, "resizeUpDownCursor"},  {ZStdCursor::ArrowLR, "resizeLeftRightCursor"},
      {ZStdCursor::Hollow, "arrowCursor"},          {ZStdCursor::Enum(15), "arrowCursor"},
  };
  for (const auto& c : cases) {
    ZCursor cursor;
    NSCursor* shown = ZCocoaCursor::Resolve(cursor, c.Standard);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->name(), c.System) << c.Standard;
  }
  ZCursor none;
  // Value 15 still yields the arrow, but 16 yields no cursor at all.
  EXPECT_EQ(ZCocoaCursor::Resolve(none, 16), nullptr);
}

}  // namespace ZCocoaCursorTests

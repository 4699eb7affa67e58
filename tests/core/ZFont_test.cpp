/*
 * Checks that ZFont counts Init and Close calls, keeps the FreeType library while any user
 * remains, and releases it when the count returns to its starting value.
 */
#include "graphics/ZFont.h"

#include <gtest/gtest.h>

namespace {

TEST(ZFont, FirstUserStartsFreeTypeLastStopsIt) {
  const int before = ZFont::GetUseCount();
  ZFont::Init();
  ZFont::Init();
  EXPECT_EQ(ZFont::GetUseCount(), before + 2);
  EXPECT_NE(ZFont::GetLibrary(), nullptr);
  ZFont::Close();
  EXPECT_NE(ZFont::GetLibrary(), nullptr);  // one user is left
  ZFont::Close();
  EXPECT_EQ(ZFont::GetUseCount(), before);
  // The library can only be expected to be gone when no other user existed before this test.
  if (before == 0) {
    EXPECT_EQ(ZFont::GetLibrary(), nullptr);
    ZFont::Close();  // unpaired: nothing happens
    EXPECT_EQ(ZFont::GetUseCount(), 0);
  }
}

} // namespace

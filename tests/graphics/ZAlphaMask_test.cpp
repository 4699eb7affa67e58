/*
 * Tests an 8-bit coverage mask: creation and its size limit, per-colour bitmaps built from
 * coverage, rotation and resampling, additive blending limited by clip rects and span lists,
 * circle filling, and loading from a headered byte stream. The helpers read coverage into int
 * vectors, overwrite coverage after Create, and build stream bytes as a four-byte magic,
 * little-endian width and height, two zero words, then raw coverage bytes. Each test builds its
 * own masks, so tests share no state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/ZAlphaMask.h"
#include "support/ZBitmapTest.h"
#include "support/ZStreamTest.h"

namespace {

// Copies width times height bytes row by row, with the product taken in size_t.
std::vector<int> Coverage(const ZAlphaMask& mask) {
  const uint8* c = mask.GetCoverage();
  return std::vector<int>(c, c + size_t(mask.GetWidth()) * size_t(mask.GetHeight()));
}

// Create comes first because it allocates; values must hold no more than width times height
// entries, since they are written straight into the coverage buffer.
void Set(ZAlphaMask& mask, int width, int height, const std::vector<int>& values) {
  mask.Create({width, height});
  for (size_t i = 0; i < values.size(); ++i) mask.GetCoverage()[i] = uint8(values[i]);
}

// The coverage bytes are appended without any check against width and height, so tests can supply
// too few on purpose.
std::string MaskStream(int32_t width, int32_t height, const std::string& coverage, const char* magic = "MASK") {
  return std::string(magic, 4) + Le32(width) + Le32(height) + Le32(0) + Le32(0) + coverage;
}

TEST(ZAlphaMaskTest, CreateFillAndColouredBitmap) {
  ZAlphaMask mask;
  mask.Create({3, 2});
  // The clip rect holds inclusive corners, so a 3x2 mask clips to (0,0)-(2,1).
  EXPECT_EQ(mask.ClipRect, ZRectT<int>(0, 0, 2, 1));
  // A 16384 x 8192 mask is over the size limit; after the throw the mask has no coverage, as the
  // next check shows.
  EXPECT_EQ(CatchZ([&] { mask.Create({1 << 14, 1 << 13}); }), (ZCaught{"Image is too large.", 0}));
  EXPECT_EQ(mask.GetCoverage(), nullptr);

  Set(mask, 2, 1, {255, 128});
  ZBitmap* coloured = mask.GetBitmap(ZColor(10, 20, 30, 255));
  ASSERT_NE(coloured, nullptr);
  // Each pixel keeps the colour's RGB and takes coverage as alpha: 255 gives 0xFF and 128 gives
  // 0x80.
  EXPECT_EQ(Words(*coloured), (std::vector<uint32_t>{0x0A141EFF, 0x0A141E80}));
  EXPECT_EQ(mask.GetBitmap(ZColor(10, 20, 30, 255)), coloured);  // cached per colour
  EXPECT_EQ(Words(*mask.GetBitmap(ZColor(1, 1, 1, 127))), (std::vector<uint32_t>{0x0101017F, 0x01010140}));

  mask.ClearChanged();
  // The span list describes the old coverage, which is why Fill must drop it.
  mask.SetSpans(new std::vector<ZAlphaMask::Span>{{0, 0, 0}});
  mask.Fill(9);
  EXPECT_TRUE(mask.IsChanged());
  EXPECT_EQ(mask.GetSpans(), nullptr);  // derived objects dropped
  EXPECT_EQ(Coverage(mask), (std::vector<int>{9, 9}));
}

TEST(ZAlphaMaskTest, RotationsAndResizing) {
  ZAlphaMask mask, left, right, back;
  Set(mask, 3, 2, {1, 2, 3, 4, 5, 6});
  mask.GetRotatedL(left);
  EXPECT_EQ(left.Size, ZVector2DT<int>(2, 3));
  // Left rotation turns 3x2 into 2x3; its first row is the source's last column, 3 then 6.
  EXPECT_EQ(Coverage(left), (std::vector<int>{3, 6, 2, 5, 1, 4}));
  mask.GetRotatedR(right);
  // Right rotation reads the first column bottom-up, giving 4 then 1.
  EXPECT_EQ(Coverage(right), (std::vector<int>{4, 1, 5, 2, 6, 3}));
  left.GetRotatedR(back);
  EXPECT_EQ(Coverage(back), Coverage(mask));

  ZAlphaMask same;
  same.CreateSized(mask, mask.Size, 0);
  EXPECT_EQ(Coverage(same), Coverage(mask));

  ZAlphaMask ramp, bilinear, bicubic;
  Set(ramp, 2, 2, {0, 255, 0, 255});
  bilinear.CreateSized(ramp, {3, 2}, 1);
  bicubic.CreateSized(ramp, {3, 2}, 2);
  EXPECT_EQ(Coverage(bilinear), Coverage(bicubic));  // masks have no bicubic form
  // (a * (v + 1)) >> 8 with v the interpolated byte: 255 -> 255, 127 -> 127.
  EXPECT_EQ(Coverage(bilinear), (std::vector<int>{0, 127, 255, 0, 127, 255}));
  ZAlphaMask nearest;
  // Shrinking 2x2 to 1x1 with filter 0 picks the top-left sample, 0.
  nearest.CreateSized(ramp, {1, 1}, 0);
  EXPECT_EQ(Coverage(nearest), (std::vector<int>{0}));
  ramp.ChangeSize({4, 4}, 0);  // enlarging uses bilinear
  EXPECT_EQ(ramp.Size, ZVector2DT<int>(4, 4));
  // After enlarging, row 0 ramps from 0 to 255 in thirds, so its second pixel is 85.
  EXPECT_EQ(Coverage(ramp)[1], 85);
  ramp.StretchBlt<ZAlphaOp::Set, ZAlphaMask>({0, 0, 3, 3}, nearest, 0, 0, 0, 0, ZAlphaOp::Set{255}, 9);
  EXPECT_EQ(Coverage(ramp)[1], 85);  // unknown filters draw nothing
}

TEST(ZAlphaMaskTest, AddAndCircle) {
  ZAlphaMask target, source;
  Set(target, 3, 2, {250, 0, 0, 10, 10, 10});
  Set(source, 2, 2, {100, 0, 0, 255});
  // At (0,0), 250 + 100 clamps to 255; at (1,1), 10 + 255 also clamps.
  target.AlphaMask<ZAlphaOp::Add>({0, 0, 2, 1}, source, {0, 0}, ZAlphaOp::Add{255}, 0);
  EXPECT_EQ(Coverage(target), (std::vector<int>{255, 0, 0, 10, 255, 10}));  // saturates
  // The final argument 1 inverts the source, so its 0 at (1,0) counts as full coverage, scaled by
  // the amount 127.
  target.AlphaMask<ZAlphaOp::Add>({1, 0, 1, 0}, source, {1, 0}, ZAlphaOp::Add{127}, 1);
  EXPECT_EQ(Coverage(target)[1], 127);  // inverted 0 adds the whole amount

  // A span list limits the visit.
  Set(target, 2, 2, {0, 0, 0, 0});
  Set(source, 2, 2, {50, 50, 50, 50});
  source.SetSpans(new std::vector<ZAlphaMask::Span>{{1, 1, 5}});
  // Though the rect covers all four pixels, only (1,1), the pixel the span covers, receives 50.
  target.AlphaMask<ZAlphaOp::Add>({0, 0, 1, 1}, source, {0, 0}, ZAlphaOp::Add{255}, 0);
  EXPECT_EQ(Coverage(target), (std::vector<int>{0, 0, 0, 50}));

  ZAlphaMask disc;
  disc.Create({7, 7});
  // A zero radius draws nothing.
  disc.FillCircle<ZAlphaOp::Set>({3, 3}, 0, ZAlphaOp::Set{255});
  EXPECT_EQ(Coverage(disc), std::vector<int>(49, 0));
  disc.FillCircle<ZAlphaOp::Set>({3, 3}, 1, ZAlphaOp::Set{255});
  const std::vector<int> c = Coverage(disc);
  // With radius 1 the centre row fills columns 2 to 4 but not column 1.
  EXPECT_EQ(c[3 * 7 + 2], 255);
  EXPECT_EQ(c[3 * 7 + 3], 255);
  EXPECT_EQ(c[3 * 7 + 4], 255);
  EXPECT_EQ(c[3 * 7 + 1], 0);
  EXPECT_EQ(c[2 * 7 + 2], 149);  // round(255 * (2 - sqrt(2)))
  // Clipped and far away: nothing outside is touched (ASan would tell).
  disc.SetClipRect({0, 0, 6, 6});
  // A huge circle centred far to the left still reaches (0,0) and writes only inside the clip.
  disc.FillCircle<ZAlphaOp::Set>({-1000000, 3}, 1000002, ZAlphaOp::Set{255});
  EXPECT_EQ(Coverage(disc)[0], 255);
  disc.FillCircle<ZAlphaOp::Set>({100, 100}, 3, ZAlphaOp::Set{255});
}

TEST(ZAlphaMaskTest, StreamFormat) {
  ZAlphaMask mask;
  ZTestSource ok(MaskStream(2, 2, Bytes({1, 2, 3, 4})) + "tail");
  // Bytes after the coverage don't make the load fail.
  mask.Load(ok);
  EXPECT_EQ(Coverage(mask), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(mask.ClipRect, ZRectT<int>(0, 0, 1, 1));

  const std::string plain = MaskStream(1, 2, Bytes({7, 8}));
  const std::string packed = Packed(plain);
  ZAlphaMask fromPacked, fromPlain;
  // Passing true accepts packed input, and plain input still loads.
  fromPacked.Load(packed.data(), int(packed.size()), true);
  fromPlain.Load(plain.data(), int(plain.size()), true);  // does not inflate: read plain
  EXPECT_EQ(Coverage(fromPacked), (std::vector<int>{7, 8}));
  EXPECT_EQ(Coverage(fromPlain), (std::vector<int>{7, 8}));

  const ZCaught invalid{"Alphamask stream content is invalid.", 0};
  const ZCaught& shortRead = ZShortRead;
  const ZDamageCase cases[] = {
      {"magic", MaskStream(1, 1, "x", "MASQ"), invalid},
      {"negative width", MaskStream(-1, 1, "x"), invalid},
      {"negative height", MaskStream(1, -5, "x"), invalid},
      {"too large", MaskStream(1 << 14, 1 << 13, ""), {"Image is too large.", 0}},
      {"short header", MaskStream(1, 1, "").substr(0, 12), shortRead},
      {"short coverage", MaskStream(3, 3, "abc"), shortRead},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ZAlphaMask kept;
    // The mask starts as 1x1 holding 42, so each case can check whether a failed load changed it.
    kept.Create({1, 1});
    kept.GetCoverage()[0] = 42;
    EXPECT_EQ(CatchZ([&] { kept.Load(c.Bytes.data(), int(c.Bytes.size()), false); }), c.Error);
    // Header errors leave the mask as it was.
    if (c.Error != shortRead || std::string(c.Name) == "short header") {
      EXPECT_EQ(Coverage(kept), (std::vector<int>{42}));
    }
  }
}

}  // namespace

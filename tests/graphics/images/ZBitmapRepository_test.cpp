/*
 * Exercises bitmaps that load on demand, the repository that shares them by name, the sets that
 * choose a member by size, and the decoders for difference-coded knob strips. The files are tiny
 * one-colour pictures written to a temporary folder, mostly told apart by their width. A bitmap is
 * first preloaded, which reads its size, and gets its pixels at the first GetBitmap(); errors in
 * the pixel data therefore show up there and not at preload.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/ZMemoryStream.h"
#include "data/ZPathFormat.h"
#include "graphics/images/ZBitmapRepository.h"
#include "support/ZBitmapTest.h"
#include "support/ZPngTest.h"
#include "support/ZStreamTest.h"
#include "support/ZTempFolder.h"

namespace ZBitmapRepositoryTests {
namespace {

ZStringT<60> P(const std::string& path) { return ZPrivate::ZDecodeSystemText(path.c_str()); }

// A type 0 ZIMG of one colour (0xRRGGBBAA).
std::string Zimg(int width, int height, uint32_t word) {
  std::string pixels;
  // The shifts bind before the masks, and the bytes go out blue, green, red, alpha: 0x102030FF
  // becomes 0x30, 0x20, 0x10, 0xFF.
  for (int i = 0; i < width * height; ++i) pixels += Bytes({int(word >> 8 & 255), int(word >> 16 & 255), int(word >> 24), int(word & 255)});
  return std::string("ZIMG") + Le32(width) + Le32(height) + Le32(0) + Le32(0) + Le32(0) + Le32(0) + Le32(0) + Le32(0) +
         Packed(pixels);
}

std::vector<int> Widths(const ZBitmapSet& set) {
  std::vector<int> out;
  // Reads the width from Bitmap directly and not through GetBitmap(), so listing a set does not
  // make its members load their pixels.
  for (const ZBitmapOnDemand* m : set.Members) out.push_back(m->Bitmap.GetWidth());
  return out;
}

TEST(ZBitmapRepositoryTest, LazyBitmaps) {
  ZTempFolder temp;
  ZTempFolder::Put(temp / "lazy.zimg", Zimg(3, 2, 0x102030FF));
  ZTempFolder::Put(temp / "button.png", ZWriteRgbaPng(1, 1, {0x405060FF}));

  ZBitmapOnDemand lazy;
  // The name has no extension; it must find lazy.zimg by itself.
  lazy.Preload(P(temp / "lazy"), ZColorizationSettings());
  EXPECT_FALSE(lazy.Loaded);
  EXPECT_EQ(lazy.Bitmap.Size, ZVector2DT<int>(3, 2));  // sized, no pixels yet
  EXPECT_EQ(lazy.Bitmap.GetPixels(), nullptr);
  EXPECT_EQ(Words(lazy.GetBitmap()), std::vector<uint32_t>(6, 0x102030FF));
  EXPECT_EQ(&lazy.GetBitmap(), &lazy.Bitmap);

  // No "button.zimg": the PNG of the same name loads at once, colourised.
  ZColorizationSettings invert;
  invert.ColorizeEnable = true;
  invert.Colorize.A = 0;
  invert.AdjustContrast = -1;
  ZBitmapOnDemand button;
  button.Preload(P(temp / "button"), invert);
  EXPECT_TRUE(button.Loaded);
  // The contrast of -1 mirrors each colour channel: 0x40 (64) becomes 0xBE (190), one below the
  // exact complement 255 - 64 = 191. Alpha stays 0xFF.
  EXPECT_EQ(Words(button.Bitmap), (std::vector<uint32_t>{0xBEAE9EFF}));

  // Embedded data; a damaged block reports at first use, once.
  const std::string block = Zimg(2, 2, 0x01020304);
  ZBitmapRepository repository;
  repository.LoadBitmapZIMG("Embedded", block.data(), int(block.size()));
  // Stored as "Embedded" and asked for as "embedded": the lookup must not depend on case.
  ZBitmapOnDemand* embedded = repository.Get("embedded");
  ASSERT_NE(embedded, nullptr);
  EXPECT_EQ(Words(embedded->GetBitmap()), std::vector<uint32_t>(4, 0x01020304));

  std::string damaged = block;
  // Cuts only the tail of the packed pixels. The 36 header bytes stay whole, so the preload can
  // still read the size and the fault waits for the first GetBitmap().
  damaged.resize(damaged.size() - 6);
  ZBitmapOnDemand broken;
  broken.Preload(damaged.data(), int(damaged.size()), ZColorizationSettings());
  EXPECT_EQ(CatchZ([&] { broken.GetBitmap(); }), (ZCaught{"Error loading image from a data storage.", 0}));
  EXPECT_EQ(CatchZ([&] { broken.GetBitmap(); }).Code, -1);  // not tried again

  ZBitmapOnDemand missing;
  ZTempFolder::Put(temp / "gone.zimg", Zimg(1, 1, 0));
  missing.Preload(P(temp / "gone.zimg"), ZColorizationSettings());
  // Replaces the good file after its size was read, leaving just the four magic bytes, so the
  // preload succeeds and the later load fails.
  ZTempFolder::Put(temp / "gone.zimg", "ZIMG");
  EXPECT_EQ(CatchZ([&] { missing.GetBitmap(); }),
            (ZCaught{"Error loading image " + (temp / "gone.zimg") + ".", 0}));
  ZBitmapOnDemand copy;
  copy.Source = &missing;
  // Code -1 is what CatchZ reports when nothing was thrown. The source has already used up its one
  // error above, so the copy sees no failure.
  EXPECT_EQ(CatchZ([&] { copy.GetBitmap(); }).Code, -1);  // the source answers with what it has
  ZBitmapOnDemand copyOfBroken;
  // A fresh damaged bitmap, not yet tried: its failure happens inside the copy's own call and must
  // surface as the copy's message, not as the storage message.
  ZBitmapOnDemand broken2;
  broken2.Preload(damaged.data(), int(damaged.size()), ZColorizationSettings());
  copyOfBroken.Source = &broken2;
  EXPECT_EQ(CatchZ([&] { copyOfBroken.GetBitmap(); }), (ZCaught{"Error loading image from a copy.", 0}));
}

TEST(ZBitmapRepositoryTest, SetsOfNumberedVariants) {
  ZTempFolder temp;
  // No two of these files have the same width, so a list of widths says exactly which files a set
  // took and in which order.
  ZTempFolder::Put(temp / "knob.zimg", Zimg(16, 16, 0xFF));
  ZTempFolder::Put(temp / "knob2.zimg", Zimg(32, 32, 0xFF));
  ZTempFolder::Put(temp / "knob3.zimg", Zimg(48, 48, 0xFF));
  ZTempFolder::Put(temp / "knob12.zimg", Zimg(12, 12, 0xFF));
  ZTempFolder::Put(temp / "knob13.zimg", Zimg(13, 13, 0xFF));
  ZTempFolder::Put(temp / "dial1.zimg", Zimg(10, 10, 0xFF));
  ZTempFolder::Put(temp / "dial2.zimg", Zimg(20, 20, 0xFF));
  ZTempFolder::Put(temp / "k63.zimg", Zimg(63, 1, 0xFF));
  ZTempFolder::Put(temp / "k64.zimg", Zimg(64, 1, 0xFF));
  const ZStringT<60> folder = P(temp.Path);
  const ZColorizationSettings plain;

  // The expected widths run from the highest number down. A name without a number goes on with 2:
  // "knob" is followed by knob2 and knob3.
  const struct {
    const char* Name;
    std::vector<int> Widths;
  } cases[] = {
      {"knob", {48, 32, 16}},   // knob4 missing ends the walk
      {"knob12", {13, 12}},     // continues with the next number
      {"dial1", {20, 10}},      // one digit: the stem is "dial", next 2
      {"k63", {63}},            // numbers never pass 63
      {"nothing", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ZBitmapRepository repository;
    ZBitmapSet set;
    set.LoadGlobal(c.Name, &repository, plain, folder);
    EXPECT_EQ(Widths(set), c.Widths);
  }

  // Recoloured copies are shared under name#identifier.
  ZColorizationSettings blue;
  blue.ColorizeEnable = true;
  blue.Colorize = ZColor(0, 0, 255, 255);
  ZBitmapRepository repository;
  ZBitmapSet a, b;
  EXPECT_TRUE(a.LoadGlobalOne("knob", &repository, blue, folder));
  EXPECT_TRUE(b.LoadGlobalOne("knob", &repository, blue, folder));
  // Compares pointers: the second set must receive the very object the first one made, not an
  // equal copy.
  EXPECT_EQ(a.Members[0], b.Members[0]);
  ZStringT<60> key("knob#");
  key << blue.GetID();
  EXPECT_EQ(repository.Get(key), a.Members[0]);
  EXPECT_EQ(a.Members[0]->Bitmap.GetWidth(), 16);
  // Both refusals are reported by the return value, without an exception: no repository to load
  // into, and no file of that name.
  EXPECT_FALSE(a.LoadGlobalOne("knob", nullptr, blue, folder));
  EXPECT_FALSE(a.LoadGlobalOne("absent", &repository, blue, folder));
}

TEST(ZBitmapRepositoryTest, PickingAMember) {
  ZTempFolder temp;
  for (int w : {7, 8, 64, 80}) ZTempFolder::Put(temp / ("s" + std::to_string(w) + "x.zimg"), Zimg(w, w, 0x204060FF));
  ZBitmapRepository repository;
  // The local set is gone when the lambda returns, so the pointer is usable only because the
  // repository keeps the bitmap. The repository must outlive the sets below.
  const auto member = [&](int w) {
    ZBitmapSet one;
    EXPECT_TRUE(one.LoadGlobalOne(P("s" + std::to_string(w) + "x"), &repository, ZColorizationSettings(), P(temp.Path)));
    return one.Members[0];
  };

  ZBitmapSet s64;
  s64.Insert(0, *member(64), 0);
  EXPECT_EQ(s64.GetBitmap(40, 1)->GetWidth(), 64);  // 64 / 2 + 2 < 40

  ZBitmapSet s80;
  // Here half the width is enough: 80 / 2 + 2 = 42 is not below 40, so a 40-wide copy is made and
  // the set owns it.
  s80.Insert(0, *member(80), 0);
  ZBitmap* half = s80.GetBitmap(40, 1);
  EXPECT_EQ(half->GetWidth(), 40);
  EXPECT_EQ(s80.GetBitmap(40, 1), half);  // found first next time
  EXPECT_EQ(s80.Owned.size(), 1u);
  EXPECT_EQ(s80.GetBitmap(40, 0), half);

  // Halving a 14-wide member would give 7, which no later pick takes.
  for (int w : {14}) ZTempFolder::Put(temp / ("s" + std::to_string(w) + "x.zimg"), Zimg(w, w, 0x204060FF));
  ZBitmapSet s14;
  s14.Insert(0, *member(14), 0);
  // By the size rule alone a half would do, as 14 / 2 + 2 = 9 is not below 6. Only the minimum
  // width of 8 for a pick prevents it; otherwise each call would add another copy that is never
  // found again.
  ZBitmap* first = s14.GetBitmap(6, 1);
  EXPECT_EQ(first->GetWidth(), 14);
  EXPECT_EQ(s14.GetBitmap(6, 1), first);
  EXPECT_TRUE(s14.Owned.empty());

  ZBitmapSet small;
  small.Insert(0, *member(7), 0);
  small.Insert(5, *member(8), 0);  // index clamped: appended
  EXPECT_EQ(small.GetBitmap(100, 0)->GetWidth(), 8);
  ZBitmapSet only7;
  only7.Insert(0, *member(7), 0);
  EXPECT_EQ(only7.GetBitmap(4, 0)->GetWidth(), 7);  // every member skipped: the last
  EXPECT_EQ(ZBitmapSet().GetBitmap(4, 1), nullptr);
}

TEST(ZBitmapRepositoryTest, KnobStripDecoders) {
  // Two frames of 2 x 1: the second stored against the first.
  ZBitmap strip;
  // With frames one row high, each later row holds differences from the decoded row above it,
  // offset by 0x80 per channel. In the last row, 0x90 against 0x10 gives 0x10 + 0x90 - 0x80 =
  // 0x20, and 0x80808080 repeats 0x51617181 from the second row, not 0x50607080 from the first.
  // The rows must therefore be decoded from the top down.
  FillWords(strip, 2, 3, {0x10203040, 0x50607080, 0x80808080, 0x81818181, 0x90807F7F, 0x80808080});
  ZBitmapRepository::DecompressKnobImage1(strip, 1);
  EXPECT_EQ(Words(strip), (std::vector<uint32_t>{0x10203040, 0x50607080, 0x10203040, 0x51617181, 0x20202F3F,
                                                 0x51617181}));
  ZBitmap unchanged;
  FillWords(unchanged, 1, 2, {1, 2});
  // The frame is as high as the strip, so there is no later frame and nothing may change.
  ZBitmapRepository::DecompressKnobImage1(unchanged, 2);
  EXPECT_EQ(Words(unchanged), (std::vector<uint32_t>{1, 2}));

  // Alpha against the first frame; a partial last frame decodes as far as
  // the rows reach.
  ZBitmap alphaStrip;
  FillWords(alphaStrip, 1, 5, std::vector<uint32_t>(5, 0x11223300));
  // The first two bytes are plain alpha, the others differences offset by 0x80: 0x85 gives 10 + 5
  // = 15 (0x0F). The last byte gives 10 - 1 = 9; taken against the frame before it, it would be 15
  // - 1 = 14.
  ZTestSource alpha(Bytes({10, 20, 0x85, 0x80, 0x7F}));
  ZBitmapRepository::DecompressKnobImage2(alphaStrip, 2, alpha);
  EXPECT_EQ(Words(alphaStrip), (std::vector<uint32_t>{0x1122330A, 0x11223314, 0x1122330F, 0x11223314,
                                                      0x11223309}));
  // One byte for five pixels: the read runs dry and its error must come through.
  ZTestSource shortAlpha(Bytes({1}));
  EXPECT_EQ(CatchZ([&] { ZBitmapRepository::DecompressKnobImage2(alphaStrip, 2, shortAlpha); }).Code, 256);
}

}  // namespace
}  // namespace ZBitmapRepositoryTests

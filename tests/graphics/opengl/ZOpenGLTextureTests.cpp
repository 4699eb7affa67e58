// The texture cache: uploads, extents, re-uploads into the same name,
// sub-textures, the deletion queue and upload errors.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "core/ZException.h"
#include "core/ZGlobals.h"
#include "graphics/ZAlphaMask.h"
#include "graphics/ZBitmap.h"
#include "graphics/opengl/ZDrawerOpenGL.h"
#include "graphics/opengl/ZGLRecorder.h"
#include "graphics/opengl/ZOpenGLTexture.h"
#include "support/ZStringTest.h"

namespace ZOpenGLTextureTests {

class OpenGLTexture : public ::testing::Test {
protected:
  void SetUp() override {
    ZGL_MAKE_CURRENT_OR_END(64, 64)
    ZDrawerOpenGL::NPOTTexturesSupported = true;
  }
  void TearDown() override {
    ZGLRecorder::Stop();
    ZDrawerOpenGL::NPOTTexturesSupported = true;
  }
  static std::string Upload(int format, int w, int h) {
    char text[80];
    std::snprintf(text, sizeof text, "glTexImage2D(0, 0x%x, 0x%x, %d, %d)", format, format, w, h);
    return text;
  }
  ZDrawerOpenGL Drawer;
};

TEST_F(OpenGLTexture, EmptyImagesHaveNoTexture) {
  ZBitmap empty;
  ZAlphaMask emptyMask;
  ZRectT<int> source(0, 0, 3, 3);
  EXPECT_EQ(ZOpenGLTexture::Get(empty, Drawer, 0), nullptr);
  EXPECT_EQ(ZOpenGLTexture::Get(empty, source, Drawer, 1), nullptr);
  EXPECT_EQ(ZOpenGLTexture::Get(emptyMask, Drawer), nullptr);
}

TEST_F(OpenGLTexture, ExtentsAndPowerOfTwoFallback) {
  ZBitmap bitmap(ZVector2DT<int>(5, 3));
  ZGLRecorder::Start();
  ZOpenGLTexture* t = ZOpenGLTexture::Get(bitmap, Drawer, 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->TextureSize, ZVector2DT<int>(5, 3));
  EXPECT_EQ(t->Extents, ZVector2DT<double>(1.0, 1.0));
  EXPECT_EQ(t->Key, ZRectT<int>(0, 0, 4, 2));

  // A failed exact-size upload switches to power-of-two textures with the
  // edges replicated.
  ZBitmap other(ZVector2DT<int>(5, 3));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) other.At(x, y) = ZColor(uint8(x * 10), uint8(y * 10), 0, 255);
  ZGLRecorder::Start();
  ZGLRecorder::InjectError(GL_OUT_OF_MEMORY);
  t = ZOpenGLTexture::Get(other, Drawer, 0);
  EXPECT_FALSE(ZDrawerOpenGL::NPOTTexturesSupported);
  EXPECT_EQ(ZGLRecorder::Calls("glTexImage2D"),
            (std::vector<std::string>{Upload(GL_RGBA, 5, 3), Upload(GL_RGBA, 8, 4)}));
  EXPECT_EQ(t->TextureSize, ZVector2DT<int>(8, 4));
  EXPECT_EQ(t->Extents, ZVector2DT<double>(0.625, 0.75));
  std::vector<ZColor> texels(32);
  glBindTexture(GL_TEXTURE_2D, t->Name);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(texels[7], other.At(4, 0));        // columns 5 to 7 repeat column 4
  EXPECT_EQ(texels[3 * 8 + 2], other.At(2, 2));  // row 3 repeats row 2

  // Masks are power-of-two alpha textures of at least 4 x 4.
  ZAlphaMask mask;
  mask.Create(ZVector2DT<int>(3, 1));
  ZGLRecorder::Start();
  t = ZOpenGLTexture::Get(mask, Drawer);
  EXPECT_EQ(ZGLRecorder::Calls("glTexImage2D"), std::vector<std::string>{Upload(GL_ALPHA, 4, 4)});
  EXPECT_EQ(t->Extents, ZVector2DT<double>(0.75, 0.25));
}

TEST_F(OpenGLTexture, ChangedBitmapReuploadsIntoTheSameName) {
  ZBitmap bitmap(ZVector2DT<int>(16, 16));
  ZOpenGLTexture* t = ZOpenGLTexture::Get(bitmap, Drawer, 0);
  const unsigned name = t->Name;
  ZRectT<int> pattern(2, 2, 5, 5);
  ZOpenGLTexture* sub = ZOpenGLTexture::Get(bitmap, pattern, Drawer, 1);
  ASSERT_NE(sub, t);
  EXPECT_EQ(sub->Key, pattern);
  EXPECT_EQ(pattern, ZRectT<int>(2, 2, 5, 5));  // repeat leaves the source as it is

  ZGLRecorder::Start();
  EXPECT_EQ(ZOpenGLTexture::Get(bitmap, Drawer, 0), t);
  EXPECT_EQ(ZOpenGLTexture::Get(bitmap, pattern, Drawer, 1), sub);  // the same rectangle reuses it
  EXPECT_TRUE(ZGLRecorder::Calls("glTexImage2D").empty());

  bitmap.At(3, 3) = ZColor(1, 2, 3, 4);
  bitmap.SetChanged();
  EXPECT_EQ(ZOpenGLTexture::Get(bitmap, Drawer, 0), t);
  EXPECT_EQ(t->Name, name);
  EXPECT_EQ(ZGLRecorder::Calls("glTexImage2D"), std::vector<std::string>{Upload(GL_RGBA, 16, 16)});
  EXPECT_EQ(t->SubTextures.GetCount(), 0);
}

TEST_F(OpenGLTexture, SubTexturesAreSortedAndOnlyForRepeatsOrOversizedBitmaps) {
  ZBitmap bitmap(ZVector2DT<int>(32, 32));
  ZRectT<int> part(4, 4, 9, 9);
  ZOpenGLTexture* whole = ZOpenGLTexture::Get(bitmap, part, Drawer, 0);
  EXPECT_EQ(whole, bitmap.Texture);
  EXPECT_EQ(part, ZRectT<int>(4, 4, 9, 9));

  const ZRectT<int> keys[] = {{8, 0, 9, 9}, {1, 5, 3, 6}, {1, 2, 3, 6}, {8, 0, 9, 8}};
  for (ZRectT<int> key : keys) ZOpenGLTexture::Get(bitmap, key, Drawer, 1);
  ASSERT_EQ(whole->SubTextures.GetCount(), 4);
  EXPECT_EQ(whole->SubTextures[0]->Key, ZRectT<int>(1, 2, 3, 6));
  EXPECT_EQ(whole->SubTextures[1]->Key, ZRectT<int>(1, 5, 3, 6));
  EXPECT_EQ(whole->SubTextures[2]->Key, ZRectT<int>(8, 0, 9, 8));
  EXPECT_EQ(whole->SubTextures[3]->Key, ZRectT<int>(8, 0, 9, 9));
  EXPECT_EQ(whole->FindSubTexture(ZRectT<int>(1, 5, 3, 6)), 1);
  EXPECT_EQ(whole->FindSubTexture(ZRectT<int>(1, 5, 3, 7)), -1);

  // Above the largest texture size, a plain blit gets a sub-texture and
  // its source becomes the sub-texture's own.
  ZDrawerOpenGL::MaxTextureSize = 16;
  ZRectT<int> big(0, 0, 9, 4);
  ZOpenGLTexture* sub = ZOpenGLTexture::Get(bitmap, big, Drawer, 0);
  ZDrawerOpenGL::MaxTextureSize = 2147483647;
  EXPECT_NE(sub, whole);
  EXPECT_EQ(big, ZRectT<int>(0, 0, 9, 4));
  EXPECT_EQ(sub->ImageSize, ZVector2DT<int>(10, 5));
}

// A part drawn scaled or turned is filtered: it gets a texture of its own
// (clamped at the part's edges, so no neighbour blends in), which keeps the
// bitmap's choice of enlarging without smoothing. The whole bitmap, and a
// part drawn 1:1, keep the bitmap's texture.
TEST_F(OpenGLTexture, FilteredPartsGetTheirOwnTexture) {
  ZBitmap bitmap(ZVector2DT<int>(32, 32));
  bitmap.Flags |= ZBaseBitmap::FlagNoSmoothing;
  ZRectT<int> plain(4, 4, 9, 9);
  ZOpenGLTexture* whole = ZOpenGLTexture::Get(bitmap, plain, Drawer, 0, false);
  ZRectT<int> all(0, 0, 31, 31);
  EXPECT_EQ(ZOpenGLTexture::Get(bitmap, all, Drawer, 0, true), whole);
  ZRectT<int> part(4, 4, 9, 9);
  ZOpenGLTexture* own = ZOpenGLTexture::Get(bitmap, part, Drawer, 0, true);
  EXPECT_NE(own, whole);
  EXPECT_EQ(part, ZRectT<int>(0, 0, 5, 5));
  EXPECT_EQ(own->ImageSize, ZVector2DT<int>(6, 6));
  EXPECT_TRUE(own->Flags & ZOpenGLTexture::FlagNoSmoothing);
  ZRectT<int> again(4, 4, 9, 9);
  EXPECT_EQ(ZOpenGLTexture::Get(bitmap, again, Drawer, 0, true), own);
  EXPECT_EQ(whole->SubTextures.GetCount(), 1);
}

TEST_F(OpenGLTexture, NamesAreDeletedAtTheNextFrame) {
  ZDrawerOpenGL::ReleaseTextures();
  unsigned names[2];
  {
    ZBitmap a(ZVector2DT<int>(4, 4)), b(ZVector2DT<int>(4, 4));
    names[0] = ZOpenGLTexture::Get(a, Drawer, 0)->Name;
    names[1] = ZOpenGLTexture::Get(b, Drawer, 0)->Name;
    EXPECT_EQ(ZGlobalsInstance.Textures.GetCount(), 2);
  }
  EXPECT_EQ(ZGlobalsInstance.Textures.GetCount(), 0);
  EXPECT_EQ(ZGlobalsInstance.TextureReleaseList.GetCount(), 2);
  ZGLRecorder::Start();
  Drawer.StartPainting(ZVector2DT<int>(64, 64), ZVector2DT<double>(1.0, 1.0));
  EXPECT_EQ(ZGLRecorder::Calls("glDeleteTextures"),
            std::vector<std::string>{"glDeleteTextures(2: " + std::to_string(names[1]) + " " +
                                     std::to_string(names[0]) + ")"});
  EXPECT_EQ(ZGlobalsInstance.TextureReleaseList.GetCount(), 0);
  ZGLRecorder::Start();
  Drawer.StartPainting(ZVector2DT<int>(64, 64), ZVector2DT<double>(1.0, 1.0));
  EXPECT_TRUE(ZGLRecorder::Calls("glDeleteTextures").empty());
}

TEST_F(OpenGLTexture, ReleaseGlobalsDetachesEveryOwner) {
  ZBitmap bitmap(ZVector2DT<int>(8, 8));
  ZAlphaMask mask;
  mask.Create(ZVector2DT<int>(8, 8));
  ZRectT<int> part(1, 1, 2, 2);
  ZOpenGLTexture::Get(bitmap, part, Drawer, 1);
  ZOpenGLTexture::Get(mask, Drawer);
  EXPECT_EQ(ZGlobalsInstance.Textures.GetCount(), 3);
  ZDrawerOpenGL::ReleaseGlobals();
  EXPECT_EQ(ZGlobalsInstance.Textures.GetCount(), 0);
  EXPECT_EQ(bitmap.Texture, nullptr);
  EXPECT_EQ(mask.Texture, nullptr);
  ZDrawerOpenGL::ReleaseTextures();
}

TEST_F(OpenGLTexture, UploadErrorNamesOpenGLsText) {
  ZBitmap bitmap(ZVector2DT<int>(4, 4));
  ZOpenGLTexture texture;
  ZGLRecorder::InjectError(GL_INVALID_VALUE);
  ZDrawerOpenGL::NPOTTexturesSupported = false;
  try {
    texture.Create(bitmap, 0);
    FAIL() << "no exception";
  } catch (const ZException& e) {
    EXPECT_EQ(U16(e.GetMessage()), u"Error loading OpenGL texture: invalid value");
  }
  // Get swallows it and hands out the texture, marked uploaded.
  ZGLRecorder::InjectError(GL_INVALID_VALUE);
  ZOpenGLTexture* t = ZOpenGLTexture::Get(bitmap, Drawer, 0);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->Flags & ZOpenGLTexture::FlagUploaded);
}

}  // namespace ZOpenGLTextureTests

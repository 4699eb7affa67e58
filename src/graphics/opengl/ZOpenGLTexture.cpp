// The OpenGL texture cache: one texture per bitmap or mask, uploaded again
// only after the owner's changed flag was set.
#include "graphics/opengl/ZOpenGLTexture.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <vector>

#include "core/ZException.h"
#include "core/ZGlobals.h"
#include "core/ZLock.h"
#include "graphics/ZAlphaMask.h"
#include "graphics/ZBitmap.h"
#include "graphics/opengl/ZDrawerOpenGL.h"

namespace {

// Next power of two of a side; 1 and 2 stay.
int ZOpenGLTexturePowerOfTwo(int v) {
  // Doubles from 1 until v is reached: 5 gives 8, 8 stays 8, and 0 or less gives 1.
  int p = 1;
  while (p < v) p <<= 1;
  return p;
}

// Strict order by left, then top, right and bottom. SubTextures is kept sorted by it, so the
// search and the insertion must both use this same order.
bool ZOpenGLTextureKeyLess(const ZRectT<int>& a, const ZRectT<int>& b) {
  if (a.left != b.left) return a.left < b.left;
  if (a.top != b.top) return a.top < b.top;
  if (a.right != b.right) return a.right < b.right;
  return a.bottom < b.bottom;
}

}  // namespace

// Needs a current OpenGL context, because the name is generated here. The object also enters the
// global texture list, which the destructor takes it out of again.
ZOpenGLTexture::ZOpenGLTexture() {
  GLuint name = 0;
  glGenTextures(1, &name);
  Name = name;
  ZGlobalsInstance.Textures.Add(this);
}

// Makes no GL call, so no context has to be current: the name is only queued, and
// ZDrawerOpenGL::ReleaseTextures deletes it later.
ZOpenGLTexture::~ZOpenGLTexture() {
  auto& list = ZGlobalsInstance.Textures;
  for (int i = list.GetCount() - 1; i >= 0; --i)
    if (list[i] == this) {
      list.Delete(i, 1, 1);
      break;
    }
  {
    // The lock covers only the queueing. It ends before the parts are dropped, since a texture
    // destroyed there takes the same lock for its own name.
    ZLockerT<1> guard(ZGlobalsInstance.TextureLock, true, 1);
    ZGlobalsInstance.TextureReleaseList.Add(uint32(Name));
  }
  DeleteSubTextures();
}

void ZOpenGLTexture::DeleteSubTextures() { SubTextures.Clear(0, 1); }

// Binary search, valid only while SubTextures is sorted by key. Returns the index, or -1 when the
// key is absent or the list is empty.
int ZOpenGLTexture::FindSubTexture(const ZRectT<int>& key) const {
  int first = 0, last = SubTextures.GetCount() - 1;
  while (first <= last) {
    const int middle = (first + last) / 2;
    const ZRectT<int>& k = SubTextures[middle]->Key;
    if (k == key) return middle;
    if (ZOpenGLTextureKeyLess(k, key))
      first = middle + 1;
    else
      last = middle - 1;
  }
  return -1;
}

// True means the caller must upload. False with a texture in result means the descriptor is still
// current; false with result untouched means an empty owner or a failed creation.
bool ZOpenGLTexture::CreateDescriptor(ZBaseBitmap& owner, ZDrawerOpenGL&, ZOpenGLTexture** result) {
  if (owner.GetWidth() <= 0 || owner.GetHeight() <= 0) return false;
  auto* t = static_cast<ZOpenGLTexture*>(owner.Texture);
  if (!owner.IsChanged() && t) {
    *result = t;
    return false;
  }
  owner.ClearChanged();
  if (!t) {
    bool made = ZGuard("ZOpenGLTexture::CreateDescriptor", [&] { t = new ZOpenGLTexture(); });
    if (!made || !t) return false;
    owner.Texture = t;
  }
  *result = t;
  t->Key = ZRectT<int>(0, 0, owner.GetWidth() - 1, owner.GetHeight() - 1);
  // The GL name is kept and only its content is marked stale. The parts go as well, because they
  // hold copies of the old pixels.
  t->Flags &= uint8(~FlagUploaded);
  t->DeleteSubTextures();
  return true;
}

ZOpenGLTexture* ZOpenGLTexture::Get(ZBitmap& bitmap, ZDrawerOpenGL& drawer, char repeat) {
  ZOpenGLTexture* t = nullptr;
  const bool renew = CreateDescriptor(bitmap, drawer, &t);
  if (!t) return nullptr;
  // An unchanged bitmap may still lack its whole upload, when the descriptor was first made for a
  // part, so the flag is tested too.
  if (!renew && (t->Flags & FlagUploaded)) return t;
  t->OwnerBitmap = &bitmap;
  ZGuard("ZOpenGLTexture::Get (create texture)", [&] { t->Create(bitmap, repeat); });
  return t;
}

// Picks the whole bitmap's texture or a separate one for the part. source may be rewritten, so the
// caller must use its value after the call.
ZOpenGLTexture* ZOpenGLTexture::Get(ZBitmap& bitmap, ZRectT<int>& source, ZDrawerOpenGL& drawer, char repeat,
                                    bool filtered) {
  ZOpenGLTexture* result = nullptr;
  ZGuard("ZOpenGLTexture::Get", [&] {
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    if (source == ZRectT<int>(0, 0, w - 1, h - 1)) {
      result = Get(bitmap, drawer, repeat);
      return;
    }
    // A plain part can be drawn out of the whole texture, with source unchanged. Repeating needs a
    // texture of its own because wrapping happens at texture edges, and linear filtering would
    // otherwise blend in pixels from beyond the part.
    if (!repeat && !filtered && ZDrawerOpenGL::MaxTextureSize >= w && ZDrawerOpenGL::MaxTextureSize >= h) {
      result = Get(bitmap, drawer, 0);
      return;
    }
    ZOpenGLTexture* parent = nullptr;
    CreateDescriptor(bitmap, drawer, &parent);
    if (!parent) return;
    ZOpenGLTexture* sub = nullptr;
    const int found = parent->FindSubTexture(source);
    if (found >= 0) {
      sub = parent->SubTextures[found];
    } else {
      sub = new ZOpenGLTexture();
      sub->OwnerBitmap = &bitmap;
      sub->Key = source;
      auto& list = parent->SubTextures;
      int at = 0;
      // Both branches find the first position whose key is not less than source, which keeps the
      // list sorted; short lists are simply scanned.
      if (list.GetCount() <= 7) {
        while (at < list.GetCount() && ZOpenGLTextureKeyLess(list[at]->Key, source)) ++at;
      } else {
        int first = 0, last = list.GetCount();
        while (first < last) {
          const int middle = (first + last) / 2;
          if (ZOpenGLTextureKeyLess(list[middle]->Key, source))
            first = middle + 1;
          else
            last = middle;
        }
        at = first;
      }
      list.Insert(at, sub);
      // Rectangles include their right and bottom edges, so 10 to 19 is 10 pixels wide. The copy
      // is needed only until the upload, as glTexImage2D takes its own copy of the pixels.
      ZBitmap copy(ZVector2DT<int>(source.right - source.left + 1, source.bottom - source.top + 1));
      copy.BitBltFast(ZRectT<int>(0, 0, copy.GetWidth() - 1, copy.GetHeight() - 1), bitmap,
                      ZVector2DT<int>(source.left, source.top));
      // A part drawn filtered keeps the bitmap's choice of enlarging
      // without smoothing.
      if (filtered && !repeat) copy.Flags = uint8(copy.Flags | (bitmap.Flags & ZBaseBitmap::FlagNoSmoothing));
      sub->Create(copy, repeat);
    }
    // The part's texture starts at its own origin: a source of (10, 5, 19, 8) becomes (0, 0, 9,
    // 3).
    if (!repeat) source = ZRectT<int>(0, 0, sub->ImageSize.x - 1, sub->ImageSize.y - 1);
    result = sub;
  });
  return result;
}

ZOpenGLTexture* ZOpenGLTexture::Get(ZAlphaMask& mask, ZDrawerOpenGL& drawer) {
  ZOpenGLTexture* t = nullptr;
  if (!CreateDescriptor(mask, drawer, &t)) return t;
  t->OwnerMask = &mask;
  ZGuard("ZOpenGLTexture::Get (create texture alphamask)", [&] { t->Create(mask); });
  return t;
}

void ZOpenGLTexture::Create(ZBitmap& bitmap, char repeat) {
  // Set before the upload, so a failing one is not tried again on each draw, only after the owner
  // changes.
  Flags |= FlagUploaded;
  glBindTexture(GL_TEXTURE_2D, Name);
  Flags = uint8((Flags & ~FlagNoSmoothing) | (bitmap.Flags & ZBaseBitmap::FlagNoSmoothing ? FlagNoSmoothing : 0));
  const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
  ImageSize = TextureSize = ZVector2DT<int>(w, h);
  Extents = ZVector2DT<double>(1.0, 1.0);
  if (bitmap.IsPalletized()) bitmap.MakeNonpalletized();
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  if (ZDrawerOpenGL::NPOTTexturesSupported) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, bitmap.GetPixels());
    // Reading the error also clears it, so the check in CreateFinish concerns the padded upload
    // alone.
    if (glGetError() == GL_NO_ERROR) {
      CreateFinish(repeat);
      return;
    }
  }
  ZDrawerOpenGL::NPOTTexturesSupported = false;
  TextureSize = ZVector2DT<int>(ZOpenGLTexturePowerOfTwo(w), ZOpenGLTexturePowerOfTwo(h));
  ZBitmap padded;
  // Padding would show up in every repetition, so a repeating picture is sized to the whole
  // texture and Extents stays 1.
  if (repeat) {
    padded.CreateSized(bitmap, TextureSize, 1);
  } else {
    // The last column and row are repeated into the padding, so filtering at the picture's edge
    // meets the same colours. A 100 x 60 bitmap gets a 128 x 64 texture and Extents (0.78125,
    // 0.9375).
    padded.Create(TextureSize);
    for (int y = 0; y < TextureSize.y; ++y) {
      const ZColor* from = &bitmap.At(0, std::min(y, h - 1));
      ZColor* to = &padded.At(0, y);
      for (int x = 0; x < TextureSize.x; ++x) to[x] = from[std::min(x, w - 1)];
    }
    Extents = ZVector2DT<double>(double(w) / TextureSize.x, double(h) / TextureSize.y);
  }
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, TextureSize.x, TextureSize.y, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               padded.GetPixels());
  CreateFinish(repeat);
}

void ZOpenGLTexture::Create(ZAlphaMask& mask) {
  Flags |= FlagUploaded;
  glBindTexture(GL_TEXTURE_2D, Name);
  Flags = uint8((Flags & ~FlagNoSmoothing) | (mask.Flags & ZBaseBitmap::FlagNoSmoothing ? FlagNoSmoothing : 0));
  const int w = mask.GetWidth(), h = mask.GetHeight();
  ImageSize = ZVector2DT<int>(w, h);
  // Masks use power-of-two sides of at least 4, whatever NPOTTexturesSupported says: 3 x 20
  // becomes 4 x 32, with Extents (0.75, 0.625).
  TextureSize = ZVector2DT<int>(std::max(ZOpenGLTexturePowerOfTwo(w), 4), std::max(ZOpenGLTexturePowerOfTwo(h), 4));
  Extents = ZVector2DT<double>(double(w) / TextureSize.x, double(h) / TextureSize.y);
  std::vector<uint8> buffer(size_t(TextureSize.x) * size_t(TextureSize.y));
  const uint8* coverage = mask.GetCoverage();
  for (int y = 0; y < TextureSize.y; ++y) {
    const uint8* from = coverage + ptrdiff_t(std::min(y, h - 1)) * w;
    uint8* to = buffer.data() + ptrdiff_t(y) * TextureSize.x;
    for (int x = 0; x < TextureSize.x; ++x) to[x] = from[std::min(x, w - 1)];
  }
  // Rows are packed single bytes here; the alignment goes back to 4 after the upload.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, TextureSize.x, TextureSize.y, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
               buffer.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  CreateFinish(0);
}

// Expects the new texture still bound, since the parameters below apply to the bound one. An
// upload error is thrown as a ZException before any of them is set.
void ZOpenGLTexture::CreateFinish(char repeat) {
  const GLenum e = glGetError();
  if (e != GL_NO_ERROR) {
    const char* text = reinterpret_cast<const char*>(gluErrorString(e));
    ZStringT<60> message("Error loading OpenGL texture: ");
    message << ZStringT<60>(text ? text : "");
    throw ZException(ZStringT<60>(), message, 0);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // The default minifying filter expects mipmaps, and none are uploaded; without this line the
  // texture would be incomplete and not be applied.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glBindTexture(GL_TEXTURE_2D, 0);
}

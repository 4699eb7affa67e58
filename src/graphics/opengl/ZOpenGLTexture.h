#pragma once
// ZOpenGLTexture: the OpenGL texture of a bitmap or mask, owned by it and
// deleted when its pixel storage is replaced or freed. A bitmap texture may
// own sub-textures of single rectangles (tiled patterns, bitmaps above the
// largest texture size). Textures are made and filled on the painting thread
// with a context current; they die anywhere: the destructor only queues the
// name in ZGlobals (under its lock), the next frame deletes it.
#include "core/ZList.h"
#include "graphics/ZRect.h"
#include "graphics/ZVector2D.h"

class ZAlphaMask;
class ZBaseBitmap;
class ZBitmap;
class ZDrawerOpenGL;

// What the bitmap storage deletes: its type information is emitted wherever
// it is used, so the framework, which frees bitmaps, needs nothing of the
// OpenGL library.
class ZOwnedTexture {
public:
  virtual ~ZOwnedTexture() = default;
};

class ZOpenGLTexture : public ZOwnedTexture {
public:
  enum Flag : unsigned char { FlagUploaded = 1, FlagNoSmoothing = 2 };

  // Generates the name (a context must be current); joins the live list.
  ZOpenGLTexture();
  ZOpenGLTexture(const ZOpenGLTexture&) = delete;
  ZOpenGLTexture& operator=(const ZOpenGLTexture&) = delete;
  // Leaves the live list, queues the name, deletes the sub-textures.
  ~ZOpenGLTexture() override;

  // Finds or makes owner's texture; true when it must be (re)filled (the
  // owner changed or had none). False with result untouched for an empty
  // owner.
  static bool CreateDescriptor(ZBaseBitmap& owner, ZDrawerOpenGL& drawer, ZOpenGLTexture** result);
  // The whole bitmap's texture, uploaded when needed; null when empty.
  static ZOpenGLTexture* Get(ZBitmap& bitmap, ZDrawerOpenGL& drawer, char repeat);
  // A texture to draw source of bitmap with; may rewrite source to the
  // texture's own coordinates (sub-textures without repeat). A filtered draw
  // (scaled or turned) of part of a bitmap gets a sub-texture too: linear
  // filtering at the part's edges would otherwise blend in the pixels around
  // it (the neighbours in a skin's strip of images).
  static ZOpenGLTexture* Get(ZBitmap& bitmap, ZRectT<int>& source, ZDrawerOpenGL& drawer, char repeat,
                             bool filtered = false);
  // The whole mask's alpha texture; null when empty.
  static ZOpenGLTexture* Get(ZAlphaMask& mask, ZDrawerOpenGL& drawer);

  // Uploads the image into this texture. Throw ZException "Error loading
  // OpenGL texture: <GL's text>" when OpenGL reports an error.
  void Create(ZBitmap& bitmap, char repeat);
  void Create(ZAlphaMask& mask);
  void CreateFinish(char repeat);

  // Sub-texture holding key exactly: its index, or -1.
  int FindSubTexture(const ZRectT<int>& key) const;
  void DeleteSubTextures();

  ZBitmap* OwnerBitmap = nullptr;
  ZAlphaMask* OwnerMask = nullptr;
  unsigned int Name = 0;
  unsigned char Flags = 0;
  ZVector2DT<int> ImageSize;
  ZVector2DT<int> TextureSize;
  ZVector2DT<double> Extents;
  ZRectT<int> Key = ZRectT<int>::Empty();
  ZListT<ZOpenGLTexture, ZItemType::Owned, 0, 0> SubTextures;
};

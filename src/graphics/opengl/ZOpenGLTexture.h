#pragma once
// ZOpenGLTexture: the OpenGL texture of a bitmap or mask, owned by it and
// deleted when its pixel storage is replaced or freed. So far only the owned
// handle that bitmaps release; the texture cache fills it in.
class ZOpenGLTexture {
public:
  virtual ~ZOpenGLTexture() = default;
};

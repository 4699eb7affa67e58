// ZIMG, the framework's image container: a 36-byte header (little-endian:
// "ZIMG", width, height, reference rows, type, colour size, alpha size, two
// reserved words), then packed pixels (type 0), a JPEG picture (1) or a JPEG
// picture followed by a packed alpha plane coded against its first rows (2).
#include <cstring>

#include "core/ZException.h"
#include "data/ZMemoryStream.h"
#include "data/ZSizeStream.h"
#include "data/ZStream.h"
#include "data/ZZLibStream.h"
#include "graphics/ZBitmap.h"

namespace {

constexpr int ZimgHeaderSize = 36;
constexpr int32 ZimgMaxSide = 0x40000;
constexpr int AlphaChunk = 4096;

int32 LittleEndian32(const uint8* p) {
  return int32(uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24);
}

struct ZimgHeader {
  int32 Width, Height, ReferenceRows, Type, ColorSize, AlphaSize;
};

[[noreturn]] void ThrowCorruptZIMG() { throw ZException("", "ZIMG file is corrupt."); }

ZimgHeader ReadHeader(ZStream& stream) {
  uint8 bytes[ZimgHeaderSize];
  int64 done = 0;
  while (done < ZimgHeaderSize) {
    const int64 got = stream.Read(bytes + done, ZimgHeaderSize - done);
    if (got <= 0) ZStream::ThrowOperatorError();
    done += got;
  }
  ZimgHeader h;
  h.Width = LittleEndian32(bytes + 4);
  h.Height = LittleEndian32(bytes + 8);
  h.ReferenceRows = LittleEndian32(bytes + 12);
  h.Type = LittleEndian32(bytes + 16);
  h.ColorSize = LittleEndian32(bytes + 20);
  h.AlphaSize = LittleEndian32(bytes + 24);
  if (std::memcmp(bytes, "ZIMG", 4) != 0 || h.Width < 0 || h.Width > ZimgMaxSide || h.Height < 0 ||
      h.Height > ZimgMaxSide)
    ThrowCorruptZIMG();
  return h;
}


// Reads what is left of a window, so its parent stands after it.
void Drain(ZStream& window) {
  uint8 scrap[AlphaChunk];
  while (window.Read(scrap, sizeof scrap) > 0) {
  }
}

}  // namespace

void ZBitmap::LoadZIMG(ZStream& stream) {
  const ZimgHeader h = ReadHeader(stream);
  switch (h.Type) {
    case 0: {
      Create(ZVector2DT<int>(h.Width, h.Height));
      if (!GetPixels()) {
        Clear();
        return;
      }
      ZZLibStream unpacked;
      unpacked.Reset(&stream, false, 100);
      ReadExactly(unpacked, GetPixels(), int64(Size.x) * Size.y * int64(sizeof(ZColor)));
      SwapToGetRGBA();
      return;
    }
    case 1:
      LoadJPG(stream);
      return;
    case 2: {
      ZSizeStream colour;
      colour.Open(&stream, h.ColorSize < 0 ? 0 : h.ColorSize, false, false);
      LoadJPG(colour);
      Drain(colour);
      colour.Close();
      // The alpha plane must fit the picture the JPEG block gave.
      if (Size.x != h.Width || Size.y != h.Height) ThrowCorruptZIMG();
      MakeNonpalletized();
      ZSizeStream alphaWindow;
      alphaWindow.Open(&stream, h.AlphaSize < 0 ? 0 : h.AlphaSize, false, false);
      ZZLibStream alpha;
      alpha.Reset(&alphaWindow, false, 100);
      ZColor* pixels = GetPixels();
      const int64 count = int64(Size.x) * Size.y;
      uint8 chunk[AlphaChunk];
      for (int64 done = 0; done < count;) {
        const int64 n = count - done < AlphaChunk ? count - done : AlphaChunk;
        ReadExactly(alpha, chunk, n);
        for (int64 i = 0; i < n; ++i) pixels[done + i].A = chunk[i];
        done += n;
      }
      const int64 reference = int64(h.ReferenceRows) * Size.x;
      if (h.ReferenceRows > 0 && reference < count) {
        for (int64 i = reference; i < count; ++i)
          pixels[i].A = uint8(pixels[i].A + pixels[i % reference].A + 128);
      }
      SetChanged();
      return;
    }
    default:
      throw ZException("", "Unknown ZIMG file type. Please update the software.");
  }
}

void ZBitmap::LoadZIMG(const void* data, int size) {
  ZMemoryStream memory;
  // The stream only reads; attached memory is never written.
  memory.Attach(const_cast<void*>(data), size < 0 ? 0 : size);
  LoadZIMG(memory);
}

void ZBitmap::LoadZIMGSize(ZStream& stream) {
  const ZimgHeader h = ReadHeader(stream);
  Size = ZVector2DT<int>(h.Width, h.Height);
}

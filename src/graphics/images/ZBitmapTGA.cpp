// TGA reading: colour-mapped images with 8-bit indexes become palettised
// bitmaps, the others direct; raw or run-length coded; rows bottom-up unless
// the descriptor says top-down.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/ZException.h"
#include "data/ZStream.h"
#include "graphics/ZBitmap.h"

namespace {

constexpr int HeaderSize = 18;
constexpr int CodeInvalidContents = 256;

const char* const CorruptMessage = "TGA image file is corrupt.";

[[noreturn]] void ThrowInvalidHeader() {
  throw ZException("", "Invalid file contents. Invalid TGA header.", CodeInvalidContents);
}

uint16 Little16(const uint8* p) { return uint16(p[0] | p[1] << 8); }

// Reads exactly count bytes; false when the stream ends first.
bool ReadAll(ZStream& stream, void* data, int64 count) {
  uint8* to = static_cast<uint8*>(data);
  while (count > 0) {
    const int64 got = stream.Read(to, count);
    if (got <= 0) return false;
    to += got;
    count -= got;
  }
  return true;
}

// One pixel of depth bits as a colour.
ZColor Decode(const uint8* p, int depth) {
  switch (depth) {
    case 8:
      return ZColor(p[0], p[0], p[0], 255);
    case 16: {
      const int v = Little16(p);
      return ZColor(uint8(((v >> 10) & 31) * 8), uint8(((v >> 5) & 31) * 8), uint8((v & 31) * 8),
                    (v & 0x8000) ? 128 : 0);
    }
    case 24:
      return ZColor(p[2], p[1], p[0], 255);
    default:
      return ZColor(p[2], p[1], p[0], p[3]);
  }
}

// Run-length packets of elements of size bytes into count elements at out;
// runs are cut at the end. A literal run that cannot be read whole throws
// literalError, any other short read the stream's error.
template <class Store>
void ReadRuns(ZStream& stream, int64 count, int size, Store&& store, bool literalThrowsCorrupt) {
  uint8 element[4];
  std::vector<uint8> literal;
  int64 done = 0;
  while (done < count) {
    uint8 packet;
    ZBaseBitmap::ReadExactly(stream, &packet, 1);
    const int64 n = std::min<int64>((packet & 127) + 1, count - done);
    if (packet & 128) {
      ZBaseBitmap::ReadExactly(stream, element, size);
      for (int64 i = 0; i < n; ++i) store(done + i, element);
      done += n;
    } else {
      const int64 full = (packet & 127) + 1;
      literal.resize(size_t(full * size));
      if (!ReadAll(stream, literal.data(), full * size)) {
        if (literalThrowsCorrupt) throw ZException("", CorruptMessage);
        ZStream::ThrowOperatorError();
      }
      for (int64 i = 0; i < n; ++i) store(done + i, literal.data() + i * size);
      done += n;
    }
  }
}

void FlipRows(uint8* rows, int height, size_t rowBytes) {
  std::vector<uint8> line(rowBytes);
  for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    uint8* a = rows + rowBytes * size_t(top);
    uint8* b = rows + rowBytes * size_t(bottom);
    std::memcpy(line.data(), a, rowBytes);
    std::memcpy(a, b, rowBytes);
    std::memcpy(b, line.data(), rowBytes);
  }
}

// Bytes left in the stream, or -1 when it cannot tell.
int64 Remaining(ZStream& stream) {
  try {
    return stream.GetSize() - stream.GetPosition();
  } catch (const ZException&) {
    return -1;
  }
}

}  // namespace

void ZBitmap::LoadTGA(ZStream& stream) {
  Clear();
  uint8 h[HeaderSize];
  if (!ReadAll(stream, h, HeaderSize))
    throw ZException("", "Invalid file contents. No TGA header present.", CodeInvalidContents);
  const int idLength = h[0], mapType = h[1], imageType = h[2];
  const int mapLength = Little16(h + 5), entryBits = h[7];
  const int width = Little16(h + 12), height = Little16(h + 14), depth = h[16];
  const bool topDown = (h[17] & 0x20) != 0, runLength = (imageType & 8) != 0;
  if (idLength > 0) stream.Seek(idLength, ZStream::Current);
  const int64 count = int64(width) * height;

  if (mapType != 0) {
    // Only 8-bit indexes into 24 or 32-bit entries are read.
    if (mapLength > 256 || (entryBits != 24 && entryBits != 32) || depth != 8) ThrowInvalidHeader();
    if (width == 0 || height == 0) return;
    ZPalette palette;
    for (ZColor& c : palette.Colors) c = ZColor(255, 255, 255, 255);
    const int entryBytes = entryBits / 8;
    for (int i = 0; i < mapLength; ++i) {
      uint8 e[4];
      ZBaseBitmap::ReadExactly(stream, e, entryBytes);
      palette.Colors[i] = ZColor(e[2], e[1], e[0], entryBytes == 4 ? e[3] : 255);
    }
    CreatePalletized(ZVector2DT<int>(width, height), palette);
    uint8* indexes = GetIndexes();
    if (runLength) {
      ReadRuns(stream, count, 1, [indexes](int64 i, const uint8* e) { indexes[i] = e[0]; }, true);
    } else {
      // A shorter file leaves the remaining indexes 0.
      int64 done = 0;
      while (done < count) {
        const int64 got = stream.Read(indexes + done, count - done);
        if (got <= 0) break;
        done += got;
      }
    }
    if (!topDown) FlipRows(indexes, height, size_t(width));
    return;
  }

  if (width == 0 || height == 0) return;
  const int bytes = depth / 8;
  const bool known = depth == 8 || depth == 16 || depth == 24 || depth == 32;
  // A stream that knows its length lets a picture that cannot be complete
  // fail with the error reading it would give, before its pixels are
  // allocated: a few bytes never cost a full-size bitmap.
  CheckedPixelCount(ZVector2DT<int>(width, height));
  const int64 remaining = known ? Remaining(stream) : -1;
  if (remaining >= 0) {
    const int64 least = runLength ? (count + 127) / 128 * (1 + bytes) : count * bytes;
    if (remaining < least) {
      if (!runLength && depth == 32) throw ZException("", CorruptMessage);
      ZStream::ThrowOperatorError();
    }
  }
  Create(ZVector2DT<int>(width, height));
  ZColor* pixels = GetPixels();
  if (known) {
    if (runLength) {
      ReadRuns(stream, count, bytes, [pixels, depth](int64 i, const uint8* e) { pixels[i] = Decode(e, depth); },
               false);
    } else if (depth == 32) {
      if (!ReadAll(stream, pixels, count * 4)) throw ZException("", CorruptMessage);
      SwapToGetRGBA();
    } else {
      // Row by row, so the buffer stays one row long.
      std::vector<uint8> row(size_t(width) * bytes);
      for (int y = 0; y < height; ++y) {
        ZBaseBitmap::ReadExactly(stream, row.data(), int64(row.size()));
        for (int x = 0; x < width; ++x) pixels[size_t(y) * width + x] = Decode(row.data() + size_t(x) * bytes, depth);
      }
    }
  }
  if (!topDown) FlipRows(reinterpret_cast<uint8*>(pixels), height, size_t(width) * 4);
}

void ZBitmap::LoadTGA(ZResourceLibrary::Item& item) { LoadTGA(item.GetStream()); }

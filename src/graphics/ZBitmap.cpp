// Bitmap storage, clipping, sampling and the unblended fast copy and fill.
// A palettised bitmap is one block: 256 palette colours, the address of its
// index bytes, then the index bytes themselves.
#include "graphics/ZBitmap.h"
#include "graphics/ZBitmapSampling.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/ZException.h"
#include "data/ZStream.h"
#include "graphics/opengl/ZOpenGLTexture.h"
#include "ipp/ippi.h"

namespace {

// A palettised block holds the palette first, then the stored address of its index bytes, then
// those bytes, which start at PalettisedHeader.
constexpr size_t PaletteBytes = 256 * sizeof(ZColor);
constexpr size_t IndexPointerOffset = PaletteBytes;
constexpr size_t PalettisedHeader = PaletteBytes + sizeof(uint8*);
static_assert(PalettisedHeader == 1032, "palette, then the index pointer");

// Throws std::bad_alloc instead of returning null, so callers never test the result;
// ReleaseStorage frees these blocks with std::free.
uint8* AllocateBlock(size_t bytes) {
  void* block = std::malloc(bytes);
  if (!block) throw std::bad_alloc();
  return static_cast<uint8*>(block);
}

}  // namespace

// --- ZBaseBitmap ---------------------------------------------------------------------

ZBaseBitmap::~ZBaseBitmap() { ReleaseTexture(); }

// Nulling the pointer lets ReleaseStorage and both destructors call this in turn without deleting
// twice.
void ZBaseBitmap::ReleaseTexture() {
  delete Texture;
  Texture = nullptr;
}

// A non-positive side means empty rather than an error; the product is 64-bit, so 65536 x 65536 is
// compared as 2^32 and throws instead of wrapping.
int64 ZBaseBitmap::CheckedPixelCount(const ZVector2DT<int>& size) {
  if (size.x < 1 || size.y < 1) return 0;
  const int64 count = int64(size.x) * size.y;
  if (count > MaxPixelCount) throw ZException("", "Image is too large.");
  return count;
}

// Loops because Read may return fewer bytes than asked; a result of 0 or less raises the stream's
// short-read error.
void ZBaseBitmap::ReadExactly(ZStream& stream, void* data, int64 count) {
  uint8* to = static_cast<uint8*>(data);
  while (count > 0) {
    const int64 got = stream.Read(to, count);
    if (got <= 0) ZStream::ThrowOperatorError();
    to += got;
    count -= got;
  }
}

// r is narrowed even when the result is true; for example, (-5, 0, 10, 10) against a clip of (0,
// 0, 7, 7) becomes (0, 0, 7, 7).
bool ZBaseBitmap::ClipRectangle(ZRectT<int>& r) const {
  r.left = std::max(r.left, ClipRect.left);
  r.top = std::max(r.top, ClipRect.top);
  r.right = std::min(r.right, ClipRect.right);
  r.bottom = std::min(r.bottom, ClipRect.bottom);
  return r.bottom < r.top || r.right < r.left;
}

bool ZBaseBitmap::ClipBlockTransfer(ZRectT<int>& dest, const ZBaseBitmap& source, ZVector2DT<int>& sourcePos) const {
  // An inverted destination counts as empty before any clipping.
  if (dest.right < dest.left || dest.bottom < dest.top) return true;
  // 64-bit intermediates: positions may come from anywhere in the int range.
  int64 left = dest.left, top = dest.top, right = dest.right, bottom = dest.bottom;
  int64 sx = sourcePos.x, sy = sourcePos.y;
  // Moving the destination start to the clip edge advances the source by the same amount:
  // dest.left -3, clip left 0 and source x 2 give left 0 and sx 5.
  if (left < ClipRect.left) {
    sx += ClipRect.left - left;
    left = ClipRect.left;
  }
  if (top < ClipRect.top) {
    sy += ClipRect.top - top;
    top = ClipRect.top;
  }
  // A negative source position shifts the destination start right by the same amount, so pixels
  // stay paired one to one.
  if (sx < 0) {
    left -= sx;
    sx = 0;
  }
  if (sy < 0) {
    top -= sy;
    sy = 0;
  }
  right = std::min<int64>(right, ClipRect.right);
  bottom = std::min<int64>(bottom, ClipRect.bottom);
  // Limits the width so the last column read is the source's last: with left 0, right 20, sx 5 and
  // a source width of 10, right becomes 4, copying source columns 5..9.
  if (right - left + sx >= source.Size.x) right = left + source.Size.x - sx - 1;
  if (bottom - top + sy >= source.Size.y) bottom = top + source.Size.y - sy - 1;
  // The shifts above can push left past right, for example when the destination lies entirely left
  // of the clip rectangle.
  if (right < left || bottom < top) return true;
  // Written back only on success; on a true result, dest and sourcePos keep their input values.
  dest = ZRectT<int>(int(left), int(top), int(right), int(bottom));
  sourcePos = ZVector2DT<int>(int(sx), int(sy));
  return false;
}

// --- ZBitmap: storage ----------------------------------------------------------------

ZBitmap::ZBitmap(ZVector2DT<int> size) { Create(size); }

ZBitmap::ZBitmap(const ZBitmap& other) : ZBaseBitmap() { Duplicate(other); }

// Self-assignment is skipped because ReleaseStorage would free the pixels that Duplicate is about
// to read.
ZBitmap& ZBitmap::operator=(const ZBitmap& other) {
  if (this != &other) {
    ReleaseStorage();
    Duplicate(other);
  }
  return *this;
}

ZBitmap::~ZBitmap() { Clear(); }

void ZBitmap::Init() {
  Size = ZVector2DT<int>();
  ClipRect = ZRectT<int>::Empty();
  Palletized = 0;
  Storage = nullptr;
  Texture = nullptr;
}

// Flags and PixelScale are left alone, so a changed mark survives the release.
void ZBitmap::ReleaseStorage() {
  ReleaseTexture();
  std::free(Storage);
  Storage = nullptr;
  Palletized = 0;
  Size = ZVector2DT<int>();
  ClipRect = ZRectT<int>::Empty();
}

void ZBitmap::Clear() { ReleaseStorage(); }

void ZBitmap::Allocate(const ZVector2DT<int>& size, bool palletized) {
  ReleaseStorage();
  // The size is checked after the old storage is freed, so a size that is too large throws and an
  // empty one returns, both leaving the bitmap empty.
  const int64 count = CheckedPixelCount(size);
  if (count == 0) return;
  if (palletized) {
    uint8* block = AllocateBlock(PalettisedHeader + size_t(count));
    uint8* indexes = block + PalettisedHeader;
    // The index address is stored with memcpy at IndexPointerOffset, and GetIndexes reads it back
    // the same way, so the two must agree on that offset.
    std::memcpy(block + IndexPointerOffset, &indexes, sizeof indexes);
    std::memset(block, 0xFF, PaletteBytes);
    std::memset(indexes, 0, size_t(count));
    Storage = block;
  } else {
    const size_t bytes = size_t(count) * sizeof(ZColor);
    Storage = AllocateBlock(bytes);
    // 0xFF in every byte is opaque white in R, G, B, A.
    std::memset(Storage, 0xFF, bytes);
  }
  Palletized = palletized ? 1 : 0;
  Size = size;
  ClipRect = ZRectT<int>(0, 0, size.x - 1, size.y - 1);
  SetChanged();
}

void ZBitmap::Create(const ZVector2DT<int>& size) {
  // A direct bitmap of the same size keeps its old pixel values instead of being reset to white.
  if (Storage && !Palletized && size == Size) {
    SetChanged();
    return;
  }
  Allocate(size, false);
}

void ZBitmap::CreatePalletized(const ZVector2DT<int>& size) {
  if (Storage && Palletized && size == Size) {
    SetChanged();
    return;
  }
  Allocate(size, true);
}

void ZBitmap::CreatePalletized(const ZVector2DT<int>& size, const ZPalette& palette) {
  CreatePalletized(size);
  // With an empty size there is no storage, and the palette argument is ignored.
  if (Storage) std::memcpy(Storage, palette.Colors, PaletteBytes);
}

uint8* ZBitmap::GetIndexes() const {
  if (!Palletized || !Storage) return nullptr;
  uint8* indexes;
  std::memcpy(&indexes, Storage + IndexPointerOffset, sizeof indexes);
  return indexes;
}

ZColor ZBitmap::GetColor(int x, int y) const {
  // The index is computed in ptrdiff_t so that y * width cannot overflow int; there is no bounds
  // check.
  const ptrdiff_t i = x + ptrdiff_t(y) * Size.x;
  return Palletized ? GetPalette()[GetIndexes()[i]] : GetPixels()[i];
}

void ZBitmap::MakeNonpalletized() {
  if (!Palletized || !Storage) return;
  const int64 count = int64(Size.x) * Size.y;
  // The direct pixels are built before ReleaseStorage frees the block they are read from; the size
  // is saved because ReleaseStorage resets it.
  ZColor* pixels = reinterpret_cast<ZColor*>(AllocateBlock(size_t(count) * sizeof(ZColor)));
  const ZColor* palette = GetPalette();
  const uint8* indexes = GetIndexes();
  for (int64 i = 0; i < count; ++i) pixels[i] = palette[indexes[i]];
  const ZVector2DT<int> size = Size;
  ReleaseStorage();
  Storage = reinterpret_cast<uint8*>(pixels);
  Size = size;
  ClipRect = ZRectT<int>(0, 0, size.x - 1, size.y - 1);
  SetChanged();
}

void ZBitmap::Duplicate(const ZBitmap& other) {
  // An empty source empties this bitmap but still marks it changed.
  if (!other.Storage) {
    ReleaseStorage();
    SetChanged();
    return;
  }
  // Allocate builds this bitmap's own block with its own index address, so only the palette and
  // index bytes are copied, never other's stored address.
  Allocate(other.Size, other.Palletized != 0);
  const size_t count = size_t(other.Size.x) * size_t(other.Size.y);
  if (Palletized) {
    std::memcpy(Storage, other.Storage, PaletteBytes);
    std::memcpy(GetIndexes(), other.GetIndexes(), count);
  } else {
    std::memcpy(Storage, other.Storage, count * sizeof(ZColor));
  }
  SetChanged();
}

void ZBitmap::SwapToGetRGBA() {
  ForEachColor([](ZColor& c) { std::swap(c.R, c.B); });
}

void ZBaseBitmap::SetClipRect(const ZRectT<int>& r) {
  // Replaces the old clip rather than intersecting with it; an r wholly outside the bitmap leaves
  // left above right, which is an empty clip.
  ClipRect = ZRectT<int>(std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, Size.x - 1),
                         std::min(r.bottom, Size.y - 1));
}

void ZBitmap::Fill(ZColor c) {
  // For a palettised bitmap only the 256 entries change, so every pixel shows c whatever its
  // index.
  ForEachColor([c](ZColor& p) { p = c; });
  SetChanged();
}

// --- Sampling ------------------------------------------------------------------------

namespace {

using ZBitmapSampling::CellIndex;

// Passes through p1 at t = 0 and p2 at t = 1, with p0 and p3 setting the slopes; the result can
// overshoot 0..255, for example at sharp edges, so callers clamp it.
float CatmullRom(float p0, float p1, float p2, float p3, float t) {
  return p1 + t * ((p2 - p0) / 2 + t * (p0 - 2.5f * p1 + 2 * p2 - 0.5f * p3 + t * (1.5f * (p1 - p2) + 0.5f * (p3 - p0))));
}

int ClampByte(float v) {
  // !(v > 0) also sends NaN to 0; values truncate, so 254.9 gives 254.
  if (!(v > 0.0f)) return 0;
  if (v > 255.0f) return 255;
  return int(v);
}

}  // namespace

ZColor ZBitmap::GetItemf(float x, float y) const {
  return ZBitmapSampling::Bilinear(GetPixels(), Size.x, Size.y, x, y);
}

ZColor ZBitmap::GetItemfCubic(float x, float y) const {
  const int w = Size.x, h = Size.y;
  // Each index is limited by CellIndex to the last valid one; the 4 x 4 neighbourhood is clamped
  // to the edges, so border pixels repeat.
  const int ix = CellIndex(x, w - 1), iy = CellIndex(y, h - 1);
  const float fx = std::clamp(x - float(ix), 0.0f, 1.0f), fy = std::clamp(y - float(iy), 0.0f, 1.0f);
  // NaN fractions come out of clamp unchanged; they sample the cell itself.
  const float tx = fx == fx ? fx : 0.0f, ty = fy == fy ? fy : 0.0f;
  int cols[4], rows[4];
  for (int k = 0; k < 4; ++k) {
    cols[k] = std::clamp(ix - 1 + k, 0, w - 1);
    rows[k] = std::clamp(iy - 1 + k, 0, h - 1);
  }
  const ZColor* pixels = GetPixels();
  int across[4][4];  // [row][channel]
  // Separable: each of the four rows is first interpolated across with tx and clamped to a byte,
  // then the four results are interpolated down with ty.
  for (int r = 0; r < 4; ++r) {
    const ZColor* row = pixels + ptrdiff_t(rows[r]) * w;
    const ZColor p0 = row[cols[0]], p1 = row[cols[1]], p2 = row[cols[2]], p3 = row[cols[3]];
    across[r][0] = ClampByte(CatmullRom(p0.R, p1.R, p2.R, p3.R, tx));
    across[r][1] = ClampByte(CatmullRom(p0.G, p1.G, p2.G, p3.G, tx));
    across[r][2] = ClampByte(CatmullRom(p0.B, p1.B, p2.B, p3.B, tx));
    across[r][3] = ClampByte(CatmullRom(p0.A, p1.A, p2.A, p3.A, tx));
  }
  uint8 out[4];
  for (int c = 0; c < 4; ++c)
    out[c] = uint8(ClampByte(CatmullRom(float(across[0][c]), float(across[1][c]), float(across[2][c]),
                                        float(across[3][c]), ty)));
  return ZColor(out[0], out[1], out[2], out[3]);
}

// --- Fast copy and fill --------------------------------------------------------------

void ZBitmap::BitBltFast(ZRectT<int> dest, const ZBitmap& source, ZVector2DT<int> sourcePos) {
  // Both bitmaps must be in direct form; a palettised one has no pixels, and nothing is copied.
  if (!GetPixels() || !source.GetPixels()) return;
  if (ClipBlockTransfer(dest, source, sourcePos)) return;
  const ZColor* from = source.GetPixels() + sourcePos.x + ptrdiff_t(sourcePos.y) * source.Size.x;
  ZColor* to = GetPixels() + dest.left + ptrdiff_t(dest.top) * Size.x;
  // Each stride is that bitmap's width times four bytes because rows have no padding; the copied
  // size is the clipped inclusive rectangle plus one in each direction.
  ippiCopy_8u_C4R(reinterpret_cast<const Ipp8u*>(from), source.Size.x * 4, reinterpret_cast<Ipp8u*>(to), Size.x * 4,
                  IppiSize{dest.right - dest.left + 1, dest.bottom - dest.top + 1});
  SetChanged();
}

void ZBitmap::FillRectangleFast(ZRectT<int> r, ZColor c) {
  if (!GetPixels()) return;
  if (ClipRectangle(r)) return;
  // The byte order R, G, B, A matches the in-memory ZColor layout.
  const Ipp8u value[4] = {c.R, c.G, c.B, c.A};
  ippiSet_8u_C4R(value, reinterpret_cast<Ipp8u*>(GetPixels() + r.left + ptrdiff_t(r.top) * Size.x), Size.x * 4,
                 IppiSize{r.right - r.left + 1, r.bottom - r.top + 1});
  SetChanged();
}

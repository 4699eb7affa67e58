#include "graphics/ZAlphaMask.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/ZException.h"
#include "data/ZMemoryStream.h"
#include "data/ZStream.h"
#include "data/ZZLibStream.h"
#include "graphics/ZStretchGeometry.h"

namespace {

const char* const InvalidStream = "Alphamask stream content is invalid.";

int32 Little32(const uint8* p) {
  return int32(uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24);
}


}  // namespace

ZAlphaMask::~ZAlphaMask() { Clear(); }

void ZAlphaMask::Init() {
  Size = ZVector2DT<int>();
  ClipRect = ZRectT<int>::Empty();
  Auxiliary = nullptr;
  Colored = nullptr;
  Coverage = nullptr;
  Spans = nullptr;
  Texture = nullptr;
}

void ZAlphaMask::DropDerived() {
  std::free(Auxiliary);
  Auxiliary = nullptr;
  delete Spans;
  Spans = nullptr;
  delete Colored;
  Colored = nullptr;
}

void ZAlphaMask::Clear() {
  DropDerived();
  ReleaseTexture();
  std::free(Coverage);
  Coverage = nullptr;
  Size = ZVector2DT<int>();
  ClipRect = ZRectT<int>::Empty();
}

void ZAlphaMask::Create(const ZVector2DT<int>& size) {
  Clear();
  const int64 count = CheckedPixelCount(size);
  if (count == 0) return;
  void* block = std::calloc(size_t(count), 1);
  if (!block) throw std::bad_alloc();
  Coverage = static_cast<uint8*>(block);
  Size = size;
  ClipRect = ZRectT<int>(0, 0, size.x - 1, size.y - 1);
  SetChanged();
}

void ZAlphaMask::Fill(uint8 value) {
  if (Coverage) std::memset(Coverage, value, size_t(Size.x) * size_t(Size.y));
  DropDerived();
  SetChanged();
}

void ZAlphaMask::SetSpans(std::vector<Span>* spans) {
  delete Spans;
  Spans = spans;
}

void ZAlphaMask::TakeCoverage(ZAlphaMask& other) {
  Clear();
  Coverage = other.Coverage;
  Size = other.Size;
  other.Coverage = nullptr;
  other.Size = ZVector2DT<int>();
  other.ClipRect = ZRectT<int>::Empty();
  ClipRect = Coverage ? ZRectT<int>(0, 0, Size.x - 1, Size.y - 1) : ZRectT<int>::Empty();
  SetChanged();
}

ZBitmap* ZAlphaMask::GetBitmap(ZColor c) {
  if (!Coverage) return nullptr;
  if (Colored && ColoredFor == c) return Colored;
  delete Colored;
  Colored = nullptr;
  ZBitmap* bitmap = new ZBitmap(Size);
  ZColor* pixels = bitmap->GetPixels();
  const int64 count = int64(Size.x) * Size.y;
  for (int64 i = 0; i < count; ++i) pixels[i] = ZColor(c.R, c.G, c.B, uint8(((c.A + 1) * Coverage[i]) >> 8));
  Colored = bitmap;
  ColoredFor = c;
  return Colored;
}

void ZAlphaMask::GetRotatedL(ZAlphaMask& out) const {
  out.Clear();
  out.Create(ZVector2DT<int>(Size.y, Size.x));
  if (!out.Coverage) return;
  const int w = Size.x, h = Size.y;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.Coverage[y + int64(w - 1 - x) * h] = Coverage[x + int64(y) * w];
}

void ZAlphaMask::GetRotatedR(ZAlphaMask& out) const {
  out.Clear();
  out.Create(ZVector2DT<int>(Size.y, Size.x));
  if (!out.Coverage) return;
  const int w = Size.x, h = Size.y;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.Coverage[(h - 1 - y) + int64(x) * h] = Coverage[x + int64(y) * w];
}

void ZAlphaMask::CreateSized(const ZAlphaMask& source, const ZVector2DT<int>& size, int filter) {
  if (&source == this) {
    ZAlphaMask copy;
    copy.CreateSized(source, source.Size, 0);
    CreateSized(copy, size, filter);
    return;
  }
  Create(size);
  if (Coverage && source.Coverage) {
    if (size == source.Size) {
      std::memcpy(Coverage, source.Coverage, size_t(size.x) * size_t(size.y));
    } else {
      StretchBlt<ZAlphaOp::Set, ZAlphaMask>(ZRectT<int>(0, 0, size.x - 1, size.y - 1), source, 0, 0,
                                            float(source.Size.x - 1), float(source.Size.y - 1), ZAlphaOp::Set{255},
                                            filter == 0 && source.Size.x < size.x ? 1 : filter);
    }
  }
  SetChanged();
}

void ZAlphaMask::ChangeSize(const ZVector2DT<int>& size, int filter) {
  if (size == Size) return;
  ZAlphaMask resized;
  resized.CreateSized(*this, size, filter);
  TakeCoverage(resized);
}

void ZAlphaMask::Load(ZStream& stream) {
  uint8 header[20];
  ReadExactly(stream, header, sizeof header);
  if (std::memcmp(header, "MASK", 4) != 0) throw ZException("", InvalidStream);
  const int32 width = Little32(header + 4), height = Little32(header + 8);
  if (width < 0 || height < 0) throw ZException("", InvalidStream);
  CheckedPixelCount(ZVector2DT<int>(width, height));
  Create(ZVector2DT<int>(width, height));
  if (Coverage) ReadExactly(stream, Coverage, int64(width) * height);
}

void ZAlphaMask::Load(const void* data, int size, bool compressed) {
  if (compressed) {
    try {
      ZMemoryStream memory;
      memory.Attach(const_cast<void*>(data), size < 0 ? 0 : size);
      ZZLibStream inflating;
      inflating.Reset(&memory, false, 100);
      Load(inflating);
      return;
    } catch (const ZException&) {
    }
  }
  ZMemoryStream memory;
  // Only read; attached memory is never written.
  memory.Attach(const_cast<void*>(data), size < 0 ? 0 : size);
  Load(memory);
}

template <>
void ZAlphaMask::AlphaMask<ZAlphaOp::Add>(ZRectT<int> dest, const ZAlphaMask& source, ZVector2DT<int> sourcePos,
                                          ZAlphaOp::Add op, int invert) {
  if (!Coverage || !source.Coverage) return;
  if (ClipBlockTransfer(dest, source, sourcePos)) return;
  const int a1 = op.Amount + 1;
  const int sw = source.Size.x;
  const auto add = [&](int sx, int sy) {
    int s = source.Coverage[sx + int64(sy) * sw];
    if (invert) s = 255 - s;
    uint8& d = Coverage[(dest.left + sx - sourcePos.x) + int64(dest.top + sy - sourcePos.y) * Size.x];
    d = uint8(std::min(d + ((a1 * s) >> 8), 255));
  };
  const int firstRow = sourcePos.y, lastRow = sourcePos.y + dest.bottom - dest.top;
  const int firstCol = sourcePos.x, lastCol = sourcePos.x + dest.right - dest.left;
  if (!invert && source.Spans) {
    for (const Span& span : *source.Spans) {
      if (span.Row < firstRow) continue;
      if (span.Row > lastRow) break;
      for (int x = std::max(span.First, firstCol); x <= std::min(span.Last, lastCol); ++x) add(x, span.Row);
    }
    return;
  }
  for (int y = firstRow; y <= lastRow; ++y)
    for (int x = firstCol; x <= lastCol; ++x) add(x, y);
}

template <>
void ZAlphaMask::StretchBlt<ZAlphaOp::Set, ZAlphaMask>(ZRectT<int> dest, const ZAlphaMask& source, float sx1,
                                                       float sy1, float sx2, float sy2, ZAlphaOp::Set op, int filter) {
  if (!Coverage || !source.Coverage) return;
  const int sw = source.Size.x, sh = source.Size.y;
  ZStretchAxis ax, ay;
  if (!ZStretchSetup(dest, ClipRect, sx1, sy1, sx2, sy2, sw, sh, filter, ax, ay)) return;
  const int a = op.Amount;
  const uint8* s = source.Coverage;
  for (int r = ay.First; r <= ay.Last; ++r) {
    const float y = ay.Start + float(r - ay.First) * ay.Step;
    uint8* row = Coverage + int64(r) * Size.x;
    for (int c = ax.First; c <= ax.Last; ++c) {
      const float x = ax.Start + float(c - ax.First) * ax.Step;
      if (filter == 0) {
        const int ix = std::min(int(x + 0.5f), sw - 1), iy = std::min(int(y + 0.5f), sh - 1);
        row[c] = uint8((a * (s[ix + int64(iy) * sw] + 1)) >> 8);
        continue;
      }
      const int cx = std::clamp(int(x), 0, sw - 2), cy = std::clamp(int(y), 0, sh - 2);
      const float fx = x - float(cx);
      const uint8* r0 = s + cx + int64(cy) * sw;
      const uint8* r1 = r0 + sw;
      const uint8 top = uint8(int(float(r0[1]) * fx + float(r0[0]) * (1 - fx)));
      const uint8 bottom = uint8(int(float(r1[1]) * fx + float(r1[0]) * (1 - fx)));
      const int v = int(uint8(int(float(bottom - top) * (y - float(cy)) + float(top)))) + 1;
      row[c] = uint8((a * v) >> 8);
    }
  }
}

template <>
void ZAlphaMask::FillCircle<ZAlphaOp::Set>(const ZVector2DT<int>& centre, int radius, ZAlphaOp::Set op) {
  if (!Coverage || radius <= 0) return;
  const int64 cx = centre.x, cy = centre.y, R = radius;
  if (cx + R < ClipRect.left || cx - R > ClipRect.right || cy + R < ClipRect.top || cy - R > ClipRect.bottom) return;
  const int a1 = op.Amount + 1;
  const uint8 full = uint8((a1 * 255) >> 8);
  const int64 firstRow = std::max(-R, ClipRect.top - cy), lastRow = std::min(R, ClipRect.bottom - cy);
  for (int64 dy = firstRow; dy <= lastRow; ++dy) {
    const double edge = std::fabs(double(dy)) - 0.5;
    const int64 u = int64(std::sqrt(double(R) * double(R) - edge * edge) + 0.5);
    const int64 first = std::max(-u, ClipRect.left - cx), last = std::min(u, ClipRect.right - cx);
    uint8* row = Coverage + (cy + dy) * Size.x + cx;
    const bool whole = (dy == firstRow && dy < 0) || dy == lastRow;
    for (int64 dx = first; dx <= last; ++dx) {
      if (!whole && dx != first && dx != last) {
        row[dx] = full;
        continue;
      }
      double c = std::min(double(R) + 1 - std::sqrt(double(dx * dx + dy * dy)), 1.0);
      if (c < 0) c = 0;
      row[dx] = uint8((a1 * int(std::nearbyint(c * 255))) >> 8);
    }
  }
}

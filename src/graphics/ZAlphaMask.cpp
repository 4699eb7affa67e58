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
#include "graphics/ZGeometry2D.h"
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

namespace {

inline void ZAlphaAddSaturated(uint8& pixel, int amount) {
  const int sum = pixel + amount;
  pixel = uint8(sum > 255 ? 255 : sum);
}

// The disc's coverage row by row within the clip rectangle: write(pixel,
// amount) for each pixel, amount already scaled by the operator's.
template <class Write>
void ZAlphaCircleWalk(uint8* coverage, int width, const ZRectT<int>& clip, const ZVector2DT<int>& centre, int radius,
                      int amount, Write write) {
  if (!coverage || radius <= 0) return;
  const int64 cx = centre.x, cy = centre.y, R = radius;
  if (cx + R < clip.left || cx - R > clip.right || cy + R < clip.top || cy - R > clip.bottom) return;
  const int m = amount + 1;
  const int inner = m * 255 / 256;
  const int64 firstRow = std::max(-R, clip.top - cy), lastRow = std::min(R, clip.bottom - cy);
  for (int64 dy = firstRow; dy <= lastRow; ++dy) {
    const double edge = std::fabs(double(dy)) - 0.5;
    const int64 u = int64(std::sqrt(double(R) * double(R) - edge * edge) + 0.5);
    const int64 first = std::max(-u, clip.left - cx), last = std::min(u, clip.right - cx);
    uint8* row = coverage + (cy + dy) * width + cx;
    const bool whole = (dy == firstRow && dy < 0) || dy == lastRow;
    for (int64 dx = first; dx <= last; ++dx) {
      if (!whole && dx != first && dx != last) {
        write(row[dx], inner);
        continue;
      }
      const double c = std::clamp(double(R) - std::sqrt(double(dx * dx + dy * dy)) + 1, 0.0, 1.0);
      write(row[dx], m * int(std::nearbyint(c * 255)) / 256);
    }
  }
}

}  // namespace

template <>
void ZAlphaMask::FillCircle<ZAlphaOp::Set>(const ZVector2DT<int>& centre, int radius, ZAlphaOp::Set op) {
  ZAlphaCircleWalk(Coverage, Size.x, ClipRect, centre, radius, op.Amount,
                   [](uint8& pixel, int amount) { pixel = uint8(amount); });
}

template <>
void ZAlphaMask::FillCircle<ZAlphaOp::Add>(const ZVector2DT<int>& centre, int radius, ZAlphaOp::Add op) {
  ZAlphaCircleWalk(Coverage, Size.x, ClipRect, centre, radius, op.Amount, ZAlphaAddSaturated);
  SetChanged();
}

template <>
void ZAlphaMask::LineF<ZAlphaOp::Add>(ZVector2DT<double> from, ZVector2DT<double> to, ZAlphaOp::Add op) {
  if (!Coverage) return;
  const ZRectT<int>& c = ClipRect;
  ZRectT<double> clip;
  clip.left = c.left;
  clip.top = c.top;
  clip.right = c.right;
  clip.bottom = c.bottom;
  if (!ZGeometry2D::ClipLine(clip, from, to)) return;
  SetChanged();
  const int m = op.Amount + 1;
  auto put = [&](int64 x, int64 y, int weight) {
    if (weight == 0 || x < c.left || x > c.right || y < c.top || y > c.bottom) return;
    ZAlphaAddSaturated(Coverage[x + y * Size.x], uint8(weight * m / 256));
  };
  auto plot = [&](double x, double y) {
    const int64 i = int64(x), j = int64(y);
    const int fx = int((x - double(i)) * 255), fy = int((y - double(j)) * 255);
    put(i + 1, j + 1, (fx + 1) * fy / 256);
    put(i + 1, j, (fx + 1) * (255 - fy) / 256);
    put(i, j + 1, (256 - fx) * fy / 256);
    put(i, j, (256 - fx) * (255 - fy) / 256);
  };
  constexpr double tolerance = 1.2e-38;
  const double length = std::hypot(to.x - from.x, to.y - from.y);
  ZVector2DT<double> d(1, 0);
  if (length > 0) d = ZVector2DT<double>((to.x - from.x) / length, (to.y - from.y) / length);
  if (std::fabs(d.x) >= 0.001) {
    if (from.x - to.x > tolerance) return;
    ZVector2DT<double> p = from;
    for (;;) {
      plot(p.x, p.y);
      if (p.x + d.x - to.x > tolerance) break;
      p.x += d.x;
      p.y += d.y;
    }
    return;
  }
  // Steep: walk down the rows from the upper end, x following it.
  if (from.y > to.y) {
    std::swap(from, to);
    d.x = -d.x;
    d.y = -d.y;
  }
  ZVector2DT<double> p = from;
  for (;;) {
    plot(p.x, p.y);
    if (p.y + d.y - to.y > tolerance) break;
    p.x += d.x;
    p.y += d.y;
  }
}

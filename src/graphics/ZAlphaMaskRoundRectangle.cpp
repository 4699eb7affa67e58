// The rounded-rectangle coverage of alpha masks (the OpenGL drawer's corner
// pieces are cut from it).
#include <algorithm>
#include <cmath>

#include "graphics/ZAlphaMask.h"

// Writes the Set operator's coverage for a rounded rectangle straight into the mask, checking each
// pixel against the clip rectangle and leaving pixels outside the shape untouched. The corner
// radius c is cut to half the inclusive width and height. When c is 0 or less, the whole rectangle
// gets full coverage, (a * 255 + 255) >> 8, which is 255 for an amount of 255. Otherwise the
// straight bands are filled first. Each corner row then gets full pixels out to a rounded-up half
// width and one edge pixel whose coverage is c + 1 minus its distance from the corner centre,
// clamped to 0..1 and scaled by (a + 1) / 256; rows t and b get runs of such pixels.
template <>
void ZAlphaMask::FillRoundRectangle<ZAlphaOp::Set>(ZRectT<int> rect, int radius, ZAlphaOp::Set op) {
  if (!GetCoverage()) return;
  const int l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
  const int c = std::min({radius, (r - l) / 2, (b - t) / 2});
  const int v1 = op.Amount + 1;
  const uint8 full = uint8((op.Amount * 255 + 255) >> 8);
  uint8* coverage = GetCoverage();
  auto put = [&](int x, int y, uint8 value) {
    if (x >= ClipRect.left && x <= ClipRect.right && y >= ClipRect.top && y <= ClipRect.bottom)
      coverage[ptrdiff_t(y) * Size.x + x] = value;
  };
  auto edge = [&](int dx, int dy) {
    const double cover = std::min(1.0, c + 1 - std::sqrt(double(dx) * dx + double(dy) * dy));
    return uint8((v1 * int(std::nearbyint(255 * std::max(0.0, cover)))) >> 8);
  };
  auto span = [&](int y, int x0, int x1) {
    for (int x = x0; x <= x1; ++x) put(x, y, full);
  };
  if (c <= 0) {
    for (int y = t; y <= b; ++y) span(y, l, r);
    return;
  }
  for (int y = t; y <= t + c - 1; ++y) span(y, l + c, r - c - 1);
  for (int y = b - c; y <= b; ++y) span(y, l + c, r - c - 1);
  for (int y = t + c; y <= b - c - 1; ++y) span(y, l, r);
  auto halfSpan = [&](int y) {
    const double e = std::abs(y) - 0.5;
    return int(std::floor(std::sqrt(std::max(0.0, double(c) * c - e * e)) + 0.99));
  };
  auto cornerRow = [&](int row, int y) {
    const int k = halfSpan(y);
    put(l + c - k, row, edge(k, y));
    for (int x = l + c - k + 1; x <= l + c - 1; ++x) put(x, row, full);
    for (int x = r - c; x <= r - c + k - 1; ++x) put(x, row, full);
    put(r - c + k, row, edge(k, y));
  };
  for (int row = t + 1; row <= t + c - 1; ++row) cornerRow(row, row - (t + c));
  for (int row = b - c; row <= b - 1; ++row) cornerRow(row, row - (b - c));
  const int k = halfSpan(c);
  for (int row : {t, b}) {
    for (int x = l + c - 1; x >= l + c - k; --x) put(x, row, edge(l + c - x, c));
    for (int x = r - c; x <= r - c + k; ++x) put(x, row, edge(x - (r - c), c));
  }
}

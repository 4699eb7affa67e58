// libFuzzer target of the styled-text mark-up: the bytes are a document
// (UTF-8) that is loaded, copied, measured at a few widths and heights and
// painted into a small bitmap, plain and inverted, the copy too. A fault in
// the mark-up may throw ZException; nothing may crash, hang, grow without
// bound or draw outside the bitmap (the sanitizers watch).
#include <algorithm>
#include <cstdint>
#include <memory>

#include "core/ZException.h"
#include "FuzzSTMLDrawer.h"
#include "graphics/ZAlphaMask.h"
#include "graphics/ZBitmap.h"
#include "gui/stml/ZSTML.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Rows nest 16 deep and every row measures its autosized cells again, so
  // a long input of nested rows costs far more than its length.
  if (size > 2048) return 0;
  const ZStringT<60> text = FuzzText(data, size);
  FuzzSTMLCanvas canvas;
  FuzzDrawer& drawer = canvas.Drawer;
  ZSTML document;
  try {
    document.Load(text);
  } catch (const ZException&) {
    // What was read before the fault is measured and painted below.
  }
  ZBitmap picture;
  picture.Create({3, 3});
  ZAlphaMask mask;
  mask.Create({2, 6});
  document.Images.Add(ZSTML::Image{0, &picture, nullptr});
  document.Images.Add(ZSTML::Image{1, nullptr, &mask});
  Exercise(document, drawer);
  ZSTML copy(document);
  Exercise(copy, drawer);
  std::unique_ptr<ZSTMLItem> duplicate(document.Duplicate());
  return 0;
}

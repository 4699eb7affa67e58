/*
 * Turns an envelope into preset XML and back, and draws a stored preset as a small picture. Saving
 * and loading go through the same ZEnvelope::Store call; the mode of the ZXmlStore decides the
 * direction. For the picture, the item is loaded into a temporary envelope that borrows the preset
 * envelope's ranges, so the preset envelope itself stays unchanged. GetGraphImage then samples
 * that temporary into a bitmap, which the content takes over.
 */
#include "gui/shapes/ZEnvelopePresetBase.h"

#include <cmath>
#include <vector>

#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "dsp/ZEnvelope.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "graphics/ZDrawerUsingStyle.h"
#include "gui/ZContent.h"
#include "gui/ZControl.h"

namespace {

// The graph's own rule: an axis narrower than 1e-10 (or reversed, or not
// finite) has no width to divide by.
bool ZEnvelopeImageAxisUsable(double min, double max) {
  const double w = max - min;
  // A NaN width fails these comparisons, and an infinite one fails the upper limit.
  return w >= 1e-10 && w <= 1.7e308;
}

}  // namespace

// Takes no lock of its own: a caller passing a shared envelope must hold its lock.
void ZEnvelopePresetBase_Imp::GetGraphImage(ZEnvelope& envelope, ZDrawer& drawer, ZColorOp::Enum operation) {
  const int w = drawer.GetWidth(), h = drawer.GetHeight();
  if (w < 3 || h < 3) return;
  const double minX = envelope.MinX, maxX = envelope.MaxX, minY = envelope.MinY, maxY = envelope.MaxY;
  if (!ZEnvelopeImageAxisUsable(minX, maxX) || !ZEnvelopeImageAxisUsable(minY, maxY)) return;
  const ZLineParams line{drawer.GetColor(ZStdColor::Shape), 1, operation};
  ZEnvelopeComputer computer;
  computer.Initialize(envelope, 1, 1);
  const int n = w - 2;
  std::vector<double> values(size_t(n), 0.0);
  computer.GetIncreasing(values.data(), minX, (maxX - minX) / n, n);
  const double scale = 1.0 / (maxY - minY);
  // For h = 48 the factor is 46, so a value halfway up the range lands on row 23.
  for (int i = 0; i < n; ++i)
    drawer.LineToF(ZVector2DT<double>(i + 1, (h - 2) * (1 - (values[size_t(i)] - minY) * scale)), line);
  drawer.LineFinish();
}

bool ZEnvelopePresetBase_Imp::Envelope_GetPresetContent(ZXmlItem& item, ZContent& content, ZControl& control) {
  ZLockerT<0> lock(GetPresetEnvelopeLock(), true, 0);
  ZEnvelope picture;
  // Without a preset envelope the picture keeps the ranges of a newly made one.
  if (const ZEnvelope* preset = GetPresetEnvelope()) {
    picture.MinX = preset->MinX;
    picture.MaxX = preset->MaxX;
    picture.MinY = preset->MinY;
    picture.MaxY = preset->MaxY;
  }
  // Under the preset mark the points are mapped onto the copied ranges.
  ZXmlItem* root = &item;
  while (root->GetParent()) root = root->GetParent();
  // The mark sits on the topmost item and must be set before Store reads the points.
  root->SetFlags(uint8(root->GetFlags() | 1));
  ZXmlStore store(item, 0);
  picture.Store(store, 1);

  ZStyle* style = control.GetWindowStyle();
  const int w = style ? style->ConvertStandardX(48) : 48, h = style ? style->ConvertStandardY(48) : 48;
  // Owned here until SetOwnedImage hands it to the content, so an exception while drawing has to
  // delete it.
  auto* bitmap = new ZBitmap;
  try {
    bitmap->Create(ZVector2DT<int>(w, h));
    ZColor colour = control.GetColor(ZStdColor::Blue);
    // An alpha of 255 gives a faint frame of 32. It must be derived before the alpha is set to 0
    // for the transparent background.
    const ZColor frame(colour.R, colour.G, colour.B, uint8((colour.A + 1) / 8));
    colour.A = 0;
    bitmap->Fill(colour);
    if (style) {
      ZDrawerUsingStyle<ZDrawerToZBitmap> drawer(&control, control.GetControlState(), style);
      drawer.Target = bitmap;
      drawer.Rectangle(ZRectT<int>(0, 0, w - 1, h - 1), frame, ZColorOp::Copy);
      GetGraphImage(picture, drawer, ZColorOp::Overlay);
    } else {
      ZDrawerToZBitmap drawer(bitmap);
      drawer.Rectangle(ZRectT<int>(0, 0, w - 1, h - 1), frame, ZColorOp::Copy);
      GetGraphImage(picture, drawer, ZColorOp::Overlay);
    }
  } catch (...) {
    delete bitmap;
    throw;
  }
  ZContentData& data = content.GetData();
  data.SetOwnedImage(bitmap);
  return true;
}

bool ZEnvelopePresetBase_Imp::Envelope_SavePreset(ZXmlItem& item, int, ZControl&, char, const ZStringT<60>&) {
  ZEnvelope* envelope = GetPresetEnvelope();
  // With no envelope nothing is written, yet the result is still true.
  if (!envelope) return true;
  ZLockerT<0> lock(GetPresetEnvelopeLock(), true, 0);
  ZXmlStore store(item, ZXmlStore::Saving);
  envelope->Store(store, 1);
  item.SetAttribute(ZStringAndHashT<24>("minx"), ZVariant(envelope->MinX));
  item.SetAttribute(ZStringAndHashT<24>("maxx"), ZVariant(envelope->MaxX));
  item.SetAttribute(ZStringAndHashT<24>("miny"), ZVariant(envelope->MinY));
  item.SetAttribute(ZStringAndHashT<24>("maxy"), ZVariant(envelope->MaxY));
  return true;
}

bool ZEnvelopePresetBase_Imp::Envelope_LoadPreset(ZXmlItem& item, ZControl*) {
  ZEnvelope* envelope = GetPresetEnvelope();
  if (!envelope) return true;
  {
    // The inner block releases the lock before PresetEnvelopeLoaded, so that handler can take it
    // itself. If Store throws, the handler is not called.
    ZLockerT<1> lock(GetPresetEnvelopeLock(), true, 1);
    ZXmlStore store(item, 0);
    envelope->Store(store, 1);
  }
  PresetEnvelopeLoaded();
  return true;
}

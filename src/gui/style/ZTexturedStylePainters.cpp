// The textured style's painters: reading them from the style document,
// converting them to screen pixels, colourising and painting them.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/ZException.h"
#include "core/ZStringFormatter.h"
#include "data/ZResourceLibrary.h"
#include "data/ZXmlItem.h"
#include "data/ZZLibStream.h"
#include "graphics/ZColorizationSettings.h"
#include "graphics/images/ZBitmapRepository.h"
#include "gui/ZControl.h"
#include "gui/style/ZStyle.h"
#include "gui/style/ZTexturedStyle.h"
#include "gui/style/ZTexturedStyleReading.h"

namespace {

// Metrics the automatic inversion reads from the control's style.
constexpr ZStyleMetrics::Enum ZPaintInvertLimitMetric = ZStyleMetrics::AutoColorInvertLimit;
constexpr ZStyleMetrics::Enum ZPaintInvertPhysicalMetric = ZStyleMetrics::AutoColorInvertPhysical;

// Present with a non-empty text, else nothing.
bool ZPaintReadText(const ZXmlItem& element, const ZStringAndHashT<24>& name, ZStringT<60>& text) {
  // GetAttribute takes no name. It reads the attribute that HasAttribute just found, so the two
  // calls stay in this order. Absent and empty texts both return false.
  if (!element.HasAttribute(name)) return false;
  text = element.GetAttribute().GetString();
  return !text.IsEmpty();
}

// A keyword: absent keeps inherited; an empty or unknown text gives fallback.
template <class E>
typename E::Enum ZPaintReadKeyword(const ZXmlItem& element, const ZStringAndHashT<24>& name, typename E::Enum inherited,
                                   typename E::Enum fallback) {
  // One resolver per keyword type, built from E::Names on first use and shared by later calls.
  static ZKeywordResolver<int(E::Count), 2, int> resolver(E::Names);
  if (!element.HasAttribute(name)) return inherited;
  return typename E::Enum(resolver.Parse(element.GetAttribute().GetString(), int(fallback)));
}

// An empty text keeps the inherited mode, an unknown one stretches.
uint8 ZPaintReadFill(const ZXmlItem& element, const ZStringAndHashT<24>& name, uint8 inherited) {
  static ZKeywordResolver<ZBitmapFill::Count, 2, int> resolver(ZBitmapFill::Names);
  ZStringT<60> text;
  // An absent attribute also fails ZPaintReadText, so it keeps the inherited mode too.
  return ZPaintReadText(element, name, text) ? uint8(resolver.Parse(text, ZBitmapFill::Stretch)) : inherited;
}

ZColor ZPaintWithAlpha(ZColor colour, int alpha) {
  colour.A = uint8(alpha);
  return colour;
}

// (a + 1) * b / 256, the alpha scaling of colours and images.
int ZPaintScaleAlpha(int a, int b) { return ((a + 1) * b) >> 8; }

ZColor ZPaintReadColor(const ZXmlItem& element, const ZStringAndHashT<24>& name, ZColor inherited, bool invert) {
  ZStringT<60> text;
  // An absent or empty attribute returns the inherited colour unchanged. Only a newly parsed
  // colour is brightness-inverted, so an inherited colour read with the same flag is not inverted
  // twice.
  if (!ZPaintReadText(element, name, text)) return inherited;
  ZColor colour;
  colour.ParseString(text);
  if (invert) colour.InvertBrightness();
  return colour;
}

ZStringT<60> ZPaintPrefixed(const ZStringT<60>& prefix, const char* name, int digit) {
  // Prefix, name and digit are joined with nothing between. An empty prefix, "changecolortomain"
  // and 2 give "changecolortomain2".
  return ZStringFormatter("{0}{1}{2}").arg(prefix).arg(ZStringT<60>(name)).arg(digit).GetString();
}

ZStringT<60> ZPaintPrefixed(const ZStringT<60>& prefix, const ZStringT<60>& name) {
  // An empty prefix returns the name as it is, without formatting.
  if (prefix.IsEmpty()) return name;
  return ZStringFormatter("{0}{1}").arg(prefix).arg(name).GetString();
}

}  // namespace

// --- Colourisation settings -------------------------------------------------------------

void ZTexturedStyle::ColorizationSettings::Load(ZXmlItem& element, ZPainterStyle&, const ColorizationSettings& defaults,
                                                ZStringT<60> prefix) {
  // Works on a copy, so loading stays correct when defaults is this same object and the reads
  // below overwrite it.
  const ColorizationSettings d = defaults;
  int largest = 0, largestRect = 0;
  // Five main colours, each with its own amount for images and one for rectangles.
  for (int i = 0; i < 5; ++i) {
    ChangeColorToMain[i] =
        ZPaintReadByte(element, ZPaintPrefixed(prefix, "changecolortomain", i), d.ChangeColorToMain[i]);
    ChangeRectColorToMain[i] =
        ZPaintReadByte(element, ZPaintPrefixed(prefix, "changerectcolortomain", i), d.ChangeRectColorToMain[i]);
    // Main colour 4 (the inactive-window veil) does not count.
    if (i < 4) {
      largest = std::max<int>(largest, ChangeColorToMain[i]);
      largestRect = std::max<int>(largestRect, ChangeRectColorToMain[i]);
    }
  }
  // -1 marks an absent attribute. The largest of amounts 0 to 3 is then used, so amounts 0, 40,
  // 100, 0, 200 give 100.
  ChangeColorByColorize = ZPaintReadInt(element, ZPaintPrefixed(prefix, "changecolorbycolorize"), -1);
  if (ChangeColorByColorize < 0) ChangeColorByColorize = largest;
  ChangeRectColorByColorize = ZPaintReadInt(element, ZPaintPrefixed(prefix, "changerectcolorbycolorize"), -1);
  if (ChangeRectColorByColorize < 0) ChangeRectColorByColorize = largestRect;

  ColorizeWithSaturation =
      ZPaintReadByte(element, ZPaintPrefixed(prefix, "colorizewithsaturation"), d.ColorizeWithSaturation);
  // The control variant starts equal, and a non-zero colorizewithsaturation2 flips it: 0 becomes 1
  // and any non-zero value becomes 0. GetColorized and GetColors use this variant.
  ColorizeWithSaturationControl = ColorizeWithSaturation;
  if (ZPaintReadInt(element, ZPaintPrefixed(prefix, "colorizewithsaturation2"), 0) != 0)
    ColorizeWithSaturationControl = ColorizeWithSaturationControl ? 0 : 1;
  ColorizeWithBrightness =
      ZPaintReadByte(element, ZPaintPrefixed(prefix, "colorizewithbrightness"), d.ColorizeWithBrightness);
  Algorithm = d.Algorithm;
  const ZStringAndHashT<24> algorithm(ZPaintPrefixed(prefix, "colorizationalgorithm"));
  if (element.HasAttribute(algorithm)) {
    // A negative result marks an unknown name and falls back to FullBrightness. An absent
    // attribute keeps the default's algorithm.
    const int found = ZColorizationBrightnessAlgorithm::ParseString(element.GetAttribute().GetString());
    Algorithm =
        found < 0 ? ZColorizationBrightnessAlgorithm::FullBrightness : ZColorizationBrightnessAlgorithm::Enum(found);
  }
}

ZColor ZTexturedStyle::ColorizationSettings::Colorize(ZColor colour, ZPainterStyle& style, char rectangle) const {
  // A non-zero rectangle flag selects the rectangle amounts.
  const uint8* amounts = rectangle ? ChangeRectColorToMain : ChangeColorToMain;
  // Main colours apply in order 0 to 4, each on the result of the last, and zero amounts are
  // skipped.
  for (int i = 0; i < 5; ++i) {
    const int amount = amounts[i];
    if (amount == 0) continue;
    const ZColor main = style.GetMainColor(i);
    // The main colour's alpha is scaled by the amount: amount 128 on alpha 255 gives (128*256)>>8
    // = 128.
    colour.Colorize(ZPaintWithAlpha(main, (amount * (main.A + 1)) >> 8), ColorizeWithSaturation != 0,
                    ColorizeWithBrightness != 0, Algorithm);
  }
  return colour;
}

// --- Loading defaults --------------------------------------------------------------------

void ZTexturedStyle::ImageLoadingDefaults::Load(ZXmlItem& element, ZPainterStyle& style,
                                                const ImageLoadingDefaults& defaults) {
  const ImageLoadingDefaults d = defaults;
  // Colourisation keys are read here without a prefix.
  Colorization.Load(element, style, d.Colorization, ZStringT<60>());
  MinW = ZPaintReadInt(element, "minw", d.MinW);
  MinH = ZPaintReadInt(element, "minh", d.MinH);
  HCorner = ZPaintReadInt(element, "hcorner", d.HCorner);
  VCorner = ZPaintReadInt(element, "vcorner", d.VCorner);
  // Sizes are divided by it: below 1 it counts as 1.
  Oversampling = std::max(1, ZPaintReadInt(element, "Oversampling", 1));
  HFill = ZPaintReadFill(element, "hfill", d.HFill);
  VFill = ZPaintReadFill(element, "vfill", d.VFill);
  Fill = ZPaintReadFill(element, "fill", d.Fill);
}

void ZTexturedStyle::PainterLoadingDefaults::Load(ZXmlItem& element, ZPainterStyle& style,
                                                  const PainterLoadingDefaults& defaults) {
  const PainterLoadingDefaults d = defaults;
  Width = ZPaintReadInt(element, "width", d.Width);
  Height = ZPaintReadInt(element, "height", d.Height);
  MinimalSizeByCorners = ZPaintReadByte(element, "minimalsizebycorners", d.MinimalSizeByCorners);
  CornerSize = ZPaintReadInt(element, "cornersize", d.CornerSize);
  LineWidth = ZPaintReadInt(element, "linewidth", d.LineWidth);
  ZStringT<60> text;
  Op = ZPaintReadText(element, "op", text) ? ZColorOp::ParseString(text) : d.Op;
  Alpha = ZPaintReadByte(element, "alpha", d.Alpha);
  const bool invert = style.GetInvertColors();
  Color = ZPaintReadColor(element, "color", d.Color, invert);
  RectangleColor = ZPaintReadColor(element, "rectanglecolor", d.RectangleColor, invert);
  RectangleBorderX = ZPaintReadInt(element, "rectangleborderx", d.RectangleBorderX);
  RectangleBorderY = ZPaintReadInt(element, "rectanglebordery", d.RectangleBorderY);
  RectangleOfsX = ZPaintReadInt(element, "rectangleofsx", d.RectangleOfsX);
  RectangleOfsY = ZPaintReadInt(element, "rectangleofsy", d.RectangleOfsY);
  Gradient = ZPaintReadInt(element, "gradient", d.Gradient);
  GradientType =
      ZPaintReadKeyword<ZGradientType>(element, "gradienttype", d.GradientType, ZGradientType::VerticalDouble);
  CornerType = ZPaintReadKeyword<ZCornerType>(element, "cornertype", d.CornerType, ZCornerType::Round);
  Inversion = ZPaintReadKeyword<ZControlInversionAlgorithm>(element, "inversion", d.Inversion,
                                                            ZControlInversionAlgorithm::Automatic);
}

// --- Images ------------------------------------------------------------------------------

void ZTexturedStyle::Painter::Image::Load(ZXmlItem& element, ZPainterStyle& style, const LoadingDefaults& defaults) {
  ImageLoadingDefaults::Load(element, style, defaults.ImageDefaults);
  // Corners must leave at least one middle pixel: HCorner 6 with MinW 10 raises MinW to 13. 64-bit
  // maths keeps 2*HCorner from overflowing, and the result is saturated back to int.
  if (int64(2) * HCorner >= MinW) MinW = ZPaintSaturatedInt(int64(2) * HCorner + 1);
  if (int64(2) * VCorner >= MinH) MinH = ZPaintSaturatedInt(int64(2) * VCorner + 1);

  const ZStringT<60> id = element.GetExistingAttribute("id").GetString();
  style.LoadStyleBitmap(Bitmap, id, 0);

  // Mode 1 unpacks the bitmap in place. Mode 2 also inflates a second resource named by the id
  // plus "alpha", so id "knob" reads "knobalpha". Other values leave the bitmap as loaded.
  switch (ZPaintReadInt(element, "knobcompression", 0)) {
    case 1: ZBitmapRepository::DecompressKnobImage1(Bitmap, Bitmap.GetWidth()); break;
    case 2: {
      ZResourceLibrary::Item& alpha = style.GetResources()->Get(ZPaintPrefixed(id, ZStringT<60>("alpha")));
      ZZLibStream inflater;
      inflater.Reset(&alpha.GetStream(), false, 100);
      ZBitmapRepository::DecompressKnobImage2(Bitmap, Bitmap.GetWidth(), inflater);
      break;
    }
    default: break;
  }

  // Brightness is inverted after unpacking, so the contrast, saturation and colour steps below
  // work on the inverted pixels.
  if (style.GetInvertColors()) Bitmap.InvertBrightness();

  bool changed = false;
  const double contrast = ZPaintReadDouble(element, "changecontrast", 1.0);
  const double brightness = ZPaintReadDouble(element, "changebrightness", 0.0);
  // Skipped when both values are within 1e-10 of no change, for palettised bitmaps and when there
  // are no pixels.
  if ((std::fabs(contrast - 1) >= 1e-10 || std::fabs(brightness) >= 1e-10) && !Bitmap.IsPalletized() &&
      Bitmap.GetPixels()) {
    // Values are scaled to 255ths: contrast 2 and brightness 0 give k = 510 and b = 127.
    const int64 k = ZPaintSaturatedInt(contrast * 255);
    const int64 b = ZPaintSaturatedInt(int64(ZPaintSaturatedInt(brightness * 255)) + 127);
    const ZRectT<int> clip = Bitmap.ClipRect;
    for (int y = clip.top; y <= clip.bottom; ++y) {
      // Only pixels inside the clip rectangle change, and alpha is kept.
      for (int x = clip.left; x <= clip.right; ++x) {
        ZColor& c = Bitmap.At(x, y);
        // Each channel is stretched about 127 and clamped. With k = 510 and b = 127, 200 becomes
        // 73*2+127 = 273, clamped to 255, and 100 becomes -54+127 = 73.
        const auto adjust = [k, b](uint8 v) { return uint8(std::clamp<int64>((v - 127) * k / 255 + b, 0, 255)); };
        c.R = adjust(c.R);
        c.G = adjust(c.G);
        c.B = adjust(c.B);
      }
    }
    changed = true;
  }

  const double add = ZPaintReadDouble(element, "changesaturation", 0.0);
  const double factor = ZPaintReadDouble(element, "multiplysaturation", 1.0);
  // changesaturation is added as an integer and multiplysaturation multiplies. When both are at
  // their no-change values the call is skipped.
  if (std::fabs(add) >= 1e-10 || std::fabs(factor - 1) >= 1e-10) {
    Bitmap.ChangeSaturation(ZPaintSaturatedInt(add), float(factor));
    changed = true;
  }

  const ColorizationSettings& c = Colorization;
  // Bakes the main colours into the bitmap with the image amounts, scaled as in
  // ColorizationSettings::Colorize. This uses ColorizeWithSaturation, not the control variant.
  for (int i = 0; i < 5; ++i) {
    const int amount = c.ChangeColorToMain[i];
    if (amount == 0) continue;
    const ZColor main = style.GetMainColor(i);
    ZColorizationSettings settings;
    settings.ColorizeEnable = true;
    settings.Colorize = ZPaintWithAlpha(main, (amount * (main.A + 1)) >> 8);
    settings.ColorizeSaturation = c.ColorizeWithSaturation != 0;
    settings.ColorizeBrightness = c.ColorizeWithBrightness != 0;
    settings.ColorizeAlgorithm = c.Algorithm;
    Bitmap.Colorize(settings);
    changed = true;
  }
  // The bitmap is marked changed once, after any step above touched its pixels.
  if (changed) Bitmap.SetChanged();
}

ZBitmap& ZTexturedStyle::Painter::Image::GetColorized(ZColor key, const ColorizationSettings& painter) {
  // Variants is a most-recently-used list keyed by the whole colour word, alpha included. A hit
  // moves to the front.
  for (int i = 0; i < Variants.GetCount(); ++i) {
    if (Variants[i]->Key.GetWord() != key.GetWord()) continue;
    if (i > 0) Variants.Move(i, 0);
    return Variants[0]->Bitmap;
  }
  auto* made = new ColorizedBitmap;
  try {
    made->Key = key;
    made->Bitmap = Bitmap;
    ZColorizationSettings settings;
    settings.ColorizeEnable = true;
    // The key's alpha is scaled by the low byte of ChangeColorByColorize: alpha 255 and 128 give
    // 128, and a setting of 300 counts as 44.
    settings.Colorize = ZPaintWithAlpha(key, ZPaintScaleAlpha(key.A, painter.ChangeColorByColorize & 0xFF));
    settings.ColorizeSaturation = painter.ColorizeWithSaturationControl != 0;
    settings.ColorizeBrightness = painter.ColorizeWithBrightness != 0;
    settings.ColorizeAlgorithm = painter.Algorithm;
    made->Bitmap.Colorize(settings);
    // When the list is full, DeleteAllFrom drops entries from index VariantLimit before the new
    // one goes to the front.
    if (Variants.GetCount() >= VariantLimit) Variants.DeleteAllFrom(VariantLimit, 0);
    Variants.Insert(0, made);
  } catch (...) {
    delete made;
    throw;
  }
  return made->Bitmap;
}

// --- Painter -----------------------------------------------------------------------------

int ZTexturedStyle::Painter::Load(ZXmlItem& element, ZPainterStyle& style, const LoadingDefaults& defaults,
                                  int rescaleMode) {
  // A copy, so defaults may be this painter's own fields.
  const LoadingDefaults d = defaults;
  // Painter and image defaults are read before the images, because each image inherits from this
  // painter's fresh values.
  PainterDefaults.Load(element, style, d.PainterDefaults);
  ImageDefaults.Load(element, style, d.ImageDefaults);
  Images.Clear(0, 1);
  int result = 1;
  ZXmlItem::IteratorName child;
  child.Reset(element, "image");
  while (++child) {
    Image* image = Images.Add(new Image);
    image->Load(*child, style, *this);
    const int o = image->Oversampling;
    // rescaleMode 1 rescales every image and 0 only oversampled ones. Other modes leave images at
    // their stored size.
    if (rescaleMode == 1 || (rescaleMode == 0 && o >= 2)) {
      // Sizes are divided by the oversampling, then converted to screen units: a 64-pixel width at
      // oversampling 2 becomes ConvertStandardX(32). Corners are converted the same way.
      image->Bitmap.ChangeSize(ZVector2DT<int>(style.ConvertStandardX(image->Bitmap.GetWidth() / o),
                                               style.ConvertStandardY(image->Bitmap.GetHeight() / o)),
                               2);
      image->HCorner = style.ConvertStandardX(image->HCorner / o);
      image->VCorner = style.ConvertStandardY(image->VCorner / o);
      // The result is the oversampling of the last rescaled image, else 1. ControlPainter::Load
      // divides its borders by it.
      result = o;
    }
  }
  // Painter sizes are converted for any non-zero mode. In mode 0 they are converted only after an
  // image was rescaled.
  if (rescaleMode != 0 || result > 1) {
    PainterLoadingDefaults& p = PainterDefaults;
    p.Width = style.ConvertStandardX(p.Width);
    p.RectangleBorderX = style.ConvertStandardX(p.RectangleBorderX);
    p.RectangleOfsX = style.ConvertStandardX(p.RectangleOfsX);
    p.LineWidth = style.ConvertStandardX(p.LineWidth);
    p.CornerSize = style.ConvertStandardX(p.CornerSize);
    p.Height = style.ConvertStandardY(p.Height);
    p.RectangleBorderY = style.ConvertStandardY(p.RectangleBorderY);
    p.RectangleOfsY = style.ConvertStandardY(p.RectangleOfsY);
  }
  Initialize(style);
  return result;
}

void ZTexturedStyle::Painter::Initialize(ZPainterStyle& style) {
  PainterLoadingDefaults& p = PainterDefaults;
  const int count = Images.GetCount();
  if (count > 0) {
    // FirstImageSize is the first image's size, while Width and Height grow to at least the last
    // image's size.
    FirstImageSize = Images[0]->Bitmap.Size;
    p.Width = std::max(p.Width, Images[count - 1]->Bitmap.GetWidth());
    p.Height = std::max(p.Height, Images[count - 1]->Bitmap.GetHeight());
  }
  Present = 1;
  // The fill and rectangle colours get the main colours baked in once, with the image and
  // rectangle amounts respectively.
  p.Color = ImageDefaults.Colorization.Colorize(p.Color, style, 0);
  p.RectangleColor = ImageDefaults.Colorization.Colorize(p.RectangleColor, style, 1);
  // MinimalSizeByCorners replaces Width and Height with the largest image minimums, which may be
  // smaller than the sizes set above.
  if (count > 0 && p.MinimalSizeByCorners) {
    int w = 0, h = 0;
    for (const Image* image : Images) {
      w = std::max(w, image->MinW);
      h = std::max(h, image->MinH);
    }
    p.Width = w;
    p.Height = h;
  }
  const double resize = style.GetResizeFactor();
  // A single stretched image with no corners, at a resize factor of 1.2 or more or 0.8 or less, is
  // drawn without smoothing.
  if (count == 1 && (resize >= 1.2 || resize <= 0.8)) {
    Image& image = *Images[0];
    if (image.Fill == ZBitmapFill::Stretch && image.HCorner == 0 && image.VCorner == 0)
      image.Bitmap.Flags |= ZBaseBitmap::FlagNoSmoothing;
  }
}

void ZTexturedStyle::Painter::Reset() {
  Images.Clear(0, 1);
  // Present 0 makes ControlPainter::Choose fall back to another painter.
  Present = 0;
}

ZTexturedStyle::Painter::Image* ZTexturedStyle::Painter::ChooseImage(const ZRectT<int>& area) {
  const int count = Images.GetCount();
  if (count == 0) return nullptr;
  // A single image is used whatever the area's size.
  if (count == 1) return Images[0];
  // Computed in 64 bits, so a huge rectangle cannot overflow int.
  const int64 width = int64(area.right) - area.left + 1, height = int64(area.bottom) - area.top + 1;
  for (Image* image : Images)
    if (image->MinW <= width && image->MinH <= height) return image;
  return nullptr;
}

void ZTexturedStyle::Painter::Paint(ZControl& control, ZDrawer& drawer, ZRectT<int> area, unsigned char alpha,
                                    char stretch) {
  if (Image* image = ChooseImage(area)) {
    const ZColor z = control.GetColorizeValue();
    const ColorizationSettings& c = ImageDefaults.Colorization;
    // The colourised copy is used only when the control's colourise value has alpha and
    // ChangeColorByColorize is positive.
    ZBitmap& bitmap = z.A > 0 && c.ChangeColorByColorize > 0 ? image->GetColorized(z, c) : image->Bitmap;
    // Painter alpha 255 and state alpha 128 give (256*128)>>8 = 128.
    const uint8 a = uint8(ZPaintScaleAlpha(PainterDefaults.Alpha, alpha));
    const ZColorOp::Enum op = PainterDefaults.Op;
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    const ZRectT<int> src(0, 0, w - 1, h - 1);
    const ZVector2DT<int> corner(image->HCorner, image->VCorner);
    const auto nineSlice = [&](const ZRectT<int>& from) {
      drawer.StretchBltWithCorners(area, bitmap, from, corner, ZSet<char>(char(image->Fill)),
                                   ZSet<char>(char(image->HFill)), ZSet<char>(char(image->VFill)), a, op, 1.0);
    };
    if (w > 0 && h > 0) {
      if (!stretch) {
        // Unstretched: the bitmap is blitted at its own size.
        drawer.AlignedBlt(area, bitmap, src, ZSet<unsigned char>(), a, op, ZVector2DT<int>(-1, -1));
      } else if (Rotation) {
        const double value = ValueSource ? *ValueSource : 0.0;
        // The angle grows with the value: BaseAngle pi/4 and value 0.5 give (pi/2 - 2pi)*0.5 =
        // -3pi/4.
        drawer.RotatedBlt(area, bitmap, src, float((2 * BaseAngle - 2 * std::numbers::pi) * value), a, op);
      } else if (!ValueSource) {
        nineSlice(src);
      } else {
        // A strip of square frames stacked vertically; one under a whole
        // frame draws nothing, and the index never leaves the strip.
        const int n = h / w;
        if (n >= 1) {
          double value = *ValueSource;
          // A NaN value fails value == value and counts as 0.
          value = value == value ? std::clamp(value, 0.0, 1.0) : 0.0;
          // A 32x320 strip gives n = 10, and value 0.5 gives lround(4.5) = 5, the frame on rows
          // 160 to 191.
          const int index = std::clamp(int(std::lround((n - 1) * value)), 0, n - 1);
          const ZRectT<int> frame(0, index * w, w - 1, index * w + w - 1);
          if (Arc) {
            const double start = StartSource ? *StartSource : 0.0;
            // An arc running from about 0 to about 1 is drawn as a plain stretched frame.
            if (start < 0.0001 && value > 0.9999) {
              drawer.StretchBlt(area, bitmap, frame, a, op);
            } else {
              // The arc spans the full circle minus twice BaseAngle and starts at BaseAngle.
              const double sweep = 2 * std::numbers::pi - 2 * BaseAngle;
              drawer.StretchBltArc(area, bitmap, frame, BaseAngle + start * sweep, BaseAngle + value * sweep, a, op);
            }
          } else {
            nineSlice(frame);
          }
        }
      }
    }
  }
  // The rectangle is painted after the images, and also when no image was chosen.
  PaintRectangle(control, drawer, area, alpha);
}

void ZTexturedStyle::Painter::PaintRectangle(ZControl& control, ZDrawer& drawer, const ZRectT<int>& area,
                                             unsigned char alpha) {
  const PainterLoadingDefaults& p = PainterDefaults;
  // When both colours are fully transparent there is nothing to draw.
  if (p.Color.A == 0 && p.RectangleColor.A == 0) return;
  ZColor colour, rectangleColour;
  GetColors(control, colour, rectangleColour);
  ZRectangleDrawParams params;
  params.FillColor = ZPaintWithAlpha(colour, ZPaintScaleAlpha(colour.A, alpha));
  params.BorderColor = ZPaintWithAlpha(rectangleColour, ZPaintScaleAlpha(rectangleColour.A, alpha));
  params.FillColor2 = params.FillColor;
  // Gradient shifts the second fill colour's largest channel by that much: down from 128 up, up
  // below 128. Fill (200,100,50) with 40 gives (160,80,40), and black gives grey 40.
  if (p.Gradient > 0) {
    const ZColor f = params.FillColor;
    const int m = ZColorOp::Max3(f);
    const int F =
        m >= 128 ? int(std::max<int64>(0, int64(m) - p.Gradient)) : int(std::min<int64>(255, int64(m) + p.Gradient));
    params.FillColor2 = m == 0 ? ZColor(uint8(F), uint8(F), uint8(F), f.A)
                               : ZColor(uint8(f.R * F / m), uint8(f.G * F / m), uint8(f.B * F / m), f.A);
  }
  // Borders inset each side and offsets shift the whole rectangle. The 64-bit sums are saturated
  // back to int.
  params.Rect = ZRectT<int>(ZPaintSaturatedInt(int64(area.left) + p.RectangleBorderX + p.RectangleOfsX),
                            ZPaintSaturatedInt(int64(area.top) + p.RectangleBorderY + p.RectangleOfsY),
                            ZPaintSaturatedInt(int64(area.right) - p.RectangleBorderX + p.RectangleOfsX),
                            ZPaintSaturatedInt(int64(area.bottom) - p.RectangleBorderY + p.RectangleOfsY));
  // With Copy over images, only opaque colours are copied and translucent ones are blended.
  if (p.Op == ZColorOp::Copy && !Images.IsEmpty()) {
    params.FillOp = params.FillColor.A == 255 ? ZColorOp::Copy : ZColorOp::AlphaBlend;
    params.BorderOp = params.BorderColor.A == 255 ? ZColorOp::Copy : ZColorOp::AlphaBlend;
  } else {
    params.FillOp = params.BorderOp = p.Op;
  }
  params.BorderWidth = p.LineWidth;
  params.Radius = p.CornerSize;
  params.GradientType = p.GradientType;
  params.CornerType = p.CornerType;
  drawer.PaintRectangle(params);
}

void ZTexturedStyle::Painter::GetColors(ZControl& control, ZColor& colour, ZColor& rectangleColour) const {
  const PainterLoadingDefaults& p = PainterDefaults;
  const ColorizationSettings& c = ImageDefaults.Colorization;
  colour = p.Color;
  rectangleColour = p.RectangleColor;
  // Colours start from the values baked in by Initialize, and a colourise value with alpha tints
  // them again.
  const ZColor z = control.GetColorizeValue();
  if (z.A == 0) return;
  // Each tint runs only when its setting is positive. The low byte scales the value's alpha as in
  // GetColorized, with the control saturation flag.
  if (c.ChangeColorByColorize > 0)
    colour.Colorize(ZPaintWithAlpha(z, ZPaintScaleAlpha(z.A, c.ChangeColorByColorize & 0xFF)),
                    c.ColorizeWithSaturationControl != 0, c.ColorizeWithBrightness != 0, c.Algorithm);
  if (c.ChangeRectColorByColorize > 0)
    rectangleColour.Colorize(ZPaintWithAlpha(z, ZPaintScaleAlpha(z.A, c.ChangeRectColorByColorize & 0xFF)),
                             c.ColorizeWithSaturationControl != 0, c.ColorizeWithBrightness != 0, c.Algorithm);
}

void ZTexturedStyle::Painter::SetupInversion(ZControl& control) const {
  switch (PainterDefaults.Inversion) {
    // Fixed modes set the flag directly. ByParent copies the parent's flag and gives false without
    // a parent.
    case ZControlInversionAlgorithm::NotInverted: control.Inverted = false; return;
    case ZControlInversionAlgorithm::Inverted: control.Inverted = true; return;
    case ZControlInversionAlgorithm::ByParent: control.Inverted = control.Parent && control.Parent->Inverted; return;
    case ZControlInversionAlgorithm::Automatic: break;
  }
  ZColor colour, rectangleColour;
  GetColors(control, colour, rectangleColour);
  ZStyle* style = control.GetWindowStyle();
  // Without a window style, the limit is 128 and the largest channel is used.
  int limit = 128, physical = 0;
  if (style) {
    limit = style->GetMetrics(ZPaintInvertLimitMetric);
    physical = style->GetMetrics(ZPaintInvertPhysicalMetric);
  }
  const int lightness =
      physical ? (19595 * colour.R + 38469 * colour.G + 7471 * colour.B) >> 16 : ZColorOp::Max3(colour);
  control.Inverted = lightness >= limit;
}

void ZTexturedStyle::Painter::Downsample() {
  for (int i = 0; i < Images.GetCount(); ++i) {
    Image& image = *Images[i];
    const int o = image.Oversampling;
    // Images with oversampling below 2 are already at their size.
    if (o < 2) continue;
    image.Bitmap.ChangeSize(ZVector2DT<int>(image.Bitmap.GetWidth() / o, image.Bitmap.GetHeight() / o), 1);
    image.HCorner /= o;
    image.VCorner /= o;
    image.MinW /= o;
    image.MinH /= o;
    // Set to 1 so a second call leaves the image alone.
    image.Oversampling = 1;
    // Only the first image's factor divides FirstImageSize and the painter size.
    if (i == 0) {
      FirstImageSize = ZVector2DT<int>(FirstImageSize.x / o, FirstImageSize.y / o);
      // The painter's size was counted in image pixels as well: a knob
      // measured by it keeps its size in units.
      PainterDefaults.Width /= o;
      PainterDefaults.Height /= o;
    }
  }
}

// --- Control painter ---------------------------------------------------------------------

void ZTexturedStyle::ControlPainter::Load(ZXmlItem& element, ZPainterStyle& style, int rescaleMode) {
  // Shared defaults come from the element's own attributes on top of built-in values, and every
  // state painter inherits from them.
  LoadingDefaults d;
  d.ImageDefaults.Load(element, style, ImageLoadingDefaults());
  d.PainterDefaults.Load(element, style, PainterLoadingDefaults());

  static const ZStringT<60> stateNames[StateCount] = {"normal",  "focused",   "hl",      "focusedhl",
                                                      "clicked", "clickedhl", "disabled"};
  static const ZStringAndHashT<24> alphaNames[StateCount] = {
      "normalalpha", "Focusedalpha", "HLalpha", "FocusedHLalpha", "Clickedalpha", "ClickedHLalpha", "Disabledalpha"};
  int c = 1;
  for (int s = 0; s < StateCount; ++s) {
    const ZStringT<60>& name = stateNames[s];
    // The normal painter is always loaded. Another state is loaded only when its child exists,
    // else it is reset so Choose falls back.
    if (s == Normal) {
      c = Painters[s].Load(element.GetSubItem(name), style, d, rescaleMode);
    } else if (ZXmlItem* child = element.GetExistingSubItem(name)) {
      Painters[s].Load(*child, style, d, rescaleMode);
    } else {
      Painters[s].Reset();
    }
    // Absent state alphas are 255.
    Alphas[s] = ZPaintReadByte(element, alphaNames[s], 255);
  }

  BorderX = ZPaintReadInt(element, "borderx", 2);
  BorderY = ZPaintReadInt(element, "bordery", 2);
  ContentOffsetX = ZPaintReadInt(element, "contentoffsetx", 0);
  ContentOffsetY = ZPaintReadInt(element, "contentoffsety", 0);
  const int32 layoutX = ZPaintReadInt(element, "deflayoutborderx", 0);
  const int32 layoutY = ZPaintReadInt(element, "deflayoutbordery", 0);
  // Borders and offsets are converted only when the normal painter was oversampled, then divided
  // by its factor: BorderX 8 at factor 2 becomes ConvertStandardX(8)/2. Otherwise they stay as
  // read.
  if (c >= 2) {
    BorderX = style.ConvertStandardX(BorderX) / c;
    BorderY = style.ConvertStandardY(BorderY) / c;
    ContentOffsetX = style.ConvertStandardX(ContentOffsetX) / c;
    ContentOffsetY = style.ConvertStandardY(ContentOffsetY) / c;
  }
  // Layout borders are always converted and never divided.
  DefLayoutBorderX = style.ConvertStandardX(layoutX);
  DefLayoutBorderY = style.ConvertStandardY(layoutY);
  InvertClicked = ZPaintReadByte(element, "invertclicked", 0);
}

void ZTexturedStyle::ControlPainter::Reset() {
  for (Painter& painter : Painters) painter.Reset();
  BorderX = BorderY = ContentOffsetX = ContentOffsetY = DefLayoutBorderX = DefLayoutBorderY = 0;
  InvertClicked = 0;
}

ZTexturedStyle::Painter& ZTexturedStyle::ControlPainter::Choose(ZControlState::Set state, uint8& alpha) {
  const uint8 bits = state.GetBits();
  const bool hl = (bits & ZControlState::Hot) != 0;
  const auto present = [this](int s) { return Painters[s].Present != 0; };
  // Disabled takes precedence over every other bit and falls back to the normal painter.
  if (!(bits & ZControlState::Enabled)) {
    alpha = Alphas[Disabled];
    return Painters[present(Disabled) ? Disabled : Normal];
  }
  if (bits & ZControlState::Pushed) {
    // The clicked alpha applies even when no clicked painter exists: pushed and hot with only
    // normal and HL present gives the HL painter at Alphas[ClickedHL].
    alpha = Alphas[hl ? ClickedHL : Clicked];
    if (hl && present(ClickedHL)) return Painters[ClickedHL];
    if (present(Clicked)) return Painters[Clicked];
    // Neither: the unclicked painter with the clicked alpha.
  } else if (bits & ZControlState::Focused) {
    alpha = Alphas[hl ? FocusedHL : Focused];
  } else {
    alpha = Alphas[hl ? HL : Normal];
  }
  // Focused painters are tried next, then HL, then Normal.
  if (bits & ZControlState::Focused) {
    if (hl && present(FocusedHL)) return Painters[FocusedHL];
    if (present(Focused)) return Painters[Focused];
  }
  return Painters[hl && present(HL) ? HL : Normal];
}

void ZTexturedStyle::ControlPainter::Paint(ZControl& control, ZDrawer& drawer, ZRectT<int> area,
                                           ZControlState::Set state, char stretch) {
  uint8 alpha = 255;
  Painter& painter = Choose(state, alpha);
  painter.Paint(control, drawer, area, alpha, stretch);
}

void ZTexturedStyle::ControlPainter::Rotate() {
  // Each bitmap turns a quarter right, and every x/y pair of minimums, corners, fills, sizes,
  // borders and offsets swaps to match. A second call swaps the pairs back while the bitmaps turn
  // again.
  for (Painter& painter : Painters) {
    for (Painter::Image* image : painter.Images) {
      image->Bitmap.RotateRight();
      std::swap(image->MinW, image->MinH);
      std::swap(image->HCorner, image->VCorner);
    }
    ImageLoadingDefaults& i = painter.ImageDefaults;
    PainterLoadingDefaults& p = painter.PainterDefaults;
    std::swap(i.MinW, i.MinH);
    std::swap(i.HFill, i.VFill);
    std::swap(p.Width, p.Height);
    std::swap(p.RectangleBorderX, p.RectangleBorderY);
    std::swap(p.RectangleOfsX, p.RectangleOfsY);
  }
  std::swap(BorderX, BorderY);
  std::swap(ContentOffsetX, ContentOffsetY);
  std::swap(DefLayoutBorderX, DefLayoutBorderY);
}

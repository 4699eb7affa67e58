// The textured style's descriptors: reading each control kind's element of
// the style document into its painters and values.
#include <algorithm>

#include "core/ZException.h"
#include "data/ZXmlItem.h"
#include "graphics/ZRect.h"
#include "gui/style/ZTexturedStyle.h"
#include "gui/style/ZTexturedStyleReading.h"

namespace {

using ControlPainter = ZTexturedStyle::ControlPainter;

// Reads the textured style's descriptors from each control kind's element of the style document.
// Each Load passes sub-elements to ControlPainter::Load and reads attributes with ZPaintRead
// helpers, converting standard units to pixels through the style's ConvertStandardX and
// ConvertStandardY. Caption descriptors take the body image's oversampling so that oversampled
// captions are scaled down once; rotators bind their painters to the descriptor's current ratio
// and origin. Clear empties the normal-state images of the painters it lists.
ZXmlItem& ZDescSub(ZXmlItem& element, const char* name) { return element.GetSubItem(ZStringT<60>(name)); }

ZXmlItem* ZDescExisting(ZXmlItem& element, const char* name) {
  // Null when the sub-element is absent, which lets the loaders reset a painter or fall back to
  // another.
  return element.GetExistingSubItem(ZStringT<60>(name));
}

ZTexturedStyle::Painter& ZDescNormal(ControlPainter& painter) { return painter.Painters[ControlPainter::Normal]; }

// Only the normal-state images are cleared; other state painters keep theirs.
void ZDescClearNormal(ControlPainter& painter) { ZDescNormal(painter).Images.Clear(0, 1); }

// The oversampling of the first normal-state image; 1 without one.
int ZDescOversampling(ControlPainter& painter) {
  ZTexturedStyle::Painter& normal = ZDescNormal(painter);
  // A stored oversampling of 0 counts as 1.
  return normal.Images.GetCount() > 0 ? std::max(1, int(normal.Images[0]->Oversampling)) : 1;
}

// A value button is at least 60 units wide, as is its first image's
// minimal width.
void ZDescWidenValueButton(ControlPainter& button, ZTexturedStyle& style) {
  ZTexturedStyle::Painter& normal = ZDescNormal(button);
  if (normal.Images.GetCount() > 0) {
    ZTexturedStyle::Painter::Image& first = *normal.Images[0];
    // Both widths are taken as standard units and converted after the floor: a MinW of 40 becomes
    // the conversion of 60, and 80 the conversion of 80.
    first.MinW = style.ConvertStandardX(std::max<int32>(60, first.MinW));
  }
  normal.PainterDefaults.Width = style.ConvertStandardX(std::max<int32>(60, normal.PainterDefaults.Width));
}

// Points every state painter at the descriptor's ratio and origin, or
// unbinds it.
void ZDescBind(ControlPainter& painter, ZTexturedStyle::RotatorDescriptor* descriptor, uint8 arc, uint8 rotation) {
  // Every state painter gets the same sources, so states cannot drift apart when a descriptor is
  // rebound.
  for (ZTexturedStyle::Painter& p : painter.Painters) {
    p.ValueSource = descriptor ? &descriptor->CurrentRatio : nullptr;
    p.StartSource = descriptor ? &descriptor->CurrentOrigin : nullptr;
    p.BaseAngle = descriptor ? descriptor->BaseAngle : 0.0;
    p.Arc = descriptor ? arc : 0;
    p.Rotation = descriptor ? rotation : 0;
  }
}

// base plus the conversion of what exceeds it; the value stays as read when
// base already exceeds it.
int32 ZDescConvertBeyond(int32 value, int64 base, int (ZTexturedStyle::*convert)(int), ZTexturedStyle& style) {
  const int64 rest = int64(value) - base;
  // With a conversion that doubles, value 10 and base 4 give 4 + 12 = 16, while value 3 and base 4
  // stay 3.
  if (rest < 0) return value;
  return ZClampToInt(base + (style.*convert)(ZClampToInt(rest)));
}

}  // namespace

// --- Caption bars ------------------------------------------------------------------------

void ZTexturedStyle::CaptionDescriptor::Load(ZXmlItem& element, ZTexturedStyle& style, int oversampling) {
  // A missing or zero oversampling counts as 1.
  const int f = std::max(1, oversampling);
  ControlPainter::Load(element, style, f > 1 ? 1 : 0);
  CaptionTextColorBW = ZPaintReadInt(element, "captiontextcolorbw", 1);
  CaptionFont = element.GetAttributeEnum<ZStdFont>("captionfont", ZStdFont::Normal);
  const int32 height = ZPaintReadInt(element, "captionheight", 0);
  // The image height falls back to the caption height.
  const int32 imageHeight = ZPaintReadInt(element, "captionimageheight", height);
  CaptionHeight = height;
  CaptionImageHeight = imageHeight;
  TopBorder = ZPaintReadInt(element, "topborder", 0);
  ContentTopBorder = ZPaintReadInt(element, "contenttopborder", 0);
  ContentBottomBorder = ZPaintReadInt(element, "contentbottomborder", 0);
  ContentLeftBorder = ZPaintReadInt(element, "contentleftborder", 0);
  ContentRightBorder = ZPaintReadInt(element, "contentrightborder", 0);

  if (f >= 2) {
    // Oversampled values are converted and then divided: 48 at a conversion of 1 with f 2 gives
    // 24.
    const auto y = [&](int32 v) { return int32(style.ConvertStandardY(v) / f); };
    const auto x = [&](int32 v) { return int32(style.ConvertStandardX(v) / f); };
    CaptionHeight = y(CaptionHeight);
    TopBorder = y(TopBorder);
    CaptionImageHeight = y(CaptionImageHeight);
    ContentTopBorder = y(ContentTopBorder);
    ContentBottomBorder = y(ContentBottomBorder);
    ContentLeftBorder = x(ContentLeftBorder);
    ContentRightBorder = x(ContentRightBorder);
  } else {
    // Only what the caption image does not fix grows with the resize.
    const PainterLoadingDefaults& p = Painters[Normal].PainterDefaults;
    const int64 rbx = p.RectangleBorderX, rby = p.RectangleBorderY, rox = p.RectangleOfsX, roy = p.RectangleOfsY;
    const auto X = &ZTexturedStyle::ConvertStandardX;
    const auto Y = &ZTexturedStyle::ConvertStandardY;
    // Only what passes the rectangle border plus offset is converted, e.g. content 10 beyond a
    // border of 4 keeps 4 and converts 6.
    if (ZPaintReadInt(element, "resizeleftborder", 1)) ContentLeftBorder = ZDescConvertBeyond(ContentLeftBorder, rbx + rox, X, style);
    if (ZPaintReadInt(element, "resizerightborder", 1))
      ContentRightBorder = ZDescConvertBeyond(ContentRightBorder, rbx - rox, X, style);
    CaptionImageHeight =
        ZDescConvertBeyond(imageHeight, int64(ContentTopBorder) + ContentBottomBorder, Y, style);
    // The caption's height beyond the image, never negative, is converted and added: height 30 and
    // image 24 add the conversion of 6.
    CaptionHeight = ZClampToInt(int64(CaptionImageHeight) +
                                style.ConvertStandardY(ZClampToInt(std::max<int64>(0, int64(height) - imageHeight))));
    // Unlike left and right, top and bottom borders are resized only on request.
    if (ZPaintReadInt(element, "resizetopborder", 0)) ContentTopBorder = ZDescConvertBeyond(ContentTopBorder, rby + roy, Y, style);
    if (ZPaintReadInt(element, "resizebottomborder", 0)) ContentBottomBorder = style.ConvertStandardY(ContentBottomBorder);
    TopBorder = style.ConvertStandardY(TopBorder);
  }

  // These four values are read without conversion in either branch.
  CaptionTextOffset = ZPaintReadInt(element, "captiontextoffset", 0);
  BackgroundUnderCaption = ZPaintReadByte(element, "backgroundundercaption", 0);
  PaintHighCaption = ZPaintReadByte(element, "painthighcaption", 1);
  CenterText = ZPaintReadByte(element, "centertext", 1);
}

void ZTexturedStyle::ControlWithCaptionPainter::Load(ZXmlItem& element, ZTexturedStyle& style) {
  // The body must load first, because its oversampling decides how the captions scale.
  ControlPainter::Load(ZDescSub(element, "image"), style, 0);
  const int f = ZDescOversampling(*this);
  SmallCaption.Load(ZDescSub(element, "smallcaption"), style, f);
  NormalCaption.Load(ZDescSub(element, "normalcaption"), style, f);
  LargeCaption.Load(ZDescSub(element, "largecaption"), style, f);
}

void ZTexturedStyle::ControlWithCaptionPainter::Clear() {
  ZDescClearNormal(*this);
  ZDescClearNormal(SmallCaption);
  ZDescClearNormal(NormalCaption);
  ZDescClearNormal(LargeCaption);
}

// Every other caption type yields null, and Paint then draws the body alone.
ZTexturedStyle::CaptionDescriptor* ZTexturedStyle::ControlWithCaptionPainter::GetCaption(ZCaptionType::Enum caption) {
  switch (caption) {
    case ZCaptionType::Small: return &SmallCaption;
    case ZCaptionType::Normal: return &NormalCaption;
    case ZCaptionType::Large: return &LargeCaption;
    default: return nullptr;
  }
}

// --- Knobs and rotators ------------------------------------------------------------------

void ZTexturedStyle::RotatorDescriptor::Load(ZXmlItem& element, ZTexturedStyle& style, char isRotator) {
  // Painters whose element is not read are emptied, so nothing of an earlier
  // document stays.
  HasCenterImage = 0;
  // The center image needs both the hascenterimage flag and its element.
  if (ZXmlItem* image = ZDescExisting(element, "image")) {
    Image.Load(*image, style, -1);
    ZXmlItem* center = ZDescExisting(element, "imagecenter");
    if (ZPaintReadInt(element, "hascenterimage", 0) && center) {
      CenterImage.Load(*center, style, -1);
      HasCenterImage = 1;
    }
  } else {
    Image.Reset();
  }
  if (!HasCenterImage) CenterImage.Reset();
  if (ZXmlItem* selector = ZDescExisting(element, "selector"))
    Selector.Load(*selector, style, -1);
  else
    Selector.Reset();

  Enabled = ZPaintReadInt(element, "enabled", 0);
  HasArc = ZPaintReadByte(element, "hasarc", 0);
  if (HasArc)
    Arc.Load(ZDescSub(element, "imagearc"), style, 1);
  else
    Arc.Reset();
  HasBackground = ZPaintReadByte(element, "hasbackground", 0);
  if (HasBackground)
    Background.Load(ZDescSub(element, "imagebackground"), style, 1);
  else
    Background.Reset();

  // The base angle defaults to π/4.
  BaseAngle = ZPaintReadDouble(element, "baseangle", 0.7853981633974483);
  SelectorRatio = ZPaintReadDouble(element, "selectorratio", 0.5);
  EnableValueButton = ZPaintReadByte(element, "enablevaluebutton", 0);
  EnablePointer = ZPaintReadByte(element, "enablepointer", 0);
  EnableMultiImage = ZPaintReadByte(element, "enablemultiimage", 0);
  const uint8 rotation = ZPaintReadByte(element, "enablerotation", 0);

  // Image and center image turn with the value without an arc; the arc painter gets arc 1 and no
  // rotation.
  ZDescBind(Image, this, 0, rotation);
  ZDescBind(CenterImage, HasCenterImage ? this : nullptr, 0, rotation);
  ZDescBind(Arc, HasArc ? this : nullptr, 1, 0);

  // The knob images follow the resize: several sizes are kept at 150 % and
  // up and downsampled below; a single one is resampled.
  const int percent = style.ConvertStandardX(100);
  for (ControlPainter* painter : {&Image, &CenterImage}) {
    if (EnableMultiImage) {
      // Multi images are downsampled only at 100 % and below; above it they stay as loaded.
      if (percent <= 100)
        for (Painter& p : painter->Painters) p.Downsample();
    } else if (percent != 100) {
      for (Painter::Image* image : ZDescNormal(*painter).Images) {
        const int o = image->Oversampling >= 2 ? int(image->Oversampling) : 1;
        // Each bitmap is taken back to its size before oversampling and then converted: 128 pixels
        // with oversampling 2 at 150 % become 96.
        image->Bitmap.ChangeSize(ZVector2DT<int>(style.ConvertStandardX(image->Bitmap.GetWidth() / o),
                                                 style.ConvertStandardY(image->Bitmap.GetHeight() / o)),
                                 2);
      }
    }
  }

  CenterText = ZPaintReadByte(element, "centertext", 1);
  UpperCaseName = ZPaintReadByte(element, "uppercasename", 1);
  ValueButtonOffsetX = ZPaintReadInt(element, "valuebuttonoffsetx", 0);
  ValueButtonOffsetY = ZPaintReadInt(element, "valuebuttonoffsety", 0);
  // Rotators default to the Large1 label font, other knobs to Bold.
  FontLabel = element.GetAttributeEnum<ZStdFont>("fontlabel", isRotator ? ZStdFont::Large1 : ZStdFont::Bold);
  FontUnits = element.GetAttributeEnum<ZStdFont>("fontunits", ZStdFont::Normal);
  LabelColorization.Load(element, style, ColorizationSettings(), ZStringT<60>("label"));
  UnitsColorization.Load(element, style, ColorizationSettings(), ZStringT<60>("units"));
  ValueAlpha = ZPaintReadInt(element, "valuealpha", 255);
  ValueLightness = ZPaintReadInt(element, "valuelightness", 0);

  if (EnableValueButton) {
    ValueButton.Load(ZDescSub(element, "valuebutton"), style, 0);
    // The value button is widened to at least 60 units.
    ZDescWidenValueButton(ValueButton, style);
  } else {
    ValueButton.Reset();
  }
}

void ZTexturedStyle::RotatorDescriptor::Clear() {
  // Only these four painters are emptied.
  for (ControlPainter* painter : {&Image, &CenterImage, &Selector, &ValueButton}) ZDescClearNormal(*painter);
}

// --- Trackers ----------------------------------------------------------------------------

void ZTexturedStyle::TrackerDescriptor::Load(ZXmlItem& element, ZTexturedStyle& style) {
  Image.Load(ZDescSub(element, "image"), style, 0);
  Selector.Load(ZDescSub(element, "selector"), style, 0);
  SelectorOverlay = ZPaintReadInt(element, "selectoroverlay", 0);
  BorderSize = ZPaintReadInt(element, "bordersize", 0);
  ValueBorderSize = ZPaintReadInt(element, "valuebordersize", 0);
  EnableValueButton = ZPaintReadByte(element, "enablevaluebutton", 0);
  EnablePointer = ZPaintReadByte(element, "enablepointer", 0);
  // Both pointer resize flags stay 1 without a pointer.
  ResizePointerX = EnablePointer ? ZPaintReadInt(element, "resizepointerx", 1) : 1;
  ResizePointerY = EnablePointer ? ZPaintReadInt(element, "resizepointery", 1) : 1;
  if (EnableValueButton) {
    ValueButton.Load(ZDescSub(element, "valuebutton"), style, 0);
    ZDescWidenValueButton(ValueButton, style);
  } else {
    ValueButton.Reset();
  }
  if (EnablePointer)
    Pointer.Load(ZDescSub(element, "pointer"), style, 0);
  else
    Pointer.Reset();
}

void ZTexturedStyle::TrackerDescriptor::Clear() {
  for (ControlPainter* painter : {&Image, &Selector, &ValueButton, &Pointer}) ZDescClearNormal(*painter);
}

// --- Buttons and check boxes -------------------------------------------------------------

void ZTexturedStyle::ButtonDescriptor::Load(ZXmlItem& element, ZTexturedStyle& style) {
  Image.Load(ZDescSub(element, "image"), style, 0);
  ContentMoveX = ZPaintReadInt(element, "contentmovex", 0);
  ContentMoveY = ZPaintReadInt(element, "contentmovey", 0);
}

void ZTexturedStyle::CheckBoxDescriptor::Load(ZXmlItem& element, ZTexturedStyle& style, ZControlType::Enum) {
  Image.Load(ZDescSub(element, "image"), style, 0);
  // The on, off and grayed painters load with 1, unlike the image with 0.
  On.Load(ZDescSub(element, "on"), style, 1);
  Off.Load(ZDescSub(element, "off"), style, 1);
  Grayed.Load(ZDescSub(element, "grayed"), style, 1);
  ContentSpace = ZPaintReadInt(element, "contentspace", 2);
}

void ZTexturedStyle::CheckBoxDescriptor::Clear() {
  for (ControlPainter* painter : {&Image, &On, &Off, &Grayed}) ZDescClearNormal(*painter);
}

void ZTexturedStyle::ControlCheckBoxDescriptor::Load(ZXmlItem& element, ZTexturedStyle& style) {
  const ZStringT<60> on = element.GetExistingAttribute("iconon").GetString();
  const ZStringT<60> off = element.GetExistingAttribute("iconoff").GetString();
  const ZStringT<60> grayed = element.GetExistingAttribute("icongrayed").GetString();
  // Each icon is loaded as an alpha mask from the name read above.
  style.LoadStyleAlphaMask(On, on, 1);
  style.LoadStyleAlphaMask(Off, off, 1);
  style.LoadStyleAlphaMask(Grayed, grayed, 1);
  Alpha = ZPaintReadInt(element, "alpha", 255);
}

// --- Scroll bars and tab sets ------------------------------------------------------------

void ZTexturedStyle::ScrollBarDescriptor::Load(ZXmlItem& element, ZTexturedStyle& style) {
  Image.Load(ZDescSub(element, "image"), style, 1);
  Locator.Load(ZDescSub(element, "locator"), style, 1);
  // Missing dark variants copy the light painters.
  if (ZXmlItem* dark = ZDescExisting(element, "imagedark"))
    ImageDark.Load(*dark, style, 1);
  else
    ImageDark = Image;
  if (ZXmlItem* dark = ZDescExisting(element, "locatordark"))
    LocatorDark.Load(*dark, style, 1);
  else
    LocatorDark = Locator;
  const int32 arrow = ZPaintReadInt(element, "arrowsize", 16);
  // The arrow size, 16 units by default, is converted separately per axis.
  ArrowSize = ZVector2DT<int>(style.ConvertStandardX(arrow), style.ConvertStandardY(arrow));
  // The locator's images were converted to pixels when loaded: only the
  // 16-unit floor still needs converting, or the size would grow with the
  // square of the resize.
  const Painter& locator = ZDescNormal(Locator);
  // Without a locator image the size is (0,0), and the converted floor wins.
  const ZVector2DT<int> image = locator.Images.GetCount() > 0 ? locator.Images[0]->Bitmap.Size : ZVector2DT<int>();
  MinimalLocatorSize =
      ZVector2DT<int>(std::max(style.ConvertStandardX(16), image.x), std::max(style.ConvertStandardY(16), image.y));
  // The bar size, 12 units by default, is converted along X.
  ScrollBarSize = style.ConvertStandardX(ZPaintReadInt(element, "scrollbarsize", 12));
}

void ZTexturedStyle::ScrollBarDescriptor::Clear() {
  for (ControlPainter* painter : {&Image, &Locator, &ImageDark, &LocatorDark}) ZDescClearNormal(*painter);
}

void ZTexturedStyle::TabSetDescriptor::Load(ZXmlItem& element, ZTexturedStyle& style) {
  // Tab sets read three painters and no values.
  Image.Load(ZDescSub(element, "image"), style, 0);
  Item.Load(ZDescSub(element, "item"), style, 0);
  SelectedItem.Load(ZDescSub(element, "selecteditem"), style, 0);
}

void ZTexturedStyle::TabSetDescriptor::Clear() {
  for (ControlPainter* painter : {&Image, &Item, &SelectedItem}) ZDescClearNormal(*painter);
}

#include "gui/ZContent.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/ZException.h"
#include "data/ZVariant.h"
#include "data/ZXmlItem.h"
#include "graphics/ZAlphaMask.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawer.h"
#include "graphics/ZFont.h"
#include "graphics/fonts/ZRenderingDrawer.h"
#include "gui/ZControl.h"
#include "gui/values/ZValue.h"

// --- The record ------------------------------------------------------------------------

// The members' initialisers are SetDefaults' values.
ZContentData::ZContentData() : Color(255, 255, 255, 255) {}

ZContentData::ZContentData(const ZContentData& other)
    : Flags(other.Flags), Text(other.Text), TextFlags(other.TextFlags), Alpha(other.Alpha),
      TextColor(other.TextColor), Color(other.Color), TextCallback(other.TextCallback), Font(other.Font),
      ImageFlags(other.ImageFlags), ImageAlpha(other.ImageAlpha), ImageColor(other.ImageColor),
      ImageKind(other.ImageKind), Image(other.Image), TextSide(other.TextSide), Space(other.Space),
      CustomPaint(other.CustomPaint), BorderX(other.BorderX), BorderY(other.BorderY), Alignment(other.Alignment),
      OwnedImage(other.OwnedImage) {
  if (other.Custom) Custom = (other.Flags & OwnsCustom) ? other.Custom->Duplicate() : other.Custom;
  if (other.STML) {
    try {
      STML = new ZSTML(*other.STML);
    } catch (...) {
      if (Flags & OwnsCustom) delete Custom;
      throw;
    }
  }
}

ZContentData::~ZContentData() {
  if (Flags & OwnsCustom) delete Custom;
  delete STML;
}

void ZContentData::SetDefaults() {
  if (Flags & OwnsCustom) delete Custom;
  Custom = nullptr;
  Flags = 0;
  Text = ZStringT<60>();
  TextFlags = DefaultTextFlags;
  Alpha = 255;
  TextColor = ZStdColor::Text;
  TextCallback = nullptr;
  Font = ZStdFont::Enum(-1);
  ImageFlags = 0;
  ImageAlpha = 255;
  ImageColor = ZStdColor::Shape;
  ImageKind = KindBitmap;
  Image.Bitmap = nullptr;
  TextSide = ZSide::Right;
  Space = 0;
  CustomPaint = nullptr;
  delete STML;
  STML = nullptr;
  OwnedImage.reset();
}

void ZContentData::Renew() {
  SetDefaults();
  Color = ZColor(255, 255, 255, 255);
  BorderX = BorderY = 0;
  Alignment = ZAlignment::Left | ZAlignment::Top;
}

void ZContentData::Set(const ZStringT<60>& text) {
  Flags |= HasText;
  Text = text;
  TextCallback = nullptr;
}

void ZContentData::Set(ZBitmap& bitmap) {
  Image.Bitmap = &bitmap;
  ImageKind = KindBitmap;
  Flags |= HasImage;
}

void ZContentData::Set(ZStdIcon::Enum icon) {
  Image.Icon = icon;
  ImageKind = KindStdIcon;
  Flags |= HasImage;
}

void ZContentData::Set(ZStdBitmap::Enum bitmap) {
  Image.StdBitmap = bitmap;
  ImageKind = KindStdBitmap;
  Flags |= HasImage;
}

void ZContentData::Set(ZAlphaMask& mask, ZStdColor::Enum colour) {
  Image.Bitmap = &mask;
  ImageKind = KindAlphaMask;
  ImageColor = colour;
  Flags |= HasImage;
}

void ZContentData::SetOwnedImage(ZBaseBitmap* image) {
  std::shared_ptr<ZBaseBitmap> owned(image);
  OwnedImage = std::move(owned);
  Image.Bitmap = image;
  ImageKind = dynamic_cast<ZAlphaMask*>(image) ? KindAlphaMask : KindBitmap;
  Flags |= HasImage;
}

void ZContentData::SetSTML(ZSTML* stml) {
  SetDefaults();
  Flags |= HasSTML;
  STML = stml;
}

void ZContentData::SetSTML(const ZStringT<60>& text) {
  const char oneLine = (TextFlags & OneLine) ? 1 : 0;
  SetDefaults();
  Flags |= HasSTML;
  STML = new ZSTML;
  STML->SingleLineDefault = oneLine;
  STML->Load(text);
}

void ZContentData::SetBorderSize(ZVector2DT<int> border) {
  Flags |= HasBorderX | HasBorderY;
  BorderX = int16(border.x);
  BorderY = int16(border.y);
}

int ZContentData::GetBorderSizeX(ZDrawer& drawer) const {
  return (Flags & HasBorderX) ? BorderX : drawer.GetMetrics(ZStyleMetrics::XBorderInZContent);
}

int ZContentData::GetBorderSizeY(ZDrawer& drawer) const {
  return (Flags & HasBorderY) ? BorderY : drawer.GetMetrics(ZStyleMetrics::YBorderInZContent);
}

// --- Definition keys ---------------------------------------------------------------

void ZContentData::LoadDefinition(ZXmlItem& item) {
  if (item.HasAttribute("stml")) {
    SetSTML(item.GetAttribute().GetString());
  } else {
    if (item.HasAttribute("text")) Set(item.GetAttribute().GetString());
    if (item.HasAttribute("icon")) {
      Set(ZStdIcon::ParseString(item.GetAttribute().GetString()));
    } else if (item.HasAttribute("bitmap")) {
      Set(ZStdBitmap::ParseString(item.GetAttribute().GetString()));
    }
  }
  if (item.HasAttribute("font")) Font = ZStdFont::ParseString(item.GetAttribute().GetString());
  // The keywords stand in bit order: a keyword's index is its value.
  if (item.HasAttribute("alignment")) Alignment = uint8(ZAlignment::ParseString(item.GetAttribute().GetString()));
  if (item.HasAttribute("borderx")) {
    BorderX = int16(item.GetAttribute().GetInt32());
    Flags |= HasBorderX;
  }
  if (item.HasAttribute("bordery")) {
    BorderY = int16(item.GetAttribute().GetInt32());
    Flags |= HasBorderY;
  }
  if (item.HasAttribute("spacebetweentextandbitmap")) Space = item.GetAttribute().GetInt32();
}

// --- Measures ----------------------------------------------------------------------

namespace {

// Most texts hold no "#" and so need no processing: they are measured and
// painted often, and skip the search and the copy.
bool ZContentHasHash(const ZStringT<60>& text) {
  for (int i = 0, n = text.GetLength(); i < n; ++i)
    if (text[i] == u'#') return true;
  return false;
}

// What one measurement needs of a record: the processed text, its font
// and the image.
struct ZContentMeasure {
  ZContentMeasure(const ZContentData& data, const ZContent& content, ZDrawer& drawer) : Data(data) {
    // The stored text is measured where it lies unless it needs processing.
    if (data.Flags & ZContentData::HasText) {
      if (data.TextCallback || ZContentHasHash(data.Text)) {
        Processed = ZContent::ProcessText(content.GetText());
      } else {
        TextAt = &data.Text;
      }
    }
    HasText = (data.Flags & ZContentData::HasText) && !Text().IsEmpty();
    Font = drawer.GetFont(data.Font);
    if (Font && !Font->Processor) Font = nullptr;
    if (data.Flags & ZContentData::HasImage) {
      if (ZBaseBitmap* image = data.GetImage(content, &drawer)) ImageSize = ZContentData::GetImageDisplaySize(drawer, *image);
      HasImage = ImageSize.x > 0 || ImageSize.y > 0;
    }
    Vertical = data.TextSide == ZSide::Top || data.TextSide == ZSide::Bottom;
    SpaceBetween = std::max<int>(data.Space, drawer.GetMetrics(Vertical ? ZStyleMetrics::YSpaceInZContent
                                                                        : ZStyleMetrics::XSpaceInZContent));
  }

  int HeightAt(int width, int* used) const {
    if (!Font) {
      if (used) *used = 0;
      return 0;
    }
    ZRenderingStringSource source(Text(), Font);
    return ZRenderingDrawer::ComputeMinimalHeight(source, width, used, Data.TextFlags);
  }
  int WidthAt(int height) const {
    if (!Font) return 0;
    ZRenderingStringSource source(Text(), Font);
    return ZRenderingDrawer::ComputeMinimalWidth(source, height, Data.TextFlags);
  }
  ZVector2DT<int> Natural() const {
    if (!Font) return ZVector2DT<int>(0, 0);
    if (Text().IsEmpty()) return ZVector2DT<int>(0, Font->Processor->LineHeight);
    return Font->GetTextSize(Text());
  }
  int SmallestWidth() const {
    if (!Font) return 0;
    ZRenderingStringSource source(Text(), Font);
    return ZRenderingDrawer::ComputeTotallyMinimalWidth(source, 0);
  }
  int SmallestHeight() const { return Natural().y; }

  ZContentMeasure(const ZContentMeasure&) = delete;
  ZContentMeasure& operator=(const ZContentMeasure&) = delete;
  const ZStringT<60>& Text() const { return TextAt ? *TextAt : Processed; }

  const ZContentData& Data;
  ZStringT<60> Processed;
  const ZStringT<60>* TextAt = nullptr;
  ZFont* Font = nullptr;
  ZVector2DT<int> ImageSize{0, 0};
  bool HasText = false;
  bool HasImage = false;
  bool Vertical = false;
  int SpaceBetween = 0;
};

}  // namespace

ZBaseBitmap* ZContentData::GetImage(const ZContent& content, ZDrawer* drawer) const {
  switch (ImageKind) {
    case KindBitmap:
    case KindAlphaMask:
      return Image.Bitmap;
    case KindStdIcon:
      return drawer ? drawer->GetIcon(Image.Icon) : nullptr;
    case KindStdBitmap:
      return drawer ? drawer->GetBitmap(Image.StdBitmap) : nullptr;
    case KindCallback:
      return Image.Callback ? Image.Callback(content, drawer) : nullptr;
    default:
      return nullptr;
  }
}

ZVector2DT<int> ZContentData::GetImageDisplaySize(ZDrawer& drawer, const ZBaseBitmap& image) {
  if (!(image.Flags & ZBaseBitmap::FlagStandardSize)) return image.Size;
  const int scale = std::max<int>(1, image.PixelScale);
  return ZVector2DT<int>(drawer.ConvertStandardX(image.Size.x) / scale,
                         drawer.ConvertStandardY(image.Size.y) / scale);
}

void ZContentData::GetSize(const ZContent& content, ZDrawer& drawer, int& width, int& height) const {
  width = height = 0;
  if (Flags & HasCustom) {
    if (!CustomPaint && Custom) Custom->GetSize(content, drawer, width, height);
  } else if (Flags & HasSTML) {
    height = STML ? STML->GetTotallyMinimalHeight(drawer, Font) : 0;
    width = STML ? STML->GetWidth(drawer, height, Font) : 0;
  } else {
    const ZContentMeasure m(*this, content, drawer);
    if (m.HasText && m.HasImage) {
      const ZVector2DT<int> t = m.Natural();
      if (m.Vertical) {
        width = std::max(t.x, m.ImageSize.x);
        height = t.y + m.ImageSize.y + m.SpaceBetween;
      } else {
        width = m.ImageSize.x + t.x + m.SpaceBetween;
        height = std::max(t.y, m.ImageSize.y);
      }
    } else if (m.HasImage) {
      width = m.ImageSize.x;
      height = m.ImageSize.y;
    } else if (Flags & HasText) {
      const ZVector2DT<int> t = m.Natural();
      width = t.x;
      height = t.y;
    }
  }
  if (width > 0) width += 2 * GetBorderSizeX(drawer);
  height += 2 * GetBorderSizeY(drawer);
}

namespace {
bool ZContentHasNewline(const ZStringT<60>& text) {
  for (int i = 0, n = text.GetLength(); i < n; ++i)
    if (text[i] == u'\n') return true;
  return false;
}
}  // namespace

bool ZContentData::HeightFollowsSize() const {
  if (Flags & (HasCustom | HasSTML)) return false;
  if (!(Flags & HasText)) return true;
  if (TextCallback || Text.IsEmpty()) return false;
  // The natural size breaks the text at its newlines, which a single line
  // runs together.
  return !(TextFlags & OneLine) || !ZContentHasNewline(Text);
}

bool ZContentData::HeightIgnoresWidth() const {
  if (Flags & (HasCustom | HasSTML)) return false;
  if (!(Flags & HasText)) return true;
  return (TextFlags & OneLine) && !TextCallback && !Text.IsEmpty() && !ZContentHasNewline(Text);
}

int ZContentData::GetHeight(const ZContent& content, ZDrawer& drawer, int width, int* usedWidth) const {
  const int bx = GetBorderSizeX(drawer), by = GetBorderSizeY(drawer);
  const int inner = width - 2 * bx;
  int used = 0, height = 0;
  if (Flags & HasCustom) {
    if (CustomPaint) {
      if (usedWidth) *usedWidth = 0;
      return 0;
    }
    if (Custom) height = Custom->GetHeight(content, drawer, inner, &used);
  } else if (Flags & HasSTML) {
    if (STML) height = STML->GetMinimalHeight(drawer, inner, &used, Font);
  } else {
    const ZContentMeasure m(*this, content, drawer);
    if (m.HasText && m.HasImage) {
      if (m.Vertical) {
        height = m.HeightAt(inner, &used) + m.ImageSize.y + m.SpaceBetween;
        used = std::max(used, m.ImageSize.x);
      } else {
        height = std::max(m.ImageSize.y, m.HeightAt(inner - m.ImageSize.x - m.SpaceBetween, &used));
        used += m.ImageSize.x + m.SpaceBetween;
      }
    } else if (m.HasImage) {
      height = m.ImageSize.y;
      used = m.ImageSize.x;
    } else if (Flags & HasText) {
      height = m.HeightAt(inner, &used);
    }
  }
  if (usedWidth) *usedWidth = used + 2 * bx;
  return height + 2 * by;
}

int ZContentData::GetWidth(const ZContent& content, ZDrawer& drawer, int height) const {
  const int bx = GetBorderSizeX(drawer), by = GetBorderSizeY(drawer);
  const int inner = height - 2 * by;
  int width = 0;
  if (Flags & HasCustom) {
    if (CustomPaint) return 0;
    if (Custom) width = Custom->GetWidth(content, drawer, inner);
  } else if (Flags & HasSTML) {
    if (STML) width = STML->GetWidth(drawer, inner, Font);
  } else {
    const ZContentMeasure m(*this, content, drawer);
    if (m.HasText && m.HasImage) {
      width = m.Vertical ? std::max(m.ImageSize.x, m.WidthAt(inner - m.ImageSize.y - m.SpaceBetween))
                         : m.SpaceBetween + m.ImageSize.x + m.WidthAt(inner);
    } else if (m.HasImage) {
      width = m.ImageSize.x;
    } else if (m.HasText) {
      width = m.WidthAt(inner);
    }
  }
  return width + 2 * bx;
}

int ZContentData::GetMinimalWidth(const ZContent& content, ZDrawer& drawer) const {
  int width = 0;
  if (Flags & HasCustom) {
    if (CustomPaint) return 0;
    if (Custom) width = Custom->GetMinimalWidth(content, drawer);
  } else if (Flags & HasSTML) {
    if (STML) width = STML->GetTotallyMinimalWidth(drawer, Font);
  } else {
    const ZContentMeasure m(*this, content, drawer);
    if (m.HasText) {
      width = m.SmallestWidth();
      if (m.HasImage)
        width = m.Vertical ? std::max(width, m.ImageSize.x) : width + m.ImageSize.x + m.SpaceBetween;
    } else if (m.HasImage) {
      width = m.ImageSize.x;
    }
  }
  return width + 2 * GetBorderSizeX(drawer);
}

int ZContentData::GetMinimalHeight(const ZContent& content, ZDrawer& drawer) const {
  int height = 0;
  if (Flags & HasCustom) {
    if (CustomPaint) return 0;
    if (Custom) height = Custom->GetMinimalHeight(content, drawer);
  } else if (Flags & HasSTML) {
    if (STML) height = STML->GetTotallyMinimalHeight(drawer, Font);
  } else {
    const ZContentMeasure m(*this, content, drawer);
    if (m.HasText) {
      height = m.SmallestHeight();
      if (m.HasImage)
        height = m.Vertical ? height + m.ImageSize.y + m.SpaceBetween : std::max(height, m.ImageSize.y);
    } else if (m.HasImage) {
      height = m.ImageSize.y;
    }
  }
  return height + 2 * GetBorderSizeY(drawer);
}

// --- Painting ----------------------------------------------------------------------

void ZContentData::PaintImage(ZDrawer& drawer, ZRectT<int> rect, ZBaseBitmap& image, uint8 imageFlags, uint8 alpha,
                              ZColorOp::Enum op) const {
  const ZRectT<int> source(0, 0, image.Size.x - 1, image.Size.y - 1);
  const ZVector2DT<int> size = GetImageDisplaySize(drawer, image);
  if (auto* mask = dynamic_cast<ZAlphaMask*>(&image)) {
    ZColor colour = ImageColor == ZStdColor::Enum(-1) ? Color : drawer.GetColor(ImageColor);
    colour.A = uint8(((colour.A + 1) * alpha) >> 8);
    drawer.AlignedBlt(rect, *mask, source, imageFlags, colour, op, size);
  } else if (auto* bitmap = dynamic_cast<ZBitmap*>(&image)) {
    const int a = drawer.GetColor(ZStdColor::Shape).A;
    drawer.AlignedBlt(rect, *bitmap, source, imageFlags, uint8(((a + 1) * alpha) >> 8), op, size);
  }
}

void ZContentData::Paint(const ZContent& content, ZDrawer& drawer, ZRectT<int> rect, const uint8* alignment,
                         uint8 alpha) const {
  const int bx = GetBorderSizeX(drawer), by = GetBorderSizeY(drawer);
  ZColor colour = TextColor == ZStdColor::Enum(-1) ? Color : drawer.GetColor(TextColor);
  colour.A = uint8((((((colour.A + 1) * Alpha) >> 8) + 1) * alpha) >> 8);

  ZRectT<int> placed = rect;
  const uint8 align = alignment ? *alignment : Alignment;
  const bool left = (align & ZAlignment::Left) && !(align & ZAlignment::Right);
  // Text alone at the left, centred vertically, whose lines the text
  // engine centres itself (text flag 8): placing it first would centre a
  // box of exactly its height, the same lines at the same place, at the
  // price of laying it out once more (list rows paint this way).
  const bool centredByEngine = !(Flags & (HasImage | HasSTML | HasCustom)) && (TextFlags & 8) && left &&
                               !(align & (ZAlignment::Top | ZAlignment::Bottom));
  if (align != (ZAlignment::Left | ZAlignment::Top) && !centredByEngine) {
    int used = 0;
    int h = GetHeight(content, drawer, rect.right - rect.left + 1, &used);
    // Placed at the left, the content's width only says whether it has
    // one: a width used at the measured height says so without measuring
    // again.
    int w = left && used > 0 ? used : GetWidth(content, drawer, h);
    if (w > 0 && h > 0) {
      const int W = rect.right - rect.left + 1, H = rect.bottom - rect.top + 1;
      w = std::min(w, W);
      h = std::min(h, H);
      if (align & ZAlignment::Right) {
        placed.left = rect.right + 1 - w;
      } else if (!(align & ZAlignment::Left)) {
        placed.left = rect.left + (W - w) / 2;
        placed.right = placed.left + w - 1;
      }
      if (align & ZAlignment::Bottom) {
        placed.top = rect.bottom + 1 - h;
      } else if (!(align & ZAlignment::Top)) {
        placed.top = rect.top + (H - h) / 2;
        placed.bottom = placed.top + h - 1;
      }
    }
  }
  const ZRectT<int> box(placed.left + bx, placed.top + by, placed.right - bx, placed.bottom - by);

  ZClipRect clip(drawer, rect, 1);
  if (clip.Empty) return;

  if (Flags & HasCustom) {
    if (CustomPaint)
      CustomPaint(content, drawer, box, colour.A);
    else if (Custom)
      Custom->Paint(content, drawer, box, colour.A);
    return;
  }
  if (Flags & HasSTML) {
    if (STML)
      STML->Paint(drawer, box, 0, Font, TextColor == ZStdColor::Enum(-1) ? colour : ZColor(0, 0, 0, 0));
    return;
  }
  const uint8 imageAlpha = uint8(((alpha + 1) * ImageAlpha) >> 8);
  const ZStringT<60> text = (Flags & HasText) ? ZContent::ProcessText(content.GetText()) : ZStringT<60>();
  ZFont* font = drawer.GetFont(Font);
  ZBaseBitmap* image = (Flags & HasImage) ? GetImage(content, &drawer) : nullptr;
  auto paintText = [&](const ZRectT<int>& r) {
    if (font && !text.IsEmpty()) drawer.AlignedTextOut(*font, r, text, TextFlags, colour, ZColorOp::AlphaBlend);
  };
  if (image && !text.IsEmpty()) {
    const ZVector2DT<int> size = GetImageDisplaySize(drawer, *image);
    const bool vertical = TextSide == ZSide::Top || TextSide == ZSide::Bottom;
    const int s = std::max<int>(Space, drawer.GetMetrics(vertical ? ZStyleMetrics::YSpaceInZContent
                                                                  : ZStyleMetrics::XSpaceInZContent));
    const int l = box.left, t = box.top, r = box.right, b = box.bottom;
    ZRectT<int> textRect, imageRect;
    switch (TextSide) {
      case ZSide::Left:
        textRect = ZRectT<int>(l, t, r - s - size.x, b);
        imageRect = ZRectT<int>(r - size.x + 1, t, r, b);
        break;
      case ZSide::Top:
        textRect = ZRectT<int>(l, t, r, b - s - size.y);
        imageRect = ZRectT<int>(l, b - size.y + 1, r, b);
        break;
      case ZSide::Bottom:
        imageRect = ZRectT<int>(l, t, r, t + size.y - 1);
        textRect = ZRectT<int>(l, t + s + size.y, r, b);
        break;
      default:
        imageRect = ZRectT<int>(l, t, l + size.x - 1, b);
        textRect = ZRectT<int>(l + s + size.x, t, r, b);
        break;
    }
    paintText(textRect);
    PaintImage(drawer, imageRect, *image, ImageFlags, imageAlpha, ZColorOp::AlphaBlend);
  } else if (image) {
    PaintImage(drawer, box, *image, ImageFlags, imageAlpha, ZColorOp::AlphaBlend);
  } else {
    paintText(box);
  }
}

// --- The handle --------------------------------------------------------------------

ZContent::ZContent(const ZStringT<60>& text, int textFlags) {
  ZContentData& data = GetData();
  data.Set(text);
  data.TextFlags = uint8(textFlags);
}

ZContent::ZContent(const ZVariant& value, ZSet<char> textFlags) {
  ZContentData& data = GetData();
  data.Set(value.GetString());
  data.TextFlags = uint8(textFlags.GetBits());
}

ZContent::ZContent(ZBitmap& bitmap, int imageFlags) {
  ZContentData& data = GetData();
  data.Set(bitmap);
  data.ImageFlags = uint8(imageFlags);
}

ZContent::ZContent(ZAlphaMask& mask, ZStdColor::Enum colour, int imageFlags) {
  ZContentData& data = GetData();
  data.Set(mask, colour);
  data.ImageFlags = uint8(imageFlags);
}

ZContent::ZContent(ZStdIcon::Enum icon, int imageFlags) {
  ZContentData& data = GetData();
  data.Set(icon);
  data.ImageFlags = uint8(imageFlags);
}

ZContent::ZContent(ZStdBitmap::Enum bitmap, int imageFlags) {
  ZContentData& data = GetData();
  data.Set(bitmap);
  data.ImageFlags = uint8(imageFlags);
}

ZContent::ZContent(const ZStringT<60>& text, ZStdIcon::Enum icon, ZSide::Enum side) {
  ZContentData& data = GetData();
  data.Set(text);
  data.Set(icon);
  data.TextSide = side;
}

ZContent::ZContent(const ZStringT<60>& text, ZBitmap& bitmap, ZSide::Enum side) {
  ZContentData& data = GetData();
  data.Set(text);
  data.Set(bitmap);
  data.TextSide = side;
}

ZContent::ZContent(const ZStringT<60>& text, ZAlphaMask& mask, ZStdColor::Enum colour, ZSide::Enum side) {
  ZContentData& data = GetData();
  data.Set(text);
  data.Set(mask, colour);
  data.TextSide = side;
}

ZContent::ZContent(ZSTML* stml) {
  // The document is ours even when the record cannot be made.
  try {
    GetData().SetSTML(stml);
  } catch (...) {
    delete stml;
    throw;
  }
}

const ZContentData& ZContent::EmptyData() {
  static const ZContentData empty;
  return empty;
}

ZStringT<60> ZContent::GetText() const {
  const ZContentData& data = GetData();
  if (data.TextCallback) {
    ZStringT<60> result;
    data.TextCallback(result, *this);
    return result;
  }
  return data.Text;
}

ZStringT<60> ZContent::ProcessText(const ZStringT<60>& text) {
  if (!ZContentHasHash(text)) return text;
  ZStringT<60> result(text);
  result.ReplaceAllT<60, 60>(ZStringT<60>(" # "), ZStringT<60>(" "), 1);
  return result;
}

void ZContent::InstallHooks() {
  ZValueHooks::MakeTextContent = [](ZContent& content, const ZStringT<60>& text, int flags) {
    // Values refresh their controls' contents often: a record nobody else
    // shares is made new in place rather than freed and allocated again.
    if (content.GetReferenceCount() != 1) {
      content = ZContent(text, flags);
      return;
    }
    ZContentData& data = content.GetData();
    data.Renew();
    data.Set(text);
    data.TextFlags = uint8(flags);
  };
}

namespace {
// Values ask for text contents as soon as the toolkit is linked in.
const bool ZContentHooksInstalled = (ZContent::InstallHooks(), true);
}  // namespace

// --- Readable text

namespace {

double ZContentLuminance(ZColor c) {
  auto channel = [](uint8 v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.R) + 0.7152 * channel(c.G) + 0.0722 * channel(c.B);
}

}  // namespace

double ZContent::GetContrastRatio(ZColor a, ZColor b) {
  const double la = ZContentLuminance(a), lb = ZContentLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double ZContent::GetWorstContrastRatio(ZColor text, ZColor fill, ZColor fill2) {
  // A translucent fill shows some of an unknown ground: the text must read
  // on the fill laid over black and over white alike.
  auto over = [](ZColor c, int ground) {
    auto mix = [&](uint8 v) { return uint8((v * c.A + ground * (255 - c.A) + 127) / 255); };
    return ZColor(mix(c.R), mix(c.G), mix(c.B), 255);
  };
  const ZColor grounds[4] = {over(fill, 0), over(fill, 255), over(fill2, 0), over(fill2, 255)};
  double worst = 21;
  for (const ZColor& g : grounds) worst = std::min(worst, GetContrastRatio(text, g));
  return worst;
}

ZColor ZContent::GetReadableTextColor(ZColor text, ZColor fill, ZColor fill2) {
  const double t = GetWorstContrastRatio(text, fill, fill2);
  if (t >= 4.5) return text;
  const ZColor black(0, 0, 0, 255), white(255, 255, 255, 255);
  const double b = GetWorstContrastRatio(black, fill, fill2), w = GetWorstContrastRatio(white, fill, fill2);
  if (t >= b && t >= w) return text;
  return b >= w ? black : white;
}

ZContent ZContent::WithTextColor(ZColor colour) const {
  ZContent copy = *this;
  ZContentData& data = copy.GetData();
  data.Color = ZColor(colour.R, colour.G, colour.B, 255);
  data.TextColor = ZStdColor::Enum(-1);
  data.Alpha = 255;
  // A mask image (an icon beside the text) sits on the same fill.
  if (data.Flags & ZContentData::HasImage) data.ImageColor = ZStdColor::Enum(-1);
  return copy;
}

namespace {
bool ZContentSameUnits(const ZStringT<60>& a, const ZStringT<60>& b) {
  const int n = a.GetLength();
  if (n != b.GetLength()) return false;
  const ZChar *x = a.GetUnits(), *y = b.GetUnits();
  if (x && y) return x == y || std::memcmp(x, y, size_t(n) * sizeof(ZChar)) == 0;
  for (int i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}
}  // namespace

ZContent ZContent::WithEllipsis(ZDrawer& drawer, int width, ZContentEllipsisMemo& memo) const {
  const ZContentData& own = GetData();
  const uint16 other = ZContentData::HasImage | ZContentData::HasCustom | ZContentData::HasSTML;
  if (!(own.Flags & ZContentData::HasText) || (own.Flags & other) || own.TextCallback) return *this;
  // What the measure depends on: the text, the font and the border.
  const void* font = drawer.GetFont(own.Font);
  const int border = own.GetBorderSizeX(drawer);
  if (memo.Data == &own && memo.Width == width && memo.Font == font && memo.Border == border &&
      ZContentSameUnits(memo.Text, own.Text))
    return memo.Fits ? *this : memo.Cut;
  // A text that fits keeps no reference: the row's content stays its own.
  ZContent shown = WithEllipsis(drawer, width);
  memo.Fits = &std::as_const(shown).GetData() == &own;
  memo.Cut = memo.Fits ? ZContent() : shown;
  memo.Data = &own;
  memo.Text = own.Text;
  memo.Width = width;
  memo.Font = font;
  memo.Border = border;
  return shown;
}

ZContent ZContent::WithEllipsis(ZDrawer& drawer, int width) const {
  const ZContentData& own = GetData();
  const uint16 other = ZContentData::HasImage | ZContentData::HasCustom | ZContentData::HasSTML;
  if (!(own.Flags & ZContentData::HasText) || (own.Flags & other) || own.TextCallback) return *this;
  auto wide = [&](const ZContent& c) {
    int w = 0, h = 0;
    c.GetSize(drawer, w, h);
    return w;
  };
  if (wide(*this) <= width) return *this;
  const ZStringT<60> text = own.Text;
  const ZChar ellipsis[1] = {ZChar(0x2026)};
  const ZStringT<60> mark(ellipsis, 1);
  ZContent cut = *this;
  auto shorten = [&](int keep) {
    ZStringT<60> shown = text.GetSubString(0, keep);
    while (shown.GetLength() > 0 && shown[shown.GetLength() - 1] == u' ')
      shown = shown.GetSubString(0, shown.GetLength() - 1);
    shown << mark;
    cut.GetData().Text = shown;
  };
  // The longest start that fits with the mark (at least the mark alone).
  int low = 0, high = text.GetLength() - 1;
  while (low < high) {
    const int mid = (low + high + 1) / 2;
    shorten(mid);
    if (wide(cut) <= width)
      low = mid;
    else
      high = mid - 1;
  }
  shorten(low);
  return cut;
}

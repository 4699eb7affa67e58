#pragma once
// ZContent: what a control shows (a text, an image, a text beside an image,
// a styled-text document or a custom painter) with its own font, colours,
// alpha, layout flags, borders and alignment, as a cheap handle to a shared
// record, ZContentData. Copying a handle shares the record (the count is
// atomic, so handles may be copied and dropped on any thread); every change
// through a handle first makes its record exclusive (copy on write). A
// record itself is for one thread at a time, normally the user-interface
// thread; content controls guard theirs with their own lock. Building
// records allocates (std::bad_alloc).
//
// Measuring and painting go through a drawer, which answers the fonts,
// colours, metrics, icons and bitmaps of the control being painted. Text is
// always measured and painted processed (ProcessText).
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "core/ZRefCountedObject.h"
#include "core/ZSet.h"
#include "core/ZString.h"
#include "core/ZTypes.h"
#include "graphics/ZColor.h"
#include "graphics/ZColorOp.h"
#include "graphics/ZRect.h"
#include "graphics/ZVector2D.h"
#include "gui/stml/ZSTML.h"
#include "gui/ZSide.h"
#include "gui/ZStdIcon.h"
#include "gui/style/ZStyle.h"

class ZAlphaMask;
class ZBaseBitmap;
class ZBitmap;
class ZContent;
class ZVariant;
class ZDrawer;
class ZXmlItem;

// Custom measuring and painting of a whole content. Nothing in the program
// provides one yet; a record deletes it when it owns it (OwnsCustom).
class ZContentCustom {
public:
  virtual ~ZContentCustom() = default;
  virtual ZContentCustom* Duplicate() const = 0;
  virtual void Paint(const ZContent& content, ZDrawer& drawer, ZRectT<int> rect, uint8 alpha) = 0;
  virtual void GetSize(const ZContent& content, ZDrawer& drawer, int& width, int& height) = 0;
  virtual int GetWidth(const ZContent& content, ZDrawer& drawer, int height) = 0;
  virtual int GetHeight(const ZContent& content, ZDrawer& drawer, int width, int* usedWidth) = 0;
  virtual int GetMinimalWidth(const ZContent& content, ZDrawer& drawer) = 0;
  virtual int GetMinimalHeight(const ZContent& content, ZDrawer& drawer) = 0;
};

class ZContentData {
public:
  enum : uint16 {
    HasText = 1,
    HasImage = 2,
    HasCustom = 4,
    HasSTML = 8,
    OwnsCustom = 16,
    HasBorderX = 32,
    HasBorderY = 64,
  };
  // Text layout flags: 1 and 2 align lines, 4 bottom, 8 centred vertically,
  // 16 a single line.
  enum : uint8 { DefaultTextFlags = 8, OneLine = 16 };
  // What Image holds.
  enum ImageKindEnum : int32 { KindBitmap = 0, KindAlphaMask, KindStdIcon, KindStdBitmap, KindCallback };

  using TextCallbackType = std::function<void(ZStringT<60>& result, const ZContent& content)>;
  // The image of a content for a drawer (may be null).
  using ImageCallbackType = ZBaseBitmap* (*)(const ZContent& content, ZDrawer* drawer);
  using CustomPaintType = void (*)(const ZContent& content, ZDrawer& drawer, ZRectT<int> rect, uint8 alpha);

  // Colour white, alignment "left,top", and what SetDefaults sets.
  ZContentData();
  // Copies every field; an owned custom object and the styled-text document
  // are duplicated, an owned image is shared.
  ZContentData(const ZContentData& other);
  ZContentData& operator=(const ZContentData&) = delete;
  ~ZContentData();

  // Nothing to show; Color, Alignment and the border values stay (their
  // flags are cleared).
  void SetDefaults();
  // Everything as a new record holds it (SetDefaults, colour white,
  // alignment "left,top", border values 0).
  void Renew();
  // The text (a text callback is removed).
  void Set(const ZStringT<60>& text);
  void Set(ZBitmap& bitmap);
  void Set(ZStdIcon::Enum icon);
  void Set(ZStdBitmap::Enum bitmap);
  void Set(ZAlphaMask& mask, ZStdColor::Enum colour);
  // An image the record (and its copies) keep alive, shown as a bitmap or
  // an alpha mask by its type. Takes it over.
  void SetOwnedImage(ZBaseBitmap* image);
  // Shows the document alone; takes it over.
  void SetSTML(ZSTML* stml);
  // Shows a new document loaded from the mark-up text; it stays on one
  // line when the text flags asked for one.
  void SetSTML(const ZStringT<60>& text);
  ZSTML* GetSTML() const { return STML; }
  void SetBorderSize(ZVector2DT<int> border);
  // The borders in use: the stored ones when set, else the style's.
  int GetBorderSizeX(ZDrawer& drawer) const;
  int GetBorderSizeY(ZDrawer& drawer) const;

  // Reads the content keys of a definition element; absent keys change
  // nothing, unknown keywords give the enumeration's first value.
  void LoadDefinition(ZXmlItem& item);

  // --- Measuring (content: the handle of this record, for callbacks) ---
  void GetSize(const ZContent& content, ZDrawer& drawer, int& width, int& height) const;
  int GetHeight(const ZContent& content, ZDrawer& drawer, int width, int* usedWidth = nullptr) const;
  int GetWidth(const ZContent& content, ZDrawer& drawer, int height) const;
  int GetMinimalWidth(const ZContent& content, ZDrawer& drawer) const;
  int GetMinimalHeight(const ZContent& content, ZDrawer& drawer) const;
  // Contents that a height limit may wrap onto more lines (STML, or text
  // that is not kept on one line), so they can take a given height.
  bool CanWrap() const { return (Flags & HasSTML) || ((Flags & HasText) && !(TextFlags & OneLine)); }
  // Whether GetHeight at any width of at least a positive GetSize width
  // gives GetSize's height: a stored, non-empty text and images, laid out by
  // the text engine, which breaks no line that fits, and a single line
  // holding no newline (one-line text with newlines, styled text and custom
  // contents are measured otherwise).
  bool HeightFollowsSize() const;
  // Whether GetHeight gives GetSize's height at every positive width, even
  // one the natural size does not fit: images alone, and a single line
  // holding no newline, beside an image or not.
  bool HeightIgnoresWidth() const;

  // Paints into rect (drawer coordinates, inclusive); alignment, when given,
  // replaces Alignment; alpha scales the whole content. Restores the
  // drawer's clip rectangle.
  void Paint(const ZContent& content, ZDrawer& drawer, ZRectT<int> rect, const uint8* alignment = nullptr,
             uint8 alpha = 255) const;
  // One image fitted into rect by the image flags.
  void PaintImage(ZDrawer& drawer, ZRectT<int> rect, ZBaseBitmap& image, uint8 imageFlags, uint8 alpha,
                  ZColorOp::Enum op) const;
  // The image by ImageKind, or null.
  ZBaseBitmap* GetImage(const ZContent& content, ZDrawer* drawer) const;
  // The image's size on screen.
  static ZVector2DT<int> GetImageDisplaySize(ZDrawer& drawer, const ZBaseBitmap& image);

  uint16 Flags = 0;
  ZStringT<60> Text;
  uint8 TextFlags = DefaultTextFlags;
  uint8 Alpha = 255;
  ZStdColor::Enum TextColor = ZStdColor::Text;  // -1: Color
  ZColor Color;
  TextCallbackType TextCallback;
  ZStdFont::Enum Font = ZStdFont::Enum(-1);  // -1: the control's own
  // Image placement: 1 left, 2 right, 4 full width, 8 top, 16 bottom, 32
  // full height; none centres.
  uint8 ImageFlags = 0;
  uint8 ImageAlpha = 255;
  ZStdColor::Enum ImageColor = ZStdColor::Shape;  // -1: Color
  int32 ImageKind = KindBitmap;
  union ImageValue {
    ZBaseBitmap* Bitmap;
    ZStdIcon::Enum Icon;
    ZStdBitmap::Enum StdBitmap;
    ImageCallbackType Callback;
  } Image{nullptr};
  ZSide::Enum TextSide = ZSide::Right;
  int32 Space = 0;
  CustomPaintType CustomPaint = nullptr;
  ZContentCustom* Custom = nullptr;
  ZSTML* STML = nullptr;  // owned
  int16 BorderX = 0;
  int16 BorderY = 0;
  uint8 Alignment = 5;  // ZAlignment bits: "left,top"
  std::shared_ptr<ZBaseBitmap> OwnedImage;
};

struct ZContentEllipsisMemo;

class ZContent : public ZRefCountedObject<ZContentData> {
public:
  // No record yet: shows nothing.
  ZContent() noexcept = default;
  ZContent(const ZStringT<60>& text, int textFlags = ZContentData::DefaultTextFlags);
  ZContent(const char* text, int textFlags = ZContentData::DefaultTextFlags)
      : ZContent(ZStringT<60>(text), textFlags) {}
  ZContent(ZBitmap& bitmap, int imageFlags = 0);
  ZContent(ZAlphaMask& mask, ZStdColor::Enum colour, int imageFlags = 0);
  ZContent(ZStdIcon::Enum icon, int imageFlags = 0);
  ZContent(ZStdBitmap::Enum bitmap, int imageFlags = 0);
  ZContent(const ZStringT<60>& text, ZStdIcon::Enum icon, ZSide::Enum side);
  ZContent(const ZStringT<60>& text, ZBitmap& bitmap, ZSide::Enum side);
  ZContent(const ZStringT<60>& text, ZAlphaMask& mask, ZStdColor::Enum colour, ZSide::Enum side);
  // Takes the document over.
  explicit ZContent(ZSTML* stml);
  // A text content showing the value's text, with the text flags.
  ZContent(const ZVariant& value, ZSet<char> textFlags);

  // The text: the callback's answer when one is set, else the stored text.
  ZStringT<60> GetText() const;
  // Every " # " becomes one blank.
  static ZStringT<60> ProcessText(const ZStringT<60>& text);
  // Stores the text and marks the content as having one; a text callback
  // stays and keeps answering GetText.
  void SetTextValue(const ZStringT<60>& text) {
    ZContentData& data = GetData();
    data.Flags |= ZContentData::HasText;
    data.Text = text;
  }
  ZBaseBitmap* GetBitmap(ZDrawer* drawer) const { return GetData().GetImage(*this, drawer); }
  // The definition adds to what the record holds.
  void LoadDefinition(ZXmlItem& item) { GetData().LoadDefinition(item); }

  // The record (a shared default one while the handle has none).
  const ZContentData& GetData() const {
    if (const ZContentData* data = GetObject()) return *data;
    return EmptyData();
  }
  // The record, made exclusive first.
  ZContentData& GetData() { return MakeExclusive(); }

  // Measuring and painting of the record (see ZContentData).
  void GetSize(ZDrawer& drawer, int& width, int& height) const { GetData().GetSize(*this, drawer, width, height); }
  int GetHeight(ZDrawer& drawer, int width, int* usedWidth = nullptr) const {
    return GetData().GetHeight(*this, drawer, width, usedWidth);
  }
  int GetWidth(ZDrawer& drawer, int height) const { return GetData().GetWidth(*this, drawer, height); }
  int GetMinimalWidth(ZDrawer& drawer) const { return GetData().GetMinimalWidth(*this, drawer); }
  int GetMinimalHeight(ZDrawer& drawer) const { return GetData().GetMinimalHeight(*this, drawer); }
  void Paint(ZDrawer& drawer, ZRectT<int> rect, const uint8* alignment = nullptr, uint8 alpha = 255) const {
    GetData().Paint(*this, drawer, rect, alignment, alpha);
  }

  // The colour that stands out against shape: its hue pushed to white
  // when it is dark (largest component below 128), to black otherwise;
  // the alpha stays.
  static ZColor GetHighlightContrast(ZColor shape) {
    const int m = std::max(shape.R, std::max(shape.G, shape.B));
    const int level = m < 128 ? 255 : 0;
    auto scale = [&](uint8 c) { return uint8(m == 0 ? level : c * level / m); };
    return ZColor(scale(shape.R), scale(shape.G), scale(shape.B), shape.A);
  }

  // The WCAG contrast ratio of two colours (1 to 21), alpha ignored.
  static double GetContrastRatio(ZColor a, ZColor b);
  // text where it reads on every fill given (contrast at least 4.5, a
  // translucent fill taken over black and over white), otherwise whichever
  // of text, opaque black and white reads best on the worst of them.
  static ZColor GetReadableTextColor(ZColor text, ZColor fill, ZColor fill2);
  // The least contrast of text on the fills, each taken over black and
  // over white.
  static double GetWorstContrastRatio(ZColor text, ZColor fill, ZColor fill2);
  static ZColor GetReadableTextColor(ZColor text, ZColor fill) { return GetReadableTextColor(text, fill, fill); }
  // The same content with its text and any mask image in colour, opaque.
  ZContent WithTextColor(ZColor colour) const;
  // A plain text wider than width on one line, cut where it fits and ended
  // with an ellipsis; any other content as it is. Measures with drawer.
  ZContent WithEllipsis(ZDrawer& drawer, int width) const;
  // The same, measuring only when the memo's last answer was for another
  // content, text, width or font (a row painted again measures nothing).
  ZContent WithEllipsis(ZDrawer& drawer, int width, ZContentEllipsisMemo& memo) const;

  // The record of handles without one.
  static const ZContentData& EmptyData();
  // Installs ZValueHooks::MakeTextContent (done at start-up; repeatable).
  static void InstallHooks();
};

// WithEllipsis's last answer for one row: the content's record and text,
// the width, font and border it was measured with, and whether it fitted
// (else the cut). User-interface thread.
struct ZContentEllipsisMemo {
  const ZContentData* Data = nullptr;
  ZStringT<60> Text;
  const void* Font = nullptr;
  int Width = -1, Border = 0;
  bool Fits = false;
  ZContent Cut;
};

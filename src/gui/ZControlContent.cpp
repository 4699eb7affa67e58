#include "gui/ZControlContent.h"

#include "graphics/ZDrawer.h"
#include "graphics/ZDrawerUsingStyle.h"
#include "graphics/ZFont.h"
#include "gui/ZMeasuringDrawer.h"
#include "gui/ZRenderer.h"

namespace {
using ZContentLocker = ZLockerT<1>;
}  // namespace

ZControlContent::ZControlContent(ZControl& parent, const ZStringT<60>& id, const ZContent& content)
    : ZControl(parent, id), Content(content) {}

void ZControlContent::LoadDefinition(ZXmlItem& item) {
  ZControl::LoadDefinition(item);
  ZContentLocker lock(ContentLock, true, 1);
  Content.LoadDefinition(item);
}

ZContent ZControlContent::GetContent(ZDrawer*, const ZVector2DT<int>&) {
  ZContentLocker lock(ContentLock, true, 1);
  return Content;
}

void ZControlContent::SetContentUnsafe(const ZContent& content) {
  ZContentLocker lock(ContentLock, true, 1);
  Content = content;
  InitContent(Content);
}

void ZControlContent::SetContent(const ZContent& content) {
  SetContentUnsafe(content);
  Invalidate();
}

void ZControlContent::SetCenteredLabel() {
  LayoutRatio.x = 100;
  LayoutPlacement = 0;
  ZContentLocker lock(ContentLock, true, 1);
  Content.GetData().TextFlags = 25;
}

void ZControlContent::SetVerticalText(const ZStringT<60>& text, char direction) {
  ZContentLocker lock(ContentLock, true, 1);
  VerticalText = text;
  VerticalTextMask.Clear();
  VerticalTextDirection = uint8(direction);
}

void ZControlContent::PreparePainting() {
  ZContentLocker lock(ContentLock, true, 1);
  if (VerticalText.IsEmpty() || (VerticalTextMask.GetWidth() > 0 && VerticalTextMask.GetHeight() > 0)) return;
  ZStyle* style = GetWindowStyle();
  ZFont* font = style ? style->GetFont(GetStdFont(), this, GetControlState()) : nullptr;
  if (!font || !font->Processor) return;
  font->GetVerticalTextAlphaMask(VerticalText, VerticalTextMask, char(VerticalTextDirection));
  // Drawn at its pixel size.
  VerticalTextMask.Flags &= uint8(~ZBaseBitmap::FlagStandardSize);
  Content = ZContent(VerticalTextMask, ZStdColor::Shape, 0);
}

void ZControlContent::DeInitializeStyle() {
  ZControl::DeInitializeStyle();
  ZContentLocker lock(ContentLock, true, 1);
  VerticalTextMask.Clear();
}


void ZControlContent::GetMinimalClientAreaSize(int& x, int& y) {
  if (!(MeasureFlags & 3)) return;
  ZContentLocker lock(ContentLock, true, 1);
  ZWithControlMeasuringDrawer(*this, [&](ZDrawer& drawer) {
    PreparePainting();
    const ZContent content = GetContent(nullptr, ZVector2DT<int>(0, 0));
    int w, h;
    if (Plastic) {
      w = content.GetMinimalWidth(drawer);
      h = content.GetMinimalHeight(drawer);
    } else {
      content.GetSize(drawer, w, h);
    }
    if (MeasureFlags & 1) x = w;
    if (MeasureFlags & 2) y = h;
  });
}

int ZControlContent::GetPlasticClientSize(char axis, int size) {
  ZContentLocker lock(ContentLock, true, 1);
  int answer = 0;
  ZWithControlMeasuringDrawer(*this, [&](ZDrawer& drawer) {
    const ZContent content = GetContent(nullptr, ZVector2DT<int>(0, 0));
    answer = axis ? content.GetWidth(drawer, size) : content.GetHeight(drawer, size);
  });
  return answer;
}

bool ZControlContent::PaintBackground(ZDrawer& drawer) {
  if (ControlType != ZControlType::Empty && ControlType != ZControlType::NoBackground)
    return ZControl::PaintBackground(drawer);
  if (Highlighted) {
    const ZVector2DT<int> size = GetEffectiveSize();
    drawer.FillRectangle(ZRectT<int>(0, 0, ZClampToInt(int64(size.x) - 1), ZClampToInt(int64(size.y) - 1)),
                         ZContent::GetHighlightContrast(drawer.GetColor(ZStdColor::Shape)), ZColorOp::AlphaBlend);
  }
  return true;
}

void ZControlContent::Paint(ZDrawer& drawer) {
  ZClipRect clip(drawer, ContentRect, 1);
  if (clip.Empty) return;
  ZContentLocker lock(ContentLock, true, 1);
  PreparePainting();
  const ZVector2DT<int> size(ContentRect.right - ContentRect.left + 1, ContentRect.bottom - ContentRect.top + 1);
  const ZContent content = GetContent(&drawer, size);
  content.Paint(drawer, ContentRect, nullptr, ContentAlpha);
}

// --- Static texts and labels

ZStatic::ZStatic(ZControl& parent, const ZStringT<60>& id, const ZContent& content, char fill)
    : ZControlContent(parent, id, content) {
  TabStop = false;
  DefersToParent = true;
  ControlType = ZControlType::Static;
  ContentAlpha = 180;
  if (!fill) LayoutRatio.x = 0;
}

ZLabel::ZLabel(ZControl& parent, const ZStringT<60>& id, const ZContent& content, char)
    : ZControlContent(parent, id, content) {
  TabStop = false;
  DefersToParent = true;
  ControlType = ZControlType::Static;
  ContentAlpha = 180;
  LayoutPlacement = ZAlignment::Left;
  LayoutRatio = ZVector2DT<int>(0, 0);
}

void ZLabel::GetMinimalClientAreaSize(int& x, int& y) {
  ZControlContent::GetMinimalClientAreaSize(x, y);
  ZStyle* style = GetWindowStyle();
  x += style ? style->GetMetrics(ZStyleMetrics::LabelSpace) : 0;
}

namespace {
ZContent ZStaticMultiLineContent(const ZStringT<60>& text, ZSet<char> flags) {
  return ZContent(text, flags.GetBits() & ~ZContentData::OneLine);
}
}  // namespace

ZStaticMultiLine::ZStaticMultiLine(ZControl& parent, const ZStringT<60>& id, const ZStringT<60>& text,
                                   ZSet<char> textFlags)
    : ZStatic(parent, id, ZStaticMultiLineContent(text, textFlags), 0) {
  LayoutRatio = ZVector2DT<int>(100, 100);
}

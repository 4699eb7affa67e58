#include "gui/controls/ZColorButton.h"

#include "core/ZCharFilter.h"
#include "graphics/ZDrawer.h"
#include "gui/dialogs/ZEditTextDialog.h"

ZColorButton::ZColorButton(ZControl& parent, const ZStringT<60>& id, ZColorStorage color)
    : ZButton(parent, id, ZContent(ZStringT<60>(), 24)), Color(ZColor(255, 255, 255, 255), color.IsChanged() ? 1 : 0) {
  if (color.IsBound())
    Color.Rebind(*color.GetTarget());
  else if (color.IsChanged())
    Color.Write(color.Get());
}

void ZColorButton::SetColor(const ZColor& colour, char byUser) {
  const bool differs = !(Color.Get() == colour);
  Color.Set(colour);
  Invalidate();
  if (byUser && differs) ExecuteOnChange();
}

void ZColorButton::Paint(ZDrawer& drawer) {
  const ZRectT<int> swatch(ClientRect.left + Margin, ClientRect.top + Margin, ClientRect.right - Margin,
                           ClientRect.bottom - Margin);
  if (swatch.right >= swatch.left && swatch.bottom >= swatch.top)
    drawer.FillRectangle(swatch, Color.Get(), ZColorOp::AlphaBlend);
}

ZColorSelectButton::~ZColorSelectButton() { delete Editor; }

void ZColorSelectButton::Click(const ZVector2DT<int>& position) {
  delete Editor;
  Editor = nullptr;
  Editor = ZShowEditText(*this, ZStringT<60>("Color"), Color.Get().GetString(),
                         ZEvent<ZOnStringParams>::Handler::Make(this, &ZColorSelectButton::OnEditorText, {}), 1,
                         ZCharFilter::All, 0);
  OnButtonClick.Execute(ZEventProcessor::Global, ZOnClickParams(this, position));
}

void ZColorSelectButton::OnEditorText(ZOnStringParams& params) {
  const ZStringT<60>& text = params.Text;
  if (text.GetLength() == 0) return;
  const ZChar c = text[0];
  if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) return;
  ZColor colour;
  colour.ParseString(text);
  SetColor(colour, 1);
}

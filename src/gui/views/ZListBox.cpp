#include "gui/views/ZListBox.h"

#include "graphics/ZFont.h"
#include "gui/ZLayout.h"

template class ZListBoxT<ZList<ZListBoxItem, 0>>;

// --- Items

void ZListBoxItem::LoadDefinition(ZXmlItem& item) {
  Content.LoadDefinition(item);
  if (item.HasAttribute("check")) Check = uint8(item.GetAttribute().GetInt32());
  const struct {
    const char* Key;
    uint8* Field;
  } flags[] = {{"hascheckbox", &HasCheckBox}, {"enabled", &Enabled}, {"selected", &Selected}};
  for (const auto& f : flags)
    if (item.HasAttribute(ZStringAndHashT<24>(f.Key))) *f.Field = uint8(item.GetAttribute().GetInt32() != 0);
}

int ZListBoxItemHeight(const ZListBoxItem& item, ZListBoxBase&, ZDrawer& drawer, int width, bool) {
  return width < 1 ? item.Content.GetMinimalHeight(drawer) : item.Content.GetHeight(drawer, width);
}

// --- The base

ZListBoxBase::ZListBoxBase(ZControl& parent, const ZStringT<60>& id) : ZControl(parent, id) {
  VScrollBar = new ZScrollBar(*this, ZStringT<60>("VScrollBar"), ZOrientation::Vertical, 0, 100, 0, 10, 1);
  (new ZLayoutRight(*this))->Add(*VScrollBar);
}

void ZListBoxBase::LoadDefinition(ZXmlItem& item) {
  ZControl::LoadDefinition(item);
  if (item.HasAttribute("itemchecks")) SetChecksShown((item.GetAttribute().GetInt32() & 1) != 0);
  if (item.HasAttribute("itemheight")) ItemHeight = item.GetAttribute().GetInt32();
  if (item.HasAttribute("minvisiblerows")) MinVisibleRows = item.GetAttribute().GetInt32();
}

int ZListBoxBase::FontPixelHeight() {
  ZFont* font = GetFontObject();
  return font && font->Processor ? font->Processor->LineHeight : 0;
}

void ZListBoxBase::GetMinimalClientAreaSize(int&, int&) {
  if (ItemHeight > 0) FontHeightFloor = FontPixelHeight();
}

// --- The plain list box

void ZListBox::LoadDefinition(ZXmlItem& item) {
  ZListBoxT::LoadDefinition(item);
  ZList<ZListBoxItem, 0>& items = GetItems();
  Options |= OwnsItems;
  for (ZXmlItem* child = item.GetChildren().GetFirst(); child; child = child->GetNext()) {
    if (child->Name.Compare(ZStringT<60>("item")) != 0) continue;
    auto* row = new ZListBoxItem;
    items.Add(row);
    ZContentData& data = row->Content.GetData();
    data.TextFlags = uint8(data.TextFlags | ZContentData::OneLine);
    data.Alignment = ZAlignment::Left;
    row->LoadDefinition(*child);
  }
  ReadSelected(item);
  if (item.HasAttribute("checkboxes")) SetChecksShown((item.GetAttribute().GetInt32() & 1) != 0);
}

#include "gui/views/ZTreeControl.h"

template class ZTreeControlT<ZTreeControlItem>;

ZTreeControlItem::ZTreeControlItem() {
  ZContentData& data = Content.GetData();
  data.TextFlags = uint8(data.TextFlags | ZContentData::OneLine);
  data.Alignment = ZAlignment::Left;
}

ZTreeControlItem* ZTreeControlItem::LoadDefinition(ZXmlItem& item) {
  ZContent content;
  content.LoadDefinition(item);
  Content = content;
  if (item.HasAttribute("check")) SetCheck(item.GetAttribute().GetInt32());
  const struct {
    const char* Key;
    uint8 Flag;
  } flags[] = {{"hascheckbox", ZListItemState::HasCheckBox},
               {"enabled", ZListItemState::Enabled},
               {"open", ZListItemState::Open}};
  for (const auto& f : flags)
    if (item.HasAttribute(ZStringAndHashT<24>(f.Key))) SetFlag(f.Flag, item.GetAttribute().GetInt8() != 0);
  ZTreeControlItem* marked = nullptr;
  if (item.HasAttribute("selected") && item.GetAttribute().GetInt32() != 0) marked = this;
  for (ZXmlItem* child = item.GetChildren().GetFirst(); child; child = child->GetNext()) {
    if (child->Name.Compare(ZStringT<60>("item")) != 0) continue;
    auto* node = new ZTreeControlItem;
    AddChild(node);
    // A later mark wins.
    if (ZTreeControlItem* found = node->LoadDefinition(*child)) marked = found;
  }
  return marked;
}

void ZTreeControl::LoadDefinition(ZXmlItem& item) {
  ZTreeControlT::LoadDefinition(item);
  CreateRoot();
  SetOption(OwnsRoot, true);
  // The first "item"; an empty one is appended when there is none.
  ZTreeControlItem* marked = Root->LoadDefinition(item.GetSubItem(ZStringT<60>("item")));
  Actualise();
  if (marked) SelectedItem = marked;
  if (item.HasAttribute("checkboxes")) SetChecksShown((item.GetAttribute().GetInt8() & 1) != 0);
  if (item.HasAttribute("showroot")) SetOption(ShowRoot, (item.GetAttribute().GetInt8() & 1) != 0);
  if (item.HasAttribute("open")) ExpandTree(Root, item.GetAttribute().GetInt8(), 1);
}

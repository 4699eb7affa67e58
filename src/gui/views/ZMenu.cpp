// Menu rows, their mark-up, separators, menus from definitions and the
// default-value menu of value controls.
#include "gui/views/ZMenu.h"

#include <memory>

#include "core/ZException.h"
#include "data/ZXmlItem.h"
#include "gui/stml/ZSTML.h"
#include "gui/style/ZWindowsModule.h"

template class ZListBoxT<ZList<ZMenuItem, 0>>;
template class ZMenuT<ZList<ZMenuItem, 0>>;

namespace {

// Menus nested deeper than this in a definition are refused.
constexpr int ZMenuMaxDepth = 256;

// The root of menus made without a module.
class ZMenuLooseRoot : public ZControl {
public:
  ZMenuLooseRoot() { MakeModuleRoot(nullptr); }
};

ZContent ZMenuItemContent(const ZStringT<60>& markup) {
  auto document = std::make_unique<ZSTML>();
  document->Load(markup);
  ZContent content(document.release());
  content.GetData().SetBorderSize(ZVector2DT<int>(0, 0));
  return content;
}

void ZMenuLoad(ZMenu& menu, ZXmlItem& item, int depth);

bool ZMenuHasRows(const ZXmlItem& item) {
  for (const ZXmlItem* child = item.GetChildren().GetFirst(); child; child = child->GetNext())
    if (child->Name.Compare(ZStringT<60>("item")) == 0) return true;
  return false;
}

void ZMenuLoadRows(ZMenu& menu, ZXmlItem& item, int depth) {
  for (ZXmlItem* child = item.GetChildren().GetFirst(); child; child = child->GetNext()) {
    if (child->Name.Compare(ZStringT<60>("item")) != 0) continue;
    const ZStringT<60> text = child->GetAttribute("text", ZStringT<60>());
    const ZStdIcon::Enum icon =
        child->HasAttribute("icon") ? ZStdIcon::ParseString(child->GetAttribute().GetString()) : ZStdIcon::Enum(-1);
    const long long id = child->HasAttribute("id") ? child->GetAttribute().GetInt32() : 0;
    auto* row = new ZMenuItem(text, icon, id, 0);
    menu.AddItem(row);
    if (!ZMenuHasRows(*child)) continue;
    if (depth + 1 > ZMenuMaxDepth)
      throw ZException(ZStringT<60>(), ZStringT<60>("The definition is nested too deeply."), ZException::CodeReadWrite);
    auto* sub = new ZMenu(menu, ZStringT<60>());
    // Owned before it is filled, so that a throwing definition leaks nothing.
    row->SubMenu = sub;
    row->OwnsSubMenu = true;
    ZMenuLoad(*sub, *child, depth + 1);
  }
}

}  // namespace

ZControl& ZMenuRootControl(ZControl& parent) {
  static ZMenuLooseRoot loose;
  return parent.Module ? parent.Module->GetRootControl() : static_cast<ZControl&>(loose);
}

// --- Rows

ZMenuItem::ZMenuItem(const ZStringT<60>& text, const ZStringT<60>& description, ZStdIcon::Enum icon, long long id)
    : Id(id), Content(ZMenuItemContent(ZSTML::GetMenuSTML(text, description, icon, 0))) {}

ZMenuItem::ZMenuItem(const ZStringT<60>& text, ZStdIcon::Enum icon, long long id, char bold)
    : Id(id), Content(ZMenuItemContent(ZSTML::GetMenuSTML(text, icon, bold))) {}

ZMenuItem::~ZMenuItem() {
  if (OwnsSubMenu) delete SubMenu;
}

int ZMenuItem::GetItemHeight(ZControl* menu, int, ZListItemState::Set) const {
  int height = 0;
  if (menu) menu->Measure([&](ZDrawer& drawer) { height = Content.GetMinimalHeight(drawer); });
  return height;
}

int ZListBoxItemHeight(const ZMenuItem& item, ZListBoxBase&, ZDrawer& drawer, int, bool) {
  return item.Content.GetMinimalHeight(drawer);
}

long long ZMenuItem::ExecuteMenuItem(ZControl*) {
  ZEventSynchronizer lock;
  if (OnExecute.GetHandlerCount() > 0) {
    // The row is the sender, passed as a control: handlers cast it back.
    OnExecute.Execute(ZEventProcessor::Global, ZOnNotifyParams(reinterpret_cast<ZControl*>(this)));
  }
  return Id;
}

// --- Menus

void ZMenu::AddSeparator() {
  if (GetCount() == 0) return;
  auto document = std::make_unique<ZSTML>();
  document->Load(ZStringT<60>("<hline>"));
  ZContent content(document.release());
  content.GetData().Alignment = ZAlignment::Left;
  auto* row = new ZMenuItem(content, 0);
  row->Enabled = 0;
  AddItem(row);
}

namespace {

void ZMenuLoad(ZMenu& menu, ZXmlItem& item, int depth) {
  menu.ZMenuT::LoadDefinition(item);
  ZMenuLoadRows(menu, item, depth);
}

}  // namespace

void ZMenu::LoadDefinition(ZXmlItem& item) { ZMenuLoad(*this, item, 0); }

long long ZRunDefaultValueMenu(ZControl& control) {
  ZMenu menu(control, ZStringT<60>());
  menu.AddItem(new ZMenuItem(ZStringT<60>("Default value"), ZStringT<60>("Resets the parameter to its default value."),
                             ZStdIcon::reset, 1));
  if (!control.HelpMessage.IsEmpty())
    menu.AddItem(new ZMenuItem(ZStringT<60>("Help"), ZStringT<60>("Displays information about the parameter."),
                               ZStdIcon::help, 2));
  menu.DoModal();
  const long long chosen = menu.Result;
  if (chosen == 2) {
    ZControl* top = &control;
    for (int steps = 0; top->Window && top->Window != top && steps < 1024; ++steps) top = top->Window;
    if (top->Module) top->Module->DoHelp(ZHelpOnControl, &control);
  }
  return chosen == 1 || chosen == 2 ? chosen : 0;
}

// Pop-up menus: rows turned into buttons of a caption-less window, modal
// runs at the mouse and the chosen row's value.
#include "gui/ZMenu.h"

#include "core/ZException.h"
#include "gui/controls/ZButton.h"
#include "gui/ZLayoutGrid.h"
#include "gui/ZSpacer.h"

namespace {

// The rows' buttons end the run with this value plus the row's index, so
// that no row can be mistaken for ok or cancel.
constexpr int32 ZMenuFirstRowValue = 100;

}  // namespace

ZMenu::ZMenu(ZControl& parent, const ZStringT<60>& id) : mParent(&parent) {
  ID = id;
  Module = parent.Module;
  ControlType = ZControlType::Menu;
  if (!Module) return;
  MakeWindow(parent.IsModuleRoot ? nullptr : parent.Window, ZStringT<60>(), 1, ZVector2DT<int>(0, 0),
             ZVector2DT<int>(1, 1), 0);
  MoveByCaptionOnly = false;
  MoveToScreenCenter = false;
  AutoSaveState = false;
  CloseOnDeactivation = true;
  CaptionType = ZCaptionType::None;
  ControlType = ZControlType::Menu;
}

const ZMenuItem& ZMenu::GetRow(int) const { throw ZException(ZStringT<60>(), ZStringT<60>("The menu has no rows."), ZException::CodeInvalidArgument); }

void ZMenu::ShowMenu(int x, int y, ZControl* owner) {
  ExecutedItem = nullptr;
  Result = NoChoice;
  Owner = owner;
  if (!HasSystemWindow) return;
  BuildRows();
  DetectMinimalSize();
  SetMenuPosition(ZVector2DT<int>(x, y));
  Show();
  if (Initialized) {
    Invalidate();
    Update();
  }
}

void ZMenu::HideMenuChain() { Hide(); }

ZControl* ZMenu::GetRowControl(int index) const {
  return index >= 0 && index < mRowControls.GetCount() ? mRowControls[index] : nullptr;
}

void ZMenu::BuildRows() {
  while (Children.GetCount() > 0) delete Children[Children.GetCount() - 1];
  ClearLayouts();
  mRowControls.Clear(1, 0);
  const int n = GetRowCount();
  const int columns = Columns < 1 ? 1 : (Columns > n && n > 0 ? n : Columns);
  const int perColumn = (n + columns - 1) / columns;
  for (int i = 0; i < n; ++i) mRowControls.Add(nullptr);
  auto* grid = new ZLayoutGrid(*this, columns);
  // The grid fills across; the rows go down each column in turn.
  for (int r = 0; r < perColumn; ++r) {
    for (int c = 0; c < columns; ++c) {
      const int index = c * perColumn + r;
      ZControl* cell;
      if (index >= n || GetRow(index).Separator) {
        auto* gap = new ZSpacer(*this, ZStringT<60>());
        gap->ControlType = ZControlType::Empty;
        gap->MinClientSize = ZVector2DT<int>(0, index >= n ? 0 : 4);
        gap->TabStop = false;
        cell = gap;
      } else {
        const ZMenuItem& row = GetRow(index);
        const ZContent content = row.HasContent ? row.Content
                           : int(row.Icon) > 0 ? ZContent(row.Text, row.Icon, ZSide::Right)
                                               : ZContent(row.Text);
        auto* button = new ZButton(*this, ZStringT<60>(), content);
        button->ControlType = ZControlType::NoBackground;
        button->ClickModalValue = ZModalValue(ZMenuFirstRowValue + index);
        if (row.Description.GetLength() > 0) button->SetHelpMessage(row.Description);
        if (!row.Enabled) button->Enabled = false;
        mRowControls[index] = button;
        cell = button;
      }
      grid->Add(*cell);
    }
  }
}

void ZMenu::TakeResult() {
  const int64 index = int64(ModalValue) - ZMenuFirstRowValue;
  Result = index >= 0 && index < GetRowCount() ? GetRow(int(index)).Id : NoChoice;
}

ZModalValue ZMenu::DoModal() {
  Result = NoChoice;
  if (RunModal) {
    Result = RunModal(*this);
    return Result >= 0 ? ZModalOk : ZModalCancel;
  }
  if (!HasSystemWindow) return ZModalCancel;
  BuildRows();
  ZPlaceWindowAtMouse(*this);
  ZControl::DoModal();
  TakeResult();
  return Result >= 0 ? ZModalOk : ZModalCancel;
}

void ZMenu::ShowModal() {
  Result = NoChoice;
  if (RunModal) {
    // The stand-in menu opens and closes at once.
    ModalValue = ZModalNone;
    Result = RunModal(*this);
    ZControl::ExecuteOnClose();
    return;
  }
  if (!HasSystemWindow) return;
  BuildRows();
  ZPlaceWindowAtMouse(*this);
  ZControl::ShowModal();
}

void ZMenu::ExecuteOnClose() {
  TakeResult();
  ZControl::ExecuteOnClose();
}

long long ZRunDefaultValueMenu(ZControl& control) {
  ZMenuT<ZList<ZMenuItem, 0>> menu(control, ZStringT<60>());
  menu.Add(new ZMenuItem(ZStringT<60>("Default value"), ZStringT<60>("Resets the parameter to its default value."),
                         ZStdIcon::reset, 1));
  if (!control.HelpMessage.IsEmpty())
    menu.Add(new ZMenuItem(ZStringT<60>("Help"), ZStringT<60>("Displays information about the parameter."),
                           ZStdIcon::help, 2));
  const long long chosen = menu.DoModalChoice();
  if (chosen == 2) {
    ZControl* top = &control;
    for (int steps = 0; top->Window && top->Window != top && steps < 1024; ++steps) top = top->Window;
    if (top->Module) top->Module->DoHelp(ZHelpOnControl, &control);
  }
  return chosen == 1 || chosen == 2 ? chosen : 0;
}

// Modal runs, the modal window that blocks another, and pop-up window menus.
#include "gui/controls/ZButton.h"
#include "gui/ZControl.h"
#include "gui/ZLayout.h"
#include "gui/style/ZWindowsModule.h"

namespace {

// Puts the module's exclusive control back however DoModal ends.
class ZModalExclusiveScope {
public:
  // Clears the module's exclusive control for the length of the run, so GetTopLevelModalChild
  // searches owned windows instead of returning the saved control; with no module nothing is saved
  // or restored.
  explicit ZModalExclusiveScope(ZWindowsModule* module)
      : mModule(module), mSaved(module ? module->ExclusiveControl : nullptr) {
    if (mModule) mModule->ExclusiveControl = nullptr;
  }
  ~ZModalExclusiveScope() {
    if (mModule) mModule->ExclusiveControl = mSaved;
  }
  // Copying is deleted so the saved control is written back exactly once.
  ZModalExclusiveScope(const ZModalExclusiveScope&) = delete;
  ZModalExclusiveScope& operator=(const ZModalExclusiveScope&) = delete;

private:
  ZWindowsModule* mModule;
  ZControl* mSaved;
};

}  // namespace

// Returns ZModalCancel at once without a system window; otherwise blocks in the window system's
// loop until EndModal supplies the value, then hides this window, clears the owner's ModalValue
// and reactivates the owner.
ZModalValue ZControl::DoModal() {
  ZWindowSystem* system = GetWindowSystem();
  if (!HasSystemWindow || !system) return ZModalCancel;
  ZModalExclusiveScope exclusive(Module);
  Modal = true;
  ModalWithoutLoop = false;
  // Activation changes while the window opens must not end the run.
  const bool closeOnDeactivation = CloseOnDeactivation;
  CloseOnDeactivation = false;
  ModalValue = ZModalNone;
  Show();
  // The flag is put back only after Show, so deactivation during the run can still close the
  // window.
  if (closeOnDeactivation) CloseOnDeactivation = true;
  system->DoModal(*this);
  Modal = false;
  Open = false;
  Hide();
  if (OwnerWindow) {
    OwnerWindow->ModalValue = ZModalNone;
    OwnerWindow->Activate();
  }
  return ModalValue;
}

// Sets up modal state but returns immediately; EndModal then closes the window itself rather than
// ending a loop.
void ZControl::ShowModal() {
  Modal = true;
  ModalWithoutLoop = true;
  const bool closeOnDeactivation = CloseOnDeactivation;
  CloseOnDeactivation = false;
  Show();
  if (closeOnDeactivation) CloseOnDeactivation = true;
  ModalValue = ZModalNone;
}

// Without a running loop the value is stored and the window closed; inside DoModal the window
// system ends the loop and delivers the value.
void ZControl::EndModal(ZModalValue value) {
  if (!HasSystemWindow) return;
  if (!Modal || ModalWithoutLoop) {
    ModalValue = value;
    CloseWindow();
    return;
  }
  if (ZWindowSystem* system = GetWindowSystem()) system->EndModal(*this, value);
}

// Depth-first over owned windows: a window counts only if it is modal, has a non-zero width and
// height, and is shown; otherwise its own owned windows are searched.
ZControl* ZControl::GetModalChild() const {
  for (int i = 0; i < OwnedWindows.GetCount(); ++i) {
    ZControl* w = OwnedWindows[i];
    const ZVector2DT<int> size = w->GetEffectiveSize();
    if (w->Modal && size.x > 0 && size.y > 0 && w->IsShownUpToWindow()) return w;
    if (ZControl* inner = w->GetModalChild()) return inner;
  }
  return nullptr;
}

ZControl* ZControl::GetTopLevelModalChild() const {
  if (Module && Module->ExclusiveControl) return Module->ExclusiveControl;
  const ZControl* w = this;
  // Owner chains are short; the bound only guards against a cycle.
  for (int steps = 0; !w->Modal && w->OwnerWindow && steps < 1024; ++steps) w = w->OwnerWindow;
  ZControl* found = w->GetModalChild();
  // Descends to the innermost modal window; the self check and the bound stop a window that
  // reports itself.
  for (int steps = 0; found && steps < 1024; ++steps) {
    ZControl* inner = found->GetModalChild();
    if (!inner || inner == found) break;
    found = inner;
  }
  return found;
}

// --- Window menus

namespace {

ZControl& ZWindowMenuRoot(ZControl& control) {
  return control.Module ? control.Module->GetRootControl() : control;
}

}  // namespace

// The menu's parent is the module root, while its owner is the control's window unless the control
// is the module root.
ZWindowMenu::ZWindowMenu(ZControl& control, const ZStringT<60>& id) : ZWindow(ZWindowMenuRoot(control), id) {
  ZControl* owner = control.IsModuleRoot ? nullptr : control.Window;
  // Starts at 1x1; ExecuteModal sizes and places it.
  MakeWindow(owner, ZStringT<60>(), 1, ZVector2DT<int>(0, 0), ZVector2DT<int>(1, 1), 0);
  MoveByCaptionOnly = false;
  MoveToScreenCenter = false;
  AutoSaveState = false;
  CloseOnDeactivation = true;
  CaptionType = ZCaptionType::None;
  Initialize();
  ControlType = ZControlType::Menu;
}

ZModalValue ZWindowMenu::ExecuteModal() {
  ZPlaceWindowAtMouse(*this);
  return DoModal();
}

// Example: area right 1919, cursor x 1800, width 200 gives 1999 > 1919, so x = 1919 - 200 + 1 =
// 1720; the bottom edge is handled the same way, and a window larger than the area is then pinned
// to its left or top edge.
void ZPlaceWindowAtMouse(ZControl& window) {
  window.DetectMinimalSize();
  const ZVector2DT<int> mouse = window.GetGlobalCursorPos();
  ZRectT<int> area;
  if (ZWindowSystem* system = window.GetWindowSystem()) area = system->GetScreenRect(&mouse);
  const ZVector2DT<int> size = window.GetEffectiveSize();
  // 64-bit, so a huge menu cannot overflow the edge arithmetic.
  int64 x = mouse.x, y = mouse.y;
  if (y + size.y - 1 > area.bottom) y -= y + size.y - 1 - area.bottom;
  if (x + size.x - 1 > area.right) x = int64(area.right) - size.x + 1;
  if (x < area.left) x = area.left;
  if (y < area.top) y = area.top;
  window.SetWindowPosition(ZVector2DT<int>(int(x), int(y)));
}

// --- Ok, Cancel and Close

namespace {

// A content that shows something: an image, a custom or styled part, or a
// non-empty text.
bool ZModalContentShows(const ZContent& content) {
  const ZContentData& data = content.GetData();
  // An image, custom or styled part counts even with empty text.
  if (data.Flags & (ZContentData::HasImage | ZContentData::HasCustom | ZContentData::HasSTML)) return true;
  return (data.Flags & ZContentData::HasText) && data.Text.GetLength() > 0;
}

// Moves the last layout (the new button row) to the front, so it takes
// its space before the others.
void ZModalRowToFront(ZControl& owner) {
  // Requires at least one layout; callers add the ZLayoutBottom just before.
  const int last = owner.Layouts.GetCount() - 1;
  ZLayout* row = owner.Layouts[last];
  owner.Layouts.Delete(last, 1, 0);
  owner.Layouts.Insert(0, row);
}

}  // namespace

// The button joins the last layout, which is the row the callers just created; with no layouts it
// joins none.
ZButton* ZControl::CreateModalButton(const ZContent& content, ZModalValue value, char isDefault) {
  auto* button = new ZButton(*this, ZStringT<60>(), content);
  button->MinClientSize.y = 24;
  button->ClickModalValue = value;
  if (isDefault) button->SetDefault();
  if (Layouts.GetCount() > 0) Layouts[Layouts.GetCount() - 1]->Add(*button);
  return button;
}

ZButton* ZControl::CreateOkCancelButtons(int defaultChoice, ZButton** okOut, const ZContent& okContent,
                                         const ZContent& cancelContent) {
  new ZLayoutBottom(*this);
  // defaultChoice 0 makes Ok the default, 1 Cancel; any other value makes neither default.
  ZButton* ok = CreateModalButton(ZContent(ZStringT<60>("Ok")), ZModalOk, defaultChoice == 0);
  if (okOut) *okOut = ok;
  // Content replaces the label only if it shows something, so an empty ZContent keeps "Ok".
  if (ZModalContentShows(okContent)) ok->SetContentUnsafe(okContent);
  ZButton* cancel = CreateModalButton(ZContent(ZStringT<60>("Cancel")), ZModalCancel, defaultChoice == 1);
  if (ZModalContentShows(cancelContent)) cancel->SetContentUnsafe(cancelContent);
  ZModalRowToFront(*this);
  return cancel;
}

ZButton* ZControl::CreateCloseButton(const ZContent& content) {
  new ZLayoutBottom(*this);
  // Close reports ZModalOk and is always the default button.
  ZButton* close = CreateModalButton(ZContent(ZStringT<60>("Close")), ZModalOk, 1);
  if (ZModalContentShows(content)) close->SetContentUnsafe(content);
  ZModalRowToFront(*this);
  return close;
}

// The message window and the four helpers that run it.
#include "gui/dialogs/ZInfoDialog.h"

#include <algorithm>

#include "graphics/ZDrawerToZBitmap.h"
#include "graphics/ZDrawerUsingStyle.h"
#include "gui/ZControlContent.h"
#include "gui/ZLayout.h"
#include "gui/ZWaitCursor.h"
#include "gui/controls/ZButton.h"

namespace {

// Serves twice: it is the flag set of the buttons' text contents, and the exact value the
// constructor compares a message's flags with before it lets the text wrap.
constexpr uint8 ZMessageOneLineFlags = ZContentData::DefaultTextFlags | ZContentData::OneLine;

// The widest a message window grows before its text wraps, in standard
// units.
constexpr int ZMessageMaxWidth = 800;

// An empty caption is replaced by fallback; any other caption, even a single space, is used as
// given.
ZStringT<60> ZMessageCaption(const ZStringT<60>& caption, const char* fallback) {
  return caption.GetLength() ? caption : ZStringT<60>(fallback);
}

// Tells whether one of the buttons ended the window.
struct ZMessageButtonClicks : ZEventTarget {
  bool Clicked = false;
  // Attached only to the buttons of the three-button window, so Clicked stays false when that
  // window is ended in another way.
  void OnClick(ZOnClickParams&) { Clicked = true; }
};

// The cursor object must outlive DoModal: it is destroyed when this function returns or throws,
// which ends the normal cursor together with the run.
ZModalValue ZRunMessageWindow(ZMessageDialogWindow& window, ZControl& parent) {
  ZNormalCursor cursor(parent);
  return window.DoModal();
}

}  // namespace

ZControl& ZDialogRoot(ZControl& parent) {
  return parent.Module && !parent.IsModuleRoot ? parent.Module->GetRootControl() : parent;
}

ZMessageDialogWindow::ZMessageDialogWindow(ZControl& parent, const ZStringT<60>& caption, ZContent message,
                                           int buttons, int defaultButton)
    : ZWindow(ZDialogRoot(parent), ZStringT<60>()) {
  // The window starts at 1 by 1 as a placeholder, and the measuring below replaces the width. A
  // parent that is itself the module's root is not passed on as owner.
  MakeWindow(parent.IsModuleRoot ? nullptr : &parent, caption, 1, ZVector2DT<int>(0, 0), ZVector2DT<int>(1, 1), 0);

  // Without a main style nothing can be measured, and the width stays as MakeWindow left it.
  if (ZStyle* main = GetMainStyle()) {
    ZStyle* style = main->GetStyleForWindow(*this);
    ZDrawerUsingStyle<ZDrawerToZBitmap> drawer(this, GetControlState(), style);
    int width = 0, height = 0;
    message.GetSize(drawer, width, height);
    // The message is measured with its original flags, so a one-line text gives its full unwrapped
    // width here. Where one unit is one pixel, a width of 300 is kept and 1200 becomes 800. The
    // one-line flag must therefore be dropped only after this.
    Size.x = std::min(width, style->ConvertStandardX(ZMessageMaxWidth));
  }

  ResizableX = ResizableY = false;
  AutoResizability = false;
  CloseOnDeactivation = false;
  AutoSaveState = false;

  // A one-line text may wrap here; a caller's other flags are kept.
  ZContentData& data = message.GetData();
  data.Alignment = ZAlignment::Center;
  // This compares the whole value, not one bit: flags that hold OneLine together with anything
  // beyond the defaults are left alone and such a text stays on one line.
  if (data.TextFlags == ZMessageOneLineFlags) data.TextFlags = ZContentData::DefaultTextFlags;

  Message = new ZStatic(*this, ZStringT<60>("Info"), message);
  Message->PlasticAdaptSize = true;
  Message->LayoutRatio = ZVector2DT<int>(100, 100);
  Message->LayoutBorder = ZVector2DT<int>(10, 10);
  Message->MinClientSize.x = 150;
  SetClientLayout(Message);

  auto* row = new ZLayoutBottom(*this);
  // The limit keeps each index inside Buttons: -1 gives 0 buttons, 12 gives 8. Entries from
  // ButtonCount on stay null.
  ButtonCount = std::clamp(buttons, 0, MaxButtons);
  for (int i = 0; i < ButtonCount; ++i) {
    ZStringT<60> id("Button");
    ZStringT<60> number;
    number.InitializeInt(i, 10);
    id << number;
    auto* button = new ZButton(*this, id, ZContent(ZStringT<60>(), ZMessageOneLineFlags));
    button->ClickModalValue = ZModalOk;
    button->MinClientSize.y = 24;
    Buttons[i] = button;
    row->Add(*button);
  }
  // Checked against the limited count, so Buttons[defaultButton] is never null here: with 12
  // buttons asked for, 8 are made and a default of 9 counts as none.
  if (defaultButton >= 0 && defaultButton < ButtonCount) {
    Buttons[defaultButton]->SetDefault();
    Buttons[defaultButton]->SetFocus();
  } else {
    // Return must not pick an answer: no button takes the focus on opening.
    FocusOnShow = false;
  }
  SecondRow = new ZLayoutBottom(*this);

  // Neither help nor collapse buttons in the caption.
  CaptionFlags = uint8(CaptionFlags & ~(8 | 16));
}

ZMessageDialogWindow::~ZMessageDialogWindow() = default;

// The single button is also the default and has the focus. Its content is replaced before the run
// starts, as the constructor leaves it empty.
void ZShowError(ZControl& parent, const ZContent& message, const ZStringT<60>& caption) {
  ZMessageDialogWindow window(parent, ZMessageCaption(caption, "Error"), message, 1, 0);
  window.Buttons[0]->SetContent(ZContent(ZStringT<60>("Close"), ZStdIcon::close, ZSide::Right));
  window.Buttons[0]->ClickModalValue = ZModalOk;
  ZRunMessageWindow(window, parent);
}

void ZShowInfo(ZControl& parent, const ZContent& message, const ZStringT<60>& caption) {
  ZMessageDialogWindow window(parent, ZMessageCaption(caption, "Information"), message, 1, 0);
  window.Buttons[0]->SetContent(ZContent(ZStringT<60>("Close"), ZMessageOneLineFlags));
  window.Buttons[0]->ClickModalValue = ZModalOk;
  ZRunMessageWindow(window, parent);
}

bool ZShowYesNo(ZControl& parent, const ZContent& message, char yesIsDefault, const ZStringT<60>& caption) {
  // Index 0 is Yes and index 1 is No, so any non-zero yesIsDefault picks 0.
  ZMessageDialogWindow window(parent, ZMessageCaption(caption, "Question"), message, 2, yesIsDefault ? 0 : 1);
  window.Buttons[0]->SetContent(ZContent(ZStringT<60>("Yes"), ZMessageOneLineFlags));
  window.Buttons[0]->ClickModalValue = ZModalYes;
  window.Buttons[1]->SetContent(ZContent(ZStringT<60>("No"), ZMessageOneLineFlags));
  window.Buttons[1]->ClickModalValue = ZModalNo;
  window.CloseOnEscape = false;
  // The comparison with ZModalYes turns every other ending, cancel included, into false.
  return ZRunMessageWindow(window, parent) == ZModalYes;
}

int ZShowWindowWith3Buttons(ZControl& parent, const ZContent& message, const ZContent& first,
                            const ZContent& second, const ZContent& third, int defaultButton,
                            const ZStringT<60>& caption) {
  // Declared before the window so that it is destroyed after it: the buttons hold its address in
  // their click events.
  ZMessageButtonClicks clicks;
  ZMessageDialogWindow window(parent, ZMessageCaption(caption, "Question"), message, 3, defaultButton);
  const ZContent* contents[3] = {&first, &second, &third};
  for (int i = 0; i < 3; ++i) {
    window.Buttons[i]->SetContent(*contents[i]);
    // The loop index gives the answers: button 0 ends the run with 1, button 1 with 2, button 2
    // with 3.
    window.Buttons[i]->ClickModalValue = ZModalValue(i + 1);
    window.Buttons[i]->OnButtonClick.Add(&clicks, &ZMessageButtonClicks::OnClick);
  }
  // A click on the second button gives 2 with Clicked set, and the caller gets 2; Escape also
  // gives 2, but Clicked is false and the caller gets 0. The click event must have reached the
  // handler by the time the run returns.
  const ZModalValue result = ZRunMessageWindow(window, parent);
  // Escape and the close box end the run with cancel, the second button's
  // value: only a button's own ending counts.
  return clicks.Clicked ? int(result) : 0;
}

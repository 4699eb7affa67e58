#pragma once
// Answers the toolkit's message windows and text dialogs inside the
// recording window system's modal loop (its DialogTurn), recording what
// each one showed; other windows keep going to the test's ModalTurn. A
// message window is ended by clicking the button of index Answer, a text
// dialog by typing Typed (when set) and clicking Ok (Answer 0) or Cancel
// (1); Answer -1 presses Escape instead. Helpers for reading and driving a
// message window come with it.
#include <optional>
#include <string>
#include <vector>

#include "gui/ZControlContent.h"
#include "gui/stml/ZSTML.h"
#include "gui/ZSystemEventParams.h"
#include "gui/controls/ZButton.h"
#include "gui/controls/ZEdit.h"
#include "gui/dialogs/ZEditTextDialog.h"
#include "gui/dialogs/ZInfoDialog.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZSTMLDump.h"

inline std::string ZDialogNarrow(const ZStringT<60>& s) {
  std::string out;
  for (int i = 0; i < s.GetLength(); ++i) out += s[i] < 128 ? char(s[i]) : '?';
  return out;
}

// A content's words when it holds styled text (paragraphs and cells
// separated by "|"), else its text.
inline std::string ZDialogContentText(const ZContent& content) {
  const ZSTML* stml = content.GetData().GetSTML();
  return stml ? ZSTMLPlainText(*stml) : ZDialogNarrow(content.GetText());
}

inline std::string ZDialogButtonText(ZButton& button) { return ZDialogContentText(button.Content); }

// One key pressed and released on a window, as the window system sends it.
inline void ZDialogPressKey(ZControl& window, int32 key) {
  for (int32 type : {ZSystemEventParams::KeyDown, ZSystemEventParams::KeyUp}) {
    ZSystemEventParams e;
    e.control = &window;
    e.type = type;
    e.key = key;
    window.EventDispatcher(e);
  }
}

// A left click at the middle of control, in its window's pixels.
inline void ZDialogClick(ZControl& control) {
  ZControl& window = *control.GetTopWindow();
  const ZVector2DT<int> at(control.TotalPos.x + control.Size.x / 2, control.TotalPos.y + control.Size.y / 2);
  for (int32 type : {ZSystemEventParams::LeftButtonDown, ZSystemEventParams::LeftButtonUp}) {
    ZSystemEventParams e;
    e.control = &window;
    e.type = type;
    e.position = at;
    e.flags = type == ZSystemEventParams::LeftButtonDown ? ZSystemEventParams::ButtonLeft : 0;
    window.EventDispatcher(e);
  }
}

// The window losing the activation to another one.
inline void ZDialogDeactivate(ZControl& window) {
  ZSystemEventParams e;
  e.control = &window;
  e.type = ZSystemEventParams::Activation;
  e.SetActive(0);
  window.EventDispatcher(e);
}

struct ZShownDialog {
  ZControl* Owner = nullptr;
  std::string Id;
  std::string Caption;
  // A message window's message; a text dialog's main text.
  std::string Text;
  std::vector<std::string> Buttons;
  int DefaultButton = -1;
  bool Message = false;
};

class ZDialogWatcher {
public:
  explicit ZDialogWatcher(ZRecordingWindowSystem& system) : mSystem(system) {
    mSystem.DialogTurn = [this](ZControl& window) { return Turn(window); };
  }
  ~ZDialogWatcher() { mSystem.DialogTurn = nullptr; }
  ZDialogWatcher(const ZDialogWatcher&) = delete;
  ZDialogWatcher& operator=(const ZDialogWatcher&) = delete;

  int Answer = 0;
  std::optional<std::string> Typed;
  std::vector<ZShownDialog> Shown;

  // "caption: text" of each window shown.
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const ZShownDialog& d : Shown) out.push_back(d.Caption + ": " + d.Text);
    return out;
  }

private:
  bool Turn(ZControl& window) {
    auto* message = dynamic_cast<ZMessageDialogWindow*>(&window);
    auto* text = dynamic_cast<ZEditTextDialog*>(&window);
    if (!message && !text) return false;
    ZShownDialog shown;
    shown.Owner = window.OwnerWindow;
    shown.Id = ZDialogNarrow(window.ID);
    shown.Caption = ZDialogNarrow(window.Caption);
    shown.Message = message != nullptr;
    if (message) {
      shown.Text = ZDialogContentText(message->Message->Content);
      for (int i = 0; i < message->ButtonCount; ++i) {
        shown.Buttons.push_back(ZDialogButtonText(*message->Buttons[i]));
        if (window.DefaultButtons.IndexOf(message->Buttons[i]) >= 0) shown.DefaultButton = i;
      }
    } else {
      shown.Text = ZDialogNarrow(text->Edit->GetText());
      shown.Buttons.push_back("Ok");
      if (text->CancelButton) shown.Buttons.push_back("Cancel");
      shown.DefaultButton = 0;
      if (Typed) text->Edit->SetText(ZStringT<60>(Typed->c_str()));
    }
    Shown.push_back(shown);
    ZButton* button = nullptr;
    if (message && Answer >= 0 && Answer < message->ButtonCount) button = message->Buttons[Answer];
    if (text) button = Answer == 0 ? text->OkButton : Answer == 1 ? text->CancelButton : nullptr;
    if (button)
      button->Click(ZVector2DT<int>(1, 1));
    else
      ZDialogPressKey(window, ZSystemEventParams::KeyEscape);
    // A window that takes neither (a question without Escape) ends here.
    if (window.ModalValue == ZModalNone) window.EndModal(ZModalCancel);
    return true;
  }

  ZRecordingWindowSystem& mSystem;
};

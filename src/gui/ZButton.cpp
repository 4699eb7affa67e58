// Button construction, clicks and the Return key.
#include "gui/ZButton.h"

ZButton::ZButton(ZControl& parent, const ZStringT<60>& id, const ZContent& content,
                 ZEvent<ZOnClickParams>::Handler handler)
    : ZControlWithForwardGenerateDocCallback<ZControlContent>(parent, id) {
  // Each of its own contents starts as a record of its own.
  SwitchedContent.GetData();
  SecondaryContent.GetData();
  AdaptiveContent.GetData();
  Content = content;
  Init();
  InitContent(Content);
  if (handler.Target) OnButtonClick.AddHandler(handler);
}

void ZButton::Init() {
  ButtonFlags = ClickSwitches;
  ShowHoverState = true;
  Switched = ZTypeStorage<char, char>(0, 1);
  ShowSecondary = ZTypeStorage<char, char>(0, 1);
  ValueStorage = nullptr;
  SwitchedValue = 0;
  UnswitchedValue = -1;
  NextInGroup = nullptr;
  PushedAlpha = 255;
  BackgroundAlpha = 255;
  ClickModalValue = ZModalNone;
  ControlType = ZControlType::Button;
}

void ZButton::Click(const ZVector2DT<int>& position) {
  if ((ButtonFlags & Switchable) && (ButtonFlags & ClickSwitches)) {
    if (ValueStorage) {
      if (*ValueStorage != SwitchedValue)
        *ValueStorage = SwitchedValue;
      else if (ButtonFlags & Unswitchable)
        *ValueStorage = UnswitchedValue;
    } else {
      Switched.Set(char(Switched.Get() == 0));
    }
    Invalidate();
  }
  ExecuteOnChange();
  const ZOnClickParams params(this, position);
  if (ClickModalValue != ZModalNone) {
    OnButtonClick.ExecuteImmediately(params);
    if (Window) Window->EndModal(ClickModalValue);
  } else {
    OnButtonClick.Execute(ZEventProcessor::Global, params);
  }
}

void ZButton::Push(const ZVector2DT<int>&) { Invalidate(); }
void ZButton::Unpush(const ZVector2DT<int>& position) {
  Invalidate();
  Click(position);
}
void ZButton::PushKey(const ZVector2DT<int>&) { Invalidate(); }
void ZButton::UnpushKey(const ZVector2DT<int>& position) {
  Invalidate();
  Click(position);
}

void ZButton::SetDefault() {
  ButtonFlags |= Default;
  SetFont(ZStdFont::Bold);
  if (Window && Window->DefaultButtons.IndexOf(this) < 0) Window->DefaultButtons.Add(this);
}

void ZButton::InitializeControl() {
  ButtonFlags &= uint16(~(PushedByMouse | PushedByKey));
  ZControl::InitializeControl();
}

ZControlState::Set ZButton::GetControlState() const {
  uint8 bits = ZControl::GetControlState().GetBits();
  if (ButtonFlags & (PushedByMouse | PushedByKey)) bits |= ZControlState::Pushed;
  return ZControlState::Set(bits);
}

int ZButton::HandleReturn(const ZSystemEventParams& event) {
  if (event.key != ZSystemEventParams::KeyReturn) return 0;
  if (event.type == ZSystemEventParams::KeyDown) {
    ButtonFlags |= PushedByKey;
    PushKey(event.position);
    return 1;
  }
  if (event.type == ZSystemEventParams::KeyUp && (ButtonFlags & PushedByKey)) {
    ButtonFlags &= uint16(~PushedByKey);
    UnpushKey(event.position);
    return 1;
  }
  return 0;
}

int ZButton::Event(const ZSystemEventParams& event) {
  if (!IsEnabled()) return ZControl::Event(event);
  switch (event.type) {
    case ZSystemEventParams::KeyDown:
    case ZSystemEventParams::KeyUp:
      if (HandleReturn(event)) return 1;
      break;
    case ZSystemEventParams::LeftButtonDown:
      ButtonFlags |= PushedByMouse;
      Push(event.position);
      return 1;
    case ZSystemEventParams::LeftButtonUp:
      if (ButtonFlags & PushedByMouse) {
        ButtonFlags &= uint16(~PushedByMouse);
        const ZVector2DT<int> at = event.position - TotalPos;
        if (at.x >= 0 && at.y >= 0 && at.x < Size.x && at.y < Size.y)
          Unpush(event.position);
        else
          Invalidate();
        return 1;
      }
      break;
    default: break;
  }
  return ZControl::Event(event);
}

int ZButton::PostEvent(const ZSystemEventParams& event) {
  if ((ButtonFlags & Default) && IsEnabled() && HandleReturn(event)) return 1;
  return ZControl::PostEvent(event);
}

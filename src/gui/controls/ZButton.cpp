// Buttons: construction, switching, clicks, keys, the self-painted fill,
// definitions and state; the repeater's timer.
#include "gui/controls/ZButton.h"

#include <algorithm>

#include "data/ZXmlItem.h"
#include "graphics/ZDrawer.h"

namespace {

using ZButtonContentLocker = ZLockerT<1>;

ZContent ZButtonPresetContent(ZButton::Preset::Enum preset) {
  static constexpr const char* texts[] = {"Ok", "Cancel", "Close", "Yes", "No"};
  if (preset == ZButton::Preset::Process)
    return ZContent(ZStringT<60>("Process"), ZStdIcon::process, ZSide::Right);
  const int i = int(preset) >= 0 && int(preset) < 5 ? int(preset) : 0;
  return ZContent(texts[i], 24);
}

ZModalValue ZButtonPresetModal(ZButton::Preset::Enum preset) {
  switch (preset) {
    case ZButton::Preset::Ok: return ZModalOk;
    case ZButton::Preset::Cancel:
    case ZButton::Preset::Close: return ZModalCancel;
    case ZButton::Preset::Yes: return ZModalYes;
    case ZButton::Preset::No: return ZModalNo;
    default: return ZModalNone;
  }
}

constexpr int ZButtonPresetMinHeight = 24;

bool ZButtonReadInt(const ZXmlItem& item, const ZStringAndHashT<24>& name, int32& out) {
  if (!item.HasAttribute(name)) return false;
  out = item.GetAttribute().GetInt32();
  return true;
}

bool ZButtonReadFlag(const ZXmlItem& item, const ZStringAndHashT<24>& name, bool& out) {
  if (!item.HasAttribute(name)) return false;
  out = (item.GetAttribute().GetInt8() & 1) != 0;
  return true;
}

}  // namespace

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

ZButton::ZButton(ZControl& parent, const ZStringT<60>& id, const ZContent& content, char* switched)
    : ZButton(parent, id, content) {
  ButtonFlags |= Switchable;
  if (switched)
    Switched = ZTypeStorage<char, char>::Bind(*switched, 1);
  else
    Switched.SetChanged();
  Invalidate();
}

ZButton::ZButton(ZControl& parent, const ZStringT<60>& id, Preset::Enum preset)
    : ZButton(parent, id, ZButtonPresetContent(preset)) {
  ClickModalValue = ZButtonPresetModal(preset);
  mPreset = true;
  MinClientSize.y = std::max(MinClientSize.y, ZButtonPresetMinHeight);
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
  FillStdColor = ZStdColor::Enum(-1);
  FillColor = ZColor(255, 255, 255, 0);
  PushedAlpha = 255;
  BackgroundAlpha = 255;
  InversionMode = 255;
  ClickModalValue = ZModalNone;
  ControlType = ZControlType::Button;
}

// --- Switching

void ZButton::ApplySwitch(bool toggle, char value) {
  if (ValueStorage) {
    if (*ValueStorage == SwitchedValue) {
      if (!(ButtonFlags & Unswitchable)) return;
      *ValueStorage = UnswitchedValue;
    } else {
      *ValueStorage = SwitchedValue;
    }
  } else {
    const char next = toggle ? char(Switched.Get() == 0) : value;
    if (!toggle && next == Switched.Get()) return;
    Switched.Set(next);
  }
  Invalidate();
}

void ZButton::SetSwitched(char switched) { ApplySwitch(false, switched); }

void ZButton::SetSwitchedValue(int32 value) {
  SwitchedValue = value;
  Invalidate();
}

void ZButton::SetUnswitchedValue(int32 value) {
  UnswitchedValue = value;
  Invalidate();
}

void ZButton::SetValueStorage(int32* storage) {
  ValueStorage = storage;
  Invalidate();
}

void ZButton::SetShowBackground(char show) {
  ControlType = show ? ZControlType::Button : ZControlType::NoBackground;
}

// --- Contents

void ZButton::InitContent(ZContent& content) { content.GetData().Alignment = ZAlignment::Center; }

void ZButton::SetSwitchedContent(const ZContent& content) {
  {
    ZButtonContentLocker lock(ContentLock, true, 1);
    SwitchedContent = content;
    InitContent(SwitchedContent);
    ButtonFlags |= ShowSwitchedContent;
  }
  Invalidate();
}

void ZButton::SetSecondaryContent(const ZContent& content) {
  {
    ZButtonContentLocker lock(ContentLock, true, 1);
    SecondaryContent = content;
    InitContent(SecondaryContent);
  }
  Invalidate();
}

void ZButton::SetAdaptiveContent(const ZContent& content) {
  {
    ZButtonContentLocker lock(ContentLock, true, 1);
    AdaptiveContent = content;
    InitContent(AdaptiveContent);
  }
  Invalidate();
}

void ZButton::DisableSwitchedContent() {
  ButtonFlags &= uint16(~ShowSwitchedContent);
  Invalidate();
}

void ZButton::SetSecondaryContentColor(ZStdColor::Enum colour) {
  ZContent copy;
  {
    ZButtonContentLocker lock(ContentLock, true, 1);
    copy = Content;
  }
  ZContentData& data = copy.GetData();
  data.TextColor = colour;
  data.ImageColor = colour;
  SetSecondaryContent(copy);
}

ZContent ZButton::GetContent(ZDrawer* drawer, const ZVector2DT<int>& size) {
  ZButtonContentLocker lock(ContentLock, true, 1);
  if (size.x > 0 && drawer && (ButtonFlags & UseAdaptiveContent)) {
    int w = 0, h = 0;
    AdaptiveContent.GetSize(*drawer, w, h);
    if (w <= size.x && h <= size.y) return AdaptiveContent;
  }
  if (ShowSecondary.Get()) return SecondaryContent;
  if ((ButtonFlags & ShowSwitchedContent) && IsSwitched()) return SwitchedContent;
  return Content;
}

// --- Clicks

void ZButton::Click(const ZVector2DT<int>& position) {
  if ((ButtonFlags & Switchable) && (ButtonFlags & ClickSwitches)) ApplySwitch(true, 0);
  ExecuteOnChange();
  if (ClickModalValue != ZModalNone) {
    OnButtonClick.ExecuteImmediately(ZOnClickParams(this, position));
    if (Window) Window->EndModal(ClickModalValue);
  } else {
    OnButtonClick.Execute(ZEventProcessor::Global, ZOnClickParams(this, position));
  }
}

bool ZButton::Push(const ZVector2DT<int>&) { return true; }

void ZButton::Unpush(const ZVector2DT<int>& position) {
  const ZVector2DT<int> at = position - TotalPos;
  if (at.x >= ClientRect.left && at.x <= ClientRect.right && at.y >= ClientRect.top && at.y <= ClientRect.bottom)
    Click(position);
}

void ZButton::PushKey(const ZVector2DT<int>&) {}
void ZButton::UnpushKey(const ZVector2DT<int>& position) { Click(position); }

void ZButton::SetDefault() {
  ButtonFlags |= Default;
  SetFont(ZStdFont::Bold);
  if (Window && Window->DefaultButtons.IndexOf(this) < 0) Window->DefaultButtons.Add(this);
}

void ZButton::InitializeControl() {
  ZControl::InitializeControl();
  // The button's own refresh lays out around a press it has just taken.
  if (!mRefreshing) ButtonFlags &= uint16(~(PushedByMouse | PushedByKey));
}

ZControlState::Set ZButton::GetControlState() const {
  uint8 bits = ZControl::GetControlState().GetBits();
  if (IsSwitched() || (ButtonFlags & (PushedByMouse | PushedByKey)))
    bits |= ZControlState::Pushed;
  else
    bits &= uint8(~ZControlState::Pushed);
  return ZControlState::Set(bits);
}

int ZButton::GetCursor(ZVector2DT<int>, ZCursor**) { return ZStdCursor::Link; }

// After the pushed state changed: an initialised window lays the button
// out again (the whole window when the button is the window), as every
// state change of a control does.
void ZButton::Refresh() {
  struct Restore {
    bool& Flag;
    bool Was;
    ~Restore() { Flag = Was; }
  } restore{mRefreshing, mRefreshing};
  mRefreshing = true;
  ZControl::Initialize();
}

int ZButton::Event(const ZSystemEventParams& event) {
  using Ev = ZSystemEventParams;
  if (!IsEnabled()) return ZControl::Event(event);
  switch (event.type) {
    case Ev::LeftButtonDown:
    case Ev::LeftDoubleClick: {
      const int mods = event.flags & (Ev::ModifierCommand | Ev::ModifierOption | Ev::ModifierShift);
      if (mods == (Ev::ModifierCommand | Ev::ModifierOption)) return 1;
      ButtonFlags |= PushedByMouse;
      if (!Push(event.position)) ButtonFlags &= uint16(~PushedByMouse);
      Invalidate();
      return 1;
    }
    case Ev::LeftButtonUp:
      if (ButtonFlags & PushedByMouse) {
        ButtonFlags &= uint16(~PushedByMouse);
        Refresh();
        Unpush(event.position);
      }
      return 1;
    case Ev::KeyDown:
      if (event.key != Ev::KeyReturn) break;
      ButtonFlags |= PushedByKey;
      Refresh();
      PushKey(event.position);
      return 1;
    case Ev::KeyUp:
      if (event.key != Ev::KeyReturn) break;
      if (ButtonFlags & PushedByKey) {
        ButtonFlags &= uint16(~PushedByKey);
        Refresh();
      }
      UnpushKey(event.position);
      return 1;
    default: break;
  }
  return ZControl::Event(event);
}

int ZButton::PostEvent(const ZSystemEventParams& event) {
  using Ev = ZSystemEventParams;
  if (event.key == Ev::KeyReturn && IsEnabled()) {
    if (event.type == Ev::KeyDown) {
      PushKey(event.position);
      ButtonFlags |= PushedByKey;
      Refresh();
      return 1;
    }
    if (event.type == Ev::KeyUp) {
      ButtonFlags &= uint16(~PushedByKey);
      Refresh();
      UnpushKey(event.position);
      return 1;
    }
  }
  return ZControl::PostEvent(event);
}

// --- Painting

bool ZButton::PaintBackground(ZDrawer& drawer) {
  if (ControlType != ZControlType::NoBackground) {
    if ((ButtonFlags & Switchable) && (ButtonFlags & ButtonColored))
      ColorizeValue = IsSwitched() ? ZColor(0, 255, 0, 255) : ZColor(255, 0, 0, 255);
    return ZControlContent::PaintBackground(drawer);
  }
  PaintFill(drawer);
  return true;
}

void ZButton::PaintFill(ZDrawer& drawer) {
  if (BackgroundAlpha == 0) return;
  const uint8 state = GetControlState().GetBits();
  const bool pressed = (state & ZControlState::Pushed) != 0;
  const bool hot = (state & ZControlState::Hot) != 0;
  if (PushedAlpha == 255) Inverted = pressed;
  // InvertedSaved holds what the style's inversion chose for this paint.
  if (InversionMode < 128) Inverted = ((InversionMode & 1) != 0) != InvertedSaved;

  ZColor c;
  bool isDefault = false;
  const bool strong = (ButtonFlags & StrongFill) && FillColor.A != 0;
  if (FillColor.A != 0) {
    c = FillColor;
  } else if (FillStdColor != ZStdColor::Enum(-1)) {
    c = drawer.GetColor(FillStdColor);
  } else {
    c = drawer.GetColor(ZStdColor::Shape);
    isDefault = true;
  }
  const int A = c.A;
  int a = 0;
  if (pressed) {
    if (PushedAlpha == 0) return;
    if (isDefault) {
      const int m = std::max<int>(c.R, std::max<int>(c.G, c.B));
      if (m == 0)
        c = ZColor(255, 255, 255, c.A);
      else if (m >= 128)
        c = ZColor(0, 0, 0, c.A);
      else
        c = ZColor(uint8(c.R * 255 / m), uint8(c.G * 255 / m), uint8(c.B * 255 / m), c.A);
    }
    a = ((A + 1) * PushedAlpha) >> 8;
    if (!strong) a = (a * 230 + 230) >> 8;
  } else if (hot) {
    a = ((A + 1) * (strong ? 100 : 30)) >> 8;
  } else if (ButtonFlags & IdleTint) {
    a = ((A + 1) * (strong ? 100 : 10)) >> 8;
  } else {
    a = strong ? A : 0;
  }
  const int alpha = ((a + 1) * BackgroundAlpha) >> 8;
  if (alpha == 0) return;
  c.A = uint8(alpha);
  ZVector2DT<int> s = Size;
  if (IsCollapsed()) s = ZVector2DT<int>(std::max(Size.x, CollapsedSize.x), CollapsedSize.y);
  drawer.FillRectangle(ZRectT<int>(0, 0, s.x - 1, s.y - 1), c, ZColorOp::AlphaBlend);
}

// --- Definitions and state

void ZButton::LoadDefinition(ZXmlItem& item) {
  ZControl::LoadDefinition(item);
  if (mPreset) MinClientSize.y = std::max(MinClientSize.y, ZButtonPresetMinHeight);
  {
    ZButtonContentLocker lock(ContentLock, true, 1);
    Content.LoadDefinition(item);
  }
  bool flag = false;
  if (ZButtonReadFlag(item, "switchable", flag))
    ButtonFlags = uint16(flag ? ButtonFlags | Switchable : ButtonFlags & ~Switchable);
  if (ZButtonReadFlag(item, "unswitchable", flag))
    ButtonFlags = uint16(flag ? ButtonFlags | Unswitchable : ButtonFlags & ~Unswitchable);
  if (ZButtonReadFlag(item, "buttoncolored", flag))
    ButtonFlags = uint16(flag ? ButtonFlags | ButtonColored : ButtonFlags & ~ButtonColored);
  if (item.HasAttribute("switched")) SetSwitched(char(item.GetAttribute().GetInt8()));
  int32 v = 0;
  if (ZButtonReadInt(item, "switchedvalue", v)) SetSwitchedValue(v);
  if (ZButtonReadInt(item, "unswitchedvalue", v)) SetUnswitchedValue(v);
  if (item.HasAttribute("modalvalue"))
    ClickModalValue = ZModalValueKeywords::ParseString(item.GetAttribute().GetString());
  if (ZButtonReadFlag(item, "showbackground", flag)) SetShowBackground(char(flag));
}

bool ZButton::SaveState(ZXmlItem& item) {
  const bool wrote = ZControl::SaveState(item);
  if (!ValueStorage && !(ButtonFlags & Switchable)) return wrote;
  item.SetAttribute("switched", ZVariant(int8(IsSwitched() ? 1 : 0)));
  return true;
}

void ZButton::LoadState(ZXmlItem& item) {
  ZControl::LoadState(item);
  if (ValueStorage) {
    if (item.HasAttribute("switched") && item.GetAttribute().GetInt32() != 0) ApplySwitch(false, 1);
  } else if (ButtonFlags & Switchable) {
    const char value =
        item.HasAttribute("switched") ? char(item.GetAttribute().GetInt8()) : char(Switched.Get() != 0);
    SetSwitched(value);
  }
}

// --- Repeater

void ZRepeaterButton::StartRepeating(const ZVector2DT<int>& position) {
  Click(position);
  Interval = FirstDelay;
  ZTimer::Start(Interval);
}

bool ZRepeaterButton::Push(const ZVector2DT<int>& position) {
  StartRepeating(position);
  return true;
}

void ZRepeaterButton::PushKey(const ZVector2DT<int>& position) { StartRepeating(position); }

void ZRepeaterButton::Unpush(const ZVector2DT<int>&) { ZTimer::Stop(); }
void ZRepeaterButton::UnpushKey(const ZVector2DT<int>&) { ZTimer::Stop(); }

void ZRepeaterButton::OnTimer() {
  ZVector2DT<int> position;
  ZControl* root = GetTopWindow();
  if (root->HasSystemWindow)
    if (ZWindowSystem* system = GetWindowSystem()) position = system->GetWindowMouseCursorPos(*root);
  Click(position);
  Interval = std::max(int32(Interval * 0.9), MinimalInterval);
  ZTimer::Start(Interval);
}

void ZRepeaterButton::InitializeControl() {
  ZButton::InitializeControl();
  // A press the button's own refresh lays out keeps repeating.
  if (!IsRefreshing()) ZTimer::Stop();
}

// Check boxes: states, clicks, groups, the default gesture, definitions and
// state.
#include "gui/controls/ZCheckBox.h"

#include "core/ZException.h"
#include "data/ZXmlItem.h"
#include "gui/views/ZMenu.h"

char ZCheckBox::Normalise(int state) {
  const uint8 s = uint8(state);
  if (s >= 128) return 1;
  if (s >= 2) return 2;
  return char(s);
}

ZCheckBox::ZCheckBox(ZControl& parent, const ZStringT<60>& id, const ZContent& label,
                     ZTypeStorage<char, char> state)
    : ZControlContent(parent, id, label) {
  ControlType = ZControlType::CheckBox;
  LayoutRatio.y = 0;
  ShowHoverState = true;
  ContentAlpha = 180;
  TakeStorage(state);
  State.Set(Normalise(State.Get()));
  DefaultState = State.Get();
}

void ZCheckBox::TakeStorage(const ZTypeStorage<char, char>& state) {
  if (state.IsBound()) {
    State = state;
    return;
  }
  State.Unbind();
  if (state.IsChanged()) State.Write(state.Get());
}

void ZCheckBox::SetCheck(ZTypeStorage<char, char> state) {
  const char before = State.Get();
  const bool wasBound = State.IsBound();
  char* target = State.GetTarget();
  TakeStorage(state);
  if (State.Get() == before && State.IsBound() == wasBound && State.GetTarget() == target) return;
  State.SetChanged();
  Invalidate();
  if (Group) Group->Update(*this);
}

void ZCheckBox::Changed() {
  Invalidate();
  if (Group) Group->Update(*this);
}

void ZCheckBox::Click(const ZVector2DT<int>&) {
  const char state = State.Get();
  const char next = (Options & ThreeState) ? char((state + 1) % 3) : char(state == 0 ? 1 : 0);
  State.SetChanged();
  if (next != state) {
    State.Set(next);
    Changed();
  }
  ExecuteOnChangeImmediately();
}

bool ZCheckBox::Default(const ZSystemEventParams* event) {
  if (event) {
    using Ev = ZSystemEventParams;
    const int mods = event->flags & (Ev::ModifierCommand | Ev::ModifierOption | Ev::ModifierShift);
    if ((mods == Ev::ModifierCommand) == ZWindows::RightClickDefault) return DefaultMenu();
  }
  if (char(DefaultState) == State.Get()) return false;
  State.Set(char(DefaultState));
  Changed();
  ExecuteOnChangeImmediately();
  Actualise();
  return true;
}

bool ZCheckBox::DefaultMenu() {
  const long long chosen = ZRunDefaultValueMenu(*this);
  if (chosen == 1) Default(nullptr);
  return chosen != 0;
}

ZContent* ZCheckBox::GetImage(int state) {
  switch (state) {
    case 0: return HasOffImage ? &OffImage : nullptr;
    case 1: return HasOnImage ? &OnImage : nullptr;
    case 2: return HasGrayedImage ? &GrayedImage : nullptr;
    default: throw ZException("", "Invalid checkbox state to get image to.", 1);
  }
}

int ZCheckBox::Event(const ZSystemEventParams& event) {
  using Ev = ZSystemEventParams;
  switch (event.type) {
    case Ev::LeftButtonDown: {
      const ZVector2DT<int> at = event.position - TotalPos;
      if (at.x >= ClientRect.left && at.x <= ClientRect.right && at.y >= ClientRect.top &&
          at.y <= ClientRect.bottom)
        Click(at);
      return 1;
    }
    case Ev::RightButtonUp:
      Default(&event);
      return 1;
    case Ev::KeyDown:
      if (event.key != Ev::KeyReturn) break;
      Click(ZVector2DT<int>());
      return 1;
    case Ev::KeyUp:
      if (event.key != Ev::KeyReturn) break;
      return 1;
    default: break;
  }
  return ZControl::Event(event);
}

int ZCheckBox::GetCursor(ZVector2DT<int>, ZCursor**) { return ZStdCursor::Link; }

// States read from documents are brought to 0 .. 2 as the constructor does:
// the style asks for the image of the state on every paint.
void ZCheckBox::LoadDefinition(ZXmlItem& item) {
  ZControl::LoadDefinition(item);
  {
    ZLockerT<1> lock(ContentLock, true, 1);
    Content.LoadDefinition(item);
  }
  if (item.HasAttribute("threestate"))
    Options = uint8((item.GetAttribute().GetInt8() & 1) ? Options | ThreeState : Options & ~ThreeState);
  if (item.HasAttribute("default")) DefaultState = Normalise(item.GetAttribute().GetInt8());
  if (item.HasAttribute("check")) {
    const char state = Normalise(item.GetAttribute().GetInt8());
    State.SetChanged();
    if (state != State.Get()) {
      State.Set(state);
      Changed();
    }
  }
  if (item.HasAttribute("radiobutton"))
    Options = uint8((item.GetAttribute().GetInt8() & 1) ? Options | RadioButton : Options & ~RadioButton);
}

bool ZCheckBox::SaveState(ZXmlItem& item) {
  ZControl::SaveState(item);
  item.SetAttribute("check", ZVariant(int32(State.Get())));
  return true;
}

void ZCheckBox::LoadState(ZXmlItem& item) {
  ZControl::LoadState(item);
  State.Set(item.HasAttribute("check") ? Normalise(item.GetAttribute().GetInt32()) : char(DefaultState));
}

void ZCheckBox::SetDefaultState() {
  ZControl::SetDefaultState();
  State.Set(char(DefaultState));
}

// --- Group

void ZCheckBoxGroup::Add(ZCheckBox& box) {
  Members.Add(&box);
  box.Group = this;
  if (Checked)
    box.State.Set(0);
  else if (box.State.Get() != 0)
    Checked = &box;
}

void ZCheckBoxGroup::Update(ZCheckBox& changed) {
  for (int i = 0; i < Members.GetCount(); ++i) {
    ZCheckBox* member = Members[i];
    const char wanted = member == &changed ? 1 : 0;
    if (member->State.Get() == wanted) continue;
    member->State.Set(wanted);
    member->Invalidate();
  }
  Checked = &changed;
}

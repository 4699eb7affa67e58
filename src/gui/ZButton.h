#pragma once
// ZButton: the push button, also switch buttons (alone or in a group that
// shares one value) and the modal buttons of dialogs (a click ends the
// window's run with ClickModalValue). User-interface thread.
#include "gui/ZControlContent.h"
#include "gui/ZTypeStorage.h"

class ZButton : public ZControlWithForwardGenerateDocCallback<ZControlContent> {
public:
  enum : uint16 {
    ShowSwitchedContent = 1 << 0,
    PushedByMouse = 1 << 1,
    PushedByKey = 1 << 2,
    Switchable = 1 << 4,
    ClickSwitches = 1 << 5,
    Unswitchable = 1 << 6,
    UseAdaptiveContent = 1 << 7,
    ButtonColored = 1 << 8,
    Default = 1 << 10
  };

  // Shows content (sharing its record); handler, when bound, hears every
  // click. Throws std::bad_alloc only.
  ZButton(ZControl& parent, const ZStringT<60>& id, const ZContent& content = ZContent(),
          ZEvent<ZOnClickParams>::Handler handler = {});
  // The defaults of a new button.
  void Init();

  // Switches a switchable button, queues OnChange, then runs OnButtonClick
  // at once and ends the window's run with ClickModalValue when that is set,
  // else queues OnButtonClick.
  virtual void Click(const ZVector2DT<int>& position);
  virtual void Push(const ZVector2DT<int>& position);
  virtual void Unpush(const ZVector2DT<int>& position);
  virtual void PushKey(const ZVector2DT<int>& position);
  // Clicks at the key's position.
  virtual void UnpushKey(const ZVector2DT<int>& position);

  // A default button of its window: bold, and offered the keys nobody
  // consumed.
  void SetDefault();
  bool IsSwitched() const {
    return ValueStorage ? *ValueStorage == SwitchedValue : Switched.Get() != 0;
  }

  void InitializeControl() override;
  ZControlState::Set GetControlState() const override;
  // Return goes down and comes up on the button: a click.
  int Event(const ZSystemEventParams& event) override;
  // The same for a default button offered an unconsumed key.
  int PostEvent(const ZSystemEventParams& event) override;

  ZModalValue ClickModalValue = ZModalNone;
  ZContent SwitchedContent;
  ZContent SecondaryContent;
  ZContent AdaptiveContent;
  ZTypeStorage<char, char> Switched;
  ZTypeStorage<char, char> ShowSecondary;
  int32* ValueStorage = nullptr;  // borrowed
  int32 SwitchedValue = 0;
  int32 UnswitchedValue = -1;
  ZButton* NextInGroup = nullptr;  // borrowed
  ZEvent<ZOnClickParams> OnButtonClick;
  uint8 PushedAlpha = 255;
  uint8 BackgroundAlpha = 255;
  uint16 ButtonFlags = ClickSwitches;

private:
  int HandleReturn(const ZSystemEventParams& event);
};

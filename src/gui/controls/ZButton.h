#pragma once
// ZButton: the push button, also switch buttons (alone or in a group that
// shares one value) and the modal buttons of dialogs (a click ends the
// window's run with ClickModalValue). ZRepeaterButton repeats its click
// while held, faster and faster. User-interface thread; the content setters
// take the control's lock because painting measures contents under it.
#include "gui/ZControlContent.h"
#include "gui/ZTimer.h"
#include "gui/values/ZTypeStorage.h"

class ZButton : public ZControlWithForwardGenerateDocCallback<ZControlContent> {
public:
  enum : uint16 {
    ShowSwitchedContent = 1 << 0,
    PushedByMouse = 1 << 1,
    PushedByKey = 1 << 2,
    IdleTint = 1 << 3,
    Switchable = 1 << 4,
    ClickSwitches = 1 << 5,
    Unswitchable = 1 << 6,
    UseAdaptiveContent = 1 << 7,
    ButtonColored = 1 << 8,
    StrongFill = 1 << 9,
    Default = 1 << 10
  };
  struct Preset {
    enum Enum : int32 { Ok = 0, Cancel, Close, Yes, No, Process };
  };

  // Shows content (sharing its record); handler, when bound, hears every
  // click. Throws std::bad_alloc only.
  ZButton(ZControl& parent, const ZStringT<60>& id, const ZContent& content = ZContent(),
          ZEvent<ZOnClickParams>::Handler handler = {});
  // A switch button whose state lives in *switched (in the button when
  // null).
  ZButton(ZControl& parent, const ZStringT<60>& id, const ZContent& content, char* switched);
  // One of the standard dialog buttons; at least 24 units high.
  ZButton(ZControl& parent, const ZStringT<60>& id, Preset::Enum preset);
  // The defaults of a new button.
  void Init();

  // Switches a switchable button, queues OnChange, then runs OnButtonClick
  // at once and ends the window's run with ClickModalValue when that is set,
  // else queues OnButtonClick.
  virtual void Click(const ZVector2DT<int>& position);
  // False takes the press back.
  virtual bool Push(const ZVector2DT<int>& position);
  // Clicks when position (window coordinates) lies on the client area.
  virtual void Unpush(const ZVector2DT<int>& position);
  virtual void PushKey(const ZVector2DT<int>& position);
  // Clicks at the key's position.
  virtual void UnpushKey(const ZVector2DT<int>& position);

  // A group button selects itself (or, unswitchable and selected, stores
  // the unswitched value) whatever the argument; a stand-alone one stores it.
  void SetSwitched(char switched);
  void SetSwitchedValue(int32 value);
  void SetUnswitchedValue(int32 value);
  // Makes the button a member of the group sharing *storage (none: null).
  void SetValueStorage(int32* storage);
  void SetShowBackground(char show);
  void SetSwitchedContent(const ZContent& content);
  void SetSecondaryContent(const ZContent& content);
  void SetAdaptiveContent(const ZContent& content);
  void DisableSwitchedContent();
  // The secondary content becomes a copy of the main one in colour.
  void SetSecondaryContentColor(ZStdColor::Enum colour);

  // A default button of its window: bold, and offered the keys nobody
  // consumed.
  void SetDefault();
  bool IsSwitched() const {
    return ValueStorage ? *ValueStorage == SwitchedValue : Switched.Get() != 0;
  }

  void LoadDefinition(ZXmlItem& item) override;
  void InitializeControl() override;
  ZControlState::Set GetControlState() const override;
  bool PaintBackground(ZDrawer& drawer) override;
  // Return goes down and comes up on the button: a click.
  int Event(const ZSystemEventParams& event) override;
  // The same for a default button offered an unconsumed key.
  int PostEvent(const ZSystemEventParams& event) override;
  int GetCursor(ZVector2DT<int> pos, ZCursor** cursor) override;
  bool SaveState(ZXmlItem& item) override;
  void LoadState(ZXmlItem& item) override;
  // Gives the content a record of its own, centred both ways.
  void InitContent(ZContent& content) override;
  // The adaptive content when it fits size, the secondary one while shown,
  // the switched one while switched, else the main content.
  ZContent GetContent(ZDrawer* drawer, const ZVector2DT<int>& size) override;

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
  // The self-painted fill of a button without background: the explicit
  // colour while its alpha is above 0, else the standard one (-1: shape).
  ZStdColor::Enum FillStdColor = ZStdColor::Enum(-1);
  ZColor FillColor = ZColor(255, 255, 255, 0);
  ZEvent<ZOnClickParams> OnButtonClick;
  // Strength of the fill while pressed; 255 also ties Inverted to the
  // pressed state.
  uint8 PushedAlpha = 255;
  // Overall opacity of the fill (0: none).
  uint8 BackgroundAlpha = 255;
  // Below 128: Inverted becomes bit 0 of this exclusive-or the style's
  // inversion.
  uint8 InversionMode = 255;
  uint16 ButtonFlags = ClickSwitches;

protected:
  // Whether the initialisation running now is the button's own refresh,
  // which keeps the press (pushed flags, a repeater's timer).
  bool IsRefreshing() const { return mRefreshing; }

private:
  // The switching rule shared by clicks, SetSwitched, definitions and state:
  // toggle asks a stand-alone button to negate its state.
  void ApplySwitch(bool toggle, char value);
  // The refresh step after the pushed state changed: ZControl::Initialize.
  void Refresh();
  void PaintFill(ZDrawer& drawer);
  bool mPreset = false;
  bool mRefreshing = false;
};

// A button that clicks on press and again while held: first after
// FirstDelay ms, then each interval 0.9 times the last, down to
// MinimalInterval ms. Release clicks nothing.
class ZRepeaterButton : public ZButton, public ZTimer {
public:
  using ZButton::ZButton;
  ~ZRepeaterButton() override { ZTimer::Stop(); }

  void InitializeControl() override;
  bool Push(const ZVector2DT<int>& position) override;
  void Unpush(const ZVector2DT<int>& position) override;
  void PushKey(const ZVector2DT<int>& position) override;
  void UnpushKey(const ZVector2DT<int>& position) override;
  void OnTimer() override;

  int32 Interval = 500;
  int32 MinimalInterval = 40;
  int32 FirstDelay = 500;

private:
  void StartRepeating(const ZVector2DT<int>& position);
};

#pragma once
// ZControl: the base of every window and widget. The widget toolkit fills it
// in; so far it carries what parameters bind to: the change event, the
// system (mouse and keyboard) event, the re-read handler, the enabled and
// visible states and the tag set. Controls live on the user-interface
// thread.
#include "core/ZEvent.h"
#include "core/ZString.h"
#include "core/ZTagSet.h"
#include "gui/ZControlState.h"
#include "gui/style/ZStyle.h"

class ZControl;

// One mouse or keyboard event of a control. A handler that sets Type to
// Consumed takes the event.
struct ZSystemEventParams {
  enum : int32 { Consumed = -1, LeftButtonDown = 0, LeftButtonUp = 3, RightButtonUp = 4 };
  enum : int32 { ModifierCommand = 1 << 4, ModifierOption = 1 << 5, ModifierShift = 1 << 6 };

  ZControl* Control = nullptr;
  int32 Type = 0;
  int32 Modifiers = 0;
};

// A system event passed on to handlers: sender and extra word as in
// ZOnNotifyParams, and the event itself (handlers may consume it).
struct ZOnSystemEventParams : ZEventParams {
  ZControl* Control = nullptr;
  intptr_t Data = 0;
  ZSystemEventParams* Event = nullptr;

  ZOnSystemEventParams() = default;
  ZOnSystemEventParams(ZControl* control, ZSystemEventParams* event, intptr_t data = 0)
      : Control(control), Data(data), Event(event) {}
  bool operator==(const ZOnSystemEventParams&) const = default;
};

class ZControl : public ZEventTarget {
public:
  // Tag under which an editor control keeps the parameter it edits.
  static constexpr int32 ParameterTag = ZFourCC("PARA");

  // --- Help windows
  // The text every help window begins with: the tag-set definitions of the
  // help mark-up (name, shortcut, control, value, reference, symbol,
  // example, range, module). The styled-text subsystem fills it in; empty
  // until then.
  static inline ZStringT<60> HelpInfoTemplate;

  ~ZControl() override = default;

  // Raised (queued on the global processor) when the user changed the
  // control's value.
  ZEvent<ZOnNotifyParams> OnChange;
  // Raised at once for the control's mouse and keyboard events.
  ZEvent<ZOnSystemEventParams> OnSystemEvent;
  ZTagSet<8> Tags;

  // Queues one run of OnChange on the global processor with this control as
  // sender (every call queues one; nothing is merged). Any thread.
  void ExecuteOnChange() { OnChange.Execute(ZEventProcessor::Global, ZOnNotifyParams(this)); }

  // Handler that re-reads the shown value.
  void OnPerformActualise(ZOnNotifyParams&) { Actualise(); }
  virtual void Actualise() {}

  void SetEnabled(char enabled) {
    Enabled = enabled != 0;
    Invalidate();
  }
  void SetVisible(char visible) {
    Visible = visible != 0;
    Invalidate();
  }
  bool IsEnabled() const { return Enabled; }
  bool IsVisible() const { return Visible; }
  // Marks the control for repainting.
  virtual void Invalidate() {}
  // Lays the control out (its children first); the widget toolkit fills
  // these in.
  virtual void DetectMinimalSize() {}
  virtual void Initialize() {}

  // The state set the style is asked with while the control paints.
  virtual ZControlState::Set GetControlState() const {
    return ZControlState::Set(Enabled ? uint8(ZControlState::Enabled) : uint8(0));
  }
  // The control's standard font, which a drawer's GetFont(-1) asks for.
  void SetFont(ZStdFont::Enum font) { StdFont = font; }
  ZStdFont::Enum GetStdFont() const { return StdFont; }

protected:
  ZControl() = default;

private:
  bool Enabled = true;
  bool Visible = true;
  ZStdFont::Enum StdFont = ZStdFont::Normal;
};

#pragma once
// Small pieces every host adapter uses alike (header only; each adapter
// target includes it): a tried lock, the resize nesting guard, the reset
// transport record, the editor's size as hosts see it, the window-pixel
// to host-point conversion, the check of a host's parent handle and the
// host's idle.
#include <cmath>
#include <cstdint>

#include "appkit/NSApplication.h"

#include "core/ZLock.h"
#include "core/ZModule.h"
#include "graphics/ZVector2D.h"
#include "gui/ZControl.h"
#include "gui/ZKeyDelivery.h"
#include "gui/ZWindowSystem.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZAudioPluginBase.h"

// Enters the module named by the 8-bit name (each byte one unit; found or
// created) and gives the creation parameters of a plug-in of it.
inline ZPluginCreateParams ZHostCreateParams(const char* name, const char* text) {
  const ZStringT<60> id(name ? name : "");
  ZDLLEXPORTENTER(id);
  ZPluginCreateParams params;
  params.Module = ZGetModuleByID(id);
  params.Name = id;
  params.Text = ZStringT<60>(text ? text : "");
  return params;
}

// Runs body while a try of the lock succeeds; false when it was busy (the
// body did not run). Never waits.
template <class Body>
bool ZHostTryLocked(ZSynchronizer& lock, Body&& body) {
  if (!lock.Enter(false, 1, false)) return false;
  struct Leave {
    ZSynchronizer& Lock;
    ~Leave() { Lock.Exit(1); }
  } leave{lock};
  body();
  return true;
}

// The plug-in reporting one of its parameters to the host on this thread:
// a kit or host that calls the value straight back (VST 2's
// setParameterAutomated, an AAX host's update) echoes what the plug-in
// holds already, and the echo must not take it (VST 2 rounds it to a
// float). Only this thread's echo of this parameter is told apart: a host's
// value from any other call applies, whatever the plug-in reports
// meanwhile. Any thread; never waits.
class ZHostEchoScope {
public:
  ZHostEchoScope(const void* adapter, int parameter) : mOuter(sCurrent) { sCurrent = {adapter, parameter}; }
  ~ZHostEchoScope() { sCurrent = mOuter; }
  ZHostEchoScope(const ZHostEchoScope&) = delete;
  ZHostEchoScope& operator=(const ZHostEchoScope&) = delete;
  static bool IsEcho(const void* adapter, int parameter) {
    return sCurrent.Adapter == adapter && sCurrent.Parameter == parameter;
  }

private:
  struct Report {
    const void* Adapter;
    int Parameter;
  };
  static inline thread_local Report sCurrent{nullptr, -1};
  Report mOuter;
};

// Raises a resize nesting counter for a scope unless it is above 0
// already; lowers it again, never below 0, also when an exception passes.
struct ZHostResizeGuard {
  int32_t& Counter;
  bool Raised;
  explicit ZHostResizeGuard(int32_t& counter) : Counter(counter), Raised(counter <= 0) {
    if (Raised) ++Counter;
  }
  ~ZHostResizeGuard() {
    if (Raised && --Counter < 0) Counter = 0;
  }
  ZHostResizeGuard(const ZHostResizeGuard&) = delete;
  ZHostResizeGuard& operator=(const ZHostResizeGuard&) = delete;
};

// The values a block's transport starts from: nothing known, 4/4, the
// playing, jump and change bits clear.
inline void ZHostResetTransport(ZMIDIState& t) {
  t.Tempo = -1.0;
  t.SongPosition = -1.0;
  t.BarStart = -1.0;
  t.SamplePosition = -1;
  t.Numerator = 4;
  t.Denominator = 4;
  t.CycleStart = -1.0;
  t.CycleEnd = -1.0;
  t.Flags &= ~uint32(ZMIDIState::Playing | ZMIDIState::PositionJumped | ZMIDIState::TransportChanged);
}

// The editor window's size in pixels as hosts are told it: while collapsed
// the wider of both widths and the collapsed height.
template <class Window>
ZVector2DT<int> ZHostEditorSize(const Window& window) {
  ZVector2DT<int> size(window.Size.x, window.Size.y);
  if (window.Collapsed.Get()) {
    if (window.CollapsedSize.x > size.x) size.x = window.CollapsedSize.x;
    size.y = window.CollapsedSize.y;
  }
  return size;
}

// Window pixels in host units at a DPI factor: times the factor's
// reciprocal, to nearest (ties to even), saturated.
inline int ZHostPoints(int pixels, double factor) {
  const double units = std::nearbyint(double(pixels) * (1.0 / factor));
  return units >= 2147483647.0 ? 2147483647 : units <= -2147483648.0 ? -2147483647 - 1 : int(units);
}

// Window pixels per host unit for the editor's window: 1 where hosts count
// pixels (X11), else the window's DPI factor (points).
inline double ZHostUnitFactor(const ZControl& window) {
  if (ZWindowSystem::HostUnitsArePixels && ZWindowSystem::HostUnitsArePixels()) return 1.0;
  return window.DPIFactor > 0.0 ? window.DPIFactor : 1.0;
}

// A host's main-thread idle call (VST 2 effIdle and effEditIdle, VST 3
// run-loop timers): the window system's part (X11 events and painting),
// then what is due on the module's own main loop, which no host runs: the
// framework's tick and every ZTimer, the facade's latency timer among them.
// At most 64 of those per call, so a busy loop never holds the host; never
// waits. Main thread; may allocate; throws what a timer throws.
inline void ZHostRunIdle() {
  if (ZWindowSystem* system = ZControl::GetWindowSystem()) system->RunHostIdle();
  NSApplication::sharedApplication()->runDue(64);
}

// Shows the plug-in's editor window (made already) in a host's parent
// view: its system window, the parent, displayed, sized
// (ActualisePluginWindowSize with keepMinimum) and shown. A template, so
// that only its users need the window's type. Main thread; may allocate;
// throws what the window system throws.
template <class Plugin>
void ZHostShowEditorIn(Plugin& plugin, void* parent, char keepMinimum) {
  auto* window = plugin.GetEditorWindow();
  plugin.CreatePluginSystemWindow(0);
  window->SetSystemParent(parent, nullptr);
  plugin.SetPluginWindowDisplayed(true);
  plugin.ActualisePluginWindowSize(keepMinimum);
  window->Show();
}

// Whether editors go into X11 windows a host hands over (the X11 peer is
// in and not told to stay off-screen).
inline bool ZHostX11Editors() { return ZWindowSystem::HostUnitsArePixels && ZWindowSystem::HostUnitsArePixels(); }

// A wheel turn a host forwards (VST 3 onWheel: notches, up positive) to the
// editor's control under the pointer; true when a control took it.
inline bool ZHostDeliverWheel(ZControl& window, float notches) {
  ZWindowSystem* system = ZControl::GetWindowSystem();
  const double delta = std::nearbyint(double(notches) * ZSystemEventParams::WheelStep);
  if (!system || !std::isfinite(delta) || delta == 0 || std::fabs(delta) > 1e6) return false;
  ZSystemEventParams record;
  record.control = &window;
  record.type = ZSystemEventParams::MouseWheel;
  record.position = system->GetWindowMouseCursorPos(window);
  record.flags = uint8(system->GetButtons());
  record.wheelDelta = int32_t(delta);
  return window.EventDispatcher(record) != 0;
}

// Whether an editor may take the host's parent handle: none, or one of the
// window system's own views. A handle of another window system (an X11
// window number, say) is refused, never dereferenced. Without a window
// system (headless) the handle is only kept, so any is taken.
inline bool ZHostParentUsable(void* parent) {
  if (!parent) return true;
  ZWindowSystem* system = ZControl::GetWindowSystem();
  return !system || system->IsSystemView(parent);
}

// A key a host forwards (VST 2 effEditKeyDown/KeyUp, VST 3 onKeyDown/
// onKeyUp: both number their virtual keys and modifier bits alike) into the
// editor's control tree; true when a control took it. Modifier keys alone
// and keys the tree has no code for are not delivered.
inline bool ZHostDeliverKey(ZControl& window, bool down, int32_t character, int virtualKey, int modifiers) {
  using E = ZSystemEventParams;
  static constexpr int32_t Codes[] = {0,
                                      E::KeyBackspace, E::KeyTab, 0, E::KeyReturn, 0, E::KeyEscape, E::KeySpace,
                                      E::KeyPageDown, E::KeyEnd, E::KeyHome, E::KeyArrowLeft, E::KeyArrowUp,
                                      E::KeyArrowRight, E::KeyArrowDown, E::KeyPageUp, E::KeyPageDown, 0,
                                      E::KeyPrint, E::KeyReturn, E::KeyPrint, E::KeyInsert, E::KeyDelete,
                                      E::KeyHelp};
  static constexpr char16_t PadCharacters[] = u"0123456789*+,-./";
  int32_t key = 0;
  char16_t typed = 0;
  bool characterFirst = false;
  if (virtualKey > 0 && virtualKey < int(sizeof(Codes) / sizeof(Codes[0]))) {
    key = Codes[virtualKey];
    characterFirst = virtualKey == 2 || virtualKey == 4 || virtualKey == 7 || virtualKey == 19;
    typed = virtualKey == 2 ? u'\t' : virtualKey == 7 ? u' ' : characterFirst ? u'\r' : 0;
  } else if (virtualKey >= 24 && virtualKey <= 39) {
    static constexpr int32_t Pad[] = {E::KeyPad0,        E::KeyPad0 + 1,  E::KeyPad0 + 2,     E::KeyPad0 + 3,
                                      E::KeyPad0 + 4,    E::KeyPad0 + 5,  E::KeyPad0 + 6,     E::KeyPad0 + 7,
                                      E::KeyPad0 + 8,    E::KeyPad0 + 9,  E::KeyPadMultiply,  E::KeyPadPlus,
                                      0,                 E::KeyPadMinus,  E::KeyPadDecimal,   E::KeyPadDivide};
    key = Pad[virtualKey - 24];
    typed = PadCharacters[virtualKey - 24];
    characterFirst = true;
  } else if (virtualKey >= 40 && virtualKey <= 51) {
    key = E::KeyF1 + (virtualKey - 40);
  } else if (virtualKey == 57) {
    typed = u'=';
  } else if (virtualKey == 0 && character > 0 && character < 0xFFFF) {
    typed = char16_t(character);
  }
  if (key == 0 && typed) {
    key = typed >= u'a' && typed <= u'z' ? int32_t(typed - u'a' + u'A') : int32_t(typed);
    characterFirst = true;
  }
  if (key == 0) return false;
  int flags = 0;
  if (modifiers & 1) flags |= E::ModifierShift;
  if (modifiers & 2) flags |= E::ModifierOption;
  if (modifiers & (4 | 8)) flags |= E::ModifierCommand;
  return ZDeliverKey(window, down ? E::KeyDown : E::KeyUp, key, typed, characterFirst, uint8(flags),
                     ZVector2DT<int>(0, 0));
}

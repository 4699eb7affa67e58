#pragma once
// Small pieces every host adapter uses alike (header only; each adapter
// target includes it): a tried lock, the resize nesting guard, the reset
// transport record, the editor's size as hosts see it, the window-pixel
// to host-point conversion and the check of a host's parent handle.
#include <cmath>
#include <cstdint>

#include "core/ZLock.h"
#include "core/ZModule.h"
#include "graphics/ZVector2D.h"
#include "gui/ZControl.h"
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

// Whether an editor may take the host's parent handle: none, or one of the
// window system's own views. A handle of another window system (an X11
// window number, say) is refused, never dereferenced. Without a window
// system (headless) the handle is only kept, so any is taken.
inline bool ZHostParentUsable(void* parent) {
  if (!parent) return true;
  ZWindowSystem* system = ZControl::GetWindowSystem();
  return !system || system->IsSystemView(parent);
}

#pragma once
// The host's side of an editor in a real X11 window, as Linux hosts (Ardour,
// Carla) open one: a top-level window of the host's own connection handed
// to the editor by its number, sized from the editor's rectangle, its
// events pumped with the editor's idle between them. Input reaches the
// editor through the server (XTest), its picture is read back from the
// server (XGetImage). Host main thread only.
#include <functional>
#include <string>
#include <vector>

#include "ZHostEditorPicture.h"

namespace vhost {

class X11HostWindow {
public:
  // Idle: what the host runs between its events (the format's editor idle).
  explicit X11HostWindow(std::function<void()> idle) : Idle(std::move(idle)) {}
  ~X11HostWindow();
  X11HostWindow(const X11HostWindow&) = delete;
  X11HostWindow& operator=(const X11HostWindow&) = delete;

  // Opens the display (DISPLAY) and a mapped top-level window (at least
  // 1 x 1); false with a reason.
  bool Open(int width, int height, std::string& error);
  // The window's number, as a host hands it to an editor.
  void* Handle() const;
  void Resize(int width, int height);
  // The host's loop for a while: its events, the editor's idle, the shared
  // run loop's timers.
  void Pump(double seconds);
  // The input, each piece followed by the loop, then the window's picture
  // (width x height from its top-left corner); false when the editor's
  // window inside it stays unmapped.
  bool Capture(const std::vector<Gesture>& input, int width, int height, Picture& picture, std::string& error);

private:
  void Move(int x, int y);
  void Button(unsigned button, bool down);
  std::function<void()> Idle;
  void* DisplayHandle = nullptr;
  unsigned long Window = 0;
  // The editor's windows told they are embedded (XEmbed).
  std::vector<unsigned long> Told;
};

// What the host was told of edits while the input ran, one (parameter,
// kind: 0 begin, 1 change, 2 end) per call in order: "host edits: E
// edited, B out of order" (B counts parameters whose changes did not lie
// between one begin and its end).
std::string EditReport(const std::vector<std::pair<long, int>>& calls);

// Sets the display's Xft.dpi for the scale (1 to 4) on the root window,
// where an editor opened afterwards reads it; false without a display.
bool SetX11Scale(double scale);

}  // namespace vhost

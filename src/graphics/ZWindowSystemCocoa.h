#pragma once
// ZWindowSystemCocoa: the window-system services the host views ask for.
// Headless until the window system is built: a window's DPI factor is its
// own field (tests set it), the screen is a settable rectangle, and the
// style's resize factor comes through a hook the style system installs
// (1 until then). User-interface thread; nothing allocates or throws.
#include "graphics/ZRect.h"
#include "gui/ZControl.h"

class ZWindowSystemCocoa {
public:
  // Window pixels per host view unit for the window's screen.
  static double GetDPIFactor(const ZControl& window) { return window.DPIFactor > 0.0 ? window.DPIFactor : 1.0; }
  // The main screen (inclusive pixels).
  static ZRectT<int> GetScreenRect() { return Screen; }
  static inline ZRectT<int> Screen{0, 0, 2559, 1439};

  // The size factor of the style painting the window.
  using ResizeFactorHook = double (*)(ZControl& window);
  static inline ResizeFactorHook ResizeFactor = nullptr;
  static double GetResizeFactor(ZControl& window) { return ResizeFactor ? ResizeFactor(window) : 1.0; }
};

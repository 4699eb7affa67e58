#pragma once
// ZRenderer: what a window's control tree paints through: it records
// invalid rectangles and paints one control at a time. The window owns its
// renderer. User-interface thread.
#include "graphics/ZRect.h"

class ZControl;
class ZDrawer;
class ZWindowsModule;

class ZRenderer {
public:
  virtual ~ZRenderer() = default;
  virtual void Initialize(ZWindowsModule& module) { Module = &module; }
  virtual void InitControl(ZControl&) {}
  virtual bool InvalidateControl(ZControl& control, const ZRectT<int>& rect) = 0;
  virtual void PaintControl(ZControl& control, const ZRectT<int>& rect) = 0;
  virtual ZDrawer* GetControlDrawer(ZControl& control) = 0;
  virtual void ReleaseControlDrawer(ZControl& control, ZDrawer& drawer) = 0;
  virtual void HideControl(ZControl&) {}
  virtual void DestroyControl(ZControl&) {}

  ZWindowsModule* Module = nullptr;
};

// The renderer of a system window: rectangles are recorded on the control
// and, with Forward, on the window as well; each control paints through a
// drawer that wraps the window system's drawer of the window. Callers hold
// the painting lock around InvalidateControl.
class ZRenderer_ToWindow : public ZRenderer {
public:
  // True when the control's rectangle was not already pending.
  bool InvalidateControl(ZControl& control, const ZRectT<int>& rect) override;
  // Background, then (unless collapsed) content, clipped to rect (control
  // coordinates). A control of type "empty" paints nothing.
  void PaintControl(ZControl& control, const ZRectT<int>& rect) override;
  ~ZRenderer_ToWindow() override;
  // A drawer for measuring only (no target); release it with
  // ReleaseControlDrawer. Measuring asks for one per control, so one
  // drawer is kept and made anew for each request while it is free.
  ZDrawer* GetControlDrawer(ZControl& control) override;
  void ReleaseControlDrawer(ZControl& control, ZDrawer& drawer) override;

  bool Forward = true;

private:
  // Storage of the kept drawer (a style's drawer) and whether it is lent.
  void* Spare = nullptr;
  bool SpareLent = false;
};

#pragma once
// The drawer a control measures its contents with outside painting.
// User-interface thread.
#include "graphics/ZDrawerUsingStyle.h"
#include "gui/ZControl.h"
#include "gui/ZRenderer.h"

// Runs body with a drawer that measures for control: the window's rendering
// drawer when it has one (handed back afterwards, also when body throws),
// else one over the window's style, else a plain drawer.
template <class Body>
void ZWithControlMeasuringDrawer(ZControl& control, Body&& body) {
  if (control.Window && control.Window->Renderer) {
    ZRenderer& renderer = *control.Window->Renderer;
    ZDrawer* drawer = renderer.GetControlDrawer(control);
    try {
      body(*drawer);
    } catch (...) {
      renderer.ReleaseControlDrawer(control, *drawer);
      throw;
    }
    renderer.ReleaseControlDrawer(control, *drawer);
    return;
  }
  ZStyle* style = control.GetWindowStyle();
  if (!style) {
    ZDrawer plain;
    body(plain);
    return;
  }
  ZDrawerUsingStyle<ZDrawer> drawer(&control, control.GetControlState(), style);
  drawer.TextShadowAlpha = control.TextShadow ? style->GetTextShadowAlpha(control) : 0;
  body(drawer);
}

// The custom editor's layout pass, sizing and painting: definition pixels
// scaled by the window width over the background width (by the heights when
// a wider window would cut the picture's bottom off).
#include <algorithm>
#include <cstdint>

#include "editor/ZCustomEditor.h"
#include "graphics/ZDrawer.h"
#include "gui/style/ZStyle.h"
#include "plugin/ZParameterBool.h"

namespace {

// Opacity of the black laid over the background while the plug-in is
// bypassed: about half the brightness goes.
constexpr unsigned char BypassDimAlpha = 128;

int ZSaturatedInt(int64_t value) {
  return int(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

double ZResizeFactorOf(ZControl& window) {
  ZStyle* style = window.GetWindowStyle();
  if (style) style = style->GetStyleForWindow(window);
  const double r = style ? style->GetResizeFactor() : 1.0;
  return r > 0 ? r : 1.0;
}

}  // namespace

ZVector2DT<int> ZAudioPlugin::ZCustomEditor::GetBackgroundSize() const {
  if (Background.Members.empty()) return ZVector2DT<int>(0, 0);
  return Background.Members.back()->Bitmap.Size;
}

ZVector2DT<int> ZAudioPlugin::ZCustomEditor::GetDefaultSize() const {
  const ZVector2DT<int> b = GetBackgroundSize();
  return ZVector2DT<int>(ZCustomRound(b.x * BaseScale.x), ZCustomRound(b.y * BaseScale.y));
}

ZVector2DT<int> ZAudioPlugin::ZCustomEditor::ModifyResize(ZVector2DT<int> size) {
  const ZVector2DT<int> b = GetBackgroundSize();
  if (b.x <= 0 || b.y <= 0) return size;
  if (b.x < b.y) return ZVector2DT<int>(ZSaturatedInt(int64_t(b.x) * size.y / b.y), size.y);
  return ZVector2DT<int>(size.x, ZSaturatedInt(int64_t(b.y) * size.x / b.x));
}

int ZAudioPlugin::ZCustomEditor::GetCurrentResizingBorderSize() const {
  return ZCustomRound(ResizingBorderSize * CurrentScale.x);
}

double ZAudioPlugin::ZCustomEditor::GetZoomForOwnedWindows() {
  ZWindowSystem* system = GetWindowSystem();
  const double dpi = system ? system->GetDPIFactor(*this) : 1.0;
  const double zoom = dpi > 0 && CurrentScale.x > 0 ? CurrentScale.x / (DefaultScalePerDPI * dpi) : 1.0;
  return OwnerZoom * zoom;
}

void ZAudioPlugin::ZCustomEditor::SizeOnFirstLoad() {
  const ZVector2DT<int> defaults = GetDefaultSize();
  ZVector2DT<int> size = defaults;
  const ZVector2DT<int> stored = Plugin->GetStoredEditorSize();
  // A stored size comes from a host's state: any empty side opens at the
  // default size.
  if (stored.x > 0 && stored.y > 0) {
    const ZVector2DT<int> screen = GetScreenSizeDPI();
    ZVector2DT<int> clamped(std::min(stored.x, screen.x), std::min(stored.y, screen.y));
    clamped = ModifyResize(clamped);
    Plugin->SetStoredEditorSize(clamped);
    const double r = ZResizeFactorOf(*this);
    size = ZVector2DT<int>(ZCustomRound(clamped.x * r), ZCustomRound(clamped.y * r));
  }
  SetConstantSize(size);
  ResizableX = ResizableY = true;
  MinSize = ZVector2DT<int>(defaults.x / 2, defaults.y / 2);
}

void ZAudioPlugin::ZCustomEditor::InitializeControl() {
  ZVector2DT<int> size = GetEffectiveSize();
  const double r = ZResizeFactorOf(*this);
  Plugin->SetStoredEditorSize(ZVector2DT<int>(ZCustomRound(size.x / r), ZCustomRound(size.y / r)));
  if (!Plugin->IsEditorResizable() && !Background.Members.empty()) {
    SetConstantSize(GetDefaultSize());
    size.x = GetDefaultSize().x;
  }
  ZControl::InitializeControl();
  const ZVector2DT<int> now = GetEffectiveSize();
  BackgroundOrigin = ZVector2DT<int>(0, 0);
  BackgroundFar = ZVector2DT<int>(now.x - 1, now.y - 1);
  const ZVector2DT<int> b = GetBackgroundSize();
  double s = b.x > 0 ? double(size.x) / b.x : 1.0;
  // A host may give a wider shape than the picture's (one that keeps a
  // minimal width of its own): laid out by the height instead, the picture
  // at the left and the rest filled, so that no control is cut off.
  if (b.x > 0 && b.y > 0 && now.y > 0 && int64_t(b.y) * size.x / b.x > now.y) {
    s = double(now.y) / b.y;
    BackgroundFar.x = std::min(now.x, std::max(1, ZCustomRound(b.x * s))) - 1;
  }
  CurrentScale = ZVector2DT<double>(s, s);
  for (ZPlacedControl& placed : PlacedControls) {
    const ZRectT<int>& d = placed.Rect;
    placed.Control->Pos = ZVector2DT<int>(BackgroundOrigin.x + ZCustomRound(d.left * s),
                                          BackgroundOrigin.y + ZCustomRound(d.top * s));
    placed.Control->SetConstantSize(ZVector2DT<int>(ZCustomRound((int64_t(d.right) - d.left + 1) * s),
                                                    ZCustomRound((int64_t(d.bottom) - d.top + 1) * s)));
    if (placed.GuiScale) *placed.GuiScale = ZVector2DT<double>(s, s);
  }
}

void ZAudioPlugin::ZCustomEditor::Paint(ZDrawer& drawer) {
  const ZVector2DT<int> size = GetEffectiveSize();
  const ZRectT<int> window(0, 0, size.x - 1, size.y - 1);
  if (Background.Members.empty()) {
    drawer.FillRectangle(window, ZColor(0, 0, 0, 0xFF), ZColorOp::AlphaBlend);
    return;
  }
  const ZRectT<int> r(BackgroundOrigin.x, BackgroundOrigin.y, BackgroundFar.x, BackgroundFar.y);
  const int rw = r.right - r.left + 1, rh = r.bottom - r.top + 1;
  bool filled = false;
  if (BottomColor.A != 0 && BottomStretch == 0 && (rw < size.x || rh < size.y)) {
    drawer.FillRectangle(window, BottomColor, ZColorOp::AlphaBlend);
    filled = true;
  } else if (rw < size.x) {
    // Beside a picture laid out by the height: the bottom colour, or black.
    drawer.FillRectangle(ZRectT<int>(r.right + 1, 0, size.x - 1, size.y - 1),
                         BottomColor.A != 0 ? BottomColor : ZColor(0, 0, 0, 0xFF), ZColorOp::AlphaBlend);
  }
  if (rw <= 0 || rh <= 0) return;
  ZBitmap* variant = Background.GetBitmap(rw, 1);
  if (!variant || variant->GetWidth() <= 0 || variant->GetHeight() <= 0) return;
  const int H = GetBackgroundSize().y;
  const int rows = BottomStretch == 0 ? 0 : std::max(1, int(int64_t(BottomStretch) * variant->GetHeight() / std::max(1, H)));
  if (filled)
    drawer.StretchBlt(r, *variant, ZRectT<int>(0, 0, variant->GetWidth() - 1, variant->GetHeight() - 1), 255,
                      ZColorOp::Copy);
  else
    drawer.StretchBltBottomStretch(r, *variant, rows, BottomColor, 255, ZColorOp::Copy);
  // Bypassed, the face dims, so that the state shows from across the room.
  ZParameterBool* bypass = Plugin->GetBypassParameter();
  if (bypass && bypass->IsOn()) drawer.FillRectangle(r, ZColor(0, 0, 0, BypassDimAlpha), ZColorOp::AlphaBlend);
}

#pragma once
// ZGraph: one layer of a graph editor (a curve, a set of lines, a point
// field). The editor owns the list, asks each graph for its range and
// colour, forwards zoom changes, events and painting, and stores their
// state. Graphs live on the user-interface thread; nothing here waits or
// throws, and only the text forms allocate.
#include "core/ZTypes.h"
#include "graphics/ZColor.h"
#include "graphics/ZDrawer.h"
#include "graphics/ZRect.h"
#include "graphics/ZVector2D.h"
#include "gui/presets/ZPresetBase.h"
#include "gui/style/ZStyle.h"

class ZGraphEditor;
class ZXmlItem;
struct ZSystemEventParams;

class ZGraph : public ZPresetBase {
public:
  // Graph flags.
  enum : uint8 {
    Shown = 0x02,        // painted and asked for events
    FollowZoomX = 0x20,  // the horizontal range follows the editor's zoom
    FollowZoomY = 0x40,  // the vertical range follows the editor's zoom
  };

  ~ZGraph() override = default;

  // The colour the graph paints with. With an own colour (alpha not 0): its
  // RGB, alpha ((clamp(Alpha x own alpha) + 1) x style alpha) / 256; else
  // the style colour with alpha clamp(Alpha x its alpha). Never below 1.
  virtual ZColor GetColorValue(ZGraphEditor& editor, ZDrawer& drawer) {
    (void)editor;
    return ColorFrom(drawer.GetColor(StdColor));
  }
  // The data range the graph covers, in its own units.
  virtual void GetRange(double& minX, double& maxX, double& minY, double& maxY) {
    minX = 0;
    maxX = 1;
    minY = 0;
    maxY = 1;
  }
  virtual void Paint(ZGraphEditor& editor, ZDrawer& drawer) {
    (void)editor;
    (void)drawer;
  }
  // The editor's rectangle that holds what the graph painted and will
  // paint; false: the whole field.
  virtual bool GetRepaintRect(ZGraphEditor& editor, ZRectT<int>& rect) {
    (void)editor;
    (void)rect;
    return false;
  }
  virtual ZVector2DT<int> GetMinClientSize(ZGraphEditor& editor) {
    (void)editor;
    return ZVector2DT<int>(0, 0);
  }
  // True when the graph handled the mouse or keyboard event.
  virtual bool Event(ZGraphEditor& editor, ZSystemEventParams& params) {
    (void)editor;
    (void)params;
    return false;
  }
  // The cursor the graph wants at the point; -1 leaves it to the editor.
  virtual int GetCursor(ZGraphEditor& editor, ZVector2DT<int> point) {
    (void)editor;
    (void)point;
    return -1;
  }
  virtual void GetHelpInfo(ZGraphEditor& editor, ZStringT<60>& text) {
    (void)editor;
    (void)text;
  }
  virtual void PrepareGenerateDoc(ZGraphEditor& editor, ZXmlItem& item) {
    (void)editor;
    (void)item;
  }
  virtual void ForwardGenerateDoc(ZGraphEditor& editor, ZXmlItem& item) {
    (void)editor;
    (void)item;
  }
  // The editor's zoom or size changed.
  virtual void Zoomed(ZGraphEditor& editor) { (void)editor; }
  // True when the graph wrote state of its own into item.
  virtual bool SaveState(ZXmlItem& item) {
    (void)item;
    return false;
  }
  virtual void LoadState(ZXmlItem& item) { (void)item; }

  bool IsShown() const { return (Flags & Shown) != 0; }
  void SetShown(bool shown) { Flags = uint8(shown ? (Flags | Shown) : (Flags & ~Shown)); }

  // The rule of GetColorValue over a given style colour.
  ZColor ColorFrom(ZColor style) const {
    const auto clampAlpha = [](float v) { return int(v < 0 ? 0.0f : (v > 255 ? 255.0f : v)); };
    ZColor c;
    int alpha;
    if (Color.A != 0) {
      c = Color;
      alpha = ((clampAlpha(Alpha * float(Color.A)) + 1) * int(style.A)) >> 8;
    } else {
      c = style;
      alpha = clampAlpha(Alpha * float(style.A));
    }
    c.A = uint8(alpha < 1 ? 1 : alpha);
    return c;
  }

  ZStdColor::Enum StdColor = ZStdColor::Shape;
  ZColor Color;  // own colour; alpha 0: none
  float Alpha = 1.0f;
  // The shared colourful-display switch, when the owner offers one.
  bool* Rainbow = nullptr;
  uint8 Flags = Shown;
  ZGraphEditor* Owner = nullptr;
};

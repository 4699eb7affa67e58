#pragma once
// The harmonics bar graph: one bar per harmonic of an oscillator, drawn
// inside a ZGraphEditor (which gives the field, the zoom and the axes) and
// edited there with the mouse or touch contacts. Octave harmonics (the 1st,
// 2nd, 4th, 8th ...) stand on a tinted column and carry a vertical label,
// "Fundamental" or "+k oct", kept as rendered masks per bar so that a paint
// renders text only when a bar's label changed. With BarsHorizontal clear
// the graph is transposed: bars run up the vertical axis (bar 0 at the
// bottom), values grow rightwards, octave bars lie on tinted rows and the
// labels are horizontal text.
//
// Values and count are borrowed (ZBarGraphArrayWithCountBase). Every
// changed bar fires OnChange at once with its index, the editor as control
// and the graph in Data. User-interface thread only. Painting allocates
// only the first time a label is shown (its mask); editing allocates
// nothing but what the change handlers and the right-click menu allocate.
// Nothing throws but what those handlers throw.
#include "core/ZEvent.h"
#include "core/ZHashMap.h"
#include "core/ZOnItemParams.h"
#include "graphics/ZAlphaMask.h"
#include "gui/graphs/ZBarGraph.h"
#include "gui/graphs/ZBarGraphArrayWithCountBase.h"
#include "gui/graphs/ZGraphEditor.h"

// The value range, the quantisation and the look of harmonics bars.
template <class Base>
class ZBarGraphHarmonicsBaseT : public Base {
public:
  double Minimum = 0.0;
  double Maximum = 1.0;
  // The level bars grow from, and the value a reset stores.
  double DefaultValue = 0.0;
  // Levels a drawn value snaps to; below 2 values are not quantised.
  int Quantization = 1;
  ZStdColor::Enum BarColor = ZStdColor::Shape;
  ZStdColor::Enum OctaveColor = ZStdColor::Blue;
  // Of 256, applied to the bar colour's alpha.
  uint8 BarOpacity = 220;
};

template <>
class ZBarGraph<ZBarGraphHarmonicsBaseT<ZBarGraphArrayWithCountBase<float> > >
    : public ZBarGraphHarmonicsBaseT<ZBarGraphArrayWithCountBase<float> > {
public:
  // A label's rendered coverage with the text it was rendered from.
  class AlphaMask : public ZAlphaMask {
  public:
    ZStringT<60> Text;
  };

  // What one pointer (0 the mouse, 1 ... 15 touch contacts) is doing.
  struct PointerState {
    uint8 Editing = 0;   // left button held: drawing or fine dragging
    uint8 Right = 0;     // right button held
    int32 Locked = -1;   // the bar a fine drag adjusts; -1 none yet
  };
  static constexpr int PointerCount = 16;

  // Bits of Flags; the harmonics graphs set both.
  enum : uint8 {
    BarsHorizontal = 0x01,  // bars along the horizontal axis, values vertical
    PlainColors = 0x02,     // no alternating shades
  };

  // Fine dragging moves a value by this part of the range per pixel.
  static constexpr double FineStep = 0.001;

  ZBarGraph() = default;
  // The change event first, then the label cache, then the graph base.
  ~ZBarGraph() override;

  // Octave columns, bars and labels inside the field (not its border).
  // Nothing without bars or when a bar would be narrower than one pixel.
  void Paint(ZGraphEditor& editor, ZDrawer& drawer) override;
  // Drawing, fine adjustment (Command held: upwards, transposed rightwards,
  // increases), the right-click reset or menu, releases and focus loss;
  // non-zero when handled.
  int Event(ZGraphEditor& editor, const ZSystemEventParams& params) override;
  // The arrow while the mouse is idle; the pen while it edits, the hollow
  // cursor when Command is held meanwhile.
  int GetCursor(ZGraphEditor& editor, ZVector2DT<int> point, ZCursor** cursor) override;
  // Stores the default as bar index's value, reports it and repaints.
  void Default(ZGraphEditor& editor, int index);

  // The label of a bar: "Fundamental" for bar 0, "+k oct" for bar 2^k - 1,
  // empty for the others.
  static ZStringT<60> GetLabel(int index);
  static bool IsOctaveBar(int index) { return index >= 0 && ((index + 1) & index) == 0; }
  // The bar under a point of the editor, or -1.
  int BarAt(ZGraphEditor& editor, ZVector2DT<int> point);
  // The value under a point of the editor (its row, transposed its
  // column), limited to the range.
  double ValueAt(ZGraphEditor& editor, ZVector2DT<int> point);
  // The mask of bar index's label as vertical or horizontal text, rendered
  // again when the text differs from the one it holds; null when the drawer
  // has no font to render with. Vertical masks are cached under the bar
  // index, horizontal ones under -1 - index.
  AlphaMask* GetLabelMask(ZDrawer& drawer, int index, const ZStringT<60>& text, bool vertical);

  ZHashMapBaseT<ZHashMapItemT<ZStaticListItem<int>, ZListItem<AlphaMask>, 0> > LabelCache;
  PointerState Pointers[PointerCount];
  // Where the current fine-drag step started (editor pixels).
  ZVector2DT<int> Anchor;
  ZEvent<ZOnItemParams<int>, ZHandlerNoAdditionals> OnChange;
  uint8 Flags = BarsHorizontal | PlainColors;

private:
  struct Geometry;
  // False when nothing can be mapped (no field, a zoom of no width).
  bool GetGeometry(ZGraphEditor& editor, int count, Geometry& g) const;
  int Move(ZGraphEditor& editor, const ZSystemEventParams& params, ZVector2DT<int> point, PointerState& state);
  void RightClickAction(ZGraphEditor& editor, const ZSystemEventParams& params, int index, PointerState& state);
  void Store(ZGraphEditor& editor, int index, double value);
};

using ZBarGraphHarmonics = ZBarGraph<ZBarGraphHarmonicsBaseT<ZBarGraphArrayWithCountBase<float> > >;

// Fills axis with the harmonic numbers 0 to count, number i at i / count.
// Unzoomed only round numbers show: the multiples of the least of 1, 2, 5,
// 10, 20, 50 ... that leaves at most eight steps, and the end; the others
// come in as the window is zoomed in, each level at an even finer step of
// that sequence (50: then 10, 5, 1). Takes the axis's lock; allocates the
// entries.
void ZFillHarmonicsAxis(ZAxisRendererList& axis, int count);

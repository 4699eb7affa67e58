/*
 * Keeps the visible window of a set of graphs, two zoomers and the pixel field in step. The window
 * (MinX to MaxX, MinY to MaxY, as fractions of the value range) is the shared state:
 * ActualiseState writes it to the shown zoomers and tells the graphs, and ReadZoomersBack takes it
 * from the zoomers after a zoom and lays out again. Zooming at a point and position texts read
 * Field, so the control must be initialised first. The static callbacks at the end turn axis
 * values into label text.
 */
#include "gui/graphs/ZGraphEditor.h"

#include <algorithm>
#include <cmath>

#include "core/ZLocale.h"
#include "core/ZStringFormatter.h"
#include "gui/ZLayoutCorner.h"
#include "gui/controls/ZZoomer.h"
#include "gui/style/ZStyle.h"
#include "gui/style/ZWindowsModule.h"

ZGraphEditor::ZGraphEditor(ZControl& parent, const ZStringT<60>& id)
    : ZControlWithForwardGenerateDocCallback<ZControl>(parent, id) {
  ControlType = ZControlType::Display;
  UpperCaseAllowed = false;
  // What these make are children and layouts of the control, which its
  // base deletes when a later step throws.
  auto* corner = new ZLayoutCorner(*this);
  const ZSet<char> buttons(ZZoomer::ButtonZoomIn | ZZoomer::ButtonZoomOut | ZZoomer::ButtonZoomDefault |
                           ZZoomer::ButtonLock);
  ZoomerX = new ZZoomer(*this, ZStringT<60>("ZoomerX"), ZOrientation::Horizontal, 0.0, 1.0, buttons, 1e-8);
  ZoomerX->OnChange.Add(this, &ZGraphEditor::OnZoom);
  corner->BottomStrip.Add(*ZoomerX);
  ZoomerY = new ZZoomer(*this, ZStringT<60>("ZoomerY"), ZOrientation::Vertical, 0.0, 1.0, buttons, 1e-8);
  ZoomerY->OnChange.Add(this, &ZGraphEditor::OnZoom);
  corner->RightStrip.Add(*ZoomerY);
}

ZGraphEditor::~ZGraphEditor() {
  for (int i = 0; i < Graphs.GetCount(); ++i) {
    ZGraph& graph = *Graphs[i];
    // A graph since added to another editor belongs to that one and is left alone.
    if (graph.Editor != this) continue;
    // The painter is a child and goes with the others.
    graph.OverlayPainter = nullptr;
    // With no editor left, the graph's own destructor later skips the list that is about to go.
    graph.Editor = nullptr;
  }
  Graphs.Clear(0, 1);
  Invalidate();
}

void ZGraphEditor::AddGraph(ZGraph& graph, char takeRange) {
  Graphs.Add(&graph);
  graph.Editor = this;
  // Only the first graph in the list can set the ranges, so the order of AddGraph calls matters.
  if (takeRange && Graphs.GetCount() == 1) graph.GetRange(RangeMinX, RangeMaxX, RangeMinY, RangeMaxY);
  if (ZWindows::EnableGPU == 0 && (graph.GraphFlags & ZGraph::Overlay) && !graph.OverlayPainter)
    graph.OverlayPainter = new ZGraph::ZOverlayPainter(*this, graph);
  graph.Zoomed(*this);
  Invalidate();
}

void ZGraphEditor::InvalidateGraphImmediately(ZGraph& graph) {
  if (graph.OverlayPainter)
    graph.OverlayPainter->Invalidate();
  else
    Invalidate();
}

void ZGraphEditor::MakePlain() {
  // With all label and frame bits cleared CalculateSpaces gives no margins, but Field keeps its
  // old ones until ActualiseState runs again.
  Options &= ~uint32(ShowZoomerX | ShowZoomerY | ShowXLabels | ShowYLabels | ShowY2Labels | ShowFrame);
  if (ZoomerX) ZoomerX->Visible = false;
  if (ZoomerY) ZoomerY->Visible = false;
}

void ZGraphEditor::CalculateSpaces(int& left, int& top, int& right, int& bottom) {
  if (!(Options & (ShowXLabels | ShowYLabels | ShowY2Labels | ShowFrame))) {
    left = top = right = bottom = 0;
    return;
  }
  ZStyle* style = GetWindowStyle();
  const auto sx = [style](int v) { return style ? style->ConvertStandardX(v) : v; };
  const auto sy = [style](int v) { return style ? style->ConvertStandardY(v) : v; };
  // The default options without a style give left 5 + 36 = 41, top 5, right 5 and bottom 5 + 12 =
  // 17. The 5 leaves room for FieldFrame, which lies 2 pixels outside Field.
  left = 5 + ((Options & ShowYLabels) ? sy(36) : 0);
  top = 5;
  right = 5 + ((Options & ShowY2Labels) ? sy(36) : 0);
  bottom = 5 + ((Options & ShowXLabels) ? sx(12) : 0);
}

void ZGraphEditor::ActualiseState() {
  int left, top, right, bottom;
  CalculateSpaces(left, top, right, bottom);
  const ZRectT<int> c = ClientRect;
  LaidOutClient = c;
  Field = ZRectT<int>(c.left + left, c.top + top, c.right - right, c.bottom - bottom);
  FieldFrame = ZRectT<int>(Field.left - 2, Field.top - 2, Field.right + 2, Field.bottom + 2);
  OverlayRect = ZRectT<int>(FieldFrame.left, c.top, c.right, FieldFrame.bottom);
  if (ZoomerY) ZoomerY->SetVisible((Options & ShowZoomerY) != 0);
  if (ZoomerX) {
    ZoomerX->Visible = (Options & ShowZoomerX) != 0;
    if (Options & ShowZoomerX) ZoomerX->SetAll(0, 1, MinX.Get(), MaxX.Get() - MinX.Get(), 0);
  }
  if (ZoomerY) {
    ZoomerY->Visible = (Options & ShowZoomerY) != 0;
    // View y runs upwards while the zoomer counts from the top, so a window of 0.5 to 1 is
    // position 1 - 1 = 0 with page size 0.5.
    if (Options & ShowZoomerY) ZoomerY->SetAll(0, 1, 1 - MaxY.Get(), MaxY.Get() - MinY.Get(), 0);
  }
  for (int i = 0; i < Graphs.GetCount(); ++i) {
    ZGraph& graph = *Graphs[i];
    graph.Zoomed(*this);
    if (ZGraph::ZOverlayPainter* painter = graph.OverlayPainter) {
      // Children outside the layouts count from the client area.
      painter->Pos = ZVector2DT<int>(OverlayRect.left - c.left, OverlayRect.top - c.top);
      painter->SetSize(OverlayRect.right - OverlayRect.left + 1, OverlayRect.bottom - OverlayRect.top + 1);
    }
  }
}

void ZGraphEditor::GetMinimalClientAreaSize(int& width, int& height) {
  int gw = 0, gh = 0;
  for (int i = 0; i < Graphs.GetCount(); ++i) {
    const ZVector2DT<int> s = Graphs[i]->GetMinClientSize(*this);
    gw = std::max(gw, s.x);
    gh = std::max(gh, s.y);
  }
  int left, top, right, bottom;
  CalculateSpaces(left, top, right, bottom);
  // Leaves room for at least one label spacing: default options, no style and no graphs give 41 +
  // 5 + 60 = 106 wide and 5 + 17 + 30 = 52 high.
  width = left + right + std::max(gw, XLabelSpacing);
  height = top + bottom + std::max(gh, 30);
}

void ZGraphEditor::InitializeControl() {
  ZControl::InitializeControl();
  ActualiseState();
}

void ZGraphEditor::Actualise() {
  Invalidate();
  ActualiseState();
}

void ZGraphEditor::SetZoomState(ZZoomState& state) {
  if (ZoomerX) {
    MinX.Rebind(state.MinX);
    MinX.SetChanged();
    MaxX.Rebind(state.MaxX);
    MaxX.SetChanged();
    ZoomerX->SetLocked(ZTypeStorage<char, char>::Bind(state.LX, 1), 0);
  }
  if (ZoomerY) {
    MinY.Rebind(state.MinY);
    MinY.SetChanged();
    MaxY.Rebind(state.MaxY);
    MaxY.SetChanged();
    ZoomerY->SetLocked(ZTypeStorage<char, char>::Bind(state.LY, 1), 0);
  }
  // Must come after the binding: ActualiseState then moves the shown zoomers to the window held in
  // state.
  InitializeControl();
}

void ZGraphEditor::ReadZoomersBack() {
  if (ZoomerX) {
    MinX.Set(ZoomerX->GetPosition());
    MaxX.Set(ZoomerX->GetPosition() + ZoomerX->GetPageSize());
  }
  if (ZoomerY) {
    // Inverse of the flip in ActualiseState: position 0 and page size 0.5 give 1 - 0.5 = 0.5 here
    // and 1 - 0 = 1 for MaxY.
    MinY.Set(1 - (ZoomerY->GetPosition() + ZoomerY->GetPageSize()));
    MaxY.Set(1 - ZoomerY->GetPosition());
  }
  Actualise();
  for (int i = 0; i < Graphs.GetCount(); ++i) Graphs[i]->Zoomed(*this);
}

void ZGraphEditor::OnZoom(ZOnNotifyParams&) { ReadZoomersBack(); }

void ZGraphEditor::Zoom(ZVector2DT<int> point, int axes, bool in) {
  const auto zoom = [in](ZZoomer* zoomer, double at, char force) {
    if (!zoomer) return;
    if (in)
      zoomer->ZoomInAtPos(at, 0, force);
    else
      zoomer->ZoomOutAtPos(at, 0, force);
  };
  // Both are taken before a zoomer moves, so the two axes zoom about the same point of the old
  // window.
  const double vx = PixelToViewX(point.x), vy = PixelToViewY(point.y);
  // Tested before the bottom edge, so the corner left of and below the field zooms Y. In both
  // label areas force is 1 and neither axes nor the Show bits are asked.
  if (point.x < Field.left) {
    zoom(ZoomerY, 1 - vy, 1);
  } else if (point.y > Field.bottom) {
    zoom(ZoomerX, vx, 1);
  } else {
    if ((axes & 1) && (Options & ShowZoomerX)) zoom(ZoomerX, vx, 0);
    if ((axes & 2) && (Options & ShowZoomerY)) zoom(ZoomerY, 1 - vy, 0);
  }
  ReadZoomersBack();
}

void ZGraphEditor::ZoomIn(ZVector2DT<int> point, int axes) { Zoom(point, axes, true); }
void ZGraphEditor::ZoomOut(ZVector2DT<int> point, int axes) { Zoom(point, axes, false); }

double ZGraphEditor::SnapToGrid(ZListT<double, ZItemType::Value, 1, 0>& g, bool& prepared, double v) {
  if (g.IsEmpty()) return v;
  if (!prepared) {
    // The edges 0 and 1 are added once per filled grid so that v can snap to them too. Whoever
    // refills the list must clear prepared, or the new values stay unsorted.
    prepared = true;
    g.Add(0.0);
    g.Add(1.0);
    struct Ascending {
      int operator()(double a, double b) const { return a < b ? -1 : a > b ? 1 : 0; }
    } ascending;
    g.MergeSort(ascending);
  }
  const int n = g.GetCount();
  const auto equal = [](double a, double b) { return std::fabs(a - b) <= 1e-10; };
  int i;
  if (n == 2 || v < g[0] - 1e-10 || equal(v, g[0])) {
    i = 0;
  } else if (v > g[n - 1] + 1e-10 || equal(v, g[n - 1])) {
    i = n - 2;
  } else {
    int lo = 0, hi = n - 1;
    i = -1;
    // Keeps g[lo] <= v < g[hi]. For 0, 0.25, 0.5, 0.75, 1 and v 0.3 it ends at lo 1, hi 2, and
    // 0.25 wins below, being 0.05 away against 0.2.
    while (hi - lo > 1) {
      const int mid = lo + (hi - lo) / 2;
      if (equal(g[mid], v)) {
        i = mid;
        break;
      }
      if (g[mid] > v)
        hi = mid;
      else
        lo = mid;
    }
    if (i < 0) i = lo;
  }
  i = std::min(i, n - 2);
  // A tie goes to the upper line: 0.375 between 0.25 and 0.5 gives 0.5.
  return std::fabs(v - g[i]) < std::fabs(v - g[i + 1]) ? g[i] : g[i + 1];
}

// --- Unit texts

ZStringT<60> ZGraphEditor::PercentsUnitNameCallback(ZGraphEditor*, double x) { return Locale.PercentsToString(x); }

ZStringT<60> ZGraphEditor::NumberUnitNameCallback(ZGraphEditor*, double x) {
  return ZStringFormatter("{0.2}").arg(x).GetString();
}

ZStringT<60> ZGraphEditor::VolumeUnitNameCallback(ZGraphEditor*, double x) { return ZVOLUMETOSTRING(x * x); }

ZStringT<60> ZGraphEditor::TimeMSUnitNameCallback(ZGraphEditor*, double milliseconds) {
  // Beyond int the label means nothing; keep the conversion defined.
  const double clamped = std::isfinite(milliseconds) ? std::fmax(-2e9, std::fmin(2e9, milliseconds)) : 0.0;
  // Rounds to the nearest millisecond. Infinity and NaN come out as 0, while 1e12 is held at 2e9,
  // which a 32-bit int can take.
  return Locale.TimeToStringMSInt(int(std::lround(clamped)), 0);
}

ZStringT<60> ZGraphEditor::GainUnitNameCallback(ZGraphEditor*, double x) {
  return ZStringFormatter("{+0.2} dB").arg(x).GetString();
}

ZStringT<60> ZGraphEditor::LogFrequencyUnitNameCallback(ZGraphEditor*, double x) {
  return ZFREQUENCYTOSTRING(std::pow(10.0, x));
}

ZStringT<60> ZGraphEditor::VolumeLUUnitNameCallback(ZGraphEditor*, double x) {
  ZStringT<60> text;
  text.InitializeFloat(x, 2);
  text << ZStringT<60>(" LU");
  return text;
}

ZStringT<60> ZGraphEditor::DefaultPositionNameCallback(ZGraphEditor* editor, const ZVector2DT<double>& position) {
  // Goes through the editor's own callbacks, so unlike the unit callbacks it needs a non-null
  // editor.
  ZStringT<60> text = editor->XUnitCallback(editor, position.x);
  text << ZStringT<60>("\n") << editor->YUnitCallback(editor, position.y);
  return text;
}

ZStringT<60> ZGraphEditor::LogFrequencyWithNotePositionNameCallback(ZGraphEditor* editor,
                                                                    const ZVector2DT<double>& position) {
  const double hertz = std::pow(10.0, position.x);
  ZStringT<60> text = ZFREQUENCYTOSTRING(hertz);
  text << ZStringT<60>("\n") << ZFREQUENCYTOSTRINGASNOTEWITHCENTS(hertz) << ZStringT<60>("\n")
       << editor->GetYUnitText(position.y);
  return text;
}

ZStringT<60> ZGraphEditor::GetUnitTextPos(const ZVector2DT<int>& position) {
  // Field 41 to 441, window 0.5 to 1 and pixel 241 give u = 0.5 + 0.5 * 200 / 400 = 0.75, which is
  // 150 in a range of 0 to 200. Pixels outside the field are not limited to it.
  const double u = MinX.Get() + (MaxX.Get() - MinX.Get()) * (double(position.x) - Field.left) / FieldW();
  const double v = MinY.Get() + (MaxY.Get() - MinY.Get()) * (double(Field.bottom) - position.y) / FieldH();
  return PositionCallback(this, ZVector2DT<double>(RangeMinX + (RangeMaxX - RangeMinX) * u,
                                                   RangeMinY + (RangeMaxY - RangeMinY) * v));
}

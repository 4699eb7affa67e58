// The envelope graph's model: envelope, mapping, hit tests, editing
// operations and change reporting.
#include "gui/shapes/ZEnvelopeGraph.h"

#include <cmath>
#include <cstdlib>

#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "gui/style/ZStyle.h"
#include "gui/shapes/ZEnvelopePixels.h"

void ZEnvelopeGraphBase::ReadRanges(double& minX, double& maxX, double& minY, double& maxY) const {
  if (!Envelope) {
    minX = minY = 0;
    maxX = maxY = 1;
    return;
  }
  minX = Envelope->MinX;
  maxX = Envelope->MaxX;
  minY = Envelope->MinY;
  maxY = Envelope->MaxY;
}

ZEnvelopeGraph::ZEnvelopeGraph() {
  UnitsX.Initialize(0, 10, 1);
  UnitsY.Initialize(0, 10, 1);
  CreateEnvelope();
}

ZEnvelopeGraph::~ZEnvelopeGraph() {
  // The editor may outlive the graph: it must not keep our lock or axes.
  if (Editor) {
    if (Editor->AxisLock == &Lock) Editor->AxisLock = nullptr;
    if (Editor->XGraphAxisRenderer == &UnitsX) Editor->XGraphAxisRenderer = nullptr;
    if (Editor->YGraphAxisRenderer == &UnitsY) Editor->YGraphAxisRenderer = nullptr;
  }
  if (Flags & OwnEnvelope) delete Envelope;
  Envelope = nullptr;
}

void ZEnvelopeGraph::CreateEnvelope() { SetEnvelope(new ZEnvelope, 1); }

void ZEnvelopeGraph::SetEnvelope(ZEnvelope* envelope, char own) {
  if (envelope == Envelope) {
    Flags = uint8(own ? (Flags | OwnEnvelope) : (Flags & ~OwnEnvelope));
    return;
  }
  if (Flags & OwnEnvelope) delete Envelope;
  Envelope = envelope;
  Flags = uint8(own ? (Flags | OwnEnvelope) : (Flags & ~OwnEnvelope));
  // A new envelope may sit where the old one was: never reuse its build.
  Computer.CachedEnvelope = nullptr;
  Computer.CachedCounter = -1;
  if (Envelope) Computer.Initialize(*Envelope, 1, 1);
  if (Editor) {
    Zoomed(*Editor);
    Editor->InvalidateGraphImmediately(*this);
  }
}

// --- Mapping ---------------------------------------------------------------

void ZEnvelopeGraph::Zoomed(ZGraphEditor& editor) {
  Actualise(editor);
  UpdateUnits(editor);
}

void ZEnvelopeGraph::UpdateUnits(ZGraphEditor& editor) {
  if (!editor.AxisLock) editor.AxisLock = &Lock;
  ZLockerT<1> lock(editor.AxisLock, true, 1);
  int u = Envelope ? Envelope->OverrideUnitsX : 0;
  if ((u < 3 || u > 100) && editor.XGridValues.IsEmpty() && Envelope && Envelope->SnapToGridX) u = 5;
  if (u >= 3 && u <= 100) {
    UnitsX.Initialize(1, u, 1);
    editor.XGraphAxisRenderer = &UnitsX;
  } else {
    editor.XGraphAxisRenderer = nullptr;
  }
  int v = Envelope ? Envelope->OverrideUnitsY : 0;
  if (editor.YGridValues.IsEmpty() && Envelope && Envelope->SnapToGridY) v = 5;
  if (v >= 3 && v <= 100) {
    UnitsY.Initialize(1, v, 1);
    editor.YGraphAxisRenderer = &UnitsY;
  } else {
    editor.YGraphAxisRenderer = nullptr;
  }
}

double ZEnvelopeGraph::PosToX(ZGraphEditor& editor, int px, char snap) {
  double x = PixelToX(px);
  if (snap && Envelope) {
    const double w = Envelope->MaxX - Envelope->MinX;
    if (w != 0) x = Envelope->MinX + w * editor.SnapToGridX((x - Envelope->MinX) / w);
  }
  return x;
}

double ZEnvelopeGraph::PosToY(ZGraphEditor& editor, int py, char snap) {
  double y = PixelToY(py);
  if (snap && Envelope) {
    const double h = Envelope->MaxY - Envelope->MinY;
    if (h != 0) y = Envelope->MinY + h * editor.SnapToGridY((y - Envelope->MinY) / h);
  }
  return y;
}

ZRectT<double> ZEnvelopeGraph::GetZoomRect(ZGraphEditor& editor) const {
  double minX, maxX, minY, maxY;
  ReadRanges(minX, maxX, minY, maxY);
  const bool zx = (GraphFlags & FollowZoomX) != 0, zy = (GraphFlags & FollowZoomY) != 0;
  const double x0 = zx ? editor.MinX.Get() : 0, x1 = zx ? editor.MaxX.Get() : 1;
  const double y0 = zy ? editor.MinY.Get() : 0, y1 = zy ? editor.MaxY.Get() : 1;
  const double w = maxX - minX, h = maxY - minY;
  return ZRectT<double>(minX + x0 * w, minY + y0 * h, minX + x1 * w, minY + y1 * h);
}

int ZEnvelopeGraph::Tolerance(ZGraphEditor& editor, int standard, char touch) {
  ZStyle* style = editor.GetWindowStyle();
  const int t = style ? style->ConvertStandardX(standard) : standard;
  return touch ? 2 * t : t;
}

// --- Hit tests ---------------------------------------------------------------

int ZEnvelopeGraph::PointAtPos(ZGraphEditor& editor, char touch, int x, int y) {
  if (!CanMap()) return -1;
  const int t = Tolerance(editor, 6, touch);
  ZLockerT<0> lock(Envelope->Synchronizer, true, 0);
  for (int i = 0; i < Envelope->GetCount(); ++i) {
    const ZEnvelopeItem& p = Envelope->GetItem(i);
    if (ZEnvelopePixels::Near(ZEnvelopePixels::Trunc(XToPixel(p.x)), x, t) &&
        ZEnvelopePixels::Near(ZEnvelopePixels::Trunc(YToPixel(p.y)), y, t))
      return i;
  }
  return -1;
}

void ZEnvelopeGraph::GetCurvaturePos(const ZEnvelope& envelope, ZEnvelopeComputer& computer, int index, double& x,
                                     double& y) {
  const ZEnvelopeItem& a = envelope.GetItem(index);
  if (index + 1 >= envelope.GetCount()) {
    x = a.x;
    y = a.y;
    return;
  }
  const ZEnvelopeItem& b = envelope.GetItem(index + 1);
  if (ZEnvelopeItemType::GetFlags(a.type) & ZEnvelopeItemType::HandleOnCurve) {
    if (std::fabs(a.x - b.x) >= 1e-5) {
      x = (a.x + b.x) / 2;
      y = computer.Get(x);
    } else {
      x = a.x;
      y = (a.y + b.y) / 2;
    }
    return;
  }
  x = ((a.cx + 1) * b.x + (1 - a.cx) * a.x) / 2;
  y = ((a.c + 1) * b.y + (1 - a.c) * a.y) / 2;
}

void ZEnvelopeGraph::GetCurvaturePos(int index, double& x, double& y) {
  x = y = 0;
  if (!Envelope) return;
  ZLockerT<0> lock(Envelope->Synchronizer, true, 0);
  if (index < 0 || index >= Envelope->GetCount()) return;
  Computer.Initialize(*Envelope, 1, 0);
  GetCurvaturePos(*Envelope, Computer, index, x, y);
}

int ZEnvelopeGraph::PointCurvatureAtPos(ZGraphEditor& editor, char touch, int x, int y) {
  if (!CanMap()) return -1;
  const int t = Tolerance(editor, 4, touch);
  ZLockerT<0> lock(Envelope->Synchronizer, true, 0);
  Computer.Initialize(*Envelope, 1, 0);
  for (int i = 0; i + 1 < Envelope->GetCount(); ++i) {
    const uint8 f = ZEnvelopeItemType::GetFlags(Envelope->GetItem(i).type);
    if (!(f & (ZEnvelopeItemType::AdjustableCx | ZEnvelopeItemType::AdjustableC))) continue;
    double hx, hy;
    GetCurvaturePos(*Envelope, Computer, i, hx, hy);
    if (ZEnvelopePixels::Near(ZEnvelopePixels::Trunc(XToPixel(hx)), x, t) &&
        ZEnvelopePixels::Near(ZEnvelopePixels::Trunc(YToPixel(hy)), y, t))
      return i;
  }
  return -1;
}

int ZEnvelopeGraph::LineAtPos(ZGraphEditor& editor, char touch, int x, int y) {
  if (!CanMap()) return -1;
  const int t = Tolerance(editor, 2, touch);
  ZLockerT<0> lock(Envelope->Synchronizer, true, 0);
  if (Envelope->GetCount() < 2) return -1;
  Computer.Initialize(*Envelope, 1, 0);
  const double ex = PosToX(editor, x, 0);
  const double v = Computer.Get(ex);
  if (!ZEnvelopePixels::Near(ZEnvelopePixels::Trunc(YToPixel(v)), y, t)) return -1;
  const int s = Envelope->GetSegmentIndex(ex);
  return s < Envelope->GetCount() - 1 ? s : -1;
}

int ZEnvelopeGraph::PointWidthAtPos(ZGraphEditor& editor, char touch, int x, int y, char& leftSide) {
  leftSide = 0;
  if (!CanMap()) return -1;
  const int ty = Tolerance(editor, 6, touch);
  const int tx = Tolerance(editor, 8, touch);
  ZLockerT<0> lock(Envelope->Synchronizer, true, 0);
  if (Envelope->GetCount() < 2) return -1;
  for (int i = 0; i < Envelope->GetCount(); ++i) {
    const ZEnvelopeItem& p = Envelope->GetItem(i);
    if (!ZEnvelopePixels::Near(ZEnvelopePixels::Trunc(YToPixel(p.y)), y, ty)) continue;
    const int px = ZEnvelopePixels::Trunc(XToPixel(p.x));
    bool hit = ZEnvelopePixels::Near(px, x, tx);
    if (!hit) {
      double low, high;
      Envelope->GetSmoothWidthExtremes(i, low, high);
      const double w2 = (p.flags & ZEnvelopeItem::LockSides) ? p.SmoothX1 : p.SmoothX2;
      const int a = ZEnvelopePixels::Trunc(XToPixel(p.x + (low - p.x) * p.SmoothX1));
      const int b = ZEnvelopePixels::Trunc(XToPixel(p.x + (high - p.x) * w2));
      hit = x >= a && x <= b;
    }
    if (hit) {
      leftSide = char(x < px);
      return i;
    }
  }
  return -1;
}

// --- Editing -------------------------------------------------------------------

namespace {

constexpr uint8 Unremovable = ZEnvelopeItem::FixedX | ZEnvelopeItem::FixedY | ZEnvelopeItem::Locked;

int IndexOf(const ZEnvelope& envelope, const ZEnvelopeItem* item) {
  for (int i = 0; i < envelope.GetCount(); ++i)
    if (&envelope.GetItem(i) == item) return i;
  return -1;
}

}  // namespace

void ZEnvelopeGraph::PutPoint(ZGraphEditor& editor, int contact, int x, int y, int direction, char onLine) {
  if (!CanMap() || contact < 0 || contact >= ContactCount) return;
  if (Envelope->GetCount() >= MaxPointCount) return;
  {
    ZLockerT<1> lock(Envelope->Synchronizer, true, 1);
    ZEnvelope& e = *Envelope;
    const double ex = PosToX(editor, x, e.SnapToGridX);
    int at = 0;
    while (at < e.GetCount() && !(e.GetItem(at).x > ex)) ++at;
    double ey;
    if (onLine && !e.SnapToGridY && LineAtPos(editor, 0, x, y) >= 0)
      ey = Computer.Get(ex);
    else
      ey = PosToY(editor, y, e.SnapToGridY);
    auto* item = new ZEnvelopeItem(ex, ey, 0);
    if (e.GetCount() > 0) item->CopySettings(e.GetItem(at > 0 ? at - 1 : 0));
    e.Points.Insert(at, item);
    e.RepairFull();
    Contact& c = Contacts[contact];
    c.Mode = ModeMovePoint;
    c.Index = IndexOf(e, item);
    if (c.Index < 0) return;
    // Drawing leaves no point on a straight run: the one passed over goes
    // when it lies on the line from its other neighbour to the pen.
    const int k = c.Index;
    const auto onPenLine = [&](int from, int mid) {
      const ZEnvelopeItem& a = e.GetItem(from);
      const ZEnvelopeItem& m = e.GetItem(mid);
      if (m.flags & Unremovable) return false;
      const double ax = XToPixel(a.x), ay = YToPixel(a.y);
      const double mx = XToPixel(m.x), my = YToPixel(m.y);
      if (double(x) == ax) return false;
      const double lineY = ay + (double(y) - ay) * (mx - ax) / (double(x) - ax);
      return std::fabs(my - lineY) <= 0.5;
    };
    if (direction < 0 && k > 1) {
      if (onPenLine(k - 2, k - 1)) {
        e.Points.Delete(k - 1, 0, 0);
        c.Index = k - 1;
        e.RefreshFastCopy();
      }
    } else if (direction > 0 && k < e.GetCount() - 2) {
      if (onPenLine(k + 2, k + 1)) {
        e.Points.Delete(k + 1, 0, 0);
        e.RefreshFastCopy();
      }
    }
  }
  editor.InvalidateGraphImmediately(*this);
  SetChanged(contact);
}

bool ZEnvelopeGraph::DeletePoint(ZGraphEditor& editor, int contact, int x, int y) {
  if (!CanMap() || Envelope->GetCount() <= MinPointCount) return false;
  {
    ZLockerT<1> lock(Envelope->Synchronizer, true, 1);
    const int i = PointAtPos(editor, 0, x, y);
    if (i < 0 || (Envelope->GetItem(i).flags & Unremovable)) return false;
    Envelope->Points.Delete(i, 0, 0);
    Envelope->RepairFull();
  }
  SetChanged(contact);
  editor.InvalidateGraphImmediately(*this);
  return true;
}

void ZEnvelopeGraph::SweptRange(ZGraphEditor& editor, int x, int previousX, bool forDrawing, int& from, int& to) {
  ZStyle* style = editor.GetWindowStyle();
  const int t = style ? style->ConvertStandardX(3) : 3;
  const int64 px = x, prev = previousX;
  int64 a, b;
  if (px > prev) {
    a = prev + 1;
    b = px + t;
  } else if (px < prev) {
    a = px - t;
    b = prev - 1;
  } else {
    a = forDrawing ? px - t : px;
    b = px + t;
  }
  if (forDrawing && Envelope->SnapToGridX) {
    a = ZEnvelopePixels::Trunc(XToPixel(PosToX(editor, ZEnvelopePixels::Clamp(a), 1))) - int64(1);
    b = ZEnvelopePixels::Trunc(XToPixel(PosToX(editor, ZEnvelopePixels::Clamp(b), 1))) + int64(1);
  }
  if (forDrawing) {
    a = std::max<int64>(a, ZEnvelopePixels::Round(XToPixel(Envelope->MinX)));
    b = std::min<int64>(b, ZEnvelopePixels::Round(XToPixel(Envelope->MaxX)));
  }
  from = ZEnvelopePixels::Clamp(a);
  to = ZEnvelopePixels::Clamp(b);
}

void ZEnvelopeGraph::ReplacePoints(ZGraphEditor& editor, int contact, int x, int y, int previousX) {
  if (!CanMap() || contact < 0 || contact >= ContactCount) return;
  int from, to;
  SweptRange(editor, x, previousX, true, from, to);
  bool kept = false;
  {
    ZLockerT<1> lock(Envelope->Synchronizer, true, 1);
    ZEnvelope& e = *Envelope;
    for (int i = e.GetCount() - 1; i >= 0; --i) {
      ZEnvelopeItem& p = e.GetItem(i);
      const int px = ZEnvelopePixels::Trunc(XToPixel(p.x));
      if (px < from || px > to) continue;
      if ((p.flags & Unremovable) || e.SnapToGridX) {
        if (!(p.flags & ZEnvelopeItem::FixedY)) p.y = PosToY(editor, y, e.SnapToGridY);
        kept = true;
      } else {
        e.Points.Delete(i, 0, 0);
      }
    }
    e.Repair();
    e.DeleteDuplicities();
    e.RefreshFastCopy();
  }
  if (!kept && Envelope->GetCount() < MaxPointCount) {
    PutPoint(editor, contact, x, y, previousX - x, 0);
    Contacts[contact].Index = -1;
  }
  SetChanged(contact);
  editor.InvalidateGraphImmediately(*this);
}

void ZEnvelopeGraph::DeletePoints(ZGraphEditor& editor, int contact, int x, int y, int previousX) {
  (void)y;
  if (!CanMap() || contact < 0 || contact >= ContactCount) return;
  int from, to;
  SweptRange(editor, x, previousX, false, from, to);
  bool any = false;
  {
    ZLockerT<1> lock(Envelope->Synchronizer, true, 1);
    ZEnvelope& e = *Envelope;
    for (int i = e.GetCount() - 1; i >= 0; --i) {
      const ZEnvelopeItem& p = e.GetItem(i);
      const int px = ZEnvelopePixels::Trunc(XToPixel(p.x));
      if (px < from || px > to || (p.flags & Unremovable)) continue;
      e.Points.Delete(i, 0, 0);
      any = true;
    }
    e.Repair();
    e.RefreshFastCopy();
  }
  if (any) SetChanged(contact);
  editor.InvalidateGraphImmediately(*this);
}

void ZEnvelopeGraph::GetSelectedItems(ZPointerList<ZEnvelopeItem, 8>& list) {
  list.Clear(0, 0);
  if (!Envelope) return;
  for (int i = 0; i < Envelope->GetCount(); ++i)
    if (Envelope->GetItem(i).flags & ZEnvelopeItem::Selected) list.Add(&Envelope->GetItem(i));
  if (!list.IsEmpty()) return;
  for (int i = 0; i < Envelope->GetCount(); ++i) list.Add(&Envelope->GetItem(i));
}

// --- Change reporting ------------------------------------------------------------

void ZEnvelopeGraph::Fire(int index) {
  if (!Envelope) return;
  {
    // The processing side reads the counter under the lock.
    ZLockerT<1> lock(Envelope->Synchronizer, true, 1);
    Envelope->BumpChangeCounter();
  }
  Envelope->OnItemChanged.ExecuteImmediately(ZOnItemParams<int>(index, Editor, reinterpret_cast<intptr_t>(this)));
}

void ZEnvelopeGraph::SetChanged(int contact) {
  if (!Envelope || contact < 0 || contact >= ContactCount) return;
  Contact& c = Contacts[contact];
  if (!(Flags & ReportAtOnce)) {
    {
      ZLockerT<1> lock(Envelope->Synchronizer, true, 1);
      Envelope->BumpChangeCounter();
    }
    c.Moved = 1;
    return;
  }
  if (c.Mode != ModeLine) {
    ZStaticList<int, 8> selected;
    {
      ZLockerT<0> lock(Envelope->Synchronizer, true, 0);
      for (int i = 0; i < Envelope->GetCount(); ++i)
        if (Envelope->GetItem(i).flags & ZEnvelopeItem::Selected) selected.Add(i);
    }
    if (selected.GetCount() > 1) {
      for (int i : selected) Fire(i);
      return;
    }
  }
  const int index = c.Index;
  const int mode = c.Mode;
  Fire(index);
  if (mode == ModeLine) Fire(index + 1);
}

void ZEnvelopeGraph::ExecuteOnChangeEvents() { Fire(-1); }

void ZEnvelopeGraph::ExecuteOnChangeEvents(int index) { Fire(index); }

// --- State ---------------------------------------------------------------------------

char ZEnvelopeGraph::SaveState(ZXmlItem& item) {
  if (Envelope) {
    ZXmlStore store(item, ZXmlStore::Saving);
    Envelope->Store(store, 1);
  }
  return 1;
}

void ZEnvelopeGraph::LoadState(ZXmlItem& item) {
  if (!Envelope) return;
  ZXmlStore store(item, 0);
  Envelope->Store(store, 1);
  if (Editor) {
    Zoomed(*Editor);
    Editor->InvalidateGraphImmediately(*this);
  }
}

#pragma once
// ZEnvelopeGraph: the graph that shows and edits one breakpoint envelope in
// a graph editor: points, a curvature handle per segment, smoothing widths
// around points, a selection, freehand drawing and erasing.
//
// Coordinates handed in are pixels relative to the editor (an event's
// position minus the editor's TotalPos); a touch contact doubles every hit
// tolerance. User-interface thread only. Hit tests and painting's copy take
// the envelope's Synchronizer shared (mode 0, waiting), every edit of the
// point list takes it exclusive (mode 1); the processing side reads the
// envelope under the same lock. Edits allocate (new points); they throw
// what the lock and the evaluator throw ("Could not acquire lock.",
// "Invalid control point type."), which the event dispatch handles.
//
// An envelope whose X or Y range is narrower than 1e-10 (a damaged state)
// is painted and hit by nothing.
#include <climits>

#include "core/ZArray.h"
#include "core/ZLock.h"
#include "dsp/ZEnvelope.h"
#include "graphics/ZPolygon.h"
#include "graphics/ZRect.h"
#include "graphics/ZVector2D.h"
#include "gui/graphs/ZAxisRenderer.h"
#include "gui/graphs/ZGraph.h"
#include "gui/graphs/ZGraphEditor.h"
#include "gui/graphs/ZGraphWithRanges.h"
#include "gui/shapes/ZEnvelopePresetBase.h"

// A graph holding an envelope pointer; its ranges are the envelope's.
class ZEnvelopeGraphBase : public ZGraph {
public:
  void GetRange(double& minX, double& maxX, double& minY, double& maxY) override { ReadRanges(minX, maxX, minY, maxY); }
  // The envelope's ranges; 0 ... 1 without one.
  void ReadRanges(double& minX, double& maxX, double& minY, double& maxY) const;

  ZEnvelope* Envelope = nullptr;
};

class ZEnvelopeGraph : public ZEnvelopePresetBaseT<ZGraphWithRanges<ZEnvelopeGraphBase> > {
public:
  // What a contact is doing while its button is held.
  enum : int {
    ModeRubberBand = 0,
    ModeMovePoint = 1,
    ModeMoveSelection = 2,
    ModeCurvature = 3,
    ModeLine = 4,
    ModeWidthLeft = 5,
    ModeWidthRight = 6,
  };
  // Bits of Flags.
  enum : uint8 {
    OwnEnvelope = 0x01,
    ReportAtOnce = 0x04,  // each edit fires the item event; else the release does
    FillCurve = 0x10,
  };
  static constexpr int ContactCount = 16;

  // One input contact: 0 is the mouse, higher numbers touch contacts.
  struct Contact {
    int Index = -1;  // point or segment worked on; -1 idle
    int Mode = ModeMovePoint;
    char Moved = 0;  // a change not reported yet
    ZVector2DT<int> Last;
    char Fine = 0;  // the current step is a fine-step drag
    void Reset() { *this = Contact(); }
  };

  using ValueTextCallbackType = ZStringT<60> (*)(ZEnvelopeGraph& graph, const ZEnvelopeItem& point);

  // An own empty envelope; units renderers 1 ... 10.
  ZEnvelopeGraph();
  ~ZEnvelopeGraph() override;

  // --- Envelope
  // Replaces the envelope by a new empty one of its own.
  void CreateEnvelope();
  // Shows envelope (null for none); owned when own is set.
  void SetEnvelope(ZEnvelope* envelope, char own);
  ZEnvelope* GetEnvelope() const { return Envelope; }

  // --- ZGraph
  void Paint(ZGraphEditor& editor, ZDrawer& drawer) override;
  int Event(ZGraphEditor& editor, const ZSystemEventParams& params) override;
  int GetCursor(ZGraphEditor& editor, ZVector2DT<int> point, ZCursor** cursor) override;
  void GetHelpInfo(ZXmlItem& item) override;
  void ForwardGenerateDoc(ZGraphEditor& editor, ZDocumentationContext& context) override;
  // The mapping again, then the unit axes.
  void Zoomed(ZGraphEditor& editor) override;
  // The whole envelope in item (true) / from item.
  char SaveState(ZXmlItem& item) override;
  void LoadState(ZXmlItem& item) override;

  // --- Presets
  ZEnvelope* GetPresetEnvelope() override { return Envelope; }
  ZSynchronizer* GetPresetEnvelopeLock() override { return Envelope ? Envelope->Synchronizer : nullptr; }
  // The change counter bumped and the item event fired with -1.
  void PresetEnvelopeLoaded() override { ExecuteOnChangeEvents(); }

  // --- Mapping (pixels relative to the editor)
  // The units renderers as the editor's graph axes, or none.
  void UpdateUnits(ZGraphEditor& editor);
  double PosToX(ZGraphEditor& editor, int px, char snap);
  double PosToY(ZGraphEditor& editor, int py, char snap);
  // The visible part of the envelope's ranges (left, top = lower y, ...).
  ZRectT<double> GetZoomRect(ZGraphEditor& editor) const;

  // --- Hit tests: index or -1.
  int PointAtPos(ZGraphEditor& editor, char touch, int x, int y);
  int PointCurvatureAtPos(ZGraphEditor& editor, char touch, int x, int y);
  int LineAtPos(ZGraphEditor& editor, char touch, int x, int y);
  // leftSide: the position lies left of the point.
  int PointWidthAtPos(ZGraphEditor& editor, char touch, int x, int y, char& leftSide);
  // Where the handle of the segment starting at index lies (envelope units).
  void GetCurvaturePos(int index, double& x, double& y);
  // The same on a given envelope and its built evaluator (no lock).
  static void GetCurvaturePos(const ZEnvelope& envelope, ZEnvelopeComputer& computer, int index, double& x,
                              double& y);

  // --- Editing operations (contact numbers 0 ... 15)
  void PutPoint(ZGraphEditor& editor, int contact, int x, int y, int direction, char onLine);
  bool DeletePoint(ZGraphEditor& editor, int contact, int x, int y);
  // Freehand drawing from previousX to x.
  void ReplacePoints(ZGraphEditor& editor, int contact, int x, int y, int previousX);
  // Erasing from previousX to x.
  void DeletePoints(ZGraphEditor& editor, int contact, int x, int y, int previousX);
  // The selected points, or all when none is selected (borrowed).
  void GetSelectedItems(ZPointerList<ZEnvelopeItem, 8>& list);

  // --- Change reporting: the counter bumped and the envelope's item event
  // fired with the editor as control and this graph in Data.
  void SetChanged(int contact);
  void ExecuteOnChangeEvents();
  void ExecuteOnChangeEvents(int index);

  // The context menu at position (editor pixels) for points (borrowed).
  void ExecuteMenu(ZGraphEditor& editor, ZVector2DT<int> position, ZPointerList<ZEnvelopeItem, 8>& points,
                   char insert);

  Contact Contacts[ContactCount];
  // Rubber band x0, y0, x1, y1 in envelope units.
  double RubberBand[4] = {0, 0, 0, 0};
  int MinPointCount = 0;
  int MaxPointCount = INT_MAX;
  ValueTextCallbackType ValueTextCallback = nullptr;
  ZEnvelopeComputer Computer;
  // The editor's AxisLock when it has none.
  ZLock Lock;
  ZAxisRendererIntegers UnitsX, UnitsY;
  // The step sequence the point menu converts to points: its count
  // (negative until first used) and values, kept for the graph's lifetime.
  int StepCount = -1;
  ZArray<double, 32> StepValues;
  ZPolygonT<ZVector2DT<double> > FillPolygon;
  // The curve per pixel column of the last painting (storage reused).
  ZStaticList<double, 0> Samples;
  uint8 Flags = OwnEnvelope | ReportAtOnce | FillCurve;

  // Hit tolerance in pixels of a size in standard units.
  static int Tolerance(ZGraphEditor& editor, int standard, char touch);
  // Both ranges usable (see the top of this file) for the envelope shown.
  bool CanMap() const { return Envelope && HasUsableRanges(); }

private:
  void Fire(int index);
  bool HandleMouseMove(ZGraphEditor& editor, const ZSystemEventParams& params, int contact, ZVector2DT<int> p);
  int ReportRelease(int contact, bool active);
  void OpenContextMenu(ZGraphEditor& editor, int contact, ZVector2DT<int> p);
  void ResetContacts();
  // The text of a point at the cursor.
  ZStringT<60> PointText(ZGraphEditor& editor, const ZEnvelopeItem& point);
  // The swept pixel columns of a drawing or erasing step.
  void SweptRange(ZGraphEditor& editor, int x, int previousX, bool forDrawing, int& from, int& to);
};

#pragma once
// Pull-point graphs: draggable points (ZPullPoint), the list that owns
// them with its ranges and document forms, and the graph layer that edits
// and paints them in a graph editor (ZPullPointGraph: hit tests, one
// gesture per pointer, change reports, cursors, painting).
//
// The point type P of a graph also offers what the handles and painting
// need: a width q (0 .. 1, wider larger), Bitmap (optional point image),
// HasWidth(), HasHeight() and HeightRange() (the height handle's value,
// -24 .. 24), GetWidthText(), GetHeightText() and Clear() (settings back
// to their defaults, for a revived point). The member functions' bodies
// are in ZPullPointGraphEdit.h and ZPullPointGraphPaint.h, included by
// the one source that instantiates a graph.
//
// Threads: the user-interface thread edits and paints; point values change
// and are painted inside the graph's Lock (shared with the audio side;
// waiting), the change reports go out after it. Entering the lock throws
// "Could not acquire lock."; Store allocates and throws the store's
// document errors; painting allocates text and the ring mask.
#include <algorithm>
#include <atomic>
#include <cstdint>

#include "core/ZList.h"
#include "core/ZLock.h"
#include "core/ZTypes.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "dsp/ZDspStoreAttributes.h"
#include "core/ZEvent.h"
#include "core/ZOnItemParams.h"
#include "graphics/ZAlphaMask.h"
#include "gui/ZControl.h"
#include "gui/graphs/ZGraph.h"
#include "gui/graphs/ZGraphWithRanges.h"

class ZPullPoint {
public:
  ZPullPoint() = default;
  ZPullPoint(const ZPullPoint&) = default;
  ZPullPoint& operator=(const ZPullPoint&) = default;
  virtual ~ZPullPoint() = default;

  // "X", "Y" and "Enabled" (written as the int8 0 when off).
  void Store(ZXmlStore& store) {
    ZDspStore::Double(store, "X", X, 0.0);
    ZDspStore::Double(store, "Y", Y, 0.0);
    ZDspStore::Flag(store, "Enabled", Enabled, true);
  }

  bool Selected = false;  // never stored
  double X = 0.0;
  double Y = 0.0;
  bool Enabled = true;
};

// The owned points and their ranges.
template <class P>
class ZPullPointListWithoutStore {
public:
  using Point = P;
  ZPullPointListWithoutStore() = default;
  ZPullPointListWithoutStore(const ZPullPointListWithoutStore&) = delete;
  ZPullPointListWithoutStore& operator=(const ZPullPointListWithoutStore&) = delete;

  int GetCount() const { return Points.GetCount(); }
  P& operator[](int index) { return *Points[index]; }
  const P& operator[](int index) const { return *Points[index]; }
  // Deletes the points from index on; storage fitted to the new count.
  void DeleteAllFrom(int index) { Points.DeleteAllFrom(index, 0); }

  // Every point clamped into the ranges.
  void Repair() {
    for (P* p : Points) {
      p->X = std::clamp(p->X, std::min(MinX, MaxX), std::max(MinX, MaxX));
      p->Y = std::clamp(p->Y, std::min(MinY, MaxY), std::max(MinY, MaxY));
    }
  }

  ZList<P, 0> Points;
  double MinX = 0.0;
  double MaxX = 1.0;
  double MinY = 0.0;
  double MaxY = 1.0;
};

template <class P>
class ZPullPointList : public ZPullPointListWithoutStore<P> {
public:
  // Variable length: one "point" child per point; loading replaces them.
  void Store(ZXmlStore& store) {
    store.StoreList(this->Points, ZStringT<60>("point"), 1);
    if (store.IsLoading()) this->Repair();
  }
  // Fixed length: saving replaces the item's children by one "point" per
  // point; loading fills the points from the "point" children in order and
  // disables every point left without one.
  void StoreConstantCount(ZXmlStore& store) {
    if (store.IsSaving()) store.GetItem().DeleteAllSubItems();
    const int loaded = store.StoreListConstantCount(this->Points, ZStringT<60>("point"));
    if (store.IsSaving()) return;
    for (int i = loaded; i < this->GetCount(); ++i) (*this)[i].Enabled = false;
    this->Repair();
  }
};

// The point list under a graph, with the list's ranges as the graph's.
template <class L>
class ZPullPointGraphBase : public ZGraph {
public:
  void GetRange(double& minX, double& maxX, double& minY, double& maxY) override {
    ReadRanges(minX, maxX, minY, maxY);
  }
  void ReadRanges(double& minX, double& maxX, double& minY, double& maxY) const {
    minX = List.MinX;
    maxX = List.MaxX;
    minY = List.MinY;
    maxY = List.MaxY;
  }

  L List;
};

// The graph layer of a pull-point list.
template <class L>
class ZPullPointGraph : public ZGraphWithRanges<ZPullPointGraphBase<L> > {
public:
  using Point = typename L::Point;
  // Options bits.
  enum : uint16 {
    HeightHandles = 0x0001,
    HeightAbove = 0x0002,
    HeightBelow = 0x0004,
    WidthBars = 0x0008,
    WidthLeft = 0x0010,
    WidthRight = 0x0020,
    HeightOneSided = 0x0040,
    WidthOneSided = 0x0080,
    NotifyAtOnce = 0x0100,
    AxisLeft = 0x0200,
    AxisRight = 0x0400,
    AxisTop = 0x0800,
    AxisBottom = 0x1000,
    PaintPoints = 0x2000,
    RubberBand = 0x4000,
  };
  static constexpr uint16 DefaultOptions = 0x7B3F;
  static constexpr int ContactCount = 16;
  // Deferred change reports reach indices below this only.
  static constexpr int ChangedMaskBits = 256;

  // The gesture of one pointer (0 the mouse).
  struct Contact {
    int32 Point = -1;        // dragged point
    int32 WidthPoint = -1;   // point whose width handle is dragged
    int32 HeightPoint = -1;  // point whose height handle is dragged
    bool Side = false;       // the handle was grabbed on the reversing side
    bool RubberBand = false;
    ZVector2DT<int> LastPos;  // editor pixels
    uint64 ChangedMask[ChangedMaskBits / 64] = {0, 0, 0, 0};

    // Side keeps its value.
    void Reset() {
      Point = WidthPoint = HeightPoint = -1;
      RubberBand = false;
      LastPos = ZVector2DT<int>(0, 0);
      for (uint64& m : ChangedMask) m = 0;
    }
    bool Drags() const { return Point >= 0 || WidthPoint >= 0 || HeightPoint >= 0; }
    void Mark(int index) { ChangedMask[index >> 6] |= uint64(1) << (index & 63); }
    bool Marked(int index) const { return (ChangedMask[index >> 6] >> (index & 63)) & 1; }
  };

  // Both axes follow the editor's zoom.
  ZPullPointGraph() { this->GraphFlags = uint8(this->GraphFlags | ZGraph::FollowZoomX | ZGraph::FollowZoomY); }
  ZPullPointGraph(const ZPullPointGraph&) = delete;
  ZPullPointGraph& operator=(const ZPullPointGraph&) = delete;
  ~ZPullPointGraph() override = default;

  // The points, their handles and bars, the selection rings, the rubber
  // band and the text of a drag.
  void Paint(ZGraphEditor& editor, ZDrawer& drawer) override;
  // Lines from the field's edges to the point at pixel (its options'
  // sides), in graphColour with PaintPoints, else in pointColour.
  virtual void PaintPointAxisLines(ZGraphEditor& editor, ZDrawer& drawer, Point& point, ZRectT<int> field,
                                   ZVector2DT<int> pixel, ZColor graphColour, ZColor pointColour);
  // Presses, drags, releases, double clicks and the wheel of every pointer
  // (its own contact); 1 when the event was the graph's. Handlers of the
  // point events run on this thread, outside the lock; OnPointClick and
  // OnPointRightClick are queued on ZEventProcessor::Global.
  int Event(ZGraphEditor& editor, const ZSystemEventParams& params) override;
  // hollow while the mouse drags, move over a point, arrowlr over a width
  // handle, arrowud over a height handle; -1 elsewhere.
  int GetCursor(ZGraphEditor& editor, ZVector2DT<int> point, ZCursor** cursor) override;

  // Hit tests at editor pixel (x, y); the index or -1. A handle's test sets
  // the contact's Side unless contact is -1.
  int PointAtPos(ZGraphEditor& editor, int x, int y);
  int PointWidthAtPos(ZGraphEditor& editor, int contact, int x, int y, char setSide);
  int PointHeightAtPos(ZGraphEditor& editor, int contact, int x, int y, char setSide);
  // Reports a change of point index: at once with NotifyAtOnce (when now is
  // set), else marked in the contact and reported at the release.
  void SetChanged(Contact& contact, char now, int index);

  // The point list in the saving or loading direction; true.
  char SaveState(ZXmlItem& item) override {
    ZXmlStore store(item, ZXmlStore::Saving);
    this->List.Store(store);
    return 1;
  }
  void LoadState(ZXmlItem& item) override {
    ZXmlStore store(item, 0);
    this->List.Store(store);
  }
  // The four help lines of the point editing, as "controlitem" children.
  void GetHelpInfo(ZXmlItem& item) override {
    static const char* const lines[] = {
        ("<control>Left mouse button</control> can be used to drag a <i>point</i> or <i>point width</i>. Hold "
         "<control>Ctrl</control> for more precision. Hold <control>Shift</control> to keep the X coordinate "
         "fixed and move just with Y. Hold <control>Alt</control> to keep the Y coordinate fixed and move just "
         "with X. Hold <control>Alt + Shift</control> to control the X coordinate and point width."),
        "<control>Left mouse button double-click</control> enables or disables the point.",
        ("<control>Shift and left mouse button click</control> on a point adds the point to the selection, which "
         "is highlighted by a circle around the point. It then lets you drag and change the parameters of all "
         "points in the selection at once."),
        ("<control>Mouse wheel</control> modifies a <i>point width</i>. Hold <control>Ctrl</control> for more "
         "accuracy.")};
    for (const char* line : lines) AddHelpLine(item, line);
  }

  Contact Contacts[ContactCount];
  ZVector2DT<double> RubberBandStart, RubberBandEnd;  // graph units
  int32 RightPressIndex = -1;
  int32 PointSize = 8;
  int32 PointRadius = 8;
  // The owner's index of the point or handle under edit (-1 none) and its
  // flag, 1 while an Alt + Shift drag edits a width; the audio side reads
  // both.
  std::atomic<int32>* ActiveIndex = nullptr;
  std::atomic<uint8>* WidthEditFlag = nullptr;
  ZAlphaMask SelectionMask;
  // Shared with the audio side; none: edits run unlocked.
  ZSynchronizer* Lock = nullptr;
  // The item is the point index, the control the editor, the data word
  // this graph.
  ZEvent<ZOnItemParams<int>, ZHandlerNoAdditionals> OnPointSelect, OnPointClick, OnPointRightClick, OnPointChange,
      OnPointEnable;
  // The data word is the index, the event a copy of the press.
  ZEvent<ZOnSystemEventParams, ZHandlerNoAdditionals> OnPointMouseDown, OnWidthMouseDown, OnHeightMouseDown;
  uint16 Options = DefaultOptions;
  // Colours of the points by index (repeating); none, or a transparent
  // one: the graph colour.
  const ZColor* PointColors = nullptr;
  int32 PointColorCount = 0;

protected:
  static void AddHelpLine(ZXmlItem& item, const char* text) {
    ZXmlItem* line = new ZXmlItem(ZStringT<60>("controlitem"));
    line->Value = ZVariant(text);
    item.AddChild(line);
  }

private:
  // The gesture steps of Event.
  int LeftDown(ZGraphEditor& editor, const ZSystemEventParams& params, Contact& contact, ZVector2DT<int> p);
  int LeftUp(ZGraphEditor& editor, Contact& contact);
  int RightUp(ZGraphEditor& editor, ZVector2DT<int> p, int selected);
  int DoubleClick(ZGraphEditor& editor, Contact& contact, ZVector2DT<int> p, int selected);
  int Move(ZGraphEditor& editor, const ZSystemEventParams& params, Contact& contact, ZVector2DT<int> p,
           int selected);
  int Wheel(ZGraphEditor& editor, const ZSystemEventParams& params, Contact& contact, ZVector2DT<int> p,
            int selected);
  // The pointer goes back to where the step began (endless drags).
  void HoldPointer(ZGraphEditor& editor, const ZSystemEventParams& params, Contact& contact, ZVector2DT<int> p);
  // index and, with a group, every other selected point.
  void ReportGroup(Contact& contact, int index, int selected);
  void Send(ZEvent<ZOnItemParams<int>, ZHandlerNoAdditionals>& event, ZGraphEditor* editor, int index);
  void SetActive(int index) {
    if (ActiveIndex) ActiveIndex->store(index, std::memory_order_release);
  }
  void SetWidthEdit(uint8 on) {
    if (WidthEditFlag) WidthEditFlag->store(on, std::memory_order_release);
  }
  void Deselect() {
    for (int i = 0; i < this->List.GetCount(); ++i) this->List[i].Selected = false;
  }
  // Standard pixels of the editor window's style, and the two bar lengths.
  static int Scaled(ZGraphEditor& editor, int n);
  int ShortBar(ZGraphEditor& editor) const { return Scaled(editor, PointSize + 10); }
  int LongBar(ZGraphEditor& editor) const { return Scaled(editor, PointSize + 50); }
  // A point's pixel, truncated (hit tests) or rounded (painting); values
  // that map nowhere are held to the int range.
  ZVector2DT<int> PixelTruncated(const Point& point) const;
  ZVector2DT<int> PixelRounded(const Point& point) const;
  // Pointer to graph units.
  ZVector2DT<double> ToGraph(ZVector2DT<int> p) const {
    return ZVector2DT<double>(this->PixelToX(p.x), this->PixelToY(p.y));
  }
  // The range limits in order.
  double LowX() const { return std::min(this->List.MinX, this->List.MaxX); }
  double HighX() const { return std::max(this->List.MinX, this->List.MaxX); }
  double LowY() const { return std::min(this->List.MinY, this->List.MaxY); }
  double HighY() const { return std::max(this->List.MinY, this->List.MaxY); }
  ZColor PointColour(int index, ZDrawer& drawer, ZColor graph) const;
  void PaintWidthBar(ZDrawer& drawer, const Point& point, ZVector2DT<int> at, int s, int l, int t, int e,
                     ZColor colour);
  void PaintHeightBar(ZDrawer& drawer, const Point& point, ZVector2DT<int> at, int s, int l, int t, int e,
                      ZColor colour);
  void PaintDragText(ZGraphEditor& editor, ZDrawer& drawer, ZVector2DT<int> at);
};

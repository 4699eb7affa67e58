#pragma once
// Pull-point graphs, the data side: draggable points (ZPullPoint), the
// list that owns them with its ranges and document forms, and the graph
// record that editors drive (options, links to the owner's active index
// and width-editing flag, the lock shared with the audio side). Painting
// and mouse handling come with the graph editor.
//
// Threads: the user-interface thread edits; owners that share the points
// with the audio side hold the graph's Lock around edits (ZLockerT).
// Store allocates and throws the store's document errors.
#include <algorithm>

#include "core/ZList.h"
#include "core/ZLock.h"
#include "core/ZTypes.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "dsp/ZDspStoreAttributes.h"
#include "gui/graphs/ZGraph.h"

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

// The graph layer of a pull-point list.
template <class L>
class ZPullPointGraph : public ZGraph {
public:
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

  // Both axes follow the editor's zoom.
  ZPullPointGraph() { GraphFlags = uint8(GraphFlags | FollowZoomX | FollowZoomY); }
  ZPullPointGraph(const ZPullPointGraph&) = delete;
  ZPullPointGraph& operator=(const ZPullPointGraph&) = delete;
  ~ZPullPointGraph() override = default;

  void GetRange(double& minX, double& maxX, double& minY, double& maxY) override {
    minX = List.MinX;
    maxX = List.MaxX;
    minY = List.MinY;
    maxY = List.MaxY;
  }
  // The point list in the saving or loading direction; true.
  char SaveState(ZXmlItem& item) override {
    ZXmlStore store(item, ZXmlStore::Saving);
    List.Store(store);
    return 1;
  }
  void LoadState(ZXmlItem& item) override {
    ZXmlStore store(item, 0);
    List.Store(store);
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

  L List;
  int32 RightPressIndex = -1;
  int32 PointSize = 8;
  int32 PointRadius = 8;
  // The owner's index of the point or handle under edit (-1 none).
  int32* ActiveIndex = nullptr;
  // The owner's flag, 1 while a width is dragged.
  uint8* WidthEditFlag = nullptr;
  // Shared with the audio side; none: edits run unlocked.
  ZSynchronizer* Lock = nullptr;
  uint16 Options = DefaultOptions;

protected:
  static void AddHelpLine(ZXmlItem& item, const char* text) {
    ZXmlItem* line = new ZXmlItem(ZStringT<60>("controlitem"));
    line->Value = ZVariant(text);
    item.AddChild(line);
  }
};

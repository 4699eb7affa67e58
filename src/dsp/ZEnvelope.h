#pragma once
// Envelope model: breakpoint curves and the evaluator that cuts them into
// segments.
#include "core/ZEvent.h"
#include "core/ZList.h"
#include "core/ZLock.h"
#include "core/ZOnItemParams.h"
#include "core/ZTypes.h"

// Record of one segment item of the envelope evaluator. The evaluator fills it
// when it builds its segments from the envelope's points; the segment kernels
// (dsp/kernels/ZEnvelopeSegments.h) only read it. What the five shape
// parameters hold depends on the segment's shape; a field a shape does not
// read is never read.
struct ZEnvelopeComputerItemData {
  double EndX; // where the segment ends; the segment search moves on once a position reaches it
  double Param1;
  double Param2;
  double Param3;
  double Param4;
  double Param5;
};

// --- Points and the envelope --------------------------------------------------
// So far the envelope holds what its parameter set needs of it: the point
// list, the fast copy for the audio side with its change counter, the
// ranges, the flags and the two change events. Editing, repair, the
// document form and the evaluator come with the envelope model itself.

// One breakpoint: its position and value, the curvature of the segment that
// starts at it and the smoothing around it.
struct ZEnvelopeItem {
  // Bits of flags.
  enum : uint8 {
    FixedX = 0x01,             // cannot move horizontally
    FixedY = 0x02,             // cannot move vertically
    LockSides = 0x04,          // SmoothX1 stands for both sides
    Proportional = 0x08,       // smoothing measured on the smaller side
    Selected = 0x10,           // selected in an editor
    Locked = 0x40,             // "Locked points cannot be moved or changed."
    IntegralCurvature = 0x80,  // multi-shape curves repeat a whole number of times
  };
  static constexpr uint8 DefaultFlags = LockSides | Proportional | IntegralCurvature;

  ZEnvelopeItem() = default;
  ZEnvelopeItem(double x_, double y_, double c_) : x(x_), y(y_), c(c_) {}

  double x = 0;
  double y = 0;
  uint8 flags = DefaultFlags;
  // Control point of a "Free 1" segment, -1 (here) .. 1 (at the next point).
  double cx = 0;
  // Curvature of the segment starting here, -1 .. 1.
  double c = 0;
  // Smoothing widths left and right of the point, 0 .. 1.
  double SmoothX1 = 0;
  double SmoothX2 = 0;
  uint32 type = 1;
  int32 smoothingType = 0;
};

// A breakpoint curve. Threads: the point list and the fast copy are changed
// under Synchronizer (when set) by the editor side (exclusive, mode 1) and
// read by evaluators (shared, mode 0); the caller takes it. Nothing here
// throws except std::bad_alloc when the point list grows.
class ZEnvelope {
public:
  // Bits of Settings.
  enum : uint8 {
    // The first points are host parameters; the fast copy is their
    // authority in evaluation.
    ParametersExposed = 0x01,
    StoreRanges = 0x04,
    // Edits through the parameter set neither refresh the fast copy nor
    // count a change.
    NoRefreshOnParameterEdit = 0x08,
  };
  static constexpr uint8 DefaultSettings = 0x0A;
  // Points mirrored by value for the audio side.
  static constexpr int FastCopySize = 32;

  // No points, ranges 0 .. 1. The counter starts at 0 here; the envelope
  // model proper draws its start from the global generator out of line (the
  // vector kernels include this header and must not pull the generator's
  // state in).
  ZEnvelope() = default;
  ZEnvelope(const ZEnvelope&) = delete;
  ZEnvelope& operator=(const ZEnvelope&) = delete;
  ~ZEnvelope() = default;

  int GetCount() const { return Points.GetCount(); }
  ZEnvelopeItem& GetItem(int index) { return *Points[index]; }
  const ZEnvelopeItem& GetItem(int index) const { return *Points[index]; }
  // Takes ownership of the point.
  void AddItem(ZEnvelopeItem* item) { Points.Add(item); }

  // Copies the first min(32, count) points into the fast copy; the other
  // slots keep their contents. The caller holds the lock and counts the
  // change itself.
  void RefreshFastCopy() {
    const int n = GetCount() < FastCopySize ? GetCount() : FastCopySize;
    for (int i = 0; i < n; ++i) FastCopy[i] = *Points[i];
  }
  // One more change: +1 with 32-bit wrap-around, a counter below -1 becomes
  // 0 (so it never becomes -1, the evaluators' "nothing built yet").
  void BumpChangeCounter() {
    ChangeCounter = ChangeCounter < -1 ? 0 : int32(uint32(ChangeCounter) + 1u);
  }

  // Owned points, in x order.
  ZList<ZEnvelopeItem, 8> Points;
  // Compared by evaluators with the value they last built from.
  int32 ChangeCounter = 0;
  // The owner's lock over the points and the fast copy; null: no locking.
  ZSynchronizer* Synchronizer = nullptr;
  // A point changed (its index) or all did (-1); raised by editors.
  ZEvent<ZOnItemParams<int>> OnItemChanged;
  // Queued by the parameter set after a point was set through a host
  // parameter.
  ZEvent<ZOnNotifyParams> OnChanged;
  // The first points by value, for the audio side.
  ZEnvelopeItem FastCopy[FastCopySize];
  double MinX = 0;
  double MaxX = 1;
  double MinY = 0;
  double MaxY = 1;
  // The points may be exposed as host parameters.
  uint8 Assignable = 1;
  uint8 Settings = DefaultSettings;
};

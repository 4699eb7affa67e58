#pragma once
// Envelope model: breakpoint curves, their document form and the evaluator
// that cuts them into segments.
//
// The vector kernels include this header for ZEnvelopeComputerItemData, so
// everything here that would make an object file define a weak symbol
// (inline variables with dynamic initialisers, out-of-line vtables) stays
// in ZEnvelope.cpp.
#include "core/ZEvent.h"
#include "core/ZList.h"
#include "core/ZLock.h"
#include "core/ZOnItemParams.h"
#include "core/ZString.h"
#include "core/ZTypes.h"
#include "dsp/ZInterpolation.h"
#include "graphics/ZVector2D.h"

class ZXmlStore;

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

// Curve type of the segment that starts at a point.
struct ZEnvelopeItemType {
  enum Enum : uint32 {
    Quadratic,          // "Mode 1"
    FourthOrder,        // "Mode 2"
    Exponential,        // "Mode 3"
    Free,               // "Free 1": quadratic Bezier with a free control point
    DoubleFourthOrder,  // "Double 1"
    DoubleExponential,  // "Double 2"
    SmoothNeighbours,   // "Smooth 1": cubic through the neighbouring slopes
    SmoothDifferences,  // "Smooth 2": cubic through finite-difference slopes
    Stairs,
    Pulses,
    Saw,
    Triangles,
    Sines,
    Count
  };
  static constexpr const char* Names[Count] = {"Mode 1",   "Mode 2", "Mode 3", "Free 1",    "Double 1",
                                               "Double 2", "Smooth 1", "Smooth 2", "Stairs", "Pulses",
                                               "Saw",      "Triangles", "Sines"};
  // Index of a name (any case), -1 when it is none.
  static int Resolve(const ZStringT<60>& name);

  // What an editor may adjust on a segment of each type.
  enum : uint8 {
    AdjustableCx = 0x01,   // the horizontal curvature cx
    AdjustableC = 0x02,    // the vertical curvature c
    HandleOnCurve = 0x04,  // the handle sits on the curve and drags relatively
  };
  struct Info {
    uint8 Flags;
    const char* Name;
  };
  static constexpr Info Infos[Count] = {
      {AdjustableC | HandleOnCurve, "Mode 1"},   {AdjustableC | HandleOnCurve, "Mode 2"},
      {AdjustableC | HandleOnCurve, "Mode 3"},   {AdjustableCx | AdjustableC, "Free 1"},
      {AdjustableC | HandleOnCurve, "Double 1"}, {AdjustableC | HandleOnCurve, "Double 2"},
      {HandleOnCurve, "Smooth 1"},               {HandleOnCurve, "Smooth 2"},
      {AdjustableC, "Stairs"},                   {AdjustableC, "Pulses"},
      {AdjustableC, "Saw"},                      {AdjustableC, "Triangles"},
      {AdjustableC, "Sines"}};
  // The flags of a type; 0 for a value outside the enumeration.
  static uint8 GetFlags(uint32 type) { return type < Count ? Infos[type].Flags : uint8(0); }
};

// How the corner around a point is smoothed: "Mode 1" a Bezier through the
// tangents' meeting point (a cubic when they do not meet inside), "Mode 2"
// always a cubic.
struct ZEnvelopeSmoothingType {
  enum Enum : int32 { Bezier, Cubic, Count };
  static constexpr const char* Names[Count] = {"Mode 1", "Mode 2"};
  static int Resolve(const ZStringT<60>& name);
};

// --- Points and the envelope --------------------------------------------------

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

  // No curvature, control point or smoothing, "Mode 2", "Mode 1" smoothing,
  // IntegralCurvature and Proportional set (other flags not looked at).
  bool IsDefault() const;
  // Type, smoothing type and the LockSides, Proportional and
  // IntegralCurvature bits of other.
  void CopySettings(const ZEnvelopeItem& other);
  // The curve text an editor shows: "25%", "-50% x 30%", "4 stairs", ...
  ZStringT<60> GetCurvatureString() const;
  // Saves or loads the point on the store's current item. Bad values load
  // as the defaults; nothing throws but the store's own errors.
  void Store(ZXmlStore& store);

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
  uint32 type = ZEnvelopeItemType::FourthOrder;
  int32 smoothingType = ZEnvelopeSmoothingType::Bezier;
};

// Orders points by x (within 1e-10 counts as equal; then a point fixed in
// both directions goes first). Sorting with it is stable.
struct ZEnvelopeItemOrder {
  int operator()(const ZEnvelopeItem& a, const ZEnvelopeItem& b) const;
};

// The envelope template over its point list: the owned list of the
// envelope, or the evaluator's value copy.
template <class L>
struct ZEnvelopeT {
  L Points;

  int GetCount() const { return Points.GetCount(); }
  const ZEnvelopeItem& GetPoint(int index) const { return Points.Get(index); }
  // Limits of the smoothing area around point index (of at least two).
  void GetSmoothWidthExtremes(int index, double& left, double& right) const;
};

// A breakpoint curve. Threads: the point list and the fast copy are changed
// under Synchronizer (when set) by the editor side (exclusive, mode 1) and
// read by evaluators (shared, mode 0); Store and ZEnvelopeComputer::Initialize
// take it themselves, every other operation leaves it to the caller.
// Operations that add points allocate; nothing else here throws except
// Store (lock, document errors).
class ZEnvelope : public ZEnvelopeT<ZList<ZEnvelopeItem, 8> > {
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

  // No points, ranges 0 .. 1, the change counter drawn from the global
  // generator.
  ZEnvelope();
  // Deep copy; counter and synchronizer copied, events without handlers.
  ZEnvelope(const ZEnvelope& other);
  // Deep copy of the points and settings; keeps its own synchronizer and
  // events, draws a new counter, clears ParametersExposed, sets Assignable.
  ZEnvelope& operator=(const ZEnvelope& other);
  ~ZEnvelope();

  ZEnvelopeItem& GetItem(int index) { return *Points[index]; }
  const ZEnvelopeItem& GetItem(int index) const { return *Points[index]; }
  // Takes ownership of the point.
  void AddItem(ZEnvelopeItem* item) { Points.Add(item); }
  // Deletes every point (storage kept).
  void DeleteAll() { Points.Clear(0, 0); }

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

  // A straight line from (MinX, yStart) to (MaxX, yEnd) with fixed x.
  void AddEnvelopePoints(double yStart, double yEnd);
  void Sort();
  // Clamps the points into the ranges and restores their order.
  void Repair();
  // Repair, refresh the fast copy, count a change.
  void RepairFull();
  // Stretches y to span MinY .. MaxY (keepFirst: the first point stays).
  void NormalizeY(char keepFirst);
  // Removes points within 1e-10 of their predecessor; the count left.
  int DeleteDuplicities();
  // The value at x (builds an evaluator: not for signal rates).
  double Get(double x);
  // -1 before the first point, count at or after the last.
  int GetSegmentIndex(double x) const;
  void MultiplyX(double factor, char alsoRange);
  void MultiplyY(double factor, char alsoRange);
  void Move(const ZVector2DT<double>& offset, char alsoRange);
  int GetSelectedCount() const;
  void SelectAll();
  void ClearSelection();
  // Deletes the selected points that are fixed in neither direction.
  void DeleteSelection();
  // No points, or all within 1e-10 of y.
  bool IsUndefined(double y) const;
  // Saves or loads the envelope (Synchronizer shared to save, exclusive to
  // load). Throws ZException when the lock cannot be taken.
  void Store(ZXmlStore& store, char repairAfterLoad);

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
  // Level with which editors fill new step-sequencer steps.
  double DefaultY = 0;
  int32 OverrideUnitsX = 0;
  int32 OverrideUnitsY = 0;
  uint8 SnapToGridX = 0;
  uint8 SnapToGridY = 0;
  uint8 DrawingMode = 0;
  // The points may be exposed as host parameters.
  uint8 Assignable = 1;
  uint8 Settings = DefaultSettings;

private:
  void CopyFields(const ZEnvelope& other);
  void ReplacePoints(const ZEnvelope& other);
  static int32 DrawCounter();
};

// --- Evaluator -----------------------------------------------------------------

// The envelope as a list of segment items, evaluated at one x, over runs of
// increasing x or at arbitrary positions. Built by Initialize (which
// allocates only when the lists outgrow their storage: Reserve sizes them);
// the evaluation operations take no lock, allocate nothing and throw
// nothing. One computer must not be evaluated by two threads at once.
class ZEnvelopeComputer {
public:
  // Segment kinds.
  enum Kind : int32 {
    ItemConstant,
    ItemLinear,
    ItemQuadratic,
    ItemFourthOrder,
    ItemExponencial,
    ItemDoubleFourthOrder,
    ItemDoubleExponential,
    ItemBezier,
    ItemCubic,
    ItemStairs,
    ItemPulses,
    ItemSaw,
    ItemTriangles,
    ItemSines,
  };

  // One segment, stored by value. The record after the end x is the kind's
  // interpolation record, or the whole is a ZEnvelopeComputerItemData.
  struct Item {
    int32 Kind = ItemConstant;
    alignas(double) unsigned char Bytes[14 * sizeof(double)] = {};

    double& EndX() { return *reinterpret_cast<double*>(Bytes); }
    double EndX() const { return *reinterpret_cast<const double*>(Bytes); }
    ZEnvelopeComputerItemData& Segment() { return *reinterpret_cast<ZEnvelopeComputerItemData*>(Bytes); }
    const ZEnvelopeComputerItemData& Segment() const {
      return *reinterpret_cast<const ZEnvelopeComputerItemData*>(Bytes);
    }
    template <class R>
    R& Record() {
      return *reinterpret_cast<R*>(Bytes + sizeof(double));
    }
    template <class R>
    const R& Record() const {
      return *reinterpret_cast<const R*>(Bytes + sizeof(double));
    }

    double Get(double x) const;
    // xs[i] = Get(xs[i]) for count values, in place (the same bits).
    void GetInPlace(double* xs, int count) const;
    void GetIncreasing(double* out, double x, double dx, int count) const;
    void GetIncreasing(float* out, double x, double dx, int count) const;
    void GetByIndices(double* out, const double* positions, int count) const;
    void GetByIndices(float* out, const float* positions, int count) const;
    double GetDerivativeLeft(double x) const;
    double GetDerivativeRight(double x) const;
  };

  // A "Smooth" segment whose slopes need the items around it.
  struct ZEnvelopeComputerItemToInitialize {
    int32 Index = 0;
    int32 Type = 0;
    ZVector2DT<double> Pm, Pa, Pb, Pn;
  };

  explicit ZEnvelopeComputer(ZEnvelope& envelope);
  ZEnvelopeComputer() = default;
  // Copies the items (plain records) without reallocating when they fit;
  // the next Initialize rebuilds.
  ZEnvelopeComputer& operator=(const ZEnvelopeComputer& other);
  ZEnvelopeComputer(const ZEnvelopeComputer&) = delete;

  // Sizes the lists for envelopes of up to points points, so that
  // Initialize and assignment allocate nothing for them.
  void Reserve(int points);

  // Rebuilds when forced, when the envelope or its counter changed, or when
  // the counter is 0; true when it rebuilt. Resets SegmentIndex, CurrentX
  // and RangeX every call. Takes the envelope's Synchronizer shared.
  // Throws ZException "Invalid control point type." for an unknown type on
  // a curved segment (the counter stays recorded; see CachedCounter), and
  // "Could not acquire lock.".
  bool Initialize(ZEnvelope& envelope, char ignoreFastCopy, char force);
  // Initialize for the audio thread: only tries the lock (shared), and
  // rebuilds only an envelope that fits the storage Reserve made; a busy
  // lock or a larger envelope keeps what the computer holds. Never waits,
  // allocates or throws; true when it rebuilt.
  bool TryInitialize(ZEnvelope& envelope, char ignoreFastCopy) noexcept;

  // Value at x.
  double Get(double x) const;
  // out[i] = value at x + i dx (dx > 0).
  template <class T>
  void GetIncreasing(T* out, double x, double dx, int count);
  // out[i] = value at positions[i].
  template <class T>
  void GetByIndices(T* out, const T* positions, int count) const;
  // Value at x searching from SegmentIndex (back, then forward), which is
  // left at the segment found; CurrentX becomes x. Any thread that owns the
  // computer; allocates nothing, never throws.
  double GetCached(double x) {
    // Most look-ups stay in the segment of the one before: that one is
    // tried here, inline, with the comparisons the search makes there.
    const int last = Items.GetCount() - 1;
    const int s = SegmentIndex;
    if (s >= 0 && s <= last && (s == 0 || !(x < Items[s - 1].EndX())) && (s == last || !(x >= Items[s].EndX()))) {
      CurrentX = x;
      return Items[s].Get(x);
    }
    return GetCachedSearch(x);
  }
  // xs[i] = GetCached(xs[i]) for i = 0 .. count - 1 in turn, in place: the
  // same values, SegmentIndex and CurrentX, each run of values within one
  // segment evaluated in one loop without a call per value. Allocates
  // nothing, never throws.
  void GetCachedInPlace(double* xs, int count);

  int GetItemCount() const { return Items.GetCount(); }
  const Item& GetItem(int index) const { return Items[index]; }

  ZEnvelopeT<ZStaticList<ZEnvelopeItem, 8> > Points;
  ZListT<ZEnvelopeComputerItemToInitialize, ZItemType::Value, 1, 8> PendingCubics;
  ZListT<Item, ZItemType::Value, 1, 8> Items;
  // Counter of the last build; -1 after none or after a failed build.
  int32 CachedCounter = -1;
  const ZEnvelope* CachedEnvelope = nullptr;
  double CurrentX = 0;
  int32 SegmentIndex = 0;
  double RangeX[2] = {0, 1};
  // From here to the end the envelope is 0.
  double ZeroTailX = 1.7e308;

private:
  double GetCachedSearch(double x);
  bool InitializeLocked(ZEnvelope& envelope, char ignoreFastCopy, char force);
  void Build(ZEnvelope& envelope, char ignoreFastCopy);
  void AddConstant(double endX, double value);
  void AddSegment(const ZEnvelopeItem& a, const ZEnvelopeItem& b, int pm, int pn);
  void Smooth();
};

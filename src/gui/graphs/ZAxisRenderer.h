#pragma once
// Axis renderers: the labelled ticks a graph editor draws along an axis.
// A renderer holds a list of labels, each at a place on the axis's own
// 0 ... 1 scale and with a zoom level (0: always eligible, higher: only
// once the user zoomed in far enough). Process lays them out for the
// visible window and the axis rectangle.
//
// User-interface thread: filling and Process allocate (texts, lists);
// Process, Clear and Add hold the renderer's lock for their whole run, the
// filling operations only while clearing, so fill a renderer on the thread
// that paints it. Nothing here throws but what allocation and the lock
// throw.
#include "core/ZList.h"
#include "core/ZLock.h"
#include "core/ZString.h"
#include "graphics/ZOrientation.h"
#include "graphics/ZRect.h"
#include "gui/ZContent.h"
#include "gui/style/ZStyle.h"

class ZDrawer;
class ZGraphEditor;

class ZAxisRenderer {
public:
  struct Params {
    int Gap = 4;       // least distance in pixels between two labels
    char Measure = 1;  // 0: every label counts as size 0
  };

  // One label as laid out.
  struct Item {
    ZContent Content;   // shared with the list entry it was copied from
    double Position = 0;  // pixel coordinate of the tick along the axis
    double Value = 0;     // place on the 0 ... 1 scale
    double Ratio = 0;     // place within the visible window
    int Size = 0;         // extent along the axis in pixels
    ZRectT<int> Box = ZRectT<int>(0, 0, -1, -1);
  };

  struct GridLine {
    double Position;  // pixel coordinate
    double Value;     // place on the 0 ... 1 scale
  };

  struct Result {
    // Held in place: laying out allocates no item of its own.
    ZListT<Item, ZItemType::Object, 0, 0> Items;  // sorted by position
    ZListT<GridLine, ZItemType::Value, 1, 0> GridLines;
    ~Result() { Items.Clear(0, 1); }
  };

  // Lays the labels out over rect for the window from ... to (0 ... 1);
  // orientation 1 is horizontal, anything else vertical. font (not -1)
  // replaces each measured label's font. False: the labels are too sparse
  // for this window.
  virtual bool Process(ZDrawer& drawer, ZRectT<int> rect, ZOrientation::Enum orientation, Result& result,
                       const Params& params, double from, double to, ZStdFont::Enum font) = 0;

protected:
  // Owners destroy a renderer through its own class.
  ~ZAxisRenderer() = default;
};

class ZAxisRendererList : public ZAxisRenderer {
public:
  struct ListItem : Item {
    ListItem(double value, const ZContent& content, signed char zoomLevel) : ZoomLevel(zoomLevel) {
      Value = value;
      Content = content;
    }
    signed char ZoomLevel;
  };
  using List = ZListT<ListItem, ZItemType::Owned, 0, 0>;
  // Every filling operation keeps a list within this many entries: of a
  // longer run it takes every ThinningStep(count)-th.
  static constexpr int MaxEntries = 1 << 20;
  static long long ThinningStep(long long count) {
    return count > MaxEntries ? (count + MaxEntries - 1) / MaxEntries : 1;
  }

  ZAxisRendererList() = default;
  ZAxisRendererList(const ZAxisRendererList&) = delete;
  ZAxisRendererList& operator=(const ZAxisRendererList&) = delete;
  ~ZAxisRendererList() { Labels.Clear(0, 1); }

  bool Process(ZDrawer& drawer, ZRectT<int> rect, ZOrientation::Enum orientation, Result& result, const Params& params,
               double from, double to, ZStdFont::Enum font) override;

  void Clear();
  // One entry at zoom level 0, or at zoomLevel (shown only once the window
  // is zoomed that far in).
  void Add(double value, const ZContent& content) { Add(value, content, 0); }
  void Add(double value, const ZContent& content, int zoomLevel);

  ZLock Lock;
  // In increasing value: the first stands for the axis start, the last for
  // its end. Change it through Add, Clear and the filling operations, which
  // keep the level order below in step.
  List Labels;

protected:
  // The middle entries' indices by level (negative levels first, then 0 to
  // 4; higher ones never take part), so that Process visits only the levels
  // it lays out. Made on the first Process after a change.
  static constexpr int LevelBuckets = 6;
  void OrderByLevel();
  ZListT<int, ZItemType::Value, 1, 0> LevelOrder;
  // The Value of each LevelOrder entry, taken with the order: the grid
  // levels are read from here instead of from entries spread over the heap.
  ZListT<double, ZItemType::Value, 1, 0> LevelValues;
  int LevelStart[LevelBuckets + 1] = {};
  int OrderedCount = -1;  // -1: to be made

  // Appends without the lock (the filling operations).
  void Append(double value, const ZStringT<60>& text, int zoomLevel);
  // The integer scales: a from first to last (inclusive) in steps of the
  // finest substep of n, levels by divisibility, placed at
  // (a - origin) / span; text from a through makeText.
  template <class MakeText>
  void AppendIntegers(long long first, long long last, int n, double origin, double span, MakeText makeText);
};

// Splits a major step n into three nested finer steps s1 >= s2 >= s3.
void GetNiceSubsteps(int n, int& s1, int& s2, int& s3);

class ZAxisRendererPercents final : public ZAxisRendererList {
public:
  // from ... to, each followed by "%".
  void Initialize(int from, int to, int n);
};

class ZAxisRendererIntegers final : public ZAxisRendererList {
public:
  void Initialize(int from, int to, int n);
};

class ZAxisRendererIntegersLastOneEmpty final : public ZAxisRendererList {
public:
  // from ... to - 1, then an empty label at the end.
  void Initialize(int from, int to, int n);
};

// "silence", then each dB from -120 up on a square-root amplitude scale.
class ZAxisRendererVolumedB final : public ZAxisRendererList {
public:
  explicit ZAxisRendererVolumedB(int maxdB);
};

// "silence", then each dB from -90 up on a linear amplitude scale.
class ZAxisRendererVolumedBLinear final : public ZAxisRendererList {
public:
  explicit ZAxisRendererVolumedBLinear(int maxdB);
};

// Integer levels min ... max followed by a blank and the unit.
class ZAxisRendererVolumedBValues final : public ZAxisRendererList {
public:
  ZAxisRendererVolumedBValues(double min, double max, int n, const ZStringT<60>& unit) {
    Initialize(min, max, n, unit);
  }
  // Clears and refills under the lock.
  void Initialize(double min, double max, int n, const ZStringT<60>& unit);
};

// Frequencies of a fixed table between fmin and fmax on a logarithmic scale.
class ZAxisRendererFrequencyLn final : public ZAxisRendererList {
public:
  ZAxisRendererFrequencyLn(int fmin, int fmax);

  struct Row {
    double Frequency;
    signed char ZoomLevel;
    const char* Text;
  };
  static constexpr int RowCount = 77;
  static const Row Frequencies[RowCount];
};

// Times in seconds; end 1.7e308 means "up to to".
class ZAxisRendererTimeMS final : public ZAxisRendererList {
public:
  static constexpr double UseTo = 1.7e308;
  void Initialize(double from, double to, double step, double end);
};

// Four bars of four beats, then an empty label.
class ZAxisRendererMusical final : public ZAxisRendererList {
public:
  ZAxisRendererMusical();
};

// One of nine prepared level scales, picked by Type (0: no scale).
class ZAxisRendererLevelGeneralized final : public ZAxisRenderer {
public:
  using UnitCallback = ZStringT<60> (*)(ZGraphEditor* editor, double value);
  struct Setting {
    UnitCallback Callback;
    double Min;
    double Max;
  };
  static constexpr int TypeCount = 9;
  // Types 1 ... 9 at indices 0 ... 8.
  static const Setting Settings[TypeCount];

  ZAxisRendererLevelGeneralized() = default;
  ZAxisRendererLevelGeneralized(const ZAxisRendererLevelGeneralized&) = delete;
  ZAxisRendererLevelGeneralized& operator=(const ZAxisRendererLevelGeneralized&) = delete;
  ~ZAxisRendererLevelGeneralized();

  bool Process(ZDrawer& drawer, ZRectT<int> rect, ZOrientation::Enum orientation, Result& result, const Params& params,
               double from, double to, ZStdFont::Enum font) override;
  // Prepares the editor's Y axis (second: its second Y axis) for the type.
  void UpdateEditor(ZGraphEditor& editor, char second);
  // The renderer of a type 1 ... 9, made on first use; null for others.
  ZAxisRendererList* GetRenderer(int type);

  int Type = 0;

private:
  ZAxisRendererPercents* Percents[2] = {};
  ZAxisRendererVolumedB* Volume = nullptr;
  ZAxisRendererVolumedBValues* Values[6] = {};
};

#pragma once
// ZOrder12: an arrangement of up to 12 items, coded as one integer
// ("order code", 0 .. n! - 1, identity 0), and ZOrder12Editor, which shows
// and edits the items in that arrangement.
//
// ZOrder12's operations hold its synchroniser (when set) for their whole
// run, waiting; they allocate nothing.
#include <algorithm>

#include "core/ZList.h"
#include "core/ZLock.h"
#include "graphics/ZColor.h"
#include "gui/ZContent.h"
#include "gui/ZControlValue.h"
#include "gui/values/ZTypeStorage.h"
#include "gui/values/ZValue.h"

class ZAudioPlugin;
class ZParameter;

struct ZOrder12 {
  static constexpr int MaxCount = 12;
  // 12! - 1: the ratio a value keeps is the code over it, whatever the count.
  static constexpr int MaxCode = 479001599;

  // n items (0..12, more count as 12) in the identity arrangement.
  void SetCount(int n) {
    ZLockerT<1> lock(Synchronizer, true, 1);
    Count = std::clamp(n, 0, MaxCount);
    Code = 0;
    Decode();
  }
  // The indices from the code (a code of n! or more wraps).
  void UpdateIndices() {
    ZLockerT<1> lock(Synchronizer, true, 1);
    Decode();
  }
  // The code from the indices.
  void UpdateOrder() {
    ZLockerT<1> lock(Synchronizer, true, 1);
    Encode();
  }
  // The item at position from goes to position to; those between shift one
  // place towards from. Positions outside the items change nothing.
  void Move(int from, int to) {
    ZLockerT<1> lock(Synchronizer, true, 1);
    if (from < 0 || to < 0 || from >= Count || to >= Count) return;
    const int item = Indices[from];
    if (from < to)
      for (int p = from; p < to; ++p) Indices[p] = Indices[p + 1];
    else
      for (int p = from; p > to; --p) Indices[p] = Indices[p - 1];
    Indices[to] = item;
    Encode();
  }

  int32 Count = 0;
  int32 Code = 0;
  // Indices[p]: the item shown at position p.
  int32 Indices[MaxCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  ZSynchronizer* Synchronizer = nullptr;

private:
  void Decode() {
    const int n = Count;
    if (n <= 0) return;
    int free[MaxCount];
    for (int i = 0; i < n; ++i) free[i] = i;
    int left = n;
    uint32 c = uint32(Code < 0 ? 0 : Code);
    for (int j = 0; j < n - 1; ++j) {
      const int r = n - j;
      const int k = int(c % uint32(r));
      Indices[j] = free[k];
      for (int m = k; m < left - 1; ++m) free[m] = free[m + 1];
      --left;
      c /= uint32(r);
    }
    Indices[n - 1] = free[0];
  }
  void Encode() {
    const int n = Count;
    int free[MaxCount];
    int digits[MaxCount] = {};
    for (int i = 0; i < n; ++i) free[i] = i;
    int left = n;
    for (int j = 0; j < n - 1; ++j) {
      int place = 0;
      while (place < left && free[place] != Indices[j]) ++place;
      digits[j] = place;
      if (place < left) {
        for (int m = place; m < left - 1; ++m) free[m] = free[m + 1];
        --left;
      }
    }
    int64 code = 0;
    for (int j = n - 2; j >= 0; --j) code = digits[j] + int64(n - j) * code;
    Code = int32(code);
  }
};

// How the editor reaches its enabling parameters and the plug-in, which
// live in the plug-in layer above the widgets; that layer installs them
// (ZInstallOrderEditorHooks). Without them every item counts as on and
// nothing switches.
struct ZOrder12EditorHooks {
  // The parameter's edited value.
  static inline double (*GetEdited)(ZParameter& parameter) = nullptr;
  // Sets the edited value and passes the change on.
  static inline void (*SetEdited)(ZParameter& parameter, double value) = nullptr;
  // Refreshes the plug-in's macro controls and its editor window.
  static inline void (*RefreshPlugin)(ZAudioPlugin& plugin) = nullptr;
};

// Shows the items in the order's arrangement side by side (or stacked),
// lets the user drag an item to another place, select one with the mouse
// or the arrow keys and switch one on or off with a double-click. The
// arrangement is kept in the bound value as code / 479001599.
// User-interface thread only.
class ZOrder12Editor : public ZControlValue {
public:
  enum : uint8 { Vertical = 0x01, HighlightBorder = 0x02 };

  struct Item {
    ZRectT<int> Rect{0, 0, -1, -1};  // where the last paint put it
    ZContent Content;
    ZColor Color{0xff, 0xff, 0xff, 0xff};  // grey: the style's colour
  };

  // value holds the arrangement (borrowed, may be null).
  ZOrder12Editor(ZControl& parent, const ZStringT<60>& id, ZValue* value);
  ~ZOrder12Editor() override;

  // Appends an item showing a private, centred copy of content in colour;
  // the order's count is set apart (ZOrder12::SetCount).
  void AddItem(const ZContent& content, ZColor color);
  // The code from the bound value's ratio (nothing without one).
  void GetDataFromValue();
  // Selects the display position (bound to an outside int, a changed own
  // value, or back to the own one), clamped to the items; re-initialises
  // and, with notify, queues OnChange.
  void SetSelected(const ZTypeStorage<int, int>& selected, char notify);
  int GetSelected() const { return Selected.Get(); }
  // Whether the item at position p is on: items without an enabling
  // parameter always are, the others while it is at 0.5 or more.
  virtual char IsItemEnabled(int p);
  // Switches the item at position p through its enabling parameter and,
  // with a plug-in set, refreshes its macro controls and editor. False when
  // the item has no entry or already is in that state; true for a null
  // entry (nothing to do).
  virtual char SetItemEnabled(int p, char enabled);
  virtual void PaintItem(ZDrawer& drawer, int position, int item, ZRectT<int> rect, char highlighted);

  void GetMinimalClientAreaSize(int& x, int& y) override;
  ZSet<char> DetectResizability() override;
  void InitializeControl() override;
  void Paint(ZDrawer& drawer) override;
  int Event(const ZSystemEventParams& event) override;
  int GetCursor(ZVector2DT<int> pos, ZCursor** cursor) override;

  ZList<Item, 0> Items;
  ZOrder12* Order = &OwnOrder;
  ZValue* BoundValue;
  ZOrder12 OwnOrder;
  int32 DragOffset = 0;
  int32 DragPosition = -1;  // -1: no drag
  // By item number: the parameter switching the item (null: always on).
  ZStaticList<ZParameter*, 0> EnablingParameters;
  uint8 OrientationFlags = HighlightBorder;
  int32 ItemSpacing = 2;
  uint8 BackgroundAlpha = 160;
  uint8 SelectedBackgroundAlpha = 160;
  ZAudioPlugin* Plugin = nullptr;

private:
  ZTypeStorage<int, int> Selected{0, 1};

  // Puts every item's rectangle in place.
  void LayOut();
  // The display position whose item spans the pointer along the axis; -1.
  int HitTest(ZVector2DT<int> q) const;
  bool InsideWithItems(ZVector2DT<int> q) const;
  void Press(ZVector2DT<int> q);
  void MoveDrag(ZVector2DT<int> q);
};

#pragma once
// ZOrder12: an arrangement of up to 12 items, coded as one integer
// ("order code", 0 .. n! - 1, identity 0), and ZOrder12Editor, which shows
// the items in that arrangement. So far the editor holds what its users set
// up (items, enabling parameters, help text) and reads the arrangement from
// its value; painting and dragging come with the controls.
//
// ZOrder12's operations hold its synchroniser (when set) for their whole
// run, waiting; they allocate nothing. The editor lives on the
// user-interface thread.
#include <algorithm>

#include "core/ZList.h"
#include "core/ZLock.h"
#include "graphics/ZColor.h"
#include "gui/ZContent.h"
#include "gui/ZControl.h"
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

class ZOrder12Editor : public ZControl {
public:
  struct Item {
    ZContent Content;
    ZColor Color{0xff, 0xff, 0xff, 0xff};
  };

  // value holds the arrangement (borrowed, may be null).
  explicit ZOrder12Editor(ZValue* value = nullptr) : BoundValue(value) {}
  ~ZOrder12Editor() override = default;

  // Appends an item showing a private copy of content in colour; the
  // order's count is set apart (ZOrder12::SetCount).
  void AddItem(const ZContent& content, ZColor color) {
    auto* item = new Item;
    item->Content = content;
    (void)item->Content.GetData();  // made exclusive
    item->Color = color;
    Items.Add(item);
  }
  // The code from the bound value's ratio (nothing without one).
  void GetDataFromValue() {
    if (!BoundValue) return;
    Order->Code = int32(BoundValue->GetRatio() * ZOrder12::MaxCode + 0.5);
    Order->UpdateIndices();
  }
  // Whether the item at position p is on: items without an enabling
  // parameter always are, the others while it is at 0.5 or more.
  bool IsItemEnabled(int p) const;
  // Switches the item at position p through its enabling parameter (edited
  // value, change notification) and, with a plug-in set, refreshes its
  // macro controls and editor. False when there was nothing to switch.
  bool SetItemEnabled(int p, bool enabled);
  void SetHelpMessage(const ZStringT<60>& text) { HelpMessage = text; }
  const ZStringT<60>& GetHelpMessage() const { return HelpMessage; }
  // Handler that repaints the editor.
  void OnPerformInvalidate(ZOnNotifyParams&) { Invalidate(); }

  ZList<Item, 0> Items;
  ZOrder12* Order = &OwnOrder;
  ZValue* BoundValue;
  ZOrder12 OwnOrder;
  // By item number: the parameter switching the item (null: always on).
  ZStaticList<ZParameter*, 0> EnablingParameters;
  ZAudioPlugin* Plugin = nullptr;

private:
  ZStringT<60> HelpMessage;
};

#pragma once
// ZSelector: a value control showing selectable items, one of them
// selected. For now the items (from a value's available values or added
// one by one), the selected index with its value, the layout settings and
// the change notification; layout, painting, groups, the mouse and keys
// come with the controls' own issue (a user's choice goes through Select).
// User-interface thread.
#include <cmath>

#include "core/ZList.h"
#include "gui/ZContent.h"
#include "gui/ZControlValue.h"
#include "gui/ZTypeStorage.h"

class ZSelector : public ZControlValue {
public:
  enum : uint8 { Vertical = 1 << 0, Unclamped = 1 << 1, InvertSelected = 1 << 2 };

  // With a value and addItems the items are the value's available values.
  ZSelector(ZControl& parent, const ZStringT<60>& id, ZValue* value, char ownsValue, char addItems)
      : ZControlValue(parent, id, value, ownsValue) {
    ControlType = ZControlType::Selector;
    OwnAlpha = -1;
    if (value && addItems) AddItemsFromValue(*value);
  }

  // A private copy of content, centred.
  void AddItem(const ZContent& content) {
    auto* item = new ZContent(content);
    item->GetData().Alignment = ZAlignment::Center;
    Items.Add(item);
  }
  void AddItemsFromValue(ZValue& value) {
    const int n = value.GetAvailableValueCount();
    for (int i = 0; i < n; ++i) {
      ZContent content;
      value.GetAvailableValueContent(i, content);
      AddItem(content);
    }
    SelectedIndex.Set(IndexFromValue(value));
  }
  int GetSelected() const { return SelectedIndex.Get(); }

  // Selects index (within the items unless Unclamped) and hands it to the
  // value; byUser fires OnChange (queued) when the selection changed.
  void Select(int index, char byUser) {
    SelectedIndex.SetChanged();
    if (index == SelectedIndex.Get()) return;
    if (!(SelectorFlags & Unclamped)) {
      if (index > Items.GetCount() - 1) index = Items.GetCount() - 1;
      if (index < 0) index = 0;
    }
    SelectedIndex.Set(index);
    if (Value) Value->SetAvailableValue(index);
    Initialize();
    if (byUser) ExecuteOnChange();
  }

  ZList<ZContent, 0> Items;
  ZTypeStorage<int, int> SelectedIndex = ZTypeStorage<int, int>(0, 1);
  int32 ColumnCount = 1;  // in the vertical layout
  uint8 SelectorFlags = 0;

private:
  // round((n - 1) x ratio) of a value with n available values (halves to
  // even), 0 below two.
  static int IndexFromValue(const ZValue& value) {
    const int n = value.GetAvailableValueCount();
    return n < 2 ? 0 : int(std::nearbyint((n - 1) * value.GetRatio()));
  }
};

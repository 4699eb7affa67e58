#pragma once
// ZSelector: a value control showing selectable items (texts or other
// contents), exactly one of them selected, picked by a click or the Left and
// Right keys. The items come from a bound value's available values (the
// selected index then mirrors the value) or from a definition's "item"
// elements. Items may be divided into groups: each group has a header that
// opens it, and only the open group's items are laid out, painted and hit.
// The items share the area as one row, or in vertical layout as a grid of
// ColumnCount columns. User-interface thread; nothing here locks.
#include "core/ZList.h"
#include "gui/ZContent.h"
#include "gui/ZControlValue.h"
#include "gui/values/ZTypeStorage.h"

class ZSelector : public ZControlValue {
public:
  enum : uint8 {
    Vertical = 1 << 0,
    // The selected index is not held to the item range.
    Unclamped = 1 << 1,
    // The selected item is painted with inverted colours.
    InvertSelected = 1 << 2
  };

  struct Item {
    // Inclusive corners; empty while the item is not laid out.
    ZRectT<int> Rect = ZControl::EmptyRect();
    ZContent Content;
  };
  // A group owns the items from FirstItem up to the next group's first item
  // (the last group up to the end of the list).
  struct Group {
    ZRectT<int> HeaderRect = ZControl::EmptyRect();
    ZContent Header;
    int FirstItem = 0;
  };

  // With a value and addItems the items are the value's available values;
  // the control owns value when told so.
  ZSelector(ZControl& parent, const ZStringT<60>& id, ZValue* value, char ownsValue, char addItems);

  // Appends a private copy of content, centred both ways.
  void AddItem(const ZContent& content);
  // One item per available value of value, then the selected index from its
  // ratio (not held to the items).
  void AddItemsFromValue(ZValue& value);
  // Binds value (deleting an owned one it replaces); with rebuildItems the
  // items are dropped and, with a value, made again from it. Groups stay.
  void SetValue(ZValue* value, char ownsValue, char rebuildItems);
  void SetValue(ZValue* value, char ownsValue) override { SetValue(value, ownsValue, 1); }
  // Least client size of the items first to last: the widest and highest
  // content plus ItemMargin per cell, 16 standard units each way without
  // items (last < 0).
  void GetMinimalItemsSize(int first, int last, int& width, int& height);

  int GetSelected() const { return SelectedIndex.Get(); }
  // Selects index (held to the items unless Unclamped) and hands it to the
  // value, then lays out and repaints; byUser also queues OnChange. Nothing
  // but the changed mark when index is the selected one.
  void Select(int index, char byUser);

  // The shared attributes and content, then one text item per "item" child.
  void LoadDefinition(ZXmlItem& item) override;
  void GetMinimalClientAreaSize(int& x, int& y) override;
  ZSet<char> DetectResizability() override;
  void InitializeControl() override;
  void Paint(ZDrawer& drawer) override;
  // Repaints and, with a value, selects the value's index.
  void Actualise() override;
  int Event(const ZSystemEventParams& event) override;
  int GetCursor(ZVector2DT<int> pos, ZCursor** cursor) override;
  // "selected": the selected index. Loading holds it to the items.
  bool SaveState(ZXmlItem& item) override;
  void LoadState(ZXmlItem& item) override;

  ZList<Item, 0> Items;
  // Take effect from two on; their first items must ascend.
  ZList<Group, 0> Groups;
  ZTypeStorage<int, int> SelectedIndex = ZTypeStorage<int, int>(0, 1);
  int32 CurrentGroup = 0;
  // The selected index the current group was last looked up for.
  int32 GroupLookupIndex = -1;
  int32 HoverIndex = -1;
  int32 ColumnCount = 1;  // vertical layout only; below 1 counts as 1
  int32 GroupSpacing = 10;  // standard units
  int32 ItemMargin = 2;     // pixels
  uint8 SelectorFlags = 0;
  // Alpha of a frame around the selected item (0: none), its width in
  // standard units. The fill's own alpha and tint are OwnAlpha and
  // ColorizeStrength (-1: the style's metrics).
  uint8 FrameAlpha = 0;
  uint8 FrameWidth = 3;

private:
  // round((n - 1) x ratio) of a value with n available values (halves to
  // even), 0 below two.
  static int IndexFromValue(const ZValue& value);
  int GetColumns(int count) const;
  int GetStandardX(int v) const;
  // The item range of group g: first and one past its last.
  void GetGroupRange(int g, int& first, int& end) const;
  void LayoutHeaders(ZRectT<int>& area);
  int ItemAt(ZVector2DT<int> q) const;
  void SetHover(int index);
};

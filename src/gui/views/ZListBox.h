#pragma once
// List boxes: a flat list of items shown as rows of equal height, in one or
// more columns, with a vertical scroll bar, optional check boxes, single or
// multiple selection and drag reordering.
//
// ZListBoxBase holds what list boxes and trees share (scroll bar, row
// height, check-box geometry, three notify events); ZListBoxT<L> is the
// list box over a list type L = ZList<Item, 0> of owned item pointers.
// Every item type carries the five state bytes Check, Enabled, Selected,
// Open, HasCheckBox and a ZContent Content; a row type measures its height
// through an overload of ZListBoxItemHeight, and ZListBoxItemSavesState
// says whether its list box keeps checks and selections in saved states.
//
// Indexes outside the items are ignored (lookups answer -1 or the empty
// rectangle). Notifications are queued on ZEventProcessor::Global (their
// handlers run on the next tick), except OnMoving, which runs inside the
// drag step. User-interface thread only; building items throws
// std::bad_alloc only.
#include <algorithm>
#include <climits>
#include <concepts>
#include <memory>
#include <type_traits>
#include <utility>

#include "core/ZEvent.h"
#include "core/ZList.h"
#include "core/ZOnItemParams.h"
#include "data/ZXmlItem.h"
#include "graphics/ZDrawer.h"
#include "gui/ZContent.h"
#include "gui/ZControl.h"
#include "gui/views/ZListItemState.h"
#include "gui/controls/ZScrollBar.h"

// Something a list item may carry; an owning item deletes it with itself.
class ZListBoxAttachment {
public:
  virtual ~ZListBoxAttachment() = default;
};

// A row's natural content size as its list box measured it (see
// ZListBoxT::GetItemSize): good while Stamp is the list box's and, for a
// row holding its content, the content is still the record Data.
// FollowsSize: the content's height at any width the size fits is the
// size's height (ZContentData::HeightFollowsSize); AnyWidth: at any
// positive width (ZContentData::HeightIgnoresWidth).
struct ZListBoxMeasuredSize {
  uint32 Stamp = 0;
  const ZContentData* Data = nullptr;
  ZVector2DT<int> Size{0, 0};
  bool FollowsSize = false;
  bool AnyWidth = false;
};

// The item of a plain list box.
class ZListBoxItem {
public:
  ZListBoxItem() = default;
  ZListBoxItem(const ZListBoxItem&) = delete;
  ZListBoxItem& operator=(const ZListBoxItem&) = delete;
  ~ZListBoxItem() {
    if (OwnsAttachment) delete Attachment;
  }

  // The content keys, then "check", "hascheckbox", "enabled", "selected".
  void LoadDefinition(ZXmlItem& item);

  uint8 Check = 0;  // 0 unchecked, 1 checked, 2 undetermined
  uint8 Enabled = 1;
  uint8 Selected = 0;  // only under MultiSelect
  uint8 Open = 0;
  uint8 HasCheckBox = 1;
  ZContent Content;
  ZListBoxAttachment* Attachment = nullptr;
  bool OwnsAttachment = false;
  ZListBoxMeasuredSize Measured;
};

// Whether list boxes over Item save and restore checks and selections
// (menu rows don't).
template <class Item>
inline constexpr bool ZListBoxItemSavesState = true;

// Row types that build their content on request (GetContent) instead of
// holding it, and that name themselves by an identifier of their own.
template <class Item>
concept ZListBoxBuildsContent = requires(Item& item) { item.GetContent(nullptr, ZListItemState::Set()); };
// Row types whose list box keeps their natural sizes. A row that builds
// its content and keeps a size builds the same content in every state.
template <class Item>
concept ZListBoxKeepsSize = requires(Item& item) {
  { item.Measured } -> std::same_as<ZListBoxMeasuredSize&>;
};
// Built rows that can fill a record handed to them with their content (a
// record as new), so that one record serves the measures of every row.
template <class Item>
concept ZListBoxFillsContent = requires(const Item& item, ZContentData& data) { item.FillContent(data); };
template <class Item>
concept ZListBoxHasIdentifier = requires(const Item& item) { item.GetIdentifier(); };

template <class L>
struct ZListBoxItemOf;
template <class T, int N>
struct ZListBoxItemOf<ZList<T, N>> {
  using Type = T;
};

class ZListBoxBase : public ZControl {
public:
  enum : uint8 { ShowCheckBoxes = 1, PixelItemHeight = 2 };
  // The largest minimal width or height: a definition may ask for any
  // column count, row count or row height, and a window near the int
  // range overflows the coordinates of its controls.
  static constexpr int MaxExtent = 1 << 24;

  // Makes the vertical scroll bar "VScrollBar" along the right edge.
  ZListBoxBase(ZControl& parent, const ZStringT<60>& id);

  // "itemchecks", "itemheight", "minvisiblerows".
  void LoadDefinition(ZXmlItem& item) override;
  // Refreshes the font-height floor while the item height is explicit.
  void GetMinimalClientAreaSize(int& x, int& y) override;
  ZSet<char> DetectResizability() override { return ZSet<char>(3); }
  bool HasHelpInfo() const override { return true; }

  bool ChecksShown() const { return (ListFlags & ShowCheckBoxes) != 0; }
  void SetChecksShown(bool shown) {
    ListFlags = uint8(shown ? ListFlags | ShowCheckBoxes : ListFlags & ~ShowCheckBoxes);
  }

  // Item height in standard units (pixels with PixelItemHeight); 0 or less:
  // the tallest item.
  int32 ItemHeight = 0;
  int32 FontHeightFloor = 0;
  // Pixels; at least 1 once measured.
  int32 RowHeight = 1;
  ZScrollBar* VScrollBar = nullptr;  // a child
  // These hide the control base's click event of the same name: a list
  // box's double click is the Return key.
  ZEvent<ZOnNotifyParams> OnSelect, OnScroll, OnDoubleClick;
  uint8 ListFlags = 0;
  int32 CheckBoxSize = 0;
  int32 CheckBoxMargin = 4;
  int32 MinVisibleRows = 2;

protected:
  void Notify(ZEvent<ZOnNotifyParams>& event) { event.Execute(ZEventProcessor::Global, ZOnNotifyParams(this)); }
  // The pixel height of the control's font (0 without one).
  int FontPixelHeight();
  // The check box of a row (control coordinates).
  ZRectT<int> CheckBoxRect(const ZRectT<int>& row) const {
    const int left = row.left + CheckBoxMargin;
    const int top = row.top + RowHeight / 2 - CheckBoxSize / 2;
    return ZRectT<int>(left, top, left + CheckBoxSize - 1, top + CheckBoxSize - 1);
  }
};

// The row height of a plain item: its content's height for the width.
int ZListBoxItemHeight(const ZListBoxItem& item, ZListBoxBase& box, ZDrawer& drawer, int width, bool current);

template <class L>
class ZListBoxT : public ZListBoxBase {
public:
  using Item = typename ZListBoxItemOf<L>::Type;
  enum Option : uint16 {
    OwnsItems = 1,
    MultiSelect = 2,
    SelectOnMove = 4,
    ItemMovable = 8,
    DragOut = 16,
    ComputeColumnCount = 32,
    SkipDisabled = 64,
    // Internal: an EnsureVisible waits for the first layout.
    EnsureVisiblePending = 128
  };

  ZListBoxT(ZControl& parent, const ZStringT<60>& id) : ZListBoxBase(parent, id) { Connect(); }
  // A list box under parent with the settings, options, geometry and
  // indexes of other, an empty item list of its own and events without
  // handlers.
  ZListBoxT(ZControl& parent, const ZStringT<60>& id, const ZListBoxT& other);
  ZListBoxT(const ZListBoxT&) = delete;
  ZListBoxT& operator=(const ZListBoxT&) = delete;
  ~ZListBoxT() override { ReleaseItems(); }

  bool Has(uint16 option) const { return (Options & option) != 0; }
  void SetOption(uint16 option, bool on) { Options = uint16(on ? Options | option : Options & ~option); }
  int GetCount() const { return Items ? Items->GetCount() : 0; }
  Item& GetItem(int index) { return *(*Items)[index]; }
  // The item list, made on first use; the list box owns it.
  L& GetItems() {
    if (!Items) Items = new L;
    return *Items;
  }

  void LoadDefinition(ZXmlItem& item) override;
  void GetMinimalClientAreaSize(int& x, int& y) override;
  void InitializeControl() override;
  void Paint(ZDrawer& drawer) override;
  void Actualise() override;
  void GetHelpInfo(ZXmlItem& item) override;
  int Event(const ZSystemEventParams& event) override;
  void AfterDragDrop(ZControl& target, const ZStringT<60>& item, ZVector2DT<int> pos, char dropped) override;
  int GetCursor(ZVector2DT<int> pos, ZCursor** cursor) override;
  bool SaveState(ZXmlItem& item) override;
  void LoadState(ZXmlItem& item) override;

  // Control coordinates.
  virtual int GetItemAtPos(ZVector2DT<int> pos);
  virtual ZRectT<int> GetItemRect(int index);
  virtual void PaintItemContent(ZDrawer& drawer, ZContent& content, ZRectT<int> rect, ZControlState::Set state,
                                int index);
  virtual void PaintItem(ZDrawer& drawer, ZRectT<int> rect, int index);
  // The selection logic of a press, key or wheel step naming index.
  virtual void OnItemClick(const ZSystemEventParams& event, int index);
  // True when the Delete key was handled.
  virtual bool OnDeleteKey() { return false; }

  void ActualiseItemHeight();
  // The natural size of a row's content (ZContent::GetSize), kept on rows
  // that keep sizes, so a layout measures each row once: its row height
  // and column count take the kept size instead of measuring the row
  // again. Rows holding their content keep it until the end of the next
  // Actualise (a filler that measures its new rows anyway measures them
  // here, and changes no content after); rows building their content keep
  // it through one layout pass only (from ActualiseItemHeight on), since
  // nothing tells when what they build from changes.
  // A member template, so an explicit instantiation over a row type that
  // keeps no size leaves it out.
  template <class I = Item>
    requires ZListBoxKeepsSize<I>
  ZVector2DT<int> GetItemSize(I& item, ZDrawer& drawer);
  void SetFirstVisible(int index);
  void EnsureVisible(int index);
  void OnScrollBarMove(ZOnNotifyParams&) { SetFirstVisible(Clip((long long)Columns() * VScrollBar->Position)); }
  void InvalidateItem(int index) {
    if (index >= 0 && index < GetCount()) Invalidate(GetItemRect(index));
  }

  // Makes index current (and anchor).
  void SetSelected(int index, char notify);
  // Sets one item's selected flag (MultiSelect only).
  void SetSelected(int index, char selected, char notify);
  void SelectAll(char selected, char notify);
  bool IsSelectedAll() const;
  ZListItemState::Set GetItemState(int index) const;
  void SetItemCheck(int index, int check, char notify);
  void ToggleCheck(int index, char notify);
  // Ends a press; after a drag-reorder queues OnMove, then OnSelect.
  void FinishMouseMove();
  // The first item whose content text matches id (case and diacritics
  // ignored), or -1.
  int GetItemByID(const ZStringT<60>& id) const;

  L* Items = nullptr;
  int32 Current = 0;
  int32 Anchor = 0;
  int32 FirstVisible = 0;
  int32 VisibleCount = 1;
  int32 FullyVisibleCount = 0;
  bool Pressed = false;
  bool PressedByDoubleClick = false;
  int32 DragOrigin = -1;
  int32 DragTarget = -1;
  ZEvent<ZOnItemParams<Item*>> OnCheck;
  ZEvent<ZOnItemParams<ZVector2DT<int>>> OnMoving, OnMove;
  uint16 Options = OwnsItems;
  ZStringT<60> DragName;
  // Below 1 counts as 1.
  int32 ColumnCount = 1;
  int32 ColumnWidth = 0;

protected:
  // Sizes kept on items carry this; Actualise moves it on (never 0).
  uint32 SizesStamp = 1;
  // The record rows that fill one are measured in (see GetItemSize).
  ZContent MeasuredContent;
  void NextSizesStamp() {
    if (++SizesStamp == 0) SizesStamp = 1;
  }
  // The row height ZListBoxItemHeight gives item at width, taken from a
  // kept natural size where the content's height follows it.
  int MeasureItemHeight(Item& item, ZDrawer& drawer, int width, bool current);
  int Columns() const { return std::max(ColumnCount, 1); }
  // Index sums held to the int range: a definition may ask for any column
  // count.
  static int Clip(long long v) { return int(std::clamp<long long>(v, INT_MIN, INT_MAX)); }
  bool Valid(int index) const { return index >= 0 && index < GetCount(); }
  static ZStringT<60> IdOf(const Item& item) {
    if constexpr (ZListBoxHasIdentifier<Item>)
      return item.GetIdentifier();
    else
      return item.Content.GetText();
  }
  // Runs body with the row's content.
  template <class F>
  void WithContent(Item& item, ZListItemState::Set state, F&& body) {
    if constexpr (ZListBoxBuildsContent<Item>) {
      ZContent built = item.GetContent(this, state);
      body(built);
    } else {
      body(item.Content);
    }
  }
  // "selected" of a definition: current and anchor without notification.
  void ReadSelected(ZXmlItem& item);

private:
  void Connect() {
    ControlType = ZControlType::Control;
    VScrollBar->OnChange.Add(this, &ZListBoxT::OnScrollBarMove);
  }
  void ReleaseItems();
  int HandlePress(const ZSystemEventParams& event, ZVector2DT<int> local);
  int DefaultKey(const ZSystemEventParams& event);
  void MoveItems(int target);

  // The ellipsis answers of the rows painted last, by row index modulo
  // their count (a page holds fewer rows), made on the first paint and
  // dropped by InitializeControl, where a style may change the fonts.
  static constexpr int EllipsisMemoCount = 64;
  std::unique_ptr<ZContentEllipsisMemo[]> mEllipsisMemos;
};

class ZListBox : public ZListBoxT<ZList<ZListBoxItem, 0>> {
public:
  using ZListBoxT::ZListBoxT;
  // The template's keys, the "item" children, "selected" again,
  // "checkboxes".
  void LoadDefinition(ZXmlItem& item) override;
};

#include "gui/views/ZListBoxT.inl"

extern template class ZListBoxT<ZList<ZListBoxItem, 0>>;

// The selector: items, selection, groups, layout, painting, input and state.
#include "gui/controls/ZSelector.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "data/ZXmlItem.h"
#include "graphics/ZDrawer.h"
#include "gui/ZCursor.h"

// The base value control takes value and the ownership flag; items are built from value only when
// addItems is also set.
ZSelector::ZSelector(ZControl& parent, const ZStringT<60>& id, ZValue* value, char ownsValue, char addItems)
    : ZControlValue(parent, id, value, ownsValue) {
  ControlType = ZControlType::Selector;
  // The focused state shows while the selector holds the focus (always so
  // here); the cursor is its own, not the parent's.
  DefersToParent = false;
  // -1 for both leaves the selected fill's alpha and tint to the style's metrics.
  OwnAlpha = -1;
  ColorizeStrength = -1;
  if (value && addItems) AddItemsFromValue(*value);
}

int ZSelector::IndexFromValue(const ZValue& value) {
  const int n = value.GetAvailableValueCount();
  // Example: five available values at ratio 0.625 give nearbyint(2.5) = 2 in the default rounding
  // mode; ratio 1 gives 4.
  return n < 2 ? 0 : int(std::nearbyint((n - 1) * value.GetRatio()));
}

void ZSelector::AddItem(const ZContent& content) {
  auto* item = new Item;
  item->Content = content;
  // Only the copy stored in the item is centred; the caller's content keeps its alignment.
  item->Content.GetData().Alignment = ZAlignment::Center;
  Items.Add(item);
}

void ZSelector::AddItemsFromValue(ZValue& value) {
  const int n = value.GetAvailableValueCount();
  for (int i = 0; i < n; ++i) {
    ZContent content;
    value.GetAvailableValueContent(i, content);
    AddItem(content);
  }
  // Set after the items are added; the index is not clamped and raises no OnChange.
  SelectedIndex.Set(IndexFromValue(value));
}

void ZSelector::SetValue(ZValue* value, char ownsValue, char rebuildItems) {
  // Groups are kept, so their FirstItem indices may then exceed the new item count; the layout and
  // measuring code clip them.
  if (rebuildItems) Items.Clear(0, 1);
  // Binding the value it holds again keeps it alive.
  if (value != Value && (ValueFlags & OwnsValue)) delete Value;
  Value = value;
  // Sets or clears only the owning bit; the other flags are kept.
  ValueFlags = uint16(ownsValue ? ValueFlags | OwnsValue : ValueFlags & ~OwnsValue);
  if (value && rebuildItems) AddItemsFromValue(*value);
  // Lays the control out again for the new items and value.
  Initialize();
}

void ZSelector::Select(int index, char byUser) {
  // The changed mark is set even when the requested index is already selected.
  SelectedIndex.SetChanged();
  if (index == SelectedIndex.Get()) return;
  // With no items, min(index, -1) and then max(..., 0) give 0.
  if (!(SelectorFlags & Unclamped)) {
    index = std::max(std::min(index, Items.GetCount() - 1), 0);
    SelectedIndex.SetChanged();
  }
  SelectedIndex.Set(index);
  // The value follows the selection; Actualise later reads it back through IndexFromValue.
  if (Value) Value->SetAvailableValue(index);
  Initialize();
  // Only user selections raise OnChange; Actualise and LoadState select silently.
  if (byUser) ExecuteOnChange();
}

// --- Definition, sizes

void ZSelector::LoadDefinition(ZXmlItem& item) {
  ZControlContent::LoadDefinition(item);
  // Children not named "item" are ignored; each item becomes one line of text.
  for (ZXmlItem* child = item.GetChildren().GetFirst(); child; child = child->GetNext())
    if (child->Name.Compare(ZStringT<60>("item")) == 0)
      AddItem(ZContent(child->Value.GetString(), ZContentData::DefaultTextFlags | ZContentData::OneLine));
}

int ZSelector::GetStandardX(int v) const {
  // Without a window style standard units are taken as pixels.
  ZStyle* style = GetWindowStyle();
  return style ? style->ConvertStandardX(v) : v;
}

int ZSelector::GetColumns(int count) const {
  // Horizontal layout puts all count items in one row.
  if (SelectorFlags & Vertical) return std::max(ColumnCount, 1);
  return count;
}

void ZSelector::GetGroupRange(int g, int& first, int& end) const {
  const int n = Items.GetCount();
  first = Groups[g]->FirstItem;
  // The last group runs to the end of the item list.
  end = g + 1 < Groups.GetCount() ? Groups[g + 1]->FirstItem : n;
}

void ZSelector::GetMinimalItemsSize(int first, int last, int& width, int& height) {
  if (last < 0) {
    // An empty range still claims a square of 16 standard units.
    width = height = GetStandardX(16);
    return;
  }
  int w = 0, h = 0;
  // Groups are the owner's records: indices beyond the items measure nothing.
  const int from = std::max(first, 0), to = std::min(last, Items.GetCount() - 1);
  if (from <= to) {
    Measure([&](ZDrawer& drawer) {
      for (int i = from; i <= to; ++i) {
        int iw = 0, ih = 0;
        Items[i]->Content.GetSize(drawer, iw, ih);
        w = std::max(w, iw);
        h = std::max(h, ih);
      }
    });
  }
  h += ItemMargin;
  // count uses the unclipped first..last, so cells are reserved for indices without an item.
  // Example: 5 items, vertical, ColumnCount 2, widest 40, highest 18, ItemMargin 2: cell height
  // 20, 3 rows, height 60, width 2 x 42 = 84; horizontal gives 5 x 42 = 210 by 20.
  const int count = last - first + 1;
  const int columns = GetColumns(count);
  height = (SelectorFlags & Vertical) ? h * ((count + columns - 1) / columns) : h;
  width = columns * (w + ItemMargin);
}

void ZSelector::GetMinimalClientAreaSize(int& x, int& y) {
  // With fewer than two groups the groups are ignored and all items are measured together.
  if (Groups.GetCount() < 2) {
    GetMinimalItemsSize(0, Items.GetCount() - 1, x, y);
    return;
  }
  const int spacing = GetStandardX(GroupSpacing);
  int sumW = 0, sumH = 0, headerW = 0, headerH = 0, itemsW = 0, itemsH = 0;
  for (int g = 0; g < Groups.GetCount(); ++g) {
    int hw = 0, hh = 0;
    Measure([&](ZDrawer& drawer) { Groups[g]->Header.GetSize(drawer, hw, hh); });
    // Each header is padded by GroupSpacing in both directions.
    hw += spacing;
    hh += spacing;
    sumW += hw;
    sumH += hh;
    headerW = std::max(headerW, hw);
    headerH = std::max(headerH, hh);
    int first, end, iw, ih;
    GetGroupRange(g, first, end);
    GetMinimalItemsSize(first, end - 1, iw, ih);
    itemsW = std::max(itemsW, iw);
    itemsH = std::max(itemsH, ih);
  }
  // Vertical headers stack around the one open group, so their heights add and only the tallest
  // group's items count; horizontal headers add their widths the same way.
  if (SelectorFlags & Vertical) {
    x = std::max(itemsW, headerW);
    y = sumH + itemsH;
  } else {
    x = sumW + itemsW;
    y = std::max(headerH, itemsH);
  }
}

ZSet<char> ZSelector::DetectResizability() {
  return (SelectorFlags & Vertical) ? ZSet<char>(3) : ZControl::DetectResizability();
}

// --- Layout

void ZSelector::Actualise() {
  Invalidate();
  ActualiseContent();
  // Brings the selection back in line with the value without raising OnChange.
  if (Value) Select(IndexFromValue(*Value), 0);
}

void ZSelector::LayoutHeaders(ZRectT<int>& area) {
  const bool vertical = SelectorFlags & Vertical;
  const int spacing = GetStandardX(GroupSpacing);
  const int count = Groups.GetCount();
  // Each header's extent along the layout direction.
  std::vector<int> extent(size_t(count), 0);
  Measure([&](ZDrawer& drawer) {
    for (int g = 0; g < count; ++g) {
      int hw = 0, hh = 0;
      Groups[g]->Header.GetSize(drawer, hw, hh);
      // Only the extent along the layout direction is kept; across it each header spans the whole
      // area.
      extent[g] = (vertical ? hh : hw) + spacing;
    }
  });
  auto place = [&](int g, int from, int to) {
    Groups[g]->HeaderRect = vertical ? ZRectT<int>(area.left, from, area.right, to)
                                     : ZRectT<int>(from, area.top, to, area.bottom);
  };
  // Groups up to the open one from the start forwards, the rest from the
  // end backwards; the open group's items take what lies between.
  int start = vertical ? area.top : area.left;
  int stop = vertical ? area.bottom : area.right;
  // Example: vertical area 0..199, three headers of 20, open group 1: group 0 at 0..19, group 1 at
  // 20..39, group 2 at 180..199; the items get 40..179.
  for (int g = 0; g <= CurrentGroup; ++g) {
    place(g, start, start + extent[g] - 1);
    start += extent[g];
  }
  for (int g = count - 1; g > CurrentGroup; --g) {
    place(g, stop - extent[g] + 1, stop);
    stop -= extent[g];
  }
  // The area shrinks to the gap, where InitializeControl then lays out the open group's items.
  if (vertical) {
    area.top = start;
    area.bottom = stop;
  } else {
    area.left = start;
    area.right = stop;
  }
}

void ZSelector::InitializeControl() {
  // Actualise runs first so the selection matches the value before the open group is chosen.
  Actualise();
  ZControlValue::InitializeControl();
  const int n = Items.GetCount();
  if (n == 0) return;
  ZRectT<int> area = ClientRect;
  int first = 0, end = n;
  if (Groups.GetCount() >= 2) {
    const int selected = SelectedIndex.Get();
    // The group is looked up only when the selection changed, so a group opened by clicking its
    // header stays open across later layouts.
    if (selected != GroupLookupIndex) {
      GroupLookupIndex = selected;
      for (int g = 0; g < Groups.GetCount(); ++g) {
        int f, e;
        GetGroupRange(g, f, e);
        if (f <= selected && selected < e) {
          CurrentGroup = g;
          break;
        }
      }
    }
    // Held to the group list in case groups were removed or CurrentGroup was set out of range.
    CurrentGroup = std::max(std::min(CurrentGroup, Groups.GetCount() - 1), 0);
    GetGroupRange(CurrentGroup, first, end);
    // Every item is emptied first; only the open group's items get a rect below, and Paint skips
    // empty ones.
    for (Item* item : Items) item->Rect = EmptyRect();
    LayoutHeaders(area);
  }
  // Clipped because the groups' FirstItem values are not checked against the item count.
  first = std::max(first, 0);
  end = std::min(end, n);
  const int count = end - first;
  if (count <= 0) return;
  const int columns = GetColumns(count);
  const int rows = (count + columns - 1) / columns;
  // Sizes in 64 bits so c x w and r x h cannot overflow. Cell edges are proportional, so rounding
  // spreads over the cells and the last one ends at the area edge. Example: width 300, 5 columns:
  // column 1 spans 60..119.
  const int64 w = int64(area.right) - area.left + 1, h = int64(area.bottom) - area.top + 1;
  for (int k = 0; k < count; ++k) {
    const int c = k % columns, r = k / columns;
    Items[first + k]->Rect = ZRectT<int>(int(area.left + c * w / columns), int(area.top + r * h / rows),
                                         int(area.left + (c + 1) * w / columns - 1),
                                         int(area.top + (r + 1) * h / rows - 1));
  }
}

// --- Painting

namespace {

// colour moved by g in brightness: towards black when it is light, towards
// white when dark; black becomes a grey.
ZColor ZSelectorGradientColor(ZColor colour, int g) {
  // All channels are scaled by v / m, so their ratios stay. Example: (200, 100, 50) with g 40: m
  // 200 is light, v 160, giving (160, 80, 40); black with g 40 becomes (40, 40, 40).
  const int m = std::max<int>(colour.R, std::max(colour.G, colour.B));
  const int v = m >= 128 ? std::max(m - g, 0) : std::min(m + g, 255);
  if (m == 0) return ZColor(uint8(v), uint8(v), uint8(v), colour.A);
  return ZColor(uint8(colour.R * v / m), uint8(colour.G * v / m), uint8(colour.B * v / m), colour.A);
}

ZColor ZSelectorWithAlpha(ZColor colour, int alpha) {
  colour.A = uint8(alpha);
  return colour;
}

}  // namespace

void ZSelector::Paint(ZDrawer& drawer) {
  const ZColor shape = GetColor(ZStdColor::Shape);
  ZStyle* style = GetWindowStyle();
  const ZColor s = style ? style->GetSelectorColor(*this) : shape;
  if (Groups.GetCount() >= 2) {
    const ZColor k = ZContent::GetHighlightContrast(shape);
    for (int g = 0; g < Groups.GetCount(); ++g) {
      const Group& group = *Groups[g];
      if (group.HeaderRect.IsEmpty()) continue;
      const ZRectT<int>& h = group.HeaderRect;
      const ZRectT<int> inner(h.left + 1, h.top + 1, h.right - 1, h.bottom - 1);
      drawer.Rectangle(inner, k, ZColorOp::AlphaBlend);
      drawer.FillRectangle(inner, ZSelectorWithAlpha(k, ((shape.A + 1) * (g == CurrentGroup ? 140 : 100)) >> 8),
                           ZColorOp::AlphaBlend);
      group.Header.Paint(drawer, h, nullptr, 255);
    }
  }
  const int selected = SelectedIndex.Get();
  for (int i = 0; i < Items.GetCount(); ++i) {
    const Item& item = *Items[i];
    if (item.Rect.IsEmpty()) continue;
    const bool wasInverted = PaintInverted;
    if (i == selected) {
      const int g = drawer.GetMetrics(ZStyleMetrics::SelectorGradient);
      if (SelectorFlags & InvertSelected) PaintInverted = !wasInverted;
      ZColor fill = s;
      if (s.A >= 64 && s.A < 255) {
        // A translucent fill on which no text colour reads is laid opaque.
        auto best = [&](ZColor f) {
          const ZColor f2 = g == 0 ? f : ZSelectorGradientColor(f, g);
          return std::max(ZContent::GetWorstContrastRatio(ZColor(0, 0, 0, 255), f, f2),
                          ZContent::GetWorstContrastRatio(ZColor(255, 255, 255, 255), f, f2));
        };
        if (best(s) < 4.5) fill.A = 255;
      }
      if (g == 0)
        drawer.FillRectangle(item.Rect, fill, ZColorOp::AlphaBlend);
      else
        drawer.FillRectangleGradientDouble(item.Rect, fill, ZSelectorGradientColor(fill, g), ZOrientation::Vertical,
                                           ZColorOp::AlphaBlend);
      if (FrameAlpha != 0) {
        ZRectangleDrawParams frame;
        frame.Rect = item.Rect;
        frame.BorderWidth = GetStandardX(FrameWidth);
        frame.BorderColor = ZSelectorWithAlpha(s, FrameAlpha);
        frame.FillColor = ZColor(0, 0, 0, 0);
        frame.FillColor2 = ZColor(0, 0, 0, 0);
        frame.Radius = 0;
        frame.CornerType = ZCornerType::Round;
        drawer.PaintRectangle(frame);
      }
      if (fill.A >= 64) {
        // On the selected fill the text takes a colour that reads on it.
        const ZContentData& data = item.Content.GetData();
        const ZColor text = data.TextColor == ZStdColor::Enum(-1) ? data.Color : drawer.GetColor(data.TextColor);
        const ZColor readable =
            ZContent::GetReadableTextColor(text, fill, g == 0 ? fill : ZSelectorGradientColor(fill, g));
        if (!(readable == text)) {
          item.Content.WithTextColor(readable).Paint(drawer, item.Rect, nullptr, 255);
          PaintInverted = wasInverted;
          continue;
        }
      }
    } else if (i == HoverIndex) {
      drawer.FillRectangle(item.Rect, ZSelectorWithAlpha(s, ((s.A + 1) * 30) >> 8), ZColorOp::AlphaBlend);
    }
    item.Content.Paint(drawer, item.Rect, nullptr, 255);
    PaintInverted = wasInverted;
  }
}

// --- Input

int ZSelector::ItemAt(ZVector2DT<int> q) const {
  for (int i = 0; i < Items.GetCount(); ++i) {
    const ZRectT<int>& r = Items[i]->Rect;
    // Corners are inclusive; the first item containing q wins, and -1 means none.
    if (q.x >= r.left && q.x <= r.right && q.y >= r.top && q.y <= r.bottom) return i;
  }
  return -1;
}

void ZSelector::SetHover(int index) {
  // Repaints only when the hovered item changes.
  if (index == HoverIndex) return;
  HoverIndex = index;
  Invalidate();
}

int ZSelector::Event(const ZSystemEventParams& event) {
  using Ev = ZSystemEventParams;
  // The pointer in control coordinates, the same space as the item and header rects.
  const ZVector2DT<int> q = event.position - TotalPos;
  switch (event.type) {
    case Ev::LeftButtonDown: {
      const ZRectT<int>& c = ClientRect;
      // A press outside the client area only refreshes the hover.
      if (q.x >= c.left && q.x <= c.right && q.y >= c.top && q.y <= c.bottom) {
        const int hit = ItemAt(q);
        if (hit >= 0) {
          Select(hit, 1);
        } else if (Groups.GetCount() >= 2) {
          for (int g = 0; g < Groups.GetCount(); ++g) {
            const ZRectT<int>& h = Groups[g]->HeaderRect;
            if (q.x >= h.left && q.x <= h.right && q.y >= h.top && q.y <= h.bottom) {
              CurrentGroup = g;
              Initialize();
              break;
            }
          }
        }
      }
      // The click may have changed the layout, so the hovered item is looked up again.
      SetHover(ItemAt(q));
      return 1;
    }
    case Ev::MouseMove:
      SetHover(ItemAt(q));
      return 1;
    case Ev::MouseLeave:
      SetHover(-1);
      return 1;
    case Ev::RightButtonUp:
      // When Default accepts the event and a value is bound, the selection returns to the value's
      // index and OnChange runs.
      if (Default(&event) && Value) Select(IndexFromValue(*Value), 1);
      return 1;
    case Ev::KeyDown:
      if (event.key == Ev::KeyArrowRight) {
        // Right and Left step one item and stop at the ends; the keys are consumed even there.
        if (SelectedIndex.Get() < Items.GetCount() - 1) Select(SelectedIndex.Get() + 1, 1);
        return 1;
      }
      if (event.key == Ev::KeyArrowLeft) {
        if (SelectedIndex.Get() > 0) Select(SelectedIndex.Get() - 1, 1);
        return 1;
      }
      break;
    case Ev::KeyUp:
      if (event.key == Ev::KeyArrowRight || event.key == Ev::KeyArrowLeft) return 1;
      break;
    default: break;
  }
  return ZControl::Event(event);
}

// The link cursor shows everywhere over the selector.
int ZSelector::GetCursor(ZVector2DT<int>, ZCursor**) { return ZStdCursor::Link; }

// --- State

bool ZSelector::SaveState(ZXmlItem& item) {
  ZControl::SaveState(item);
  // Only the index is saved, not the value.
  item.SetAttribute(ZStringAndHashT<24>("selected"), ZVariant(int(SelectedIndex.Get())));
  return true;
}

void ZSelector::LoadState(ZXmlItem& item) {
  // Without "selected" the value control's own state loading runs instead.
  if (!item.HasAttribute(ZStringAndHashT<24>("selected"))) {
    ZControlValue::LoadState(item);
    return;
  }
  // The index is read before the base loading runs; selecting it raises no OnChange, and with no
  // items it becomes 0.
  const int stored = item.GetAttribute().GetInt32();
  ZControl::LoadState(item);
  // Held to the items even when the selector is unclamped: a state file
  // names no index beyond them.
  Select(std::max(std::min(stored, Items.GetCount() - 1), 0), 0);
}

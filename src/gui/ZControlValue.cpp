// Value controls: shown content, value bar, stepping, defaults, tempo tap,
// cycling, and the dragged value control with its mouse, wheel and keys.
#include "gui/ZControlValue.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "corefoundation/CFDate.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "graphics/ZDrawer.h"
#include "gui/controls/ZButton.h"
#include "gui/definitions/ZControlXmlLoader.h"
#include "gui/ZLayout.h"
#include "gui/ZLayoutGrid.h"
#include "gui/views/ZMenu.h"
#include "gui/ZSpacer.h"
#include "gui/style/ZWindowsModule.h"

namespace {

// The modifier bits that choose a gesture. Event flags are masked with this before comparing, so a
// test such as mods == ModifierCommand means command alone among these three, whatever other bits
// are set.
constexpr uint8 ZValueModifiers =
    ZSystemEventParams::ModifierCommand | ZSystemEventParams::ModifierOption | ZSystemEventParams::ModifierShift;

// CFAbsoluteTimeGetCurrent counts seconds from the start of 2001, so a present-day reading is
// positive. ProcessTempoTap relies on that: zero in TempoTapLast stands for no pending press.
int64 ZValueNowMilliseconds() { return int64(CFAbsoluteTimeGetCurrent() * 1000.0); }

}  // namespace

// One value makes a plain control; a maxValue as well turns it into a range whose text shows both.
// Either pointer may be null, and the two ownership arguments are independent of each other.
ZControlValue::ZControlValue(ZControl& parent, const ZStringT<60>& id, ZValue* value, char ownsValue,
                             ZValue* maxValue, char ownsMaxValue)
    : ZControlContent(parent, id), Value(value), MaxValue(maxValue) {
  // The ownership bits are added here because the destructor, LoadDefinition and SetValue consult
  // them before deleting a value.
  ValueFlags = uint16(0x1B9 | (ownsValue ? OwnsValue : 0) | (ownsMaxValue ? OwnsMaxValue : 0));
  Content.GetData().TextFlags = ZValue::TextContentFlags;
  if (Value) {
    Invalidate(VisibleRect);
    ActualiseContent();
  }
}

// A value without its ownership bit belongs to the caller and has to outlive this control, which
// keeps using the bare pointer. The menu is deleted here because ShowPlainValueMenu leaves it
// alive after it closes.
ZControlValue::~ZControlValue() {
  if (ValueFlags & OwnsValue) delete Value;
  if (ValueFlags & OwnsMaxValue) delete MaxValue;
  DestroyEditDialog();
  delete ValueSetMenu;
}

void ZControlValue::LoadDefinition(ZXmlItem& item) {
  ZControlContent::LoadDefinition(item);
  // A value the element names replaces the old one (an owned one is
  // deleted); the others stay with their ownership.
  if (ZXmlItem* element = item.GetExistingSubItem(ZStringT<60>("value"))) {
    // The new value is created before the old one is deleted, so if creation throws, the control
    // still holds a valid pointer and its old ownership.
    ZValue* value = ZGetControlXmlLoader().CreateValue(*element);
    if (ValueFlags & OwnsValue) delete Value;
    Value = value;
    ValueFlags |= OwnsValue;
  }
  if (ZXmlItem* element = item.GetExistingSubItem(ZStringT<60>("maxvalue"))) {
    ZValue* value = ZGetControlXmlLoader().CreateValue(*element);
    if (ValueFlags & OwnsMaxValue) delete MaxValue;
    MaxValue = value;
    ValueFlags |= OwnsMaxValue;
  }
  Actualise();
}

// Replaces the first value and leaves MaxValue alone. Passing the pointer already held deletes
// nothing and changes just who owns it.
void ZControlValue::SetValue(ZValue* value, char owns) {
  if (value != Value && (ValueFlags & OwnsValue)) delete Value;
  Value = value;
  // The bit is cleared as well as set: a borrowed value that follows an owned one must not inherit
  // the ownership bit, or the destructor would delete the caller's object.
  ValueFlags = uint16(owns ? ValueFlags | OwnsValue : ValueFlags & ~OwnsValue);
  Actualise();
}

// The label here has flags but no text. GetValueName falls back on it when there is no label
// control with text.
ZContent ZControlValue::GetLabelContent() {
  ZContent label;
  label.GetData().TextFlags = ZValue::TextContentFlags;
  return label;
}

ZStringT<60> ZControlValue::GetValueName(char) {
  ZStringT<60> name;
  // The cast yields null both for a missing Label and for one that is not a ZControlContent, and
  // the name then stays empty for the fallback below.
  if (auto* label = dynamic_cast<ZControlContent*>(Label)) name = label->GetContent(nullptr, ZVector2DT<int>(0, 0)).GetText();
  if (name.GetLength() == 0) name = GetLabelContent().GetText();
  return name;
}

void ZControlValue::Actualise() {
  Invalidate();
  ActualiseContent();
}

// Rebuilds Content from the current values. Actualise, GetMinimalClientAreaSize and Paint all come
// through here, so it has to give the same result when run repeatedly on unchanged values.
void ZControlValue::ActualiseContent() {
  // What an earlier formatting of this pass left. Content is exclusive
  // again once Shown lets go, unless something else shares it since.
  FormattedContent earlier = std::move(Formatted);
  earlier.Shown.Reset();
  // Cleared before any branch, so neither the empty control nor the range leaves a record that a
  // later pass could mistake for its own.
  Formatted = FormattedContent();
  if (!Value) {
    Content = ZContent();
    Content.GetData().TextFlags = ZValue::TextContentFlags;
    return;
  }
  if (!MaxValue) {
    ActualiseValueContent(earlier);
  } else {
    // A range is kept in order unless IndependentValues is set. With ratios 0.7 and 0.4 the first
    // value becomes 0.4 and the second 0.7. Both ratios are read before either is written, as the
    // first write would lose one of them.
    if (!(ValueFlags & IndependentValues) && Value->GetRatio() > MaxValue->GetRatio()) {
      const double low = MaxValue->GetRatio(), high = Value->GetRatio();
      Value->SetRatio(low);
      MaxValue->SetRatio(high);
      // Runs before the text is built, so the text below shows the values as they stand after the
      // notification.
      ExecuteOnChangeImmediately();
    }
    ZContentData& data = Content.GetData();
    // Content still holds the previous text and attributes; they are reset before the joined text,
    // such as "1 .. 5", is set.
    data.SetDefaults();
    ZStringT<60> text = Value->GetText();
    text << ZStringT<60>(" .. ") << MaxValue->GetText();
    data.Set(text);
  }
  // Comes after formatting because it overwrites the colour and alpha the value chose.
  // ActualiseValueContent has recorded the untouched ones by now, so a reused content can be
  // coloured afresh instead of twice.
  if (ValueFlags & UnitColoring) ApplyUnitColoring();
  Content.GetData().TextFlags = 1 | 8 | 16;
  // Formatted.Value is set just for a single value formatted during window initialization. Shown
  // holds on to the content's record, so the address kept in Record cannot pass to a different
  // record before the next call compares it.
  if (Formatted.Value) {
    Formatted.Shown = Content;
    Formatted.Record = Content.GetObject();
  }
}

// Formats the single value, or keeps the text already in Content when nothing can have changed:
// reuse must be switched on, and the initialization pass, value pointer, exact ratio and content
// record must all match. One mismatch leads to a full GetContent.
void ZControlValue::ActualiseValueContent(const FormattedContent& earlier) {
  const double ratio = Value->GetRatio();
  const bool initializing = Window && Window->Initializing;
  if (ReuseFormatted && initializing && earlier.Pass == InitializationPass && earlier.Value == Value &&
      earlier.Ratio == ratio && earlier.Record && Content.GetObject() == earlier.Record) {
    // The text is kept as it is. Just the fields that ActualiseContent and ApplyUnitColoring
    // overwrote after the last formatting are put back.
    ZContentData& data = Content.GetData();
    data.Color = earlier.Color;
    data.TextColor = earlier.TextColor;
    data.Alpha = earlier.Alpha;
    data.ImageAlpha = earlier.ImageAlpha;
    data.TextFlags = earlier.TextFlags;
  } else {
    Value->GetContent(Content);
  }
  const ZContentData* data = Content.GetObject();
  // Outside initialization nothing is recorded, so the next call formats again.
  if (!initializing || !data) return;
  Formatted.Value = Value;
  Formatted.Ratio = ratio;
  Formatted.Pass = InitializationPass;
  Formatted.Color = data->Color;
  Formatted.TextColor = data->TextColor;
  Formatted.Alpha = data->Alpha;
  Formatted.ImageAlpha = data->ImageAlpha;
  Formatted.TextFlags = data->TextFlags;
}

// Overlays the style's alpha and tint on formatted content. A negative metric index switches its
// part off: without UnitAlphaMetric the fixed UnitAlpha is used, and without UnitColorizeMetric
// the value's own colours stay.
void ZControlValue::ApplyUnitColoring() {
  ZStyle* style = GetWindowStyle();
  uint8 alpha = UnitAlpha;
  if (UnitAlphaMetric >= 0 && style) {
    const int metric = style->GetMetrics(ZStyleMetrics::Enum(UnitAlphaMetric));
    // Held to a byte, so a metric of 300 gives 255 and one of -5 gives 0.
    alpha = uint8(metric < 0 ? 0 : (metric > 255 ? 255 : metric));
  }
  ZContentData& data = Content.GetData();
  data.Alpha = alpha;
  data.ImageAlpha = alpha;
  // Alpha is already applied at this point; a missing style or colorize metric skips just the
  // tint.
  if (UnitColorizeMetric < 0 || !style) return;
  ZColor colour = style->GetColor(ZStdColor::Shape, this, GetControlState());
  const ZColor tint = style->GetValueButtonColor(*this);
  const int64 strength = style->GetMetrics(ZStyleMetrics::Enum(UnitColorizeMetric));
  // The tint's alpha scaled by the metric. Alpha 255 with strength 128 gives 256 * 128 / 256 =
  // 128; alpha 0 with strength 255 gives 255 / 256 = 0, so a fully transparent tint changes
  // nothing.
  const int64 weight = ((int64(tint.A) + 1) * strength) / 256;
  // A metric beyond a byte's range is held to it rather than wrapped.
  const int a = int(weight < 0 ? 0 : (weight > 255 ? 255 : weight));
  // Full weight is handled apart because the mix divides by 256 and would fall short: 255 * 255 /
  // 256 is 254. The shape colour's own alpha is kept in both cases.
  if (a == 255) {
    colour = ZColor(tint.R, tint.G, tint.B, colour.A);
  } else if (a > 0) {
    // A base of 200 and a tint of 100 at weight 128 give (200 * 127 + 100 * 128) / 256 = 149.
    auto mix = [a](uint8 base, uint8 over) { return uint8((base * (255 - a) + over * a) / 256); };
    colour = ZColor(mix(colour.R, tint.R), mix(colour.G, tint.G), mix(colour.B, tint.B), colour.A);
  }
  data.Color = colour;
  // -1 means that no standard colour is chosen and Color applies; Paint reads the field in the
  // same way.
  data.TextColor = ZStdColor::Enum(-1);
}

// Allows the reuse in ActualiseValueContent for this one Actualise, so text formatted earlier in
// the same pass, for example while measuring, is kept.
void ZControlValue::InitializeControl() {
  ZControl::InitializeControl();
  ReuseFormatted = true;
  try {
    Actualise();
  } catch (...) {
    // The permission has to end on the failing path too, or later calls could keep stale text.
    ReuseFormatted = false;
    throw;
  }
  ReuseFormatted = false;
}

// Content is refreshed first because the base class measures what it holds.
void ZControlValue::GetMinimalClientAreaSize(int& x, int& y) {
  ActualiseContent();
  ZControlContent::GetMinimalClientAreaSize(x, y);
}

// Draws the bar and then the text over it. When the bar is clearly visible, the text is painted in
// up to three clipped pieces, so that it can take another colour where it crosses the bar.
void ZControlValue::Paint(ZDrawer& drawer) {
  // Picks up a value that has changed without a call to Actualise.
  ActualiseContent();
  const ZRectT<int> bar = PaintValueBar(drawer);
  ZStyle* style = GetWindowStyle();
  const ZColor fill = style ? style->GetValueButtonColor(*this) : ZColor();
  // A faint bar leaves the text on the control's own ground.
  if (bar.left > bar.right || bar.top > bar.bottom || fill.A < 64) {
    ZControlContent::Paint(drawer);
    return;
  }
  ZClipRect clip(drawer, ContentRect, 1);
  if (clip.Empty) return;
  ZLockerT<1> lock(ContentLock, true, 1);
  PreparePainting();
  const ZRectT<int> r = ContentRect;
  // Rectangle edges are inclusive, hence the + 1: left 0 and right 99 make a width of 100.
  const ZVector2DT<int> size(r.right - r.left + 1, r.bottom - r.top + 1);
  const ZContent content = GetContent(&drawer, size);
  // The text beside the bar as the style colours it; over the bar in its
  // own colour only where that reads on the bar, else black or white.
  const bool horizontal = ValueFlags & HorizontalBar;
  // The pieces begin one pixel past the inclusive bar edges, so none is painted twice. With
  // content from 0 to 99 and a bar from 0 to 40, before runs from 0 to -1 and is skipped, and
  // after runs from 41 to 99.
  const ZRectT<int> before = horizontal ? ZRectT<int>(r.left, r.top, bar.left - 1, r.bottom)
                                        : ZRectT<int>(r.left, bar.bottom + 1, r.right, r.bottom);
  const ZRectT<int> after = horizontal ? ZRectT<int>(bar.right + 1, r.top, r.right, r.bottom)
                                       : ZRectT<int>(r.left, r.top, r.right, bar.top - 1);
  for (const ZRectT<int>& part : {before, after}) {
    if (part.left > part.right || part.top > part.bottom) continue;
    ZClipRect beside(drawer, part, 1);
    // Painted into the whole rectangle r, not into the part. Each piece thus lays the text out in
    // the same place and the clipped pieces join up.
    if (!beside.Empty) content.Paint(drawer, r, nullptr, ContentAlpha);
  }
  const ZContentData& own = content.GetData();
  const ZColor text = own.TextColor == ZStdColor::Enum(-1) ? own.Color : drawer.GetColor(own.TextColor);
  const ZContent over = content.WithTextColor(ZContent::GetReadableTextColor(text, fill));
  ZClipRect inside(drawer, bar, 1);
  // Over the bar the text is drawn at full alpha instead of ContentAlpha, to keep the contrast
  // with the fill.
  if (!inside.Empty) over.Paint(drawer, r, nullptr, 255);
}

// Fills the stretch between the value's origin and its visual ratio and returns that rectangle,
// which Paint uses to split the text. An empty result means that no bar was drawn.
ZRectT<int> ZControlValue::PaintValueBar(ZDrawer& drawer) {
  if (!Value || ShowValueBar == 0) return ZRectT<int>::Empty();
  ZStyle* style = GetWindowStyle();
  if (!style) return ZRectT<int>::Empty();
  const ZRectT<int> r = ContentRect;
  // Compares in long long before narrowing, so a ratio outside 0 to 1 ends at the content's edge.
  auto clamp = [](long long v, long long lo, long long hi) { return int(v < lo ? lo : (v > hi ? hi : v)); };
  const double origin = Value->GetOrigin(), ratio = Value->GetRatioVisual();
  ZRectT<int> bar = r;
  if (ValueFlags & HorizontalBar) {
    const double w = double(r.right) - r.left;
    // With left 10, right 110, origin 0.5 and ratio 0.25, x1 is 60 and x2 is 35, so the bar covers
    // 35 to 60. The ends are swapped below when the ratio lies under the origin. At equal ends the
    // bar is still one pixel wide.
    const int x1 = clamp(r.left + std::llround(origin * w), r.left, r.right);
    const int x2 = clamp(r.left + std::llround(ratio * w), r.left, r.right);
    bar.left = x1 < x2 ? x1 : x2;
    bar.right = x1 < x2 ? x2 : x1;
  } else {
    const double h = double(r.bottom) - r.top;
    // Screen y grows downwards, so the ratio is measured up from the bottom: with top 0 and bottom
    // 100, origin 0 and ratio 0.3 give a bar from 70 to 100.
    const int y1 = clamp(r.bottom - std::llround(origin * h), r.top, r.bottom);
    const int y2 = clamp(r.bottom - std::llround(ratio * h), r.top, r.bottom);
    bar.top = y1 < y2 ? y1 : y2;
    bar.bottom = y1 < y2 ? y2 : y1;
  }
  drawer.FillRectangle(bar, style->GetValueButtonColor(*this), ZColorOp::AlphaBlend);
  return bar;
}

// Steps the first value, or MaxValue when second is set. A step count of zero or a missing value
// does nothing at all; otherwise the change notification runs even if the value did not move, for
// instance at its limit.
void ZControlValue::Increase(int steps, char second) {
  ZValue* value = second ? MaxValue : Value;
  if (steps == 0 || !value) return;
  if (value->Increase(steps)) Actualise();
  ExecuteOnChangeImmediately();
}

void ZControlValue::SetRatio(double ratio, char second) {
  ZValue* value = second ? MaxValue : Value;
  if (!value) return;
  // NaN goes to 0 with the lower limit.
  if (!(ratio <= 1)) ratio = ratio > 1 ? 1 : 0;
  if (ratio < 0) ratio = 0;
  if (value->SetRatio(ratio)) Actualise();
  ExecuteOnChangeImmediately();
}

// With an event this either opens the menu or restores the defaults; with null it restores them at
// once. The result is 1 when the menu was opened, otherwise whether a value changed.
char ZControlValue::Default(const ZSystemEventParams* params) {
  if (params && Value) {
    const bool commandOnly = (params->flags & ZValueModifiers) == ZSystemEventParams::ModifierCommand;
    // The setting swaps the two clicks. With RightClickDefault off, a plain right click opens the
    // menu and a command click restores the default; with it on, the plain click restores and the
    // command click opens the menu.
    if (commandOnly == ZWindows::RightClickDefault) {
      DefaultMenu();
      return 1;
    }
  }
  bool changed = false;
  if (Value && Value->SetDefault()) changed = true;
  if (MaxValue && MaxValue->SetDefault()) changed = true;
  ExecuteOnChangeImmediately();
  if (changed) Actualise();
  return changed;
}

char ZControlValue::DefaultMenu() {
  const long long chosen = ZRunDefaultValueMenu(*this);
  // Null skips the click test in Default, which could otherwise open this menu again.
  if (chosen == 1) Default(nullptr);
  return chosen != 0;
}

// Measures the time from press to release and hands it to the value in seconds. A press at 1000 ms
// and a release at 1500 ms call SetTime(0.5). Both values share one timestamp, so one tap can be
// pending at a time.
void ZControlValue::ProcessTempoTap(char press, char second) {
  ZValue* value = second ? MaxValue : Value;
  if (!value) return;
  if (press) {
    TempoTapLast = ZValueNowMilliseconds();
    return;
  }
  // A release without a recorded press is ignored. Clearing the stamp below makes one press serve
  // a single release.
  if (TempoTapLast <= 0) return;
  const double seconds = double(ZValueNowMilliseconds() - TempoTapLast) * 0.001;
  TempoTapLast = 0;
  if (value->SetTime(seconds)) Actualise();
  ExecuteOnChangeImmediately();
}

// Moves a single discrete value by direction places and wraps round at both ends. Ranges and
// continuous values are left alone.
void ZControlValue::CycleValue(int direction) {
  if (!Value || MaxValue || !Value->IsDiscrete()) return;
  const int n = Value->GetAvailableValueCount();
  if (n < 1) return;
  // Turns the ratio into an index: with 5 values the ratio 0.5 gives round(4 * 0.5) = 2.
  const int current = n >= 2 ? int(std::lround((n - 1) * Value->GetRatio())) : 0;
  // The added multiple of n keeps the sum positive for steps backwards without changing the
  // remainder. From index 0 of 5, direction -1 gives (-1 + 500 + 0) % 5 = 4. A direction far below
  // zero can still leave a negative remainder, which the next line lifts by n.
  const int next = int((int64(direction) + int64(n) * 100 + current) % n);
  Value->SetAvailableValue(next < 0 ? next + n : next);
  ExecuteOnChangeImmediately();
  ReInitializeAfterChange();
}

// Does nothing until the window has been initialized. Callers put it last, after the value is set
// and the notification has run.
void ZControlValue::ReInitializeAfterChange() {
  if (Window && Window->Initialized) Initialize();
}

// --- Value-set menus

namespace {

// Button results start here, so lower modal results can be told from a choice: index 3 returns
// 103, and a result below 100 selects nothing.
constexpr int ZValueMenuFirstValue = 100;

bool ZValueMenuSameText(const ZStringT<60>& a, const ZStringT<60>& b) {
  if (a.GetLength() != b.GetLength()) return false;
  for (int i = 0; i < a.GetLength(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

ZStringT<60> ZValueMenuTrimmed(ZStringT<60> text) {
  text.CutOffFromBeginningT(ZStringT<60>::CutOffClassificators::Whitespace());
  text.CutOffFromEndT(ZStringT<60>::CutOffClassificators::Whitespace());
  return text;
}

// Everything before the first space, unless the text begins with one.
ZStringT<60> ZValueMenuFirstWord(const ZStringT<60>& text) {
  // Starting at 1 gives a non-empty word for any non-empty text: "Delay Short" gives "Delay", and
  // " Low Cut" gives " Low".
  for (int i = 1; i < text.GetLength(); ++i)
    if (text[i] == u' ') return text.GetSubString(0, i);
  return text;
}

// Gives the position of the separator, negative when there is none. Callers skip its three
// characters to reach the text that follows.
int ZValueMenuGroupSeparator(const ZStringT<60>& text) { return text.SearchCST(ZStringT<60>(" # "), 0); }

ZStringT<60> ZValueMenuId(const ZStringT<60>& id) {
  ZStringT<60> menuId = id;
  menuId << ZStringT<60>("Menu");
  return menuId;
}

ZStringT<60> ZValueMenuIndexText(int index) { return ZStringT<60>(std::to_string(index).c_str()); }

// Five or more neighbours sharing a non-empty first word.
bool ZValueMenuHasWordRun(const std::vector<ZStringT<60>>& words) {
  int run = 0;
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i].IsEmpty()) {
      run = 0;
      continue;
    }
    // A different word restarts the count at 1 and an empty one at 0, so the same word scattered
    // through the list does not add up: Saw, Saw, Sine, Saw, Saw never gets beyond 2.
    run = (i > 0 && run > 0 && ZValueMenuSameText(words[i], words[i - 1])) ? run + 1 : 1;
    if (run >= 5) return true;
  }
  return false;
}

ZSpacer* ZValueMenuGap(ZControl& menu) {
  auto* gap = new ZSpacer(menu, ZStringT<60>());
  gap->ControlType = ZControlType::Empty;
  gap->MinClientSize = ZVector2DT<int>(8, 8);
  gap->LayoutRatio = ZVector2DT<int>(0, 0);
  return gap;
}

ZButton* ZValueMenuButton(ZControl& menu, int index, const ZContent& content) {
  auto* button = new ZButton(menu, ZValueMenuIndexText(index), content);
  button->ControlType = ZControlType::NoBackground;
  button->ClickModalValue = ZModalValue(index + ZValueMenuFirstValue);
  return button;
}

}  // namespace

// Sets the entry of the current value apart by font and colour; other entries keep what the value
// gave them.
void ZControlValue::MarkValueMenuContent(ZContent& content, int index, int current) {
  if (index != current) return;
  ZContentData& data = content.GetData();
  data.Font = ZStdFont::Bold;
  data.TextColor = ZStdColor::Enum(2);
}

// Chooses among three menus: a button grid when the value asks for columns, headed rows when the
// texts form groups and GroupedValueMenu is set, and a plain list otherwise.
void ZControlValue::ShowValueSetMenu() {
  if (!Value || !(ValueFlags & ValueSetMenuEnabled)) return;
  const int n = Value->GetAvailableValueCount();
  const int current = n >= 2 ? int(std::lround((n - 1) * Value->GetRatio())) : 0;
  const int columns = Value->GetOptimalColumnCount();
  if (columns != 0) {
    ShowValueSetButtonGrid(n, columns);
    return;
  }
  std::vector<ZContent> contents;
  std::vector<ZStringT<60>> words;
  bool separated = false;
  for (int i = 0; i < n; ++i) {
    ZContent content;
    Value->GetAvailableValueContent(i, content);
    const ZStringT<60> text = content.GetText();
    // One separator settles that the texts carry explicit groups, so collecting stops. The
    // contents list is then shorter than n, and the menu functions fetch what they lack
    // themselves.
    if (ZValueMenuGroupSeparator(text) >= 0) {
      separated = true;
      break;
    }
    MarkValueMenuContent(content, i, current);
    contents.push_back(content);
    words.push_back(ZValueMenuFirstWord(text));
  }
  // Grouping by first word needs at least 20 values and a run of five; explicit separators are
  // enough at any length.
  if ((ValueFlags & GroupedValueMenu) && (separated || (n >= 20 && ZValueMenuHasWordRun(words))))
    ShowGroupedValueMenu(n, current, separated, contents, words);
  else
    ShowPlainValueMenu(n, current, contents);
}

// The value must exist, which ShowValueSetMenu and the close handler check. It is set before the
// notification, so listeners read the new choice.
void ZControlValue::ChooseAvailableValue(int index) {
  Value->SetAvailableValue(index);
  ExecuteOnChangeImmediately();
  ReInitializeAfterChange();
}

void ZControlValue::ShowValueSetButtonGrid(int n, int columns) {
  std::unique_ptr<ZWindowMenu> menu(new ZWindowMenu(*this, ZValueMenuId(ID)));
  ZLayout* row = nullptr;
  for (int i = 0; i < n; ++i) {
    // A new row begins at each multiple of columns: 10 values in 4 columns make rows of 4, 4 and
    // 2.
    if (i % columns == 0 || !row) row = new ZLayoutTop(*menu);
    ZContent content;
    Value->GetAvailableValueContent(i, content);
    ZButton* button = ZValueMenuButton(*menu, i, content);
    row->Add(*button);
    button->DetectMinimalSize();
  }
  const ZModalValue result = menu->ExecuteModal();
  if (result >= ZValueMenuFirstValue) ChooseAvailableValue(result - ZValueMenuFirstValue);
}

// Lays the values out as headed rows. With separators the group comes from the text before " # ";
// without them it is the first word, and lone words are gathered in rows without a heading.
void ZControlValue::ShowGroupedValueMenu(int n, int current, bool separated, std::vector<ZContent>& contents,
                                         const std::vector<ZStringT<60>>& words) {
  std::unique_ptr<ZWindowMenu> menu(new ZWindowMenu(*this, ZValueMenuId(ID)));
  auto word = [&](int k) { return k < int(words.size()) ? words[size_t(k)] : ZStringT<60>(); };
  ZStringT<60> previous;
  int runLength = 0;
  for (int k = 0; k < n; ++k) {
    ZContent content;
    ZStringT<60> group;
    if (separated) {
      Value->GetAvailableValueContent(k, content);
      const ZStringT<60> text = content.GetText();
      const int p = ZValueMenuGroupSeparator(text);
      if (p >= 0) {
        // "Filter # Low pass" gives the group "Filter" and the button text "Low pass". A text
        // without the separator has an empty group.
        group = ZValueMenuTrimmed(text.GetSubString(0, p));
        content.SetTextValue(ZValueMenuTrimmed(text.GetSubString(p + 3, text.GetLength())));
      }
      MarkValueMenuContent(content, k, current);
    } else {
      content = contents[size_t(k)];
      group = word(k);
    }
    bool newRow = k == 0;
    if (k > 0 && ZValueMenuSameText(group, previous)) {
      ++runLength;
    } else if (k > 0) {
      // A new group opens a row if groups are explicit, if the current row holds a repeated word,
      // or if the next value shares the word. For Saw, Saw, Sine, Noise, Pulse, Pulse: Sine opens
      // a row because Saw repeated, Noise joins it, and Pulse opens the next one.
      const bool kept = separated || runLength > 0 ||
                        (k != n - 1 && !group.IsEmpty() && ZValueMenuSameText(word(k + 1), group));
      if (!kept) {
        // A lone word: the value joins the current row.
        group = ZStringT<60>();
      } else {
        ZSpacer* gap = ZValueMenuGap(*menu);
        (new ZLayoutLeft(*menu))->Add(*gap);
        newRow = true;
      }
    }
    if (newRow) {
      ZStringT<60> heading = group;
      // In word mode a word that the next value does not share gets no heading. Clearing group as
      // well keeps its full button text and lets further lone words join this row.
      if (!separated && k != n - 1 && !ZValueMenuSameText(word(k + 1), group)) {
        heading = ZStringT<60>();
        group = ZStringT<60>();
      }
      auto* row = new ZLayoutLeft(*menu);
      auto* title = new ZStatic(*menu, ZStringT<60>(), ZContent(heading, 24));
      title->LayoutPlacement = 0;
      title->LayoutBorder.x = 10;
      title->Font = ZStdFont::Large2;
      title->LayoutRatio = ZVector2DT<int>(0, 0);
      row->Add(*title);
      row->Add(*ZValueMenuGap(*menu));
      runLength = 0;
    }
    // Stores the group as adjusted above, so after a lone word the next value is compared with an
    // empty group and not with that word.
    previous = group;
    if (!separated && !group.IsEmpty()) {
      // "Delay Short" shows "Short" under "Delay"; "Delay time" keeps it.
      const ZContentData& data = content.GetData();
      const ZStringT<60> text = data.Text;
      // The word plus the space after it: for "Delay" this is 6, the index of the S in "Delay
      // Short".
      const int cut = group.GetLength() + 1;
      // Cutting by position suits literal text only; text from a callback or with STML is left
      // whole.
      const bool plain = (data.Flags & ZContentData::HasText) && !data.TextCallback &&
                         !(data.Flags & ZContentData::HasSTML);
      if (plain && text.GetLength() > cut) {
        const ZChar c = text[cut];
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
          content.SetTextValue(text.GetSubString(cut, text.GetLength()));
      }
    }
    ZButton* button = ZValueMenuButton(*menu, k, content);
    button->MinClientSize.y = 20;
    // The last layout is the row in progress. The first value always opens one, so the index is
    // valid.
    menu->Layouts[menu->Layouts.GetCount() - 1]->Add(*button);
  }
  const ZModalValue result = menu->ExecuteModal();
  if (result >= ZValueMenuFirstValue) ChooseAvailableValue(result - ZValueMenuFirstValue);
}

void ZControlValue::ShowPlainValueMenu(int n, int current, const std::vector<ZContent>& contents) {
  // The menu has to outlive this function because its close handler reads the result from it. It
  // is therefore kept in a member and replaced when the menu is next opened.
  delete ValueSetMenu;
  ValueSetMenu = nullptr;
  auto* menu = new ZMenu(*this, ZStringT<60>());
  ValueSetMenu = menu;
  for (int i = 0; i < n; ++i) {
    ZContent content;
    // Collected contents are already marked; those beyond the point where collecting stopped are
    // fetched and marked here.
    if (i < int(contents.size())) {
      content = contents[size_t(i)];
    } else {
      Value->GetAvailableValueContent(i, content);
      MarkValueMenuContent(content, i, current);
    }
    menu->AddItem(new ZMenuItem(content, i));
  }
  // Whole division: 100 values give 3 columns, and 33 to 63 values give 1.
  if (n > 32) menu->ColumnCount = n / 32;
  // Attached before the menu is shown, so that its closing is not missed.
  menu->OnClose.Add(this, &ZControlValue::ShowValueSetMenuHandler);
  menu->ShowModal();
}

void ZControlValue::ShowValueSetMenuHandler(ZOnNotifyParams&) {
  if (!Value || !ValueSetMenu) return;
  // Item results here are plain indexes from 0, without the offset of 100 the button menus use.
  // Negative results and those beyond an int select nothing.
  const long long chosen = ValueSetMenu->Result;
  if (chosen < 0 || chosen > 0x7fffffff) return;
  ChooseAvailableValue(int(chosen));
}

// --- State

namespace {

// Stores value into the sub-item name of item; a sub-item left empty goes.
void ZValueStateSave(ZValue& value, ZXmlItem& item, const char* name) {
  ZXmlItem& sub = item.GetSubItem(ZStringT<60>(name));
  // ZValue::Store serves both directions; the mode of the store decides whether it writes, as
  // here, or reads, as in ZValueStateLoad.
  ZXmlStore store(sub, ZXmlStore::Saving);
  value.Store(store);
  if (sub.GetAttributes().IsEmpty() && sub.GetChildren().IsEmpty()) sub.Delete();
}

void ZValueStateLoad(ZValue& value, ZXmlItem& from) {
  ZXmlStore store(from, 0);
  value.Store(store);
}

}  // namespace

// Returns true whenever the control has a value, even if storing it left no sub-item; without
// values the base class's answer stands.
bool ZControlValue::SaveState(ZXmlItem& item) {
  const bool wrote = ZControl::SaveState(item);
  if (Value) ZValueStateSave(*Value, item, "Value");
  if (MaxValue) ZValueStateSave(*MaxValue, item, "MaxValue");
  return (Value || MaxValue) ? true : wrote;
}

void ZControlValue::LoadState(ZXmlItem& item) {
  ZControl::LoadState(item);
  if (item.HasAttribute("selected")) {
    // The older form: the index of an available value. A damaged index is
    // held to the values there are.
    if (Value) {
      const int n = Value->GetAvailableValueCount();
      int index = item.GetAttribute().GetInt32();
      // With 4 values, 9 becomes 3 and -2 becomes 0. With no values counted, the index goes
      // through unchanged.
      if (n > 0) index = index < 0 ? 0 : (index > n - 1 ? n - 1 : index);
      Value->SetAvailableValue(index);
    }
  } else {
    if (Value) {
      ZXmlItem* sub = item.GetExistingSubItem(ZStringT<60>("Value"));
      // State without a "Value" sub-item is read from the item itself.
      ZValueStateLoad(*Value, sub ? *sub : item);
    }
    if (MaxValue) {
      // A missing "MaxValue" is loaded from an empty item and not from the parent, whose
      // attributes may be those of the first value.
      ZXmlItem empty(ZStringT<60>("MaxValue"));
      ZXmlItem* sub = item.GetExistingSubItem(ZStringT<60>("MaxValue"));
      ZValueStateLoad(*MaxValue, sub ? *sub : empty);
    }
  }
  Actualise();
  // Runs last, when both values are loaded and the shown content matches them.
  OnLoadState.ExecuteImmediately(ZOnNotifyParams(this));
}

void ZControlValue::SetDefaultState() {
  ZControl::SetDefaultState();
  if (Value) Value->SetDefault();
  if (MaxValue) MaxValue->SetDefault();
  Actualise();
  OnLoadState.ExecuteImmediately(ZOnNotifyParams(this));
}

// --- Dragging

int ZControlValue::DragKeyUp(const ZSystemEventParams& event, bool dragging) {
  using Ev = ZSystemEventParams;
  // Consumes the releases of the keys that KeyDown handles, so the base class does not see half a
  // keystroke. Escape and Backspace count just while dragging, as they do in KeyDown.
  switch (event.key) {
    case Ev::KeyHome:
    case Ev::KeyEnd:
    case Ev::KeyArrowLeft:
    case Ev::KeyArrowRight:
    case Ev::KeyArrowUp:
    case Ev::KeyArrowDown: return 1;
    case Ev::KeyEscape:
    case Ev::KeyBackspace:
      if (dragging) return 1;
      return ZControl::Event(event);
    default: return ZControl::Event(event);
  }
}

// Gives 1 without a system window and for a factor that is not positive, because Drag divides by
// the result.
double ZControlValue::GetDragDPIFactor() {
  ZWindowSystem* system = GetWindowSystem();
  const double dpi = system && Window && Window->HasSystemWindow ? system->GetDPIFactor(*Window) : 1.0;
  return dpi > 0 ? dpi : 1.0;
}

void ZControlValue::KeepDragReference(ZVector2DT<int>& reference, ZVector2DT<int> position,
                                      const ZSystemEventParams& event) {
  if (position.x == reference.x && position.y == reference.y) return;
  // The reference becomes what SetCursorPos returns, and the next movement is measured from there.
  reference = SetCursorPos(reference, position, event.pointerDevice > 0);
}

ZControlValueVerticalDragging::ZControlValueVerticalDragging(ZControl& parent, const ZStringT<60>& id, ZValue* value,
                                                             char ownsValue)
    : ZControlValue(parent, id, value, ownsValue) {
  DragFlags = 0;
  ValueFlags |= HorizontalBar;
  const int n = value ? value->GetAvailableValueCount() : 0;
  // Dragging units for one step, so that small sets do not race by: 10 values need 100 units each,
  // 500 need 2, and from 501 values on each unit is a step.
  const unsigned quotient = n > 0 ? 1000u / unsigned(n) : 0u;
  UnitsPerStep = n > 0 && quotient >= 2 ? int32(quotient) : 1;
  DragRemainder = 0;
}

char ZControlValueVerticalDragging::IsTextArea(ZVector2DT<int>) { return 0; }

// Small discrete sets are offered as a menu, anything else is typed.
void ZControlValueVerticalDragging::TextAction() {
  // UnitsPerStep of 2 or more means that 1 to 500 values were counted at construction.
  if (UnitsPerStep >= 2 && Value && !MaxValue && Value->IsDiscrete() && (ValueFlags & ValueSetMenuEnabled))
    ShowValueSetMenu();
  else
    ShowEditText(false);
}

// Turns raw events into gestures. A left press only starts a drag or a tempo tap; menus, cycling
// and text editing wait for the release, which repeats the tests made at the press. A result of 1
// means that the event was consumed.
int ZControlValueVerticalDragging::Event(const ZSystemEventParams& event) {
  using Ev = ZSystemEventParams;
  const ZVector2DT<int> at = event.position - TotalPos;
  const uint8 mods = event.flags & ZValueModifiers;
  const bool command = mods & Ev::ModifierCommand, option = mods & Ev::ModifierOption, shift = mods & Ev::ModifierShift;
  auto startDrag = [&] {
    DragFlags |= Dragging;
    DragAnchor = at;
    DragRemainder = 0;
    // Remembered so that Escape or Backspace can restore it during the drag.
    if (Value) StartRatio = Value->GetRatio();
  };
  switch (event.type) {
    case Ev::LeftButtonDown:
      DragFlags &= uint8(~Dragging);
      // The order sets priority: tempo tap, then menu or cycling, then text editing, then
      // dragging. The empty branches leave Dragging clear, which is how the release knows that it
      // has to act.
      if (option) {
        if (Value) ProcessTempoTap(1, 0);
      } else if (DragFlags & (MenuOnClick | CycleOnClick)) {
      } else if ((ValueFlags & EditAsText) && (shift || IsTextArea(at))) {
      } else {
        startDrag();
      }
      return 1;
    case Ev::OtherButtonDown:
      DragFlags |= Dragging;
      DragAnchor = at;
      return 1;
    case Ev::RightButtonDown:
    case Ev::RightDoubleClick:
      FinishDragging();
      if (mods == Ev::ModifierCommand) {
        // A command right click steps backwards through the values, the counterpart of the plain
        // left click, when CycleOnClick is set.
        if (!(DragFlags & CycleOnClick)) return ZControl::Event(event);
        CycleValue(-1);
        return 1;
      }
      if (mods == Ev::ModifierOption) {
        if (MaxValue) ProcessTempoTap(1, 1);
        return 1;
      }
      return ZControl::Event(event);
    case Ev::LeftButtonUp:
      if (!LeftPressed) return 1;
      // Tested first, so a release that ends a drag does not also open a menu or an editor.
      if (DragFlags & Dragging)
        FinishDragging();
      else if (option)
        ProcessTempoTap(0, 0);
      else if ((DragFlags & CycleOnClick) && !command)
        CycleValue(1);
      else if (DragFlags & MenuOnClick) {
        if (Value && !MaxValue && Value->IsDiscrete()) ShowValueSetMenu();
      } else if ((ValueFlags & EditAsText) && (shift || IsTextArea(at)))
        TextAction();
      return 1;
    case Ev::RightButtonUp:
      if (option) {
        if (MaxValue && TempoTapLast > 0) ProcessTempoTap(0, 1);
        return 1;
      }
      Default(&event);
      return 1;
    case Ev::OtherButtonUp:
      FinishDragging();
      return 1;
    case Ev::LeftDoubleClick:
      FinishDragging();
      if (option)
        ProcessTempoTap(1, 0);
      else if (DragFlags & MenuOnClick) {
      } else if (ValueFlags & EditAsText)
        TextAction();
      else
        startDrag();
      return 1;
    case Ev::MouseMove:
      if (!(DragFlags & Dragging)) return ZControl::Event(event);
      return Drag(event, at);
    case Ev::MouseWheel:
      if (mods) return ZControl::Event(event);
      return Wheel(event);
    case Ev::MouseLeave:
    // Ends the drag, so later movement without a button cannot change the value.
    case Ev::FocusLost:
      FinishDragging();
      return ZControl::Event(event);
    case Ev::KeyDown: return KeyDown(event);
    case Ev::KeyUp: return DragKeyUp(event, DragFlags & Dragging);
    default: return ZControl::Event(event);
  }
}

// Turns pointer movement into steps, four units to a pixel at a DPI factor of 1. Up is positive,
// or right with HorizontalDrag.
int ZControlValueVerticalDragging::Drag(const ZSystemEventParams& event, ZVector2DT<int> position) {
  const int64 distance =
      (DragFlags & HorizontalDrag) ? int64(position.x) - DragAnchor.x : int64(DragAnchor.y) - position.y;
  // The units left from the last move are carried over, so slow drags are not lost. At 100 units
  // per step, 30 pixels give 120 units, one step and a remainder of 20; 20 more pixels give 80 +
  // 20 = 100 and the next step.
  const int64 units = std::llround(4.0 * double(distance) / GetDragDPIFactor()) + DragRemainder;
  const int64 per = UnitsPerStep > 0 ? UnitsPerStep : 1;
  int64 steps = units / per;
  DragRemainder = int32(units % per);
  // Plain dragging is coarse; command or the middle button makes it fine. At one unit per step, 3
  // pixels give 12 fine steps, 48 coarse ones, or 24 with HalfCoarse. Larger UnitsPerStep leaves
  // small sets unscaled.
  if (!(event.flags & ZSystemEventParams::ModifierCommand) && !MiddlePressed && UnitsPerStep <= 1)
    steps *= (DragFlags & HalfCoarse) ? 2 : 4;
  if (steps != 0 && Value) {
    if (Value->Increase(ClampSteps(steps))) Actualise();
    ExecuteOnChangeImmediately();
  }
  // Moved after the distance is taken, so each event counts just the movement since the one
  // before.
  KeepDragReference(DragAnchor, position, event);
  return 1;
}

int ZControlValueVerticalDragging::Wheel(const ZSystemEventParams& event) {
  const int notches = WheelSteps(event.wheelDelta);
  if (notches == 0 || !Value) return 1;
  // One notch makes 4 steps, as much as one pixel of fine dragging at one unit per step.
  if (Value->Increase(4 * notches)) Actualise();
  ExecuteOnChangeImmediately();
  return 1;
}

int ZControlValueVerticalDragging::KeyDown(const ZSystemEventParams& event) {
  using Ev = ZSystemEventParams;
  // Command makes the arrow keys step by 1 instead of 10.
  const bool command = event.flags & Ev::ModifierCommand;
  switch (event.key) {
    case Ev::KeyHome: SetRatio(0, 0); return 1;
    case Ev::KeyEnd: SetRatio(1, 0); return 1;
    case Ev::KeyEscape:
    case Ev::KeyBackspace:
      if (!(DragFlags & Dragging)) return ZControl::Event(event);
      // The drag goes on from the restored value.
      if (Value) Value->SetRatio(StartRatio);
      ExecuteOnChangeImmediately();
      Actualise();
      return 1;
    case Ev::KeyArrowLeft:
    case Ev::KeyArrowDown: Increase(command ? -1 : -10, 0); return 1;
    case Ev::KeyArrowRight:
    case Ev::KeyArrowUp: Increase(command ? 1 : 10, 0); return 1;
    default: return ZControl::Event(event);
  }
}

void ZControlValueVerticalDragging::GetHelpInfo(ZXmlItem& item) {
  ZControl::GetHelpInfo(item);
  static const char* const kParagraphs[] = {
      "<control>Click and drag using the left mouse button</control> to change the value.",
      "<control>Right mouse button</control> shows a menu with additional options. Hold <control>ctrl/cmd</control> "
      "to select the default value.",
      "<control>Mouse wheel</control>, <control>arrow keys</control> and vertical drag using <control>middle mouse "
      "button</control> or using <control>left mouse button while holding Ctrl</control> modify the value more "
      "precisely.",
      "<control>Home key</control> sets the minimal possible value, conversely <control>end key</control> "
      "sets the maximal one.",
      "<control>Esc or Backspace keys</control> restore the original value when either one is pressed during "
      "dragging.",
      "<control>Shift + left mouse button</control> or <control>double-click using left mouse button</control> lets "
      "you edit the value as text. You can use the virtual keyboard or type on your computer keyboard. In some cases "
      "this shows a menu with all possible values instead.",
      "<control>Alt + press then release</control> measures the time between the press and the release and applies "
      "it as time/frequency tap."};
  // Index into kParagraphs of the paragraph on text editing; it has to follow when paragraphs are
  // inserted or moved.
  constexpr int editAsTextParagraph = 5;
  for (int i = 0; i < int(sizeof(kParagraphs) / sizeof(kParagraphs[0])); ++i) {
    if (i == editAsTextParagraph && !(ValueFlags & EditAsText)) continue;
    AddHelpLine(item, kParagraphs[i]);
  }
}

// Shows what a click would do here: the link cursor for menu, cycling or text editing, otherwise
// the drag cursor for the axis in use.
int ZControlValueVerticalDragging::GetCursor(ZVector2DT<int> pos, ZCursor**) {
  if (DragFlags & (MenuOnClick | CycleOnClick)) return ZStdCursor::Link;
  if (ValueFlags & EditAsText) {
    ZWindowSystem* system = GetWindowSystem();
    // Reads the modifier state from the window system, since no event is at hand here.
    if (Window && Window->HasSystemWindow && system && (system->GetButtons() & ZSystemEventParams::ModifierShift))
      return ZStdCursor::Link;
    if (IsTextArea(pos)) return ZStdCursor::Link;
  }
  if (DragFlags & Dragging) return ZStdCursor::Hollow;
  return (DragFlags & HorizontalDrag) ? ZStdCursor::ArrowLR : ZStdCursor::ArrowUD;
}

// The default colour of the value bar, also used as the tint in ApplyUnitColoring. It follows the
// control's state.
ZColor ZStyle::GetValueButtonColor(ZControlValue& control) {
  return GetColor(ZStdColor::Shape, &control, control.GetControlState());
}

// --- Value button

ZValueButton::ZValueButton(ZControl& parent, const ZStringT<60>& id, ZValue* value, char ownsValue)
    : ZControlValueVerticalDragging(parent, id, value, ownsValue) {
  ControlType = ZControlType::Value;
  ShowHoverState = true;
  LayoutRatio.y = 0;
  // Becomes -1 as int16; PaintValueBar asks only for a value other than zero.
  ShowValueBar = int16(0xFFFF);
  // Indexes of zero or more make ApplyUnitColoring take the alpha and tint strength from the style
  // instead of the fixed UnitAlpha and no tint.
  UnitAlphaMetric = 43;
  UnitColorizeMetric = 47;
  ContentAlpha = 180;
}

void ZControlValue::SetHelpNames(ZXmlItem& item, const char* name, const char* description) {
  item.SetAttribute(HelpInfoControlName, ZVariant(ZStringT<60>(name)));
  item.SetAttribute(HelpInfoControlAttribute, ZVariant(ZStringT<60>(description)));
}

void ZControlValue::AddHelpLine(ZXmlItem& item, const char* line) {
  auto* paragraph = new ZXmlItem(ZStringT<60>(HelpInfoControlItemElement));
  paragraph->Value = ZVariant(ZStringT<60>(line));
  item.AddChild(paragraph);
}

void ZValueButton::GetHelpInfo(ZXmlItem& item) {
  ZControlValueVerticalDragging::GetHelpInfo(item);
  SetHelpNames(item, "Value button",
                       "Value button is an alternative to the knobs and its main advantage is that it is very small. "
                       "In some cases the button simply serves as a clickable item and a menu is shown when clicked. "
                       "However the mouse wheel and other controls still do work.");
}

// --- Knobs

ZKnob::ZKnob(ZControl& parent, const ZStringT<60>& id, ZValue* value, char ownsValue)
    : ZControlValueVerticalDragging(parent, id, value, ownsValue) {
  ControlType = ZControlType::Knob;
  LayoutRatio = ZVector2DT<int>(100, 0);
  ShowHoverState = true;
  LabelContent.GetData().TextFlags = ZValue::TextContentFlags;
}

void ZKnob::LoadDefinition(ZXmlItem& item) {
  ZControlValue::LoadDefinition(item);
  // GetAttribute without a name reads the attribute that HasAttribute has just found, so the two
  // calls belong together.
  if (item.HasAttribute("label")) SetLabelContent(ZContent(item.GetAttribute().GetString(), ZValue::TextContentFlags));
}

void ZKnob::GetMinimalClientAreaSize(int& x, int& y) {
  if (ZStyle* style = GetWindowStyle())
    style->GetKnobMinimalClientAreaSize(*this, x, y);
  else
    ZControlValue::GetMinimalClientAreaSize(x, y);
}

void ZKnob::GetHelpInfo(ZXmlItem& item) {
  ZControlValueVerticalDragging::GetHelpInfo(item);
  SetHelpNames(item, "Knob", "Knob simulates physical knobs used to edit various values.");
}

// The knob takes a square as wide as the control is high, and the rest of the client area to its
// right is text. At a height of 24, x from 25 on counts.
char ZKnob::IsTextArea(ZVector2DT<int> p) {
  return p.x > GetEffectiveSize().y && p.x >= ClientRect.left && p.x <= ClientRect.right && p.y >= ClientRect.top &&
         p.y <= ClientRect.bottom;
}

void ZStyle::GetKnobMinimalClientAreaSize(ZKnob& knob, int& x, int& y) {
  const int side = ConvertStandardY(24);
  int textX = 0, textY = 0;
  // The qualified call matters: ZKnob's own version comes back to this function and would recurse
  // without end.
  if (knob.KnobFlags & ZKnob::ValueText) knob.ZControlValue::GetMinimalClientAreaSize(textX, textY);
  // The text sits beside the knob, so widths add and the greater height counts: a side of 24 and a
  // text of 50 by 16 need 74 by 24.
  x = side + textX;
  y = side > textY ? side : textY;
}

void ZKnob::SetLabelContent(const ZContent& content) {
  LabelContent = content;
  InitContent(LabelContent);
  // Set after the copy, so flags that arrive with the content do not survive.
  LabelContent.GetData().TextFlags = 1 | 8 | 16;
  Invalidate();
}

// Adds the knob to no layout, unlike CreateLabelKnob; placing it is left to the caller.
ZKnob& ZControl::CreateKnob(const ZStringT<60>& id, const ZStringT<60>& label, ZValue* value, char ownsValue) {
  auto* knob = new ZKnob(*this, id, value, ownsValue);
  knob->SetLabelContent(ZContent(label, ZValue::TextContentFlags));
  return *knob;
}

ZKnob& ZControl::CreateLabelKnob(const ZContent& label, const ZStringT<60>& id, ZValue* value, char ownsValue) {
  auto* knob = new ZKnob(*this, id, value, ownsValue);
  knob->SetLabelContent(label);
  // Uses the layout added last, or starts a two-column grid when the control has none yet.
  ZLayout* layout = Layouts.GetCount() > 0 ? Layouts[Layouts.GetCount() - 1] : new ZLayoutGrid(*this, 2);
  layout->Add(*knob);
  // A whole row of a two-column grid; other layouts ignore spans.
  layout->SetHSpan(*knob, 2, 1);
  return *knob;
}

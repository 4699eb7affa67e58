/*
 * Loads and paints two skinned controls from definition items. For the order editor, loading reads
 * geometry and images first, because whether Image has members then decides between named,
 * coloured boxes and frames of a picture strip. Items are built once, after which the order gets
 * their count and is filled from the value. Painting takes the same branch on Image, with the font
 * refreshed in the background step and used in the item step. The needle turns its value's ratio
 * into a line that is worked out anew at each paint.
 */
#include "editor/ZCustomOrderEditor.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/ZException.h"
#include "core/ZStringFormatter.h"
#include "editor/ZCustomKnob.h"
#include "graphics/ZColorizationSettings.h"
#include "graphics/ZDrawer.h"
#include "gui/values/ZValue.h"

namespace {

// Item texts and colours in a definition are split at ";".
std::vector<ZStringT<60>> ZSplitItems(const ZStringT<60>& text) {
  std::vector<ZStringT<60>> out;
  int start = 0;
  // Runs one step past the text so that the last item is closed like the others; the length test
  // comes first, so text[i] is not read there. It stops after MaxCount + 1 items, enough for the
  // caller to see that a list is too long. An empty text gives one empty item.
  for (int i = 0; i <= text.GetLength() && out.size() <= size_t(ZOrder12::MaxCount); ++i)
    if (i == text.GetLength() || text[i] == u';') {
      out.push_back(text.GetSubString(start, i - start));
      start = i + 1;
    }
  return out;
}

constexpr int ZItemTextFlags = (1 << 3) | (1 << 4);

[[noreturn]] void ZUnusableCount() {
  throw ZException(ZStringT<60>(), ZStringT<60>("Unusable number of items for order control."));
}

}  // namespace

// --- ZCustomOrderEditor ----------------------------------------------------------------

ZCustomOrderEditor::ZCustomOrderEditor(ZControl& parent, const ZStringT<60>& id, ZValue* value)
    : ZOrder12Editor(parent, id, value) {
  ControlType = ZControlType::NoBackground;
}

void ZCustomOrderEditor::LoadCustomDefinition(ZXmlItem& item, ZBitmapRepository* repository) {
  const ZStringT<60> vertical = item.GetAttribute(ZStringAndHashT<24>("vertical"), ZStringT<60>());
  // Only the first character counts: a missing key or a text starting with "0" means horizontal,
  // anything else vertical.
  if (!vertical.IsEmpty() && vertical[0] != u'0')
    OrientationFlags |= Vertical;
  else
    OrientationFlags &= uint8(~Vertical);
  Size = ZReadVector2D(item.GetExistingAttribute(ZStringAndHashT<24>("size")).GetString());
  DisabledAlpha = ZLoadDisabledAlpha(item);
  BackgroundAlpha = uint8(ZDefinitionInt(item, "bgalpha", 160));
  SelectedBackgroundAlpha = uint8(ZDefinitionInt(item, "bgalphaselected", 160));
  const ZColorizationSettings plain;
  ZLoadCustomSet(Image, item.GetAttribute(ZStringAndHashT<24>("image"), ZStringT<60>()), repository, plain);
  ZLoadCustomSet(ImageDisabled, item.GetAttribute(ZStringAndHashT<24>("imagedisabled"), ZStringT<60>()), repository,
                 plain);
  // Must follow the loading of Image. PaintItem makes the same test, so font, rounding and item
  // names are read only for boxes without a picture.
  const bool image = !Image.Members.empty();
  if (!image) {
    LoadFontDefinition(item);
    Round = ZDefinitionInt(item, "round", 0);
    ItemSpacing = 0;
  }
  // A repeated load refreshes sizes, alphas, images and font but keeps the items, which would
  // otherwise be added a second time.
  if (!Items.IsEmpty()) return;
  if (!image) {
    ZStringT<60> names = item.GetAttribute(ZStringAndHashT<24>("items"), ZStringT<60>());
    // Line breaks go in before the split, so one name can span lines: "^" is always a break, a
    // space only with "spaceisnewline".
    if (ZDefinitionInt(item, "spaceisnewline", 0) != 0) names.ReplaceAllT<60>(u' ', ZStringT<60>("\n"));
    names.ReplaceAllT<60>(u'^', ZStringT<60>("\n"));
    const std::vector<ZStringT<60>> split = ZSplitItems(names);
    const int n = int(split.size());
    if (n < 2 || n > ZOrder12::MaxCount) ZUnusableCount();
    const ZStringT<60> colourText = item.GetAttribute(ZStringAndHashT<24>("itemcolors"), ZStringT<60>());
    std::vector<ZColor> colours;
    if (!colourText.IsEmpty()) {
      // The colours need exactly one entry per name. The splitter's cap cannot hide a surplus,
      // since n is at most MaxCount here and the cap lies one above it.
      const std::vector<ZStringT<60>> texts = ZSplitItems(colourText);
      if (int(texts.size()) != n)
        throw ZException(ZStringT<60>(), ZStringT<60>("Incorrect number of item colors for order control."));
      for (const ZStringT<60>& t : texts) {
        ZColor c;
        c.ParseString(t);
        colours.push_back(c);
      }
    } else {
      // Default colours step the hue down by 47 and rely on uint8 wrapping: 255, 208, 161, 114,
      // 67, 20, 229 and so on. As 47 is odd, no hue repeats within 256 items.
      uint8 hue = 255;
      for (int i = 0; i < n; ++i, hue = uint8(hue - 47)) {
        ZColor c(0, 0, 0, 255);
        c.SetHSV(hue, 128, 128);
        colours.push_back(c);
      }
    }
    for (int i = 0; i < n; ++i) AddItem(ZContent(split[size_t(i)], ZItemTextFlags), colours[size_t(i)]);
  } else {
    const int count = item.GetExistingAttribute(ZStringAndHashT<24>("count")).GetInt32();
    // The editor shows up to twelve: a larger count would only allocate.
    if (count < 2 || count > ZOrder12::MaxCount) ZUnusableCount();
    for (int i = 0; i < count; ++i) {
      // With a strip, the index is the item's text and its colour stays transparent; PaintItem
      // uses neither and picks the frame by item number.
      AddItem(ZContent(ZStringFormatter("{0}").arg(i).GetString(), ZItemTextFlags), ZColor(0, 0, 0, 0));
    }
  }
  // The order takes its length from the items before the value is read into it.
  Order->SetCount(Items.GetCount());
  GetDataFromValue();
}

bool ZCustomOrderEditor::PaintBackground(ZDrawer&) {
  // PaintItem draws with TextFont without refreshing it, so the font has to fit the current
  // GuiScale by then.
  if (Image.Members.empty()) UpdateFont(GuiScale);
  return true;
}

// position is the slot in the order and decides whether the box is enabled; item is the entry
// shown there and decides its colour, text or frame.
void ZCustomOrderEditor::PaintItem(ZDrawer& drawer, int position, int item, ZRectT<int> rect, char highlighted) {
  if (item < 0 || item >= Items.GetCount()) return;
  Item& it = *Items[item];
  const double sx = GuiScale.x, sy = GuiScale.y;
  if (Image.Members.empty()) {
    const bool e = IsItemEnabled(position);
    const int A = it.Color.A;
    // A disabled box drops to about 80/256 of its alpha: 255 gives 80. The background alpha then
    // scales that again, so with 160 the box is filled at (81 * 160) >> 8 = 50, against 160 when
    // enabled.
    const int shown = e ? A : (A * 80 + 80) >> 8;
    ZColor box = it.Color;
    box.A = uint8(((shown + 1) * (highlighted ? SelectedBackgroundAlpha : BackgroundAlpha)) >> 8);
    drawer.FillRoundRectangle(rect, Round, box, ZColorOp::AlphaBlend);
    ZColor text = Color;
    if (!e) text.A = uint8((text.A * 80 + 80) >> 8);
    // The font shift moves only the text, not the box. The sums are made in 64 bits and clamped,
    // so a huge shift cannot overflow.
    const int dx = ZCustomRound(FontShift.x * sx), dy = ZCustomRound(FontShift.y * sy);
    drawer.AlignedTextOut(TextFont, ZRectT<int>(ZClampToInt(int64(rect.left) + dx), ZClampToInt(int64(rect.top) + dy),
                                                      ZClampToInt(int64(rect.right) + dx),
                                                      ZClampToInt(int64(rect.bottom) + dy)),
                          ProcessText(it.Content.GetText()), FontLayout, text, ZColorOp::AlphaBlend);
    return;
  }
  uint8 state = 255;
  ZBitmapSet* set = ZImageForState(Image, ImageDisabled, IsEnabled() && IsItemEnabled(position), DisabledAlpha,
                                   state);
  ZBitmap* bitmap = set->GetBitmap(ZCustomRound(ZNominalSize(*set).x * sx), 1);
  if (!bitmap) return;
  // Frames are stacked from top to bottom, one per item: a strip 120 high with 4 items has frames
  // of 30 rows, and item 2 covers rows 60 to 89. A strip with fewer rows than items has no whole
  // row per frame and paints nothing.
  const int fh = bitmap->GetHeight() / std::max(1, Items.GetCount());
  if (fh < 1 || bitmap->GetWidth() < 1) return;
  drawer.StretchBlt(rect, *bitmap, ZRectT<int>(0, item * fh, bitmap->GetWidth() - 1, item * fh + fh - 1), state,
                    ZColorOp::AlphaBlend);
}

// --- ZNeedle ---------------------------------------------------------------------------

ZNeedle::ZNeedle(ZControl& parent, const ZStringT<60>& id, ZValue& value) : ZControl(parent, id), Value(&value) {
  ControlType = ZControlType::NoBackground;
  IgnoresMouse = true;
}

void ZNeedle::LoadCustomDefinition(ZXmlItem& item, ZBitmapRepository*) {
  const auto vector = [&](const char* key) {
    return ZReadVector2D(item.GetExistingAttribute(ZStringAndHashT<24>(key)).GetString());
  };
  Size = vector("size");
  const ZVector2DT<int> pos = ZReadVector2D(item.GetAttribute(ZStringAndHashT<24>("pos"), ZStringT<60>()));
  // The definition gives the points in the same coordinates as "pos"; subtracting it makes them
  // relative to the control. The difference is taken in 64 bits and clamped to the int range.
  const auto relative = [&](ZVector2DT<int> p) {
    return ZVector2DT<int>(int(std::clamp(int64(p.x) - pos.x, int64(INT32_MIN), int64(INT32_MAX))),
                           int(std::clamp(int64(p.y) - pos.y, int64(INT32_MIN), int64(INT32_MAX))));
  };
  Center = relative(vector("center"));
  Min = relative(vector("min"));
  Max = relative(vector("max"));
  Color = ZDefinitionColor(item, "color", ZColor(0, 0, 0, 255));
  LineWidth = ZDefinitionInt(item, "linewidth", 4);
  DisabledAlpha = ZLoadDisabledAlpha(item);
}

// Blends the arms towards Min and Max by the ratio, then stretches the result to the length of the
// Min arm, so the tip keeps its distance from the centre. With arms (-10, 0) and (0, -10) and
// ratio 0.5, the blend (-5, -5) is stretched to about (-7.07, -7.07). The Max arm thus gives a
// direction, not a length.
void ZNeedle::GetNeedle(ZVector2DT<double>& c, ZVector2DT<double>& end) const {
  double r = Value ? Value->GetRatio() : 0;
  // True only for NaN, which would otherwise spread into both coordinates.
  if (!(r == r)) r = 0;
  const double sx = GuiScale.x, sy = GuiScale.y;
  c = ZVector2DT<double>(Center.x * sx, Center.y * sy);
  const ZVector2DT<double> a(Min.x * sx - c.x, Min.y * sy - c.y), b(Max.x * sx - c.x, Max.y * sy - c.y);
  const ZVector2DT<double> d((1 - r) * a.x + r * b.x, (1 - r) * a.y + r * b.y);
  // When the arms point in opposite directions, the blend can shrink to zero; the lower bound
  // avoids dividing by it, and the end then falls on the centre.
  const double length = std::hypot(a.x, a.y) / std::max(std::hypot(d.x, d.y), 1e-10);
  end = ZVector2DT<double>(c.x + d.x * length, c.y + d.y * length);
}

bool ZNeedle::PaintBackground(ZDrawer& drawer) {
  ZLineParams line;
  line.Color = Color;
  if (!IsEnabled()) line.Color.A = uint8(((Color.A + 1) * DisabledAlpha) >> 8);
  line.Width = std::max(1, ZCustomRound(LineWidth * GuiScale.x));
  ZVector2DT<double> c, end;
  GetNeedle(c, end);
  drawer.LineF(c, end, line);
  return false;
}

#pragma once
// ZSTML: a document of the styled-text mark-up that help texts, menu rows and
// content records show. Load parses the mark-up into items: paragraphs of
// text runs and inline images, table rows ("tr") of cells ("td") that hold
// items of their own, and horizontal lines ("hline"). Tags the document does
// not know are skipped; a "tagset" declares a name that stands for the tags
// it holds.
//
// Sizes are measured through a drawer: its fonts, icons, colours, metrics and
// standard-unit conversions. One thread at a time (the user-interface
// thread); loading, measuring and painting may allocate.
#include <memory>
#include <vector>

#include "core/ZString.h"
#include "graphics/ZColor.h"
#include "graphics/ZRect.h"
#include "graphics/ZVector2D.h"
#include "gui/style/ZStyle.h"

class ZDrawer;
class ZFont;
class ZSTML;

// What laying out and painting share: the document, the drawer, the base
// font and the text colour.
struct ZSTMLState {
  ZSTML* Document = nullptr;
  ZDrawer* Drawer = nullptr;
  ZStdFont::Enum Font = ZStdFont::Normal;
  ZColor Color;
};

// A size in the mark-up: a number of standard units, a percentage, or the
// name of a style metric.
struct ZSTMLSize {
  enum Kind : char { Length = 0, Percent, Metric };
  Kind Type = Length;
  // Standard units or percent; for metrics the metric's number.
  int Value = 0;

  // A value beginning with a digit is a number (a percentage when "%" occurs
  // anywhere), anything else a metric's name (an unknown name is metric 0);
  // empty is 0.
  void ParseString(const ZStringT<60>& text);
  // Pixels: lengths through the drawer's conversion (horizontal or
  // vertical), metrics as the drawer answers them, percentages of whole.
  int GetPixels(ZDrawer& drawer, char horizontal, int whole) const;
};

// One item of a document or of a table cell.
class ZSTMLItem {
public:
  virtual ~ZSTMLItem() = default;

  // Tells the item the size the document is laid out in (the available
  // height decides rows of percentage height).
  virtual void Prepare(ZSTMLState& state, ZVector2DT<int> size) { (void)state, (void)size; }
  // The height at width; the width used goes to usedWidth.
  virtual int ComputeMinimalHeight(ZSTMLState& state, int width, int* usedWidth) = 0;
  // The narrowest width the item can take (its widest word or object).
  virtual int ComputeTotallyMinimalWidth(ZSTMLState& state) = 0;
  // The height at an unlimited width.
  virtual int ComputeTotallyMinimalHeight(ZSTMLState& state) = 0;
  // Paints into rect; invert asks for the inverted look.
  virtual void Paint(ZSTMLState& state, ZRectT<int> rect, char invert) = 0;

  // Fills rect with the text colour at ((text alpha + 1) * alpha) >> 8 when
  // invert and value are both set; answers the flag the items paint with.
  static char InvertRect(ZSTMLState& state, ZRectT<int> rect, char invert, int value, int alpha);

  // Attributes every item takes: a fill of the text colour at alpha
  // ((text alpha + 1) * FillAlpha) / 256, else a colour of its own alpha,
  // and a flag that inverts the item's look.
  int FillAlpha = 0;
  ZColor Fill = ZColor(0, 0, 0, 0);
  char Invert = 0;

protected:
  // Fills the item's area as its attributes say; answers the item's own
  // inversion.
  char PaintFill(ZSTMLState& state, ZRectT<int> rect, char invert) const;
};

// Items laid out from the top down, each at the full width.
class ZSTMLContainer {
public:
  ZSTMLContainer() = default;
  ZSTMLContainer(const ZSTMLContainer&) = delete;
  ZSTMLContainer& operator=(const ZSTMLContainer&) = delete;
  virtual ~ZSTMLContainer() = default;

  int GetItemCount() const { return int(Items.size()); }
  ZSTMLItem& GetItem(int index) { return *Items[size_t(index)]; }

  // Sums and maxima over the items.
  int ComputeMinimalHeight(ZSTMLState& state, int width, int* usedWidth);
  int ComputeTotallyMinimalWidth(ZSTMLState& state);
  int ComputeTotallyMinimalHeight(ZSTMLState& state);
  void Prepare(ZSTMLState& state, ZVector2DT<int> size);
  void PaintItems(ZSTMLState& state, ZRectT<int> rect, char invert);

  std::vector<std::unique_ptr<ZSTMLItem>> Items;
};

class ZSTML : public ZSTMLContainer {
public:
  ZSTML();
  // A copy parses the same text again.
  ZSTML(const ZSTML& other);
  ~ZSTML() override;

  // Parses mark-up into the document's items, replacing what it held.
  // Throws the mark-up reader's ZException for damaged mark-up; the items
  // read before the fault stay.
  void Load(const ZStringT<60>& text);
  const ZStringT<60>& GetText() const { return mText; }

  // Font, alpha and alignment stacks back to their single default entries.
  void InitializeState();

  // The mark-up of a menu row: an icon cell (-1: empty) as wide as the
  // metric "MaxStdIconSizeX", then the text (escaped, so it shows
  // literally; bold on request). The long form sets the text bold over the
  // description, which is mark-up and is not escaped.
  static ZStringT<60> GetMenuSTML(ZStringT<60> text, const ZStringT<60>& description, ZStdIcon::Enum icon, char bold);
  static ZStringT<60> GetMenuSTML(ZStringT<60> text, ZStdIcon::Enum icon, char bold);

  // Paints the items from the top of rect down; invert asks for the
  // highlight. A colour of alpha 0 means the drawer's text colour.
  void Paint(ZDrawer& drawer, ZRectT<int> rect, char invert, ZStdFont::Enum font, ZColor colour);
  // The narrowest width at which the document fits into height (0 without
  // items), found by bisection between the widest word and the width used
  // on unlimited lines.
  int GetWidth(ZDrawer& drawer, int height, ZStdFont::Enum font);
  // Sums and maxima over the items, as contents measure documents.
  int GetTotallyMinimalHeight(ZDrawer& drawer, ZStdFont::Enum font);
  int GetTotallyMinimalWidth(ZDrawer& drawer, ZStdFont::Enum font);
  // The height at width; the widest item's used width goes to usedWidth.
  int GetMinimalHeight(ZDrawer& drawer, int width, int* usedWidth, ZStdFont::Enum font);

  // Laid out on one line: paragraphs break only where the mark-up says.
  char OneLine = 0;

  // A name declared by "tagset" and the opening tags it stands for.
  struct TagSet {
    struct Tag {
      ZStringT<60> Name;
      std::vector<std::pair<ZStringT<60>, ZStringT<60>>> Attributes;
    };
    ZStringT<60> Name;
    std::vector<Tag> Tags;
  };

  // The parser's receiver.
  class Builder;

private:
  ZStringT<60> mText;
  std::vector<TagSet> mTagSets;
};

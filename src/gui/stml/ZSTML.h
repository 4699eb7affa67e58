#pragma once
// ZSTML: a document of the styled-text mark-up that help texts, tooltips,
// captions, menu rows and message texts are written in. Load parses mark-up
// into a tree of items: paragraphs of styled words and inline objects,
// horizontal lines, rectangles, indicators and table rows of cells, which
// hold items of their own. The tree is laid out for a width and painted
// through a drawer, which answers fonts, colours, metrics, icons, bitmaps
// and standard-unit conversions; nothing is cached between paints.
//
// One thread at a time (the user-interface thread). Loading, measuring and
// painting may allocate (std::bad_alloc); damaged mark-up makes Load throw
// the tokenizer's ZException, keeping what was built before the fault.
#include <climits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/ZHashSet.h"
#include "core/ZString.h"
#include "data/ZMLParser.h"
#include "data/ZXmlItem.h"
#include "graphics/ZColor.h"
#include "graphics/ZRect.h"
#include "graphics/ZVector2D.h"
#include "graphics/fonts/ZRenderingDrawer.h"
#include "gui/ZObjectLayout.h"
#include "gui/ZStdIcon.h"
#include "gui/style/ZStyle.h"

class ZAlphaMask;
class ZBitmap;
class ZDrawer;
class ZFont;
class ZSTML;

using ZAttributeList = ZXmlItem::AttributeList;

// A size written in the mark-up: Kind 0 standard pixels (Value), 1 percent
// (Value), 2 a style metric (Metric, a ZStyleMetrics index).
struct ZSTMLSize {
  enum : int32 { Pixels = 0, Percent = 1, StyleMetric = 2 };
  int32 Kind = 0;
  int32 Value = 0;
  int32 Metric = 0;

  // Empty: kind 0, value 0. Leading digits: the number (saturated at the
  // int range), percent when "%" occurs anywhere, the metric kept. Anything
  // else: the metric of that name (0 when unknown), the value kept.
  void ParseString(const ZStringT<60>& text);
  // The fixed pixels of kind 0 (through conversion) and 2; 0 for percent.
  int GetFixed(ZDrawer& drawer, char horizontal) const;
};

// What layout and painting pass down the tree.
struct ZSTMLState {
  ZSTML* Document = nullptr;
  ZDrawer* Drawer = nullptr;
  // For words without a font of their own.
  ZStdFont::Enum Font = ZStdFont::Normal;
  // For words and icons without a colour of their own.
  ZColor Color;
  // Which layout pass this is (0: none): a paragraph measured in a pass
  // paints with that measure when its width is the same.
  unsigned long long Pass = 0;
};

// The base of all items. Rectangles are inclusive.
class ZSTMLItem {
public:
  ZSTMLItem() = default;
  ZSTMLItem(const ZSTMLItem&) = delete;
  ZSTMLItem& operator=(const ZSTMLItem&) = delete;
  virtual ~ZSTMLItem() = default;

  // A deep copy, or null for the base.
  virtual ZSTMLItem* Duplicate() const { return nullptr; }
  // Lays out for size (x the width, y the height still available); stores
  // the height and returns it.
  virtual int Prepare(ZSTMLState& state, ZVector2DT<int> size);
  // The height at width; the width used goes to usedWidth.
  virtual int ComputeMinimalHeight(ZSTMLState& state, int width, int& usedWidth);
  virtual int ComputeTotallyMinimalWidth(ZSTMLState& state);
  virtual int ComputeTotallyMinimalHeight(ZSTMLState& state);
  // inverted: the item lies on a highlighted background.
  virtual void Paint(ZSTMLState& state, ZRectT<int> rect, char inverted);
  // The layout wraps to the width it is given.
  virtual bool IsPlastic() const { return false; }

  // invert, fillalpha, fill.
  void ProcessAttributes(ZAttributeList& attributes);
  // Paints border lines and the highlight; answers the inversion for the
  // contents.
  char InvertRect(ZSTMLState& state, ZRectT<int> rect, char inverted, int border, unsigned char borderAlpha);

  int32 Height = 0;
  bool Invert = false;
  uint8 FillAlpha = 0;
  ZColor Fill = ZColor(255, 255, 255, 0);

protected:
  void CopyHighlight(const ZSTMLItem& other) {
    Invert = other.Invert;
    FillAlpha = other.FillAlpha;
    Fill = other.Fill;
  }
};

// Items stacked from the top down, each across the full width. Owns them.
class ZSTMLContainer : public ZSTMLItem {
public:
  ZSTMLItem* Duplicate() const override;
  int Prepare(ZSTMLState& state, ZVector2DT<int> size) override;
  int ComputeMinimalHeight(ZSTMLState& state, int width, int& usedWidth) override;
  int ComputeTotallyMinimalWidth(ZSTMLState& state) override;
  int ComputeTotallyMinimalHeight(ZSTMLState& state) override;
  void Paint(ZSTMLState& state, ZRectT<int> rect, char inverted) override;
  bool IsPlastic() const override;

  int GetItemCount() const { return int(Items.size()); }
  ZSTMLItem& GetItem(int index) { return *Items[size_t(index)]; }
  void DuplicateItemsFrom(const ZSTMLContainer& other);

  std::vector<std::unique_ptr<ZSTMLItem>> Items;

protected:
  // The items in bands from top, with their heights of the last Prepare.
  void PaintItems(ZSTMLState& state, int left, int right, long long top, int bottom, char inverted);
};

// An item of a natural size, placed in the box its attributes give.
class ZSTMLObject : public ZSTMLItem {
public:
  int Prepare(ZSTMLState& state, ZVector2DT<int> size) override;
  int ComputeMinimalHeight(ZSTMLState& state, int width, int& usedWidth) override;
  int ComputeTotallyMinimalWidth(ZSTMLState& state) override;
  int ComputeTotallyMinimalHeight(ZSTMLState& state) override;
  void Paint(ZSTMLState& state, ZRectT<int> rect, char inverted) override;
  bool IsPlastic() const override { return false; }

  virtual ZVector2DT<int> GetObjectSize(ZSTMLState& state);
  virtual void PaintObject(ZSTMLState& state, ZRectT<int> box, char inverted) = 0;

  // width, height, align, valign (no highlight attributes).
  void ProcessAttributes(ZAttributeList& attributes);
  // The box Paint gives the object in rect.
  ZRectT<int> GetBox(ZSTMLState& state, ZRectT<int> rect);

  ZSTMLSize Width;
  ZSTMLSize HeightSize;
  ZHorizontalObjectLayout::Enum HorizontalLayout = ZHorizontalObjectLayout::Left;
  ZVerticalObjectLayout::Enum VerticalLayout = ZVerticalObjectLayout::Center;

protected:
  void CopyObject(const ZSTMLObject& other);
};

// An image: kind 0 the document's image table (Id the key), 1 a standard
// icon, 2 a standard bitmap.
class ZSTMLImage : public ZSTMLObject {
public:
  enum : int32 { FromTable = 0, FromIcon = 1, FromBitmap = 2 };
  ZSTMLItem* Duplicate() const override;
  ZVector2DT<int> GetObjectSize(ZSTMLState& state) override;
  void PaintObject(ZSTMLState& state, ZRectT<int> box, char inverted) override;
  // The object's, then id, number, icon, bitmap.
  void ProcessAttributes(ZAttributeList& attributes);

  int32 SourceKind = FromTable;
  int32 Id = 0;
};

// A horizontal rule: a bar of Thickness in a standard colour, inset by the
// spaces.
class ZSTMLLine : public ZSTMLObject {
public:
  ZSTMLLine() {
    Width.Kind = ZSTMLSize::Percent;
    Width.Value = 100;
  }
  ZSTMLItem* Duplicate() const override;
  ZVector2DT<int> GetObjectSize(ZSTMLState& state) override;
  void PaintObject(ZSTMLState& state, ZRectT<int> box, char inverted) override;
  void ProcessAttributes(ZAttributeList& attributes);

  int32 Thickness = 1;
  int32 Color = ZStdColor::Shape;
  uint8 Alpha = 200;
  int32 HorizontalSpace = 6;
  int32 VerticalSpace = 6;
};

class ZSTMLRectangle : public ZSTMLObject {
public:
  ZSTMLItem* Duplicate() const override;
  ZVector2DT<int> GetObjectSize(ZSTMLState&) override { return ZVector2DT<int>(1, 1); }
  void PaintObject(ZSTMLState& state, ZRectT<int> box, char inverted) override;
  void ProcessAttributes(ZAttributeList& attributes);

  ZColor Color = ZColor(255, 0, 0, 255);
  // Alpha 0: no border.
  ZColor BorderColor = ZColor(255, 255, 255, 0);
};

// A bar from Middle to Value between Min and Max.
class ZSTMLIndicator : public ZSTMLObject {
public:
  ZSTMLItem* Duplicate() const override;
  ZVector2DT<int> GetObjectSize(ZSTMLState&) override { return ZVector2DT<int>(1, 1); }
  // Max equal to Min: the border only.
  void PaintObject(ZSTMLState& state, ZRectT<int> box, char inverted) override;
  void ProcessAttributes(ZAttributeList& attributes);

  ZColor BarColor = ZColor(255, 0, 0, 255);
  ZColor BorderColor = ZColor(0, 0, 0, 255);
  double Value = 0, Min = 0, Max = 1, Middle = 0;
};

// A run of text in one style, or one inline object (text " ").
struct ZSTMLWord {
  ZSTMLWord() = default;
  // The object duplicated, the text shared, the style copied.
  ZSTMLWord(const ZSTMLWord& other);
  // Moves the object; lets the word list grow without duplicating.
  ZSTMLWord(ZSTMLWord&& other) noexcept
      : Object(std::move(other.Object)), Text(std::move(other.Text)), Font(other.Font), StdColor(other.StdColor),
        Color(other.Color), Alpha(other.Alpha), Inverse(other.Inverse) {}
  ZSTMLWord& operator=(const ZSTMLWord&) = delete;

  std::unique_ptr<ZSTMLObject> Object;
  ZStringT<60> Text;
  // -1: the state's default font, colour.
  int32 Font = -1;
  int32 StdColor = -1;
  // Alpha 0: none.
  ZColor Color = ZColor(0, 0, 0, 0);
  uint8 Alpha = 255;
  bool Inverse = false;
};

// Words laid out by the text layout engine. Flags: bits 0-1 the alignment
// (left, centre, right, justified), bit 4 single line.
class ZSTMLParagraph : public ZSTMLItem {
public:
  enum : uint8 { SingleLine = 0x10 };
  // A new paragraph holds one empty word.
  ZSTMLParagraph();

  ZSTMLItem* Duplicate() const override;
  int Prepare(ZSTMLState& state, ZVector2DT<int> size) override;
  int ComputeMinimalHeight(ZSTMLState& state, int width, int& usedWidth) override;
  int ComputeTotallyMinimalWidth(ZSTMLState& state) override;
  int ComputeTotallyMinimalHeight(ZSTMLState& state) override;
  void Paint(ZSTMLState& state, ZRectT<int> rect, char inverted) override;
  bool IsPlastic() const override { return !(Flags & SingleLine); }
  // singleline, then the item's.
  void ProcessAttributes(ZAttributeList& attributes);

  // The layout engine's source over the words, read in place.
  class ZSTMLParagraphDataSource : public ZRenderingSource {
  public:
    ZSTMLParagraphDataSource(ZSTMLParagraph& paragraph, ZSTMLState& state);
    char IsFinished() override;
    char IsCharacter() override;
    ZFont* GetNextCharacter(ZChar* code) override;
    ZVector2DT<int> GetNextObjectSize() override;
    void SeekToCharacter(int index) override;
    // Takes the style of the word under the cursor.
    void FillState();

    ZSTMLParagraph& Paragraph;
    ZSTMLState& State;
    // The word under the cursor (the words stay while a source reads them).
    const ZSTMLWord* Current = nullptr;
    int Word = 0;
    int Character = 0;
    // The word the last seek found and the characters before it.
    int SeekWord = 0;
    int SeekStart = 0;
    ZFont* Font = nullptr;
    ZColor Color;
    bool Inverse = false;
    // The word, colour and inversion of the element handed out last.
    int ElementWord = 0;
    ZColor ElementColor;
    bool ElementInverse = false;
  };

  // The line height of the first word's font as stored.
  int GetEmptyHeight(ZSTMLState& state);

  // The last Prepare's measure, the width and the pass it was made in.
  ZRenderingBlock Measured;
  int MeasuredWidth = -1;
  unsigned long long MeasuredPass = 0;

  std::vector<ZSTMLWord> Words;
  uint8 Flags = 0;
};

class ZSTMLTableCell;

// A row of cells sharing its width: fixed, autosized and percentage cells.
class ZSTMLTableRow : public ZSTMLItem {
public:
  ZSTMLItem* Duplicate() const override;
  int Prepare(ZSTMLState& state, ZVector2DT<int> size) override;
  int ComputeMinimalHeight(ZSTMLState& state, int width, int& usedWidth) override;
  int ComputeTotallyMinimalWidth(ZSTMLState& state) override;
  int ComputeTotallyMinimalHeight(ZSTMLState& state) override;
  void Paint(ZSTMLState& state, ZRectT<int> rect, char inverted) override;
  bool IsPlastic() const override;
  void ProcessAttributes(ZAttributeList& attributes);

  // Sets the widths of the cells that do not depend on the row's width
  // (dealing unset shares) and returns their sum.
  int GetConstantWidthCellSum(ZSTMLState& state);
  // Percentage cells take their shares of remainder.
  void SetPercentageWidths(long long remainder);
  int GetFrame(ZSTMLState& state);

  std::vector<std::unique_ptr<ZSTMLTableCell>> Cells;
  ZSTMLSize HeightSize;
  int16 Padding = 0;
  int16 Border = 0;
  uint8 BorderAlpha = 255;
  int16 CellSpaces = 0;
};

class ZSTMLTableCell : public ZSTMLContainer {
public:
  ZSTMLTableCell() {
    Width.Kind = ZSTMLSize::Percent;
    Width.Value = 0;
  }
  ZSTMLItem* Duplicate() const override;
  int Prepare(ZSTMLState& state, ZVector2DT<int> size) override;
  int ComputeMinimalHeight(ZSTMLState& state, int width, int& usedWidth) override;
  int ComputeTotallyMinimalWidth(ZSTMLState& state) override;
  int ComputeTotallyMinimalHeight(ZSTMLState& state) override;
  void Paint(ZSTMLState& state, ZRectT<int> rect, char inverted) override;
  void ProcessAttributes(ZAttributeList& attributes);

  bool IsPercentage() const { return Width.Kind == ZSTMLSize::Percent && !AutoSize; }
  int GetFrame(ZSTMLState& state);

  int32 ComputedWidth = 0;
  ZSTMLSize Width;
  int16 Padding = 2;
  int16 Border = 0;
  uint8 BorderAlpha = 255;
  ZVerticalObjectLayout::Enum VerticalAlignment = ZVerticalObjectLayout::Top;
  bool AutoSize = false;

private:
  // The measures of the current layout pass. A row measures an autosized
  // cell at its natural width and again at the width it then gives it, and
  // every measure of an outer row repeats that for the rows inside: without
  // these, nested autosized cells cost twice as much for every level.
  struct Measure {
    unsigned long long Pass = 0;
    int Width = 0, Height = 0, Used = 0;
  };
  static constexpr int MeasureSlots = 4;
  Measure Measures[MeasureSlots];
  int NextMeasure = 0;
  unsigned long long TotallyMinimalPass[2] = {0, 0};
  int TotallyMinimal[2] = {0, 0};
};

class ZSTML : public ZSTMLContainer, public ZMLParser<ZAttribute, ZAttributeList> {
public:
  // One slot of the image table; the document does not own the images.
  struct Image {
    uint32 Key = 0xFFFFFFFFu;
    ZBitmap* Bitmap = nullptr;
    ZAlphaMask* Mask = nullptr;
  };

  // A name standing for the tags recorded under it: Count tags of the
  // document's RecordedTags from First, and of them the Openings opening
  // ones, listed in RecordedOpenings from FirstOpening (a set records until
  // it closes, so its tags lie together).
  struct TagSet {
    struct Tag {
      ZStringT<60> Name;
      // The tag's kind, and the name group a replay of it reaches (-1:
      // none), resolved once when recorded.
      int Kind = -1;
      int Group = -1;
      ZAttributeList Attributes;  // owned copies
      char Closing = 0;
    };
    ZStringT<60> Name;
    // Its name's group.
    int Group = -1;
    int First = 0;
    int Count = 0;
    int FirstOpening = 0;
    int Openings = 0;
    // While its tags are being replayed: not replayed inside itself.
    bool Replaying = false;
  };
  // The sets of one name, in the order they were defined: those with a tag
  // (an opening replay visits them) and those with an opening tag (a
  // closing replay does). Empty ones do nothing and are never visited, so
  // each visit replays a tag or meets one of the few sets being replayed.
  struct TagGroup {
    ZStringT<60> Name;
    uint32 Hash = 0;
    // The next group whose name has the same hash.
    int NextOfHash = -1;
    std::vector<int> Sets;
    std::vector<int> ClosingSets;
  };

  // Limits of tag-set replay: nesting, and tags replayed in one Load.
  static constexpr int MaxReplayDepth = 16;
  static constexpr int MaxReplayedTags = 65536;
  // Rows open inside one another.
  static constexpr int MaxRowDepth = 16;
  // The budget of mark-up that comes from a file or a library (names
  // people share): longer, or with rows nested deeper, it shows as plain
  // text. Layout grows fast with nesting; this keeps it to milliseconds.
  static constexpr int MaxFileMarkupLength = 4096;
  static constexpr int MaxFileRowDepth = 4;
  // Paragraphs, words, objects, rows and cells: mark-up within the length
  // builds fewer than this (a header tag, the most, builds four items); a
  // tag set that expands to more would be laid out for long.
  static constexpr int MaxFileItems = 8192;

  ZSTML();
  // The items duplicated, the image table and the single-line default
  // copied; an empty parse state.
  ZSTML(const ZSTML& other);
  ZSTML& operator=(const ZSTML&) = delete;
  ~ZSTML() override;

  // Parses mark-up, appending to the items already there. Throws the
  // tokenizer's ZException for damaged mark-up.
  void Load(const ZStringT<60>& text);
  // Mark-up from a file or library (source names it in the log): as it is
  // within the budget above, else escaped to plain text, with the reason
  // written to standard error. Damaged mark-up within the budget is
  // returned as it is (its Load then reports it as before). Allocates;
  // never throws ZException.
  static ZStringT<60> BoundedMarkup(const ZStringT<60>& markup, const char* source);
  // The deepest row nesting the loads so far opened.
  int GetDeepestRows() const { return DeepestRows; }
  // The items the loads so far built (see MaxFileItems).
  int GetBuiltItems() const { return BuiltItems; }
  // The parse state back to its start (the row stack stays).
  void InitializeState();
  void CreateParagraph();
  void CreateParagraphWord();
  // Inline object: the last word takes it over.
  void CreateParagraphWord(ZSTMLObject& object);

  // The mark-up of a menu row: an icon cell (-1: none) as wide as
  // "MaxStdIconSizeX", then the escaped text, bold on request. The long
  // form sets the text bold above a dimmed description, which is mark-up.
  static ZStringT<60> GetMenuSTML(ZStringT<60> text, ZStdIcon::Enum icon, char bold);
  static ZStringT<60> GetMenuSTML(ZStringT<60> text, const ZStringT<60>& description, ZStdIcon::Enum icon, char bold);

  using ZSTMLContainer::Paint;
  // Lays out for rect and paints. font -1 is normal; a colour of alpha 0
  // is the drawer's text colour.
  void Paint(ZDrawer& drawer, ZRectT<int> rect, char inverted, ZStdFont::Enum font, ZColor colour);
  // The narrowest width at which the document fits height (0 without
  // items).
  int GetWidth(ZDrawer& drawer, int height, ZStdFont::Enum font);
  // Measures over the top-level items, as contents ask them.
  int GetTotallyMinimalHeight(ZDrawer& drawer, ZStdFont::Enum font);
  int GetTotallyMinimalWidth(ZDrawer& drawer, ZStdFont::Enum font);
  int GetMinimalHeight(ZDrawer& drawer, int width, int* usedWidth, ZStdFont::Enum font);

  // Tokenizer callbacks; they never stop the parse.
  bool ProcessTag(ZStringT<60> name, ZAttributeList& attributes, char closing) override;
  bool ProcessText(ZStringT<60> text) override;

  void ProcessParagraph(ZAttributeList& attributes, char closing);
  void ProcessTextStyle(ZStdFont::Enum font, char closing);
  void ProcessTextColor(ZStdColor::Enum colour, char closing, ZColor custom);
  void ProcessTextAlpha(ZAttributeList& attributes, char closing);
  void ProcessTextHorizontalLayout(int alignment, ZAttributeList& attributes, char closing);
  void ProcessTableRow(ZAttributeList& attributes, char closing);
  void ProcessTableCell(ZAttributeList& attributes, char closing);
  void ProcessBullet(ZAttributeList& attributes, char closing);

  ZHashSet<Image, 64> Images;

  // Parse state.
  std::vector<int32> FontStack;
  std::vector<int32> StdColorStack;
  std::vector<ZColor> ColorStack;
  std::vector<uint8> AlphaStack;
  int32 InverseCounter = 0;
  ZSTMLContainer* CurrentContainer = nullptr;
  ZSTMLParagraph* CurrentParagraph = nullptr;
  std::vector<ZSTMLTableRow*> RowStack;
  int DefaultAlignment = 0;
  // New paragraphs are single-line.
  char SingleLineDefault = 0;
  // The sets and their tags held by value: a document's sets cost two
  // allocations, not a few per set.
  std::vector<TagSet> TagSets;
  std::vector<TagSet::Tag> RecordedTags;
  std::vector<int> RecordedOpenings;
  std::vector<TagGroup> TagGroups;
  // The last set, while it records (its address moves with TagSets).
  TagSet* Recording = nullptr;

private:
  // The group of that name (-1: none); create makes a missing one.
  int FindTagGroup(const ZStringT<60>& name, bool create);
  // group: the name's group when known, else NameGroupUnknown.
  static constexpr int NameGroupUnknown = -2;
  void Replay(const ZStringT<60>& name, char closing, int group);
  // ProcessTag for a tag of known kind (and name group).
  void ProcessTagOfKind(int tag, const ZStringT<60>& name, ZAttributeList& attributes, char closing,
                        int group = NameGroupUnknown);
  void PushColor(int32 standard, ZColor colour);
  void PopColor();
  void Restyle() {
    if (CurrentContainer) CreateParagraphWord();
  }
  // Paragraph tags open twice (headers).
  void OpenParagraph(ZAttributeList* attributes);

  // Group index by name hash: the first group of that hash.
  std::unordered_map<uint32, int> mGroupOfHash;
  int mReplayDepth = 0;
  int mReplayedTags = 0;
  // Replays stop once the loads built more items than this.
  int mReplayItemLimit = INT_MAX;
  int DeepestRows = 0;
  int BuiltItems = 0;
};

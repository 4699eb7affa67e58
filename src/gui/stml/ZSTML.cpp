// The styled-text document: sizes, items' attributes, the tree the parser
// builds, tag sets and menu rows.
#include "gui/stml/ZSTML.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "core/ZException.h"
#include "core/ZKeywordResolver.h"
#include "core/ZStringFormatter.h"
#include "data/ZEscapeConvertor.h"
#include "data/ZWordParser.h"

namespace {

// The leading decimal digits, saturated at the int range.
int32 ZSTMLDigits(const ZStringT<60>& text) {
  long long n = 0;
  for (int i = 0; i < text.GetLength() && text[i] >= u'0' && text[i] <= u'9'; ++i)
    n = std::min<long long>(n * 10 + (text[i] - u'0'), INT_MAX);
  return int32(n);
}

// An optional '-' and decimal digits, 32 bits wrapping; callers cut it to
// their field.
int32 ZSTMLDecimal(const ZAttribute& a) { return a.Value.GetString().GetInt32(10, nullptr); }

// An optional '-' and hexadecimal digits accumulated in 8 bits.
uint8 ZSTMLHex(const ZAttribute& a) {
  const ZStringT<60> text = a.Value.GetString();
  int i = 0;
  const bool negative = text.GetLength() > 0 && text[0] == u'-';
  if (negative) ++i;
  uint8 n = 0;
  for (; i < text.GetLength(); ++i) {
    const ZChar c = text[i];
    int d;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else
      break;
    n = uint8(n * 16 + d);
  }
  return negative ? uint8(-n) : n;
}

ZColor ZSTMLColor(const ZAttribute& a) {
  ZColor c;
  c.ParseString(a.Value.GetString());
  return c;
}

template <class E>
typename E::Enum ZSTMLKeyword(const ZAttribute& a, int fallback) {
  static ZKeywordResolver<int(E::Count), 2, int> resolver(E::Names);
  return typename E::Enum(resolver.Parse(a.Value.GetString(), fallback));
}

bool ZSTMLNamed(const ZAttribute& a, const char* name) {
  return a.Name.GetString().Compare(ZStringT<60>(name)) == 0;
}

// Built-in tags, in the order of their dispatch.
enum ZSTMLTag : int {
  ZSTMLTagTagSet, ZSTMLTagB, ZSTMLTagI, ZSTMLTagS, ZSTMLTagL1, ZSTMLTagL2, ZSTMLTagL3, ZSTMLTagL4, ZSTMLTagNormal, ZSTMLTagCd, ZSTMLTagCRed, ZSTMLTagCGreen, ZSTMLTagCBlue, ZSTMLTagCi,
  ZSTMLTagC, ZSTMLTagAlpha, ZSTMLTagLeft, ZSTMLTagCenter, ZSTMLTagRight, ZSTMLTagJustify, ZSTMLTagP, ZSTMLTagHeader1, ZSTMLTagHeader2, ZSTMLTagTr, ZSTMLTagTd, ZSTMLTagImg,
  ZSTMLTagHLine, ZSTMLTagRectangle, ZSTMLTagIndicator, ZSTMLTagLi, ZSTMLTagSpacer, ZSTMLTagCount
};
constexpr const char* ZSTMLTagNames[ZSTMLTagCount] = {
    "tagset", "b", "i", "s", "l1", "l2", "l3", "l4", "normal", "cd", "cred", "cgreen", "cblue", "ci", "c",
    "alpha", "left", "center", "right", "justify", "p", "header1", "header2", "tr", "td", "img", "hline",
    "rectangle", "indicator", "li", "spacer"};

int ZSTMLTagOf(const ZStringT<60>& name) {
  static ZKeywordResolver<ZSTMLTagCount, 2, int> resolver(ZSTMLTagNames);
  return resolver.Get(name);
}

}  // namespace

// --- Sizes ------------------------------------------------------------------------------

void ZSTMLSize::ParseString(const ZStringT<60>& text) {
  if (text.IsEmpty()) {
    Kind = Pixels;
    Value = 0;
    return;
  }
  if (text[0] >= u'0' && text[0] <= u'9') {
    Value = ZSTMLDigits(text);
    Kind = text.SearchCST(ZStringT<60>("%"), 0) >= 0 ? Percent : Pixels;
    return;
  }
  Kind = StyleMetric;
  static ZKeywordResolver<ZStyleMetrics::Count, 2, int> resolver(ZStyleMetrics::Names);
  Metric = resolver.Parse(text, 0);
}

// --- Attributes -------------------------------------------------------------------------

void ZSTMLItem::ProcessAttributes(ZAttributeList& attributes) {
  for (ZAttribute* a = attributes.GetFirst(); a; a = a->GetNext()) {
    if (ZSTMLNamed(*a, "invert"))
      Invert = ZSTMLDecimal(*a) != 0;
    else if (ZSTMLNamed(*a, "fillalpha"))
      FillAlpha = ZSTMLHex(*a);
    else if (ZSTMLNamed(*a, "fill"))
      Fill = ZSTMLColor(*a);
  }
}

void ZSTMLParagraph::ProcessAttributes(ZAttributeList& attributes) {
  for (ZAttribute* a = attributes.GetFirst(); a; a = a->GetNext())
    if (ZSTMLNamed(*a, "singleline")) {
      if (int8(ZSTMLDecimal(*a)))
        Flags |= SingleLine;
      else
        Flags &= uint8(~SingleLine);
    }
  ZSTMLItem::ProcessAttributes(attributes);
}

void ZSTMLObject::ProcessAttributes(ZAttributeList& attributes) {
  for (ZAttribute* a = attributes.GetFirst(); a; a = a->GetNext()) {
    if (ZSTMLNamed(*a, "width"))
      Width.ParseString(a->Value.GetString());
    else if (ZSTMLNamed(*a, "height"))
      HeightSize.ParseString(a->Value.GetString());
    else if (ZSTMLNamed(*a, "align"))
      HorizontalLayout = ZSTMLKeyword<ZHorizontalObjectLayout>(*a, ZHorizontalObjectLayout::Center);
    else if (ZSTMLNamed(*a, "valign"))
      VerticalLayout = ZSTMLKeyword<ZVerticalObjectLayout>(*a, ZVerticalObjectLayout::Center);
  }
}

void ZSTMLImage::ProcessAttributes(ZAttributeList& attributes) {
  ZSTMLObject::ProcessAttributes(attributes);
  for (ZAttribute* a = attributes.GetFirst(); a; a = a->GetNext()) {
    if (ZSTMLNamed(*a, "id")) {
      const ZStringT<60> text = a->Value.GetString();
      uint32 key = 0;
      for (int i = 0; i < 4 && i < text.GetLength(); ++i) key |= uint32(uint8(text[i])) << (8 * i);
      SourceKind = FromTable;
      Id = int32(key);
    } else if (ZSTMLNamed(*a, "number")) {
      SourceKind = FromTable;
      Id = ZSTMLDecimal(*a);
    } else if (ZSTMLNamed(*a, "icon")) {
      SourceKind = FromIcon;
      Id = ZSTMLKeyword<ZStdIcon>(*a, 0);
    } else if (ZSTMLNamed(*a, "bitmap")) {
      SourceKind = FromBitmap;
      Id = ZSTMLKeyword<ZStdBitmap>(*a, 0);
    }
  }
}

void ZSTMLLine::ProcessAttributes(ZAttributeList& attributes) {
  ZSTMLObject::ProcessAttributes(attributes);
  for (ZAttribute* a = attributes.GetFirst(); a; a = a->GetNext()) {
    if (ZSTMLNamed(*a, "size"))
      Thickness = ZSTMLDecimal(*a);
    else if (ZSTMLNamed(*a, "color"))
      Color = ZSTMLKeyword<ZStdColor>(*a, ZStdColor::Shape);
    else if (ZSTMLNamed(*a, "alpha"))
      Alpha = uint8(ZSTMLDecimal(*a));
    else if (ZSTMLNamed(*a, "hspace"))
      HorizontalSpace = ZSTMLDecimal(*a);
    else if (ZSTMLNamed(*a, "vspace"))
      VerticalSpace = ZSTMLDecimal(*a);
  }
}

void ZSTMLRectangle::ProcessAttributes(ZAttributeList& attributes) {
  ZSTMLObject::ProcessAttributes(attributes);
  for (ZAttribute* a = attributes.GetFirst(); a; a = a->GetNext()) {
    if (ZSTMLNamed(*a, "color"))
      Color = ZSTMLColor(*a);
    else if (ZSTMLNamed(*a, "bordercolor"))
      BorderColor = ZSTMLColor(*a);
  }
}

void ZSTMLIndicator::ProcessAttributes(ZAttributeList& attributes) {
  ZSTMLObject::ProcessAttributes(attributes);
  for (ZAttribute* a = attributes.GetFirst(); a; a = a->GetNext()) {
    if (ZSTMLNamed(*a, "color"))
      BarColor = ZSTMLColor(*a);
    else if (ZSTMLNamed(*a, "bordercolor"))
      BorderColor = ZSTMLColor(*a);
    else if (ZSTMLNamed(*a, "value"))
      Value = a->Value.GetString().GetDouble();
    else if (ZSTMLNamed(*a, "min"))
      Min = a->Value.GetString().GetDouble();
    else if (ZSTMLNamed(*a, "max"))
      Max = a->Value.GetString().GetDouble();
    else if (ZSTMLNamed(*a, "middle"))
      Middle = a->Value.GetString().GetDouble();
  }
}

void ZSTMLTableRow::ProcessAttributes(ZAttributeList& attributes) {
  for (ZAttribute* a = attributes.GetFirst(); a; a = a->GetNext()) {
    if (ZSTMLNamed(*a, "height"))
      HeightSize.ParseString(a->Value.GetString());
    else if (ZSTMLNamed(*a, "padding"))
      Padding = int16(ZSTMLDecimal(*a));
    else if (ZSTMLNamed(*a, "cellspaces"))
      CellSpaces = int16(ZSTMLDecimal(*a));
    else if (ZSTMLNamed(*a, "border"))
      Border = int16(ZSTMLDecimal(*a));
    else if (ZSTMLNamed(*a, "borderalpha"))
      BorderAlpha = ZSTMLHex(*a);
  }
}

void ZSTMLTableCell::ProcessAttributes(ZAttributeList& attributes) {
  for (ZAttribute* a = attributes.GetFirst(); a; a = a->GetNext()) {
    if (ZSTMLNamed(*a, "width"))
      Width.ParseString(a->Value.GetString());
    else if (ZSTMLNamed(*a, "valign"))
      VerticalAlignment = ZSTMLKeyword<ZVerticalObjectLayout>(*a, ZVerticalObjectLayout::Center);
    else if (ZSTMLNamed(*a, "padding"))
      Padding = int16(ZSTMLDecimal(*a));
    else if (ZSTMLNamed(*a, "border"))
      Border = int16(ZSTMLDecimal(*a));
    else if (ZSTMLNamed(*a, "autosize"))
      AutoSize = int8(ZSTMLDecimal(*a)) != 0;
    else if (ZSTMLNamed(*a, "borderalpha"))
      BorderAlpha = ZSTMLHex(*a);
  }
  ZSTMLItem::ProcessAttributes(attributes);
}

// --- Copies -----------------------------------------------------------------------------

ZSTMLWord::ZSTMLWord(const ZSTMLWord& other)
    : Text(other.Text), Font(other.Font), StdColor(other.StdColor), Color(other.Color), Alpha(other.Alpha),
      Inverse(other.Inverse) {
  if (other.Object) Object.reset(static_cast<ZSTMLObject*>(other.Object->Duplicate()));
}

void ZSTMLContainer::DuplicateItemsFrom(const ZSTMLContainer& other) {
  Items.reserve(other.Items.size());
  for (const auto& item : other.Items)
    if (ZSTMLItem* copy = item->Duplicate()) Items.emplace_back(copy);
}

ZSTMLItem* ZSTMLContainer::Duplicate() const {
  auto copy = std::make_unique<ZSTMLContainer>();
  copy->CopyHighlight(*this);
  copy->DuplicateItemsFrom(*this);
  return copy.release();
}

void ZSTMLObject::CopyObject(const ZSTMLObject& other) {
  CopyHighlight(other);
  Width = other.Width;
  HeightSize = other.HeightSize;
  HorizontalLayout = other.HorizontalLayout;
  VerticalLayout = other.VerticalLayout;
}

ZSTMLItem* ZSTMLImage::Duplicate() const {
  auto* copy = new ZSTMLImage;
  copy->CopyObject(*this);
  copy->SourceKind = SourceKind;
  copy->Id = Id;
  return copy;
}

ZSTMLItem* ZSTMLLine::Duplicate() const {
  auto* copy = new ZSTMLLine;
  copy->CopyObject(*this);
  copy->Thickness = Thickness;
  copy->Color = Color;
  copy->Alpha = Alpha;
  copy->HorizontalSpace = HorizontalSpace;
  copy->VerticalSpace = VerticalSpace;
  return copy;
}

ZSTMLItem* ZSTMLRectangle::Duplicate() const {
  auto* copy = new ZSTMLRectangle;
  copy->CopyObject(*this);
  copy->Color = Color;
  copy->BorderColor = BorderColor;
  return copy;
}

ZSTMLItem* ZSTMLIndicator::Duplicate() const {
  auto* copy = new ZSTMLIndicator;
  copy->CopyObject(*this);
  copy->BarColor = BarColor;
  copy->BorderColor = BorderColor;
  copy->Value = Value;
  copy->Min = Min;
  copy->Max = Max;
  copy->Middle = Middle;
  return copy;
}

ZSTMLParagraph::ZSTMLParagraph() { Words.emplace_back(); }

ZSTMLItem* ZSTMLParagraph::Duplicate() const {
  auto copy = std::make_unique<ZSTMLParagraph>();
  copy->CopyHighlight(*this);
  copy->Flags = Flags;
  copy->Words.clear();
  copy->Words.reserve(Words.size());
  for (const ZSTMLWord& w : Words) copy->Words.emplace_back(w);
  return copy.release();
}

ZSTMLItem* ZSTMLTableRow::Duplicate() const {
  auto copy = std::make_unique<ZSTMLTableRow>();
  copy->CopyHighlight(*this);
  copy->HeightSize = HeightSize;
  copy->Padding = Padding;
  copy->Border = Border;
  copy->BorderAlpha = BorderAlpha;
  copy->CellSpaces = CellSpaces;
  copy->Cells.reserve(Cells.size());
  for (const auto& cell : Cells) copy->Cells.emplace_back(static_cast<ZSTMLTableCell*>(cell->Duplicate()));
  return copy.release();
}

ZSTMLItem* ZSTMLTableCell::Duplicate() const {
  auto copy = std::make_unique<ZSTMLTableCell>();
  copy->CopyHighlight(*this);
  copy->ComputedWidth = ComputedWidth;
  copy->Width = Width;
  copy->Padding = Padding;
  copy->Border = Border;
  copy->BorderAlpha = BorderAlpha;
  copy->VerticalAlignment = VerticalAlignment;
  copy->AutoSize = AutoSize;
  copy->DuplicateItemsFrom(*this);
  return copy.release();
}

// --- The document -----------------------------------------------------------------------

ZSTML::ZSTML() = default;

ZSTML::ZSTML(const ZSTML& other)
    : ZSTMLContainer(), ZMLParser<ZAttribute, ZAttributeList>(), Images(other.Images),
      SingleLineDefault(other.SingleLineDefault) {
  CopyHighlight(other);
  DuplicateItemsFrom(other);
}

ZSTML::~ZSTML() {
  TagSets.clear();
  RecordedTags.clear();
  TagGroups.clear();
  RowStack.clear();
  Items.clear();
}

void ZSTML::InitializeState() {
  FontStack.clear();
  StdColorStack.clear();
  ColorStack.clear();
  AlphaStack.clear();
  // Styles nest a few deep: one allocation per stack, not one per doubling.
  FontStack.reserve(8);
  StdColorStack.reserve(8);
  ColorStack.reserve(8);
  AlphaStack.reserve(8);
  FontStack.push_back(-1);
  StdColorStack.push_back(-1);
  ColorStack.push_back(ZColor(0, 0, 0, 0));
  AlphaStack.push_back(255);
  InverseCounter = 0;
  CurrentContainer = this;
  CurrentParagraph = nullptr;
  Recording = nullptr;
  DefaultAlignment = 0;
  TagSets.clear();
  RecordedTags.clear();
  RecordedOpenings.clear();
  TagGroups.clear();
  mGroupOfHash.clear();
  mReplayDepth = 0;
  mReplayedTags = 0;
}

void ZSTML::Load(const ZStringT<60>& text) {
  InitializeState();
  ZWordParser parser;
  parser.SetText(text);
  Process(parser);
}

ZStringT<60> ZSTML::BoundedMarkup(const ZStringT<60>& markup, const char* source) {
  const char* reason = nullptr;
  if (markup.GetLength() > MaxFileMarkupLength) {
    reason = "longer than 4096 characters";
  } else {
    // What a damaged text builds before its fault counts as well.
    ZSTML probe;
    // Past the budget the probe replays no more: its answer is known.
    probe.mReplayItemLimit = MaxFileItems;
    try {
      probe.Load(markup);
    } catch (const ZException&) {
    }
    if (probe.DeepestRows > MaxFileRowDepth)
      reason = "rows nested deeper than 4";
    else if (probe.BuiltItems > MaxFileItems)
      reason = "it builds more than 8192 items";
  }
  if (!reason) return markup;
  std::fprintf(stderr, "Styled text of the %s shown as plain text: %s.\n", source, reason);
  return ZEscapeConvertor::ConvertToXML(markup);
}

void ZSTML::CreateParagraph() {
  if (!CurrentContainer) return;
  auto paragraph = std::make_unique<ZSTMLParagraph>();
  BuiltItems += 2;  // with its first word
  paragraph->Flags = uint8((SingleLineDefault ? ZSTMLParagraph::SingleLine : 0) | (DefaultAlignment & 3));
  CurrentParagraph = paragraph.get();
  CurrentContainer->Items.push_back(std::move(paragraph));
  CreateParagraphWord();
}

void ZSTML::CreateParagraphWord() {
  if (!CurrentParagraph) {
    CreateParagraph();
    return;
  }
  std::vector<ZSTMLWord>& words = CurrentParagraph->Words;
  if (!words.back().Text.IsEmpty()) {
    words.emplace_back();
    ++BuiltItems;
  }
  ZSTMLWord& w = words.back();
  w.Font = FontStack.empty() ? -1 : FontStack.back();
  w.StdColor = StdColorStack.empty() ? -1 : StdColorStack.back();
  w.Color = ColorStack.empty() ? ZColor(0, 0, 0, 0) : ColorStack.back();
  w.Alpha = AlphaStack.empty() ? 255 : AlphaStack.back();
  w.Inverse = InverseCounter > 0;
}

void ZSTML::CreateParagraphWord(ZSTMLObject& object) {
  std::unique_ptr<ZSTMLObject> owned(&object);
  if (!CurrentContainer) return;
  CreateParagraphWord();
  ZSTMLWord& w = CurrentParagraph->Words.back();
  w.Text = ZStringT<60>(" ");
  w.Object = std::move(owned);
  CreateParagraphWord();
}

// --- Parsing ----------------------------------------------------------------------------

namespace {

template <class T>
void ZSTMLPop(std::vector<T>& stack) {
  if (stack.size() > 1) stack.pop_back();
}

}  // namespace

void ZSTML::PushColor(int32 standard, ZColor colour) {
  StdColorStack.push_back(standard);
  ColorStack.push_back(colour);
}

void ZSTML::PopColor() {
  ZSTMLPop(StdColorStack);
  ZSTMLPop(ColorStack);
}

void ZSTML::ProcessTextStyle(ZStdFont::Enum font, char closing) {
  if (closing)
    ZSTMLPop(FontStack);
  else
    FontStack.push_back(font);
  Restyle();
}

void ZSTML::ProcessTextColor(ZStdColor::Enum colour, char closing, ZColor custom) {
  if (closing)
    PopColor();
  else
    PushColor(colour, custom);
  Restyle();
}

void ZSTML::ProcessTextAlpha(ZAttributeList& attributes, char closing) {
  if (closing) {
    ZSTMLPop(AlphaStack);
  } else {
    uint8 alpha = 255;
    for (ZAttribute* a = attributes.GetFirst(); a; a = a->GetNext())
      if (ZSTMLNamed(*a, "value")) {
        alpha = uint8(a->Value.GetInt32());
        break;
      }
    AlphaStack.push_back(alpha);
  }
  Restyle();
}

void ZSTML::OpenParagraph(ZAttributeList* attributes) {
  if (!CurrentContainer) return;
  CreateParagraph();
  if (attributes && CurrentParagraph) CurrentParagraph->ProcessAttributes(*attributes);
}

void ZSTML::ProcessParagraph(ZAttributeList& attributes, char closing) {
  if (closing)
    CurrentParagraph = nullptr;
  else
    OpenParagraph(&attributes);
}

void ZSTML::ProcessTextHorizontalLayout(int alignment, ZAttributeList& attributes, char closing) {
  if (closing) {
    CurrentParagraph = nullptr;
    return;
  }
  DefaultAlignment = alignment & 3;
  OpenParagraph(&attributes);
}

void ZSTML::ProcessTableRow(ZAttributeList& attributes, char closing) {
  if (!closing) {
    // Rows nested deeper are refused: each row operation measures its
    // autosized cells again, so the cost grows exponentially with depth.
    if (!CurrentContainer || int(RowStack.size()) >= MaxRowDepth) return;
    auto row = std::make_unique<ZSTMLTableRow>();
    ZSTMLTableRow* r = row.get();
    CurrentContainer->Items.push_back(std::move(row));
    ++BuiltItems;
    RowStack.push_back(r);
    DeepestRows = std::max(DeepestRows, int(RowStack.size()));
    r->ProcessAttributes(attributes);
    CurrentContainer = nullptr;
    CurrentParagraph = nullptr;
    return;
  }
  if (RowStack.empty()) return;
  RowStack.pop_back();
  if (RowStack.empty())
    CurrentContainer = this;
  else
    CurrentContainer = RowStack.back()->Cells.empty() ? nullptr : RowStack.back()->Cells.back().get();
  CurrentParagraph = nullptr;
}

void ZSTML::ProcessTableCell(ZAttributeList& attributes, char closing) {
  if (RowStack.empty()) return;
  ZSTMLTableRow& row = *RowStack.back();
  if (closing) {
    if (row.Cells.empty()) return;
    CurrentContainer = nullptr;
    CurrentParagraph = nullptr;
    return;
  }
  row.Cells.push_back(std::make_unique<ZSTMLTableCell>());
  ++BuiltItems;
  ZSTMLTableCell* cell = row.Cells.back().get();
  cell->ProcessAttributes(attributes);
  CurrentContainer = cell;
  CurrentParagraph = nullptr;
}

void ZSTML::ProcessBullet(ZAttributeList& attributes, char closing) {
  if (closing) {
    ZAttributeList none;
    ProcessTableRow(none, 1);
    return;
  }
  if (!CurrentContainer || int(RowStack.size()) >= MaxRowDepth) return;
  int32 size = 2;
  for (ZAttribute* a = attributes.GetFirst(); a; a = a->GetNext())
    if (ZSTMLNamed(*a, "size")) size = ZSTMLDecimal(*a);
  auto row = std::make_unique<ZSTMLTableRow>();
  ZSTMLTableRow* r = row.get();
  CurrentContainer->Items.push_back(std::move(row));
  BuiltItems += 4;  // the row, its two cells and the bullet
  RowStack.push_back(r);
  auto first = std::make_unique<ZSTMLTableCell>();
  first->AutoSize = true;
  first->VerticalAlignment = ZVerticalObjectLayout::Center;
  auto bullet = std::make_unique<ZSTMLImage>();
  bullet->SourceKind = ZSTMLImage::FromIcon;
  bullet->Id = size == 1 ? ZStdIcon::bullet1 : size == 2 ? ZStdIcon::bullet2 : ZStdIcon::bullet3;
  first->Items.push_back(std::move(bullet));
  r->Cells.push_back(std::move(first));
  r->Cells.push_back(std::make_unique<ZSTMLTableCell>());
  CurrentContainer = r->Cells.back().get();
  CurrentParagraph = nullptr;
}

bool ZSTML::ProcessTag(ZStringT<60> name, ZAttributeList& attributes, char closing) {
  ProcessTagOfKind(ZSTMLTagOf(name), name, attributes, closing);
  return false;
}

void ZSTML::ProcessTagOfKind(int tag, const ZStringT<60>& name, ZAttributeList& attributes, char closing,
                             int group) {
  if (tag == ZSTMLTagTagSet) {
    if (closing) {
      Recording = nullptr;
    } else {
      // Sets come in groups (the help prologue defines ten) of a tag or two.
      if (TagSets.empty()) {
        TagSets.reserve(16);
        TagGroups.reserve(16);
        RecordedTags.reserve(32);
        RecordedOpenings.reserve(32);
      }
      ZStringT<60> setName;
      for (ZAttribute* a = attributes.GetFirst(); a; a = a->GetNext())
        if (ZSTMLNamed(*a, "name")) setName = a->Value.GetString();
      const int group = FindTagGroup(setName, true);
      TagSet& set = TagSets.emplace_back();
      set.Name = std::move(setName);
      set.Group = group;
      set.First = int(RecordedTags.size());
      set.FirstOpening = int(RecordedOpenings.size());
      Recording = &set;
    }
    return;
  }
  if (Recording) {
    const int group = FindTagGroup(name, true);
    TagSet::Tag& recorded = RecordedTags.emplace_back();
    recorded.Name = name;
    recorded.Kind = tag;
    recorded.Group = group;
    recorded.Closing = closing;
    for (ZAttribute* a = attributes.GetFirst(); a; a = a->GetNext())
      recorded.Attributes.AddLast(new ZAttribute(*a));
    const int index = int(Recording - TagSets.data());
    TagGroup& sets = TagGroups[size_t(Recording->Group)];
    if (Recording->Count++ == 0) sets.Sets.push_back(index);
    if (!closing) {
      RecordedOpenings.push_back(int(RecordedTags.size()) - 1);
      if (Recording->Openings++ == 0) sets.ClosingSets.push_back(index);
    }
    return;
  }
  switch (tag) {
    case ZSTMLTagB: ProcessTextStyle(ZStdFont::Bold, closing); break;
    case ZSTMLTagI: ProcessTextStyle(ZStdFont::Italic, closing); break;
    case ZSTMLTagS: ProcessTextStyle(ZStdFont::Small, closing); break;
    case ZSTMLTagL1: ProcessTextStyle(ZStdFont::Large1, closing); break;
    case ZSTMLTagL2: ProcessTextStyle(ZStdFont::Large2, closing); break;
    case ZSTMLTagL3: ProcessTextStyle(ZStdFont::Large3, closing); break;
    case ZSTMLTagL4: ProcessTextStyle(ZStdFont::Large4, closing); break;
    case ZSTMLTagNormal: ProcessTextStyle(ZStdFont::Normal, closing); break;
    case ZSTMLTagCd: ProcessTextColor(ZStdColor::Text, closing, ZColor(0, 0, 0, 0)); break;
    case ZSTMLTagCRed: ProcessTextColor(ZStdColor::Red, closing, ZColor(0, 0, 0, 0)); break;
    case ZSTMLTagCGreen: ProcessTextColor(ZStdColor::Green, closing, ZColor(0, 0, 0, 0)); break;
    case ZSTMLTagCBlue: ProcessTextColor(ZStdColor::Blue, closing, ZColor(0, 0, 0, 0)); break;
    case ZSTMLTagC:
      if (closing) {
        PopColor();
      } else {
        for (ZAttribute* a = attributes.GetFirst(); a; a = a->GetNext())
          if (ZSTMLNamed(*a, "color")) PushColor(ZStdColor::Text, ZSTMLColor(*a));
      }
      Restyle();
      break;
    case ZSTMLTagCi:
      InverseCounter += closing ? -1 : 1;
      Restyle();
      break;
    case ZSTMLTagAlpha: ProcessTextAlpha(attributes, closing); break;
    case ZSTMLTagLeft: ProcessTextHorizontalLayout(0, attributes, closing); break;
    case ZSTMLTagCenter: ProcessTextHorizontalLayout(1, attributes, closing); break;
    case ZSTMLTagRight: ProcessTextHorizontalLayout(2, attributes, closing); break;
    case ZSTMLTagJustify: ProcessTextHorizontalLayout(3, attributes, closing); break;
    case ZSTMLTagP: ProcessParagraph(attributes, closing); break;
    case ZSTMLTagHeader1:
    case ZSTMLTagHeader2: {
      const ZStdFont::Enum font = tag == ZSTMLTagHeader1 ? ZStdFont::Large1 : ZStdFont::Large2;
      if (!closing) {
        if (CurrentParagraph) {
          OpenParagraph(&attributes);
          OpenParagraph(&attributes);
        }
        ProcessTextStyle(font, 0);
      } else {
        ProcessTextStyle(font, 1);
        OpenParagraph(nullptr);
        OpenParagraph(nullptr);
      }
      break;
    }
    case ZSTMLTagTr: ProcessTableRow(attributes, closing); break;
    case ZSTMLTagTd: ProcessTableCell(attributes, closing); break;
    case ZSTMLTagImg:
    case ZSTMLTagHLine:
    case ZSTMLTagRectangle:
    case ZSTMLTagIndicator:
      if (closing) {
        Replay(name, closing, group);
      } else if (CurrentContainer) {
        ++BuiltItems;
        if (tag == ZSTMLTagImg) {
          auto* image = new ZSTMLImage;
          CreateParagraphWord(*image);
          image->ProcessAttributes(attributes);
        } else if (tag == ZSTMLTagHLine) {
          auto line = std::make_unique<ZSTMLLine>();
          line->ProcessAttributes(attributes);
          CurrentContainer->Items.push_back(std::move(line));
          CurrentParagraph = nullptr;
        } else if (tag == ZSTMLTagRectangle) {
          auto rectangle = std::make_unique<ZSTMLRectangle>();
          rectangle->ProcessAttributes(attributes);
          CurrentContainer->Items.push_back(std::move(rectangle));
        } else {
          auto indicator = std::make_unique<ZSTMLIndicator>();
          indicator->ProcessAttributes(attributes);
          CurrentContainer->Items.push_back(std::move(indicator));
        }
      }
      break;
    case ZSTMLTagLi: ProcessBullet(attributes, closing); break;
    case ZSTMLTagSpacer: ProcessText(ZStringT<60>(" ")); break;
    default: Replay(name, closing, group); break;
  }
}

int ZSTML::FindTagGroup(const ZStringT<60>& name, bool create) {
  const uint32 hash = ZStringAndHashT<24>::ComputeHash(name);
  const auto found = mGroupOfHash.find(hash);
  int last = -1;
  for (int g = found == mGroupOfHash.end() ? -1 : found->second; g >= 0; g = TagGroups[size_t(g)].NextOfHash) {
    if (TagGroups[size_t(g)].Name.Compare(name) == 0) return g;
    last = g;
  }
  if (!create) return -1;
  TagGroup& group = TagGroups.emplace_back();
  group.Name = name;
  group.Hash = hash;
  const int index = int(TagGroups.size()) - 1;
  if (last < 0)
    mGroupOfHash.emplace(hash, index);
  else
    TagGroups[size_t(last)].NextOfHash = index;
  return index;
}

void ZSTML::Replay(const ZStringT<60>& name, char closing, int group) {
  // Replays reach other sets through ProcessTagOfKind; a set is not
  // replayed inside itself, nesting and the tags of one Load are bounded,
  // so recursive or exponentially growing definitions end. Each set visited
  // replays a tag or is one of the few being replayed, so the cost follows
  // the tags replayed: the name groups keep the sets that would do nothing
  // out of the walk.
  if (mReplayDepth >= MaxReplayDepth) return;
  if (group == NameGroupUnknown) group = TagSets.empty() ? -1 : FindTagGroup(name, false);
  if (group < 0) return;
  // Replays record nothing and make no group, so no vector moves meanwhile;
  // plain pointers keep the walk cheap in sanitized builds too.
  const std::vector<int>& sets = closing ? TagGroups[size_t(group)].ClosingSets : TagGroups[size_t(group)].Sets;
  TagSet* const all = TagSets.data();
  for (const int *s = sets.data(), *end = s + sets.size(); s != end; ++s) {
    TagSet& set = all[*s];
    if (set.Replaying) continue;
    set.Replaying = true;
    ++mReplayDepth;
    struct Leave {
      TagSet& Set;
      int& Depth;
      ~Leave() {
        Set.Replaying = false;
        --Depth;
      }
    } leave{set, mReplayDepth};
    // A closing replay closes the set's opening tags, last first.
    const int n = closing ? set.Openings : set.Count;
    const TagSet::Tag* const tags = RecordedTags.data();
    const int* const openings = RecordedOpenings.data() + set.FirstOpening;
    for (int k = 0; k < n; ++k) {
      const TagSet::Tag& t = closing ? tags[openings[n - 1 - k]] : tags[set.First + k];
      if (mReplayedTags >= MaxReplayedTags || BuiltItems > mReplayItemLimit) return;
      ++mReplayedTags;
      ProcessTagOfKind(t.Kind, t.Name, const_cast<ZAttributeList&>(t.Attributes), closing ? 1 : t.Closing, t.Group);
    }
  }
}

bool ZSTML::ProcessText(ZStringT<60> text) {
  if (!CurrentContainer) return false;
  if (!CurrentParagraph) CreateParagraph();
  if (!CurrentParagraph) return false;
  std::vector<ZSTMLWord>& words = CurrentParagraph->Words;
  if (words.size() == 1 && words[0].Text.IsEmpty()) {
    text.CutOffFromBeginningT(ZStringT<60>::CutOffClassificators::Whitespace());
    if (text.IsEmpty()) return false;
  }
  // A word's first text is taken over, not copied onto an empty one.
  ZStringT<60>& into = words.back().Text;
  if (into.IsEmpty())
    into = std::move(text);
  else
    into << text;
  return false;
}

// --- Menu rows --------------------------------------------------------------------------

namespace {

ZStringT<60> ZMenuSTMLIcon(ZStdIcon::Enum icon) {
  if (int(icon) < 0 || int(icon) >= ZStdIcon::Count) return ZStringT<60>();
  return ZStringFormatter(ZStringT<60>("<img icon={0} align=center valign=center>"))
      .arg(ZStringT<60>(ZStdIcon::Names[icon]))
      .GetString();
}

ZStringT<60> ZMenuSTMLText(const ZStringT<60>& text, char bold) {
  ZStringT<60> escaped = ZEscapeConvertor::ConvertToXML(text);
  if (!bold) return escaped;
  ZStringT<60> result("<b>");
  result << escaped << "</b>";
  return result;
}

}  // namespace

ZStringT<60> ZSTML::GetMenuSTML(ZStringT<60> text, ZStdIcon::Enum icon, char bold) {
  return ZStringFormatter(ZStringT<60>(
                              "<tr padding=0 cellspaces=0 height=100%><td valign=center width=MaxStdIconSizeX "
                              "fillalpha=50 padding=3><center>{0}</center></td><td valign=center><left>{1}</td></tr>"))
      .arg(ZMenuSTMLIcon(icon))
      .arg(ZMenuSTMLText(text, bold))
      .GetString();
}

ZStringT<60> ZSTML::GetMenuSTML(ZStringT<60> text, const ZStringT<60>& description, ZStdIcon::Enum icon, char bold) {
  return ZStringFormatter(ZStringT<60>(
                              "<tr padding=0 cellspaces=0 height=100%><td valign=center width=MaxStdIconSizeX "
                              "fillalpha=50 padding=3><center>{0}</center></td><td valign=center autosize=1><left><b>{1}"
                              "</b><p><alpha value=128>{2}</td></tr>"))
      .arg(ZMenuSTMLIcon(icon))
      .arg(ZMenuSTMLText(text, bold))
      .arg(description)
      .GetString();
}

// The edit field: text, lines, caret, painting, definition and state keys;
// keys, mouse, clipboard, context menu, keyboard window and help.
#include "gui/controls/ZEdit.h"

#include <algorithm>
#include <string>
#include <climits>
#include <vector>

#include "core/ZException.h"
#include "data/ZXmlItem.h"
#include "graphics/ZDrawer.h"
#include "graphics/ZFont.h"
#include "gui/ZClipboard.h"
#include "gui/dialogs/ZInfoDialog.h"
#include "gui/ZLayout.h"
#include "gui/views/ZMenu.h"
#include "gui/controls/ZButton.h"
#include "gui/controls/ZControlGlyphs.h"
#include "gui/controls/ZKeyboardControl.h"
#include "gui/controls/ZScrollBar.h"

namespace {

using Ev = ZSystemEventParams;

const ZColor ZEditInvertWhite(255, 255, 255, 255);

bool ZEditReadFlag(const ZXmlItem& item, const ZStringAndHashT<24>& name, bool& out) {
  if (!item.HasAttribute(name)) return false;
  out = (item.GetAttribute().GetInt8() & 1) != 0;
  return true;
}

bool ZEditIsWordCharacter(ZChar c) {
  const ZChar b = ZCharacter::GetWithoutDiacritics(c);
  return (b >= u'a' && b <= u'z') || (b >= u'A' && b <= u'Z') || (b >= u'0' && b <= u'9');
}

// Width of text[from, to) of a string; empty ranges measure 0.
int ZEditWidth(ZFont& font, const ZStringT<60>& text, int from, int to) {
  from = std::clamp(from, 0, text.GetLength());
  to = std::clamp(to, from, text.GetLength());
  return to > from ? font.GetTextWidth(text.GetSubString(from, to - from)) : 0;
}

// The characters of text[start, end) that fit into width, the answer of
// the breaker that backs up to a blank (atBlank) or of the plain one. Only
// a prefix is handed over while it is shown not to fit whole, so a long
// paragraph costs about its length, not its length per line.
int ZEditFit(ZFont& font, const ZStringT<60>& text, int start, int end, int width, bool atBlank) {
  int chunk = std::min(end - start, std::max(width, 0) + 256);
  for (;;) {
    const ZStringT<60> part = text.GetSubString(start, chunk);
    const int n = atBlank ? font.GetTextLengthToFit(part, width, nullptr)
                          : font.GetTextLengthToFitNWA(part, width, nullptr);
    if (n < chunk || chunk >= end - start) return n;
    chunk = int(std::min<long long>(end - start, 2LL * chunk));
  }
}

}  // namespace

// --- Construction

ZEdit::ZEdit(ZControl& parent, const ZStringT<60>& id, const ZStringT<60>& text, char keyButton)
    : ZControl(parent, id), Text(text) {
  ControlType = ZControlType::Edit;
  LayoutRatio.y = 0;
  ShowHoverState = true;

  VScrollBar = new ZScrollBar(*this, ZStringT<60>("VScrollBar"), ZOrientation::Vertical, 0, 100, 0, 10);
  (new ZLayoutRight(*this))->Add(*VScrollBar);
  HScrollBar = new ZScrollBar(*this, ZStringT<60>("HScrollBar"), ZOrientation::Horizontal, 0, 100, 0, 10);
  (new ZLayoutBottom(*this))->Add(*HScrollBar);
  for (ZScrollBar* bar : {VScrollBar, HScrollBar}) {
    bar->TabStop = false;
    bar->UseParentHelp = true;
    bar->OnChange.Add(this, &ZEdit::OnScrollBarMove);
    bar->Visible = false;
  }

  if (keyButton) {
    ZControlGlyphs::Load(ZControlGlyphs::EditKeyboardIcon, KeyboardIcon);
    KeyButton = new ZButton(*this, ZStringT<60>("Key"), ZContent(KeyboardIcon, ZStdColor::Shape));
    KeyButton->ControlType = ZControlType::NoBackground;
    KeyButton->TabStop = false;
    KeyButton->OnButtonClick.Add(this, &ZEdit::OnShowKeyboard);
    (new ZLayoutRight(*this))->Add(*KeyButton);
  }
}

ZEdit::~ZEdit() {
  ZTimer::Stop();
  delete Keyboard;
  Keyboard = nullptr;
  KeyboardEdit = nullptr;
  delete ContextMenu;
  ContextMenu = nullptr;
  // The "Key" button shows the icon: the children go first.
  DestroyControls(0);
}

ZEditMultiLine::ZEditMultiLine(ZControl& parent, const ZStringT<60>& id, const ZStringT<60>& text, char keyButton)
    : ZEdit(parent, id, text, keyButton) {
  SetFlag(MultiLine, true);
  LayoutRatio.y = 100;
  MinimalLineCount = 5;
}

ZEditMultiLine::~ZEditMultiLine() = default;

// --- Text, flags, caret and selection

void ZEdit::SetText(const ZStringT<60>& text) {
  if (Text.CompareCS(text) == 0) return;
  Text = text;
  Caret = std::clamp(Caret, 0, Text.GetLength());
  ActualiseLineList();
  ClearSelection();
  Invalidate();
}

ZStringT<60> ZEdit::GetDisplayedText() const {
  if (!MaskChar || IsMultiLine() || Text.IsEmpty()) return Text;
  const std::vector<ZChar> units(size_t(Text.GetLength()), MaskChar);
  return ZStringT<60>(units.data(), Text.GetLength());
}

void ZEdit::SetReadOnly(bool readOnly) {
  SetFlag(ReadOnly, readOnly);
  if (KeyButton) KeyButton->SetVisible(!readOnly);
}

void ZEdit::SetMaxLength(int n) {
  n = std::max(n, 0);
  if (n == MaxLength) return;
  MaxLength = n;
  if (Text.GetLength() > n) {
    Text.Delete(n, Text.GetLength() - n);
    KeepWithinText();
    ActualiseLineList();
  }
  Invalidate();
}

void ZEdit::SetCharFilter(ZCharFilter::Interface* filter) {
  if (!filter) filter = &ZCharFilter::All;
  if (filter == CharFilter) return;
  CharFilter = filter;
  if (!Window || !Window->Initialized) return;
  if (Window == this) {
    FirstInitialize();
  } else if (IsVisible()) {
    Invalidate();
    InitializeAllControls();
  }
}

void ZEdit::SetTextCursorPos(int pos) {
  pos = std::clamp(pos, 0, Text.GetLength());
  if (pos == Caret) return;
  Caret = pos;
  Invalidate();
}

void ZEdit::SetSelection(int start, int end) {
  if (start == SelectionStart && end == SelectionEnd) return;
  SelectionStart = start;
  SelectionEnd = end;
  Invalidate();
}

void ZEdit::GetSelection(int& first, int& last) const {
  const int length = Text.GetLength();
  // An anchor before the text (a definition without "selectionstart")
  // selects from the text's start.
  const int start = std::max(SelectionStart, 0);
  first = std::min(std::min(start, SelectionEnd), length - 1);
  last = std::min(int(std::max<long long>(start, SelectionEnd) - 1), length - 1);
}

void ZEdit::ClearSelection() {
  if (SelectionEnd >= 0) Invalidate();
  SelectionEnd = -1;
  SelectionStart = Caret;
}

void ZEdit::KeepWithinText() {
  const int length = Text.GetLength();
  Caret = std::clamp(Caret, 0, length);
  SelectionStart = std::clamp(SelectionStart, 0, length);
  if (SelectionEnd >= 0) SelectionEnd = std::min(SelectionEnd, length);
}

void ZEdit::DeleteSelection() {
  if (SelectionEnd < 0) return;
  const int length = Text.GetLength();
  const int lo = std::clamp(std::min(SelectionStart, SelectionEnd), 0, length);
  const int hi = std::clamp(std::max(SelectionStart, SelectionEnd), lo, length);
  Text.Delete(lo, hi - lo);
  Caret = lo;
  ClearSelection();
  ActualiseLineList();
}

void ZEdit::InsertCharacter(ZChar c) {
  DeleteSelection();
  const ZChar one[1] = {c};
  Text.Replace(std::min(Caret, Text.GetLength()), 0, ZStringT<60>(one, 1));
  Caret = std::min(Caret + 1, Text.GetLength());
  SelectionStart = Caret;
  ActualiseLineList();
  EnsureTextCursorVisible();
  Invalidate();
  ExecuteOnChange();
}

// --- Lines and scrolling

ZFont* ZEdit::MeasuringFont() {
  ZFont* font = GetFontObject();
  return font && font->Processor ? font : nullptr;
}

int ZEdit::LineHeightOf(ZFont& font) { return font.Processor ? font.Processor->LineHeight : 0; }

int ZEdit::CenterOffset(int rectWidth, int w) const {
  if (!(Flags & CenterText)) return 0;
  const int half = rectWidth - w + 1;
  return half >= 0 ? half / 2 : -((1 - half) / 2);
}

ZStringT<60> ZEdit::LineText(const ZStringT<60>& shown, int line) const {
  if (line < 0 || line >= Lines.GetCount()) return ZStringT<60>();
  return shown.GetSubString(Lines[line].Start, Lines[line].Length);
}

ZRectT<int> ZEdit::GetFieldRect(ZRectT<int> client) { return client; }

void ZEdit::ActualiseLineList() {
  if (!IsMultiLine()) {
    ActualiseScrollBars();
    return;
  }
  Lines.Clear(0, 0);
  const ZRectT<int> field = GetFieldRect(ClientRect);
  const int width = field.right - field.left + 1;
  ZFont* font = MeasuringFont();
  if (width <= 0 || !font) return;
  const int length = Text.GetLength();
  if (Flags & WrapLines) {
    int start = 0;
    while (start < length) {
      int end = start;
      while (end < length && Text[end] != u'\n') ++end;
      if (end < length) ++end;  // the breaker ends a line after its newline
      int n = ZEditFit(*font, Text, start, end, width - 1, true);
      // A field narrower than one character still takes one per line (with
      // the newline that ends it).
      if (n <= 0) n = end - start >= 2 && Text[start + 1] == u'\n' ? 2 : 1;
      const bool newline = Text[start + n - 1] == u'\n';
      Lines.Add(ZEditLine{start, newline ? n - 1 : n});
      start += n;
      if (start == length && newline) Lines.Add(ZEditLine{start, 0});
    }
  } else {
    LongestLineWidth = 0;
    int start = 0;
    for (int i = 0; i <= length; ++i) {
      if (i < length && Text[i] != u'\n') continue;
      Lines.Add(ZEditLine{start, i - start});
      LongestLineWidth = std::max(LongestLineWidth, ZEditWidth(*font, Text, start, i));
      start = i + 1;
    }
  }
  if (Lines.IsEmpty()) Lines.Add(ZEditLine{0, 0});
  FirstVisibleLine = std::clamp(FirstVisibleLine, 0, Lines.GetCount() - 1);
  const int lineHeight = LineHeightOf(*font);
  VisibleLineCount = lineHeight > 0 ? (field.bottom - field.top + 1) / lineHeight : 0;
  ActualiseScrollBars();
}

void ZEdit::ActualiseScrollBars() {
  if (!IsMultiLine()) {
    VScrollBar->SetVisible(false);
    HScrollBar->SetVisible(false);
    return;
  }
  const ZRectT<int> field = GetFieldRect(ClientRect);
  const bool horizontal = !(Flags & WrapLines);
  HScrollBar->SetVisible(horizontal);
  if (horizontal) {
    const int page = std::max(std::min(LongestLineWidth + 1, field.right - field.left), 1);
    HScrollBar->SetAll(0, LongestLineWidth, HScroll, page, 0);
    HScroll = HScrollBar->Position;
  }
  VScrollBar->SetVisible(true);
  const int count = Lines.GetCount();
  VScrollBar->SetAll(0, count - 1, FirstVisibleLine, std::max(std::min(count, VisibleLineCount), 1), 0);
  FirstVisibleLine = VScrollBar->Position;
}

int ZEdit::GetTextCursorLine() const {
  const int count = Lines.GetCount();
  for (int i = 0; i < count; ++i) {
    const int d = Caret - Lines[i].Start;
    if (d >= 0 && (i == count - 1 || d <= Lines[i].Length)) return i;
  }
  return -1;
}

void ZEdit::EnsureTextCursorVisible() {
  if (!IsMultiLine()) return;
  const int line = GetTextCursorLine();
  if (line < 0) return;
  int first = FirstVisibleLine;
  if (line < first)
    first = line;
  else if (line >= first + VisibleLineCount)
    first = line - VisibleLineCount + 1;
  if (first != FirstVisibleLine) {
    FirstVisibleLine = first;
    ActualiseScrollBars();
    Invalidate();
  }
  if (Flags & WrapLines) return;
  ZFont* font = MeasuringFont();
  if (!font) return;
  const ZRectT<int> field = GetFieldRect(ClientRect);
  const int w = ZEditWidth(*font, GetDisplayedText(), Lines[line].Start, Caret);
  const int fieldWidth = field.right - field.left + 1;
  int scroll = HScroll;
  if (w < scroll)
    scroll = std::max(w, 0);
  else if (w >= scroll + fieldWidth)
    scroll = w - fieldWidth + 1;
  if (scroll != HScroll) {
    HScroll = scroll;
    ActualiseScrollBars();
  }
}

int ZEdit::GetXYIndex(int x, int y) {
  ZFont* font = MeasuringFont();
  if (!font) return Caret;
  const ZStringT<60> shown = GetDisplayedText();
  const ZRectT<int> field = GetFieldRect(ClientRect);
  int d = x - field.left;
  if (IsMultiLine()) {
    if (Lines.IsEmpty()) return 0;
    const int lineHeight = std::max(LineHeightOf(*font), 1);
    const long long row = (static_cast<long long>(y) - field.top + static_cast<long long>(lineHeight) * FirstVisibleLine) / lineHeight;
    const int line = int(std::clamp<long long>(row, 0, Lines.GetCount() - 1));
    const ZEditLine& l = Lines[line];
    // A centred line is hit where it is drawn.
    d -= CenterOffset(field.right - (field.left - HScroll) + 1, ZEditWidth(*font, shown, l.Start, l.Start + l.Length));
    return l.Start + std::max(0, ZEditFit(*font, shown, l.Start, l.Start + l.Length, d + HScroll, false));
  }
  const int length = shown.GetLength();
  const int first = std::clamp(HScroll, 0, length);
  d -= CenterOffset(field.right - field.left + 1, ZEditWidth(*font, shown, first, length));
  if (d >= 0) return first + std::max(0, ZEditFit(*font, shown, first, length, d, false));
  if (first == 0) return -1;
  int i = first;
  do {
    --i;
    d += ZEditWidth(*font, shown, i, i + 1);
  } while (d < 0 && i > 0);
  return i;
}

// --- Copying state

void ZEdit::CloneEditState(ZEdit& target) {
  target.SetText(Text);
  target.Font = Font;
  target.Caret = std::clamp(Caret, 0, target.Text.GetLength());
  target.SelectionStart = SelectionStart;
  target.SelectionEnd = SelectionEnd;
  target.MaxLength = MaxLength;
  target.CharFilter = CharFilter;
  target.MaskChar = MaskChar;
  target.MinimalLineCount = MinimalLineCount;
  const bool wrapChanged = ((target.Flags ^ Flags) & WrapLines) != 0;
  const uint8 copied = WrapLines | MultiLine | CenterText | ClipboardEnabled;
  target.Flags = uint8((target.Flags & ~copied) | (Flags & copied));
  target.MinClientSize = MinClientSize;
  if (wrapChanged && target.Window && target.Window->Initialized) {
    target.ActualiseLineList();
    target.Invalidate();
  }
}

ZKeyboardControl* ZEdit::CreateVirtualKeyboard(ZControl& parent) {
  auto* keyboard = new ZKeyboardControl(parent, ZStringT<60>("Keyboard"), CharFilter, char(IsMultiLine()));
  keyboard->BoundEdit = this;
  return keyboard;
}

// --- Control operations

void ZEdit::LoadDefinition(ZXmlItem& item) {
  ZControl::LoadDefinition(item);
  bool flag = false;
  if (ZEditReadFlag(item, "wraplines", flag) && flag != ((Flags & WrapLines) != 0)) {
    SetFlag(WrapLines, flag);
    if (Window && Window->Initialized) {
      ActualiseLineList();
      Invalidate();
    }
  }
  if (ZEditReadFlag(item, "readonly", flag)) SetReadOnly(flag);
  if (ZEditReadFlag(item, "multiline", flag)) SetFlag(MultiLine, flag);
  if (ZEditReadFlag(item, "centertext", flag)) SetFlag(CenterText, flag);
  if (item.HasAttribute("maxlength")) SetMaxLength(item.GetAttribute().GetInt32());
  if (item.HasAttribute("text")) SetText(item.GetAttribute().GetString());
  if (item.HasAttribute("cursorpos")) SetTextCursorPos(item.GetAttribute().GetInt32());
  if (item.HasAttribute("showchar")) {
    const ZStringT<60> mask = item.GetAttribute().GetString();
    if (mask.GetLength() > 0) MaskChar = mask[0];
  }
  int first = 0, last = 0;
  GetSelection(first, last);
  if (item.HasAttribute("selectionstart")) first = item.GetAttribute().GetInt32();
  if (item.HasAttribute("selectionend")) last = item.GetAttribute().GetInt32();
  SetSelection(first, last);
  if (item.HasAttribute("filter")) {
    const ZStringT<60> name = item.GetAttribute().GetString();
    ZCharFilter::Interface* filter = &ZCharFilter::All;
    if (name.Compare(ZStringT<60>("int")) == 0)
      filter = &ZCharFilter::Integer;
    else if (name.Compare(ZStringT<60>("float")) == 0)
      filter = &ZCharFilter::Float;
    SetCharFilter(filter);
  }
}

void ZEdit::GetMinimalClientAreaSize(int& x, int& y) {
  (void)x;
  ZFont* font = MeasuringFont();
  y = font ? MinimalLineCount * LineHeightOf(*font) : 0;
}

ZSet<char> ZEdit::DetectResizability() { return ZSet<char>(char(IsMultiLine() ? 3 : 1)); }

void ZEdit::InitializeControl() {
  ZControl::InitializeControl();
  ActualiseLineList();
}

int ZEdit::GetCursor(ZVector2DT<int>, ZCursor** cursor) {
  if (cursor) *cursor = nullptr;
  return ZStdCursor::IBeam;
}

bool ZEdit::SaveState(ZXmlItem& item) {
  ZControl::SaveState(item);
  item.SetAttribute("text", ZVariant(Text));
  return true;
}

void ZEdit::LoadState(ZXmlItem& item) {
  ZControl::LoadState(item);
  if (!item.HasAttribute("text")) return;
  Text = item.GetAttribute().GetString();
  // The restored text may be shorter than the one the caret was in.
  KeepWithinText();
  ActualiseLineList();
  Invalidate();
}

void ZEdit::OnScrollBarMove(ZOnNotifyParams&) {
  FirstVisibleLine = VScrollBar->Position;
  HScroll = HScrollBar->Position;
  Invalidate();
}

// --- Caret blink

void ZEdit::StartBlink() {
  CaretShown = 1;
  Invalidate();
  ZTimer::Start(BlinkPeriod);
}

void ZEdit::OnTimer() {
  CaretShown = !CaretShown;
  Invalidate(ClientRect);
  if (Window && Window->Initialized && Window->HasSystemWindow) {
    Window->PerformInvalidate();
    if (ZWindowSystem* system = GetWindowSystem()) system->Update(*Window);
  }
}

// --- Painting

void ZEdit::Paint(ZDrawer& drawer) {
  const ZStringT<60> shown = GetDisplayedText();
  if (shown.IsEmpty() && SelectionEnd >= 0) ClearSelection();
  ZFont* font = drawer.GetFont(Font);
  if (!font) return;
  const ZColor colour = drawer.GetColor(TextColor);
  const ZRectT<int> field = GetFieldRect(ClientRect);
  const ZRectT<int> previous = drawer.GetClipRect();
  const ZRectT<int> clip(std::max(previous.left, field.left), std::max(previous.top, field.top),
                         std::min(previous.right, field.right), std::min(previous.bottom, field.bottom));
  if (clip.left > clip.right || clip.top > clip.bottom) return;
  drawer.SetClipRect(clip);
  if (IsMultiLine())
    PaintMultiLine(drawer, *font, colour, field, shown);
  else
    PaintSingleLine(drawer, *font, colour, field, shown);
  drawer.SetClipRect(previous);
}

void ZEdit::PaintMultiLine(ZDrawer& drawer, ZFont& font, ZColor colour, const ZRectT<int>& field,
                           const ZStringT<60>& shown) {
  const int lineHeight = LineHeightOf(font);
  if (lineHeight <= 0) return;
  const int left = field.left - HScroll;
  const int rectWidth = field.right - left + 1;
  int first = -1, last = -1;
  GetSelection(first, last);
  const bool selection = SelectionEnd >= 0 && first >= 0;
  const int caretLine = GetTextCursorLine();
  const uint8 textFlags = uint8(0x10 | (Flags & CenterText ? 0x01 : 0));
  int y = field.top;
  for (int i = std::max(FirstVisibleLine, 0); i < Lines.GetCount() && y <= field.bottom; ++i, y += lineHeight) {
    const ZEditLine& line = Lines[i];
    const ZStringT<60> text = shown.GetSubString(line.Start, line.Length);
    drawer.AlignedTextOut(font, ZRectT<int>(left, y, field.right, field.bottom), text, ZSet<char>(char(textFlags)),
                          colour, ZColorOp::AlphaBlend);
    const int x0 = left + CenterOffset(rectWidth, font.GetTextWidth(text));
    if (selection) {
      const int j = std::max(first - line.Start, 0);
      const int k = std::min(last - line.Start, line.Length - 1);
      if (k >= j) {
        const int from = x0 + ZEditWidth(font, text, 0, j);
        const int to = from + ZEditWidth(font, text, j, k + 1) - 1;
        drawer.FillRectangle(ZRectT<int>(from, y, to, y + lineHeight - 1), ZEditInvertWhite, ZColorOp::Invert);
      }
    }
    if (i == caretLine && CaretShown && !IsReadOnly()) {
      const int x = x0 + ZEditWidth(font, text, 0, Caret - line.Start);
      drawer.FillRectangle(ZRectT<int>(x, y, x, y + lineHeight - 1), ZEditInvertWhite, ZColorOp::Invert);
    }
  }
}

void ZEdit::PaintSingleLine(ZDrawer& drawer, ZFont& font, ZColor colour, const ZRectT<int>& field,
                            const ZStringT<60>& shown) {
  const int length = shown.GetLength();
  const int fieldWidth = field.right - field.left;
  const int caret = std::clamp(Caret, 0, length);
  int firstVisible = std::clamp(HScroll, 0, length);
  if (font.GetTextWidth(shown) < fieldWidth) {
    firstVisible = 0;
  } else if (caret < firstVisible) {
    firstVisible = caret;
  } else {
    // Characters measure on their own (widths add up), so the walk keeps
    // one running width instead of measuring every candidate's text again.
    int w = ZEditWidth(font, shown, firstVisible, caret);
    while (w > fieldWidth && firstVisible < length) {
      w -= ZEditWidth(font, shown, firstVisible, firstVisible + 1);
      ++firstVisible;
    }
  }
  if (firstVisible != HScroll) {
    HScroll = firstVisible;
    ActualiseScrollBars();
  }
  const ZStringT<60> text = shown.GetSubString(firstVisible, length - firstVisible);
  const uint8 textFlags = uint8(0x10 | 0x08 | (Flags & CenterText ? 0x01 : 0));
  drawer.AlignedTextOut(font, field, text, ZSet<char>(char(textFlags)), colour, ZColorOp::AlphaBlend);
  const int x0 = field.left + CenterOffset(field.right - field.left + 1, font.GetTextWidth(text));
  int first = -1, last = -1;
  GetSelection(first, last);
  // A selection wholly scrolled off to the left shows nothing.
  if (SelectionEnd >= 0 && first >= 0 && last >= firstVisible) {
    const int j = std::max(first - firstVisible, 0);
    const int k = last - firstVisible;
    if (k >= j) {
      const int from = x0 + ZEditWidth(font, text, 0, j);
      const int to = from + ZEditWidth(font, text, j, k + 1) - 1;
      drawer.FillRectangle(ZRectT<int>(from, field.top, to, field.bottom), ZEditInvertWhite, ZColorOp::Invert);
    }
  }
  if (CaretShown && !IsReadOnly()) {
    const int x = x0 + ZEditWidth(font, text, 0, caret - firstVisible);
    drawer.FillRectangle(ZRectT<int>(x, field.top, x, field.bottom), ZEditInvertWhite, ZColorOp::Invert);
  }
}

// --- Input

void ZEdit::MoveEnding(int target, bool shift) {
  SetTextCursorPos(target);
  if (shift) {
    if (SelectionEnd != Caret) Invalidate();
    SelectionEnd = Caret;
  } else {
    ClearSelection();
  }
  EnsureTextCursorVisible();
}

int ZEdit::EditEnding() {
  ClearSelection();
  ActualiseLineList();
  EnsureTextCursorVisible();
  Invalidate();
  ExecuteOnChange();
  return 1;
}

int ZEdit::KeyDown(const ZSystemEventParams& event) {
  const bool command = (event.flags & Ev::ModifierCommand) != 0;
  const bool shift = (event.flags & Ev::ModifierShift) != 0;
  const bool multi = IsMultiLine();
  const int length = Text.GetLength();
  const int line = GetTextCursorLine();
  switch (event.key) {
    case Ev::KeyHome:
      MoveEnding(multi && line >= 0 ? Lines[line].Start : 0, shift);
      return 1;
    case Ev::KeyEnd:
      MoveEnding(multi && line >= 0 ? Lines[line].Start + Lines[line].Length : length, shift);
      return 1;
    case Ev::KeyArrowLeft:
    case Ev::KeyArrowRight: {
      const bool left = event.key == Ev::KeyArrowLeft;
      int target = Caret + (left ? -1 : 1);
      if (command && left) {
        target = 0;
        for (int i = std::min(Caret - 2, length - 1); i >= 0; --i)
          if (Text[i] <= 0x20) {
            target = i + 1;
            break;
          }
      } else if (command) {
        target = length;
        for (int i = std::max(Caret + 1, 0); i < length; ++i)
          if (Text[i] <= 0x20) {
            target = i;
            break;
          }
      }
      if (shift) {
        MoveEnding(target, true);
        return 1;
      }
      SetTextCursorPos(target);
      if (SelectionEnd >= 0) {
        const int a = std::max(SelectionStart, 0);
        SetTextCursorPos(left ? std::min(a, SelectionEnd) : std::max(a, SelectionEnd));
      }
      ClearSelection();
      EnsureTextCursorVisible();
      return 1;
    }
    case Ev::KeyArrowUp:
    case Ev::KeyArrowDown:
    case Ev::KeyPageUp:
    case Ev::KeyPageDown: {
      if (!multi) return 0;
      const bool up = event.key == Ev::KeyArrowUp || event.key == Ev::KeyPageUp;
      const int count = Lines.GetCount();
      if (line < 0 || (up && line == 0) || (!up && line == count - 1)) return 1;
      const bool page = event.key == Ev::KeyPageUp || event.key == Ev::KeyPageDown;
      const int step = page ? VisibleLineCount : 1;
      const int to = up ? std::max(line - step, 0) : std::min(line + step, count - 1);
      ZFont* font = MeasuringFont();
      if (!font) return 1;
      const ZStringT<60> shown = GetDisplayedText();
      const int x = ZEditWidth(*font, shown, Lines[line].Start, Caret);
      const ZEditLine& t = Lines[to];
      MoveEnding(t.Start + std::max(0, ZEditFit(*font, shown, t.Start, t.Start + t.Length, x, false)), shift);
      return 1;
    }
    case Ev::KeyBackspace:
    case Ev::KeyDelete:
      if (IsReadOnly()) return 0;
      if (SelectionEnd >= 0) {
        DeleteSelection();
      } else if (event.key == Ev::KeyBackspace && Caret > 0) {
        Caret = std::min(Caret, length) - 1;
        Text.Delete(Caret, 1);
      } else if (event.key == Ev::KeyDelete && Caret < length) {
        Text.Delete(Caret, 1);
      }
      return EditEnding();
    case Ev::KeyTab:
      if (IsReadOnly() || !command) return 0;
      InsertCharacter(u'\t');
      return 1;
    case Ev::KeyReturn:
      if (IsReadOnly()) return 0;
      if (multi) {
        InsertCharacter(u'\n');
        return 1;
      }
      return OnEnter.Execute(ZEventProcessor::Global, ZOnNotifyParams(this)) ? 1 : 0;
    case Ev::KeyEscape:
      return 0;
    case u'A':
      if (command) {
        SelectionStart = 0;
        Caret = length;
        if (SelectionEnd != Caret) Invalidate();
        SelectionEnd = Caret;
        Invalidate();
      }
      return 1;
    case u'C':
      if (command && (Flags & ClipboardEnabled)) CopySelection();
      return 1;
    case u'V':
      if (command && (Flags & ClipboardEnabled) && !IsReadOnly()) PasteSelection();
      return 1;
    default:
      return IsReadOnly() ? 0 : 1;
  }
}

int ZEdit::KeyUp(const ZSystemEventParams& event) {
  if (IsReadOnly()) return 0;
  switch (event.key) {
    case Ev::KeyArrowUp:
    case Ev::KeyArrowDown: return IsMultiLine() ? 1 : 0;
    case Ev::KeyEscape: return 0;
    case Ev::KeyReturn: return IsMultiLine() || OnEnter.GetHandlerCount() > 0 ? 1 : 0;
    default: return 1;
  }
}

int ZEdit::Event(const ZSystemEventParams& event) {
  const ZVector2DT<int> local = event.position - TotalPos;
  switch (event.type) {
    case Ev::LeftButtonDown:
      StartBlink();
      mSelecting = true;
      SetTextCursorPos(GetXYIndex(local.x, local.y));
      if (event.flags & Ev::ModifierShift) {
        if (SelectionEnd != Caret) Invalidate();
        SelectionEnd = Caret;
      } else {
        ClearSelection();
      }
      EnsureTextCursorVisible();
      return 1;
    case Ev::LeftButtonUp:
      mSelecting = false;
      break;
    case Ev::LeftDoubleClick: {
      SetTextCursorPos(GetXYIndex(local.x, local.y));
      int start = Caret, end = Caret;
      while (start > 0 && ZEditIsWordCharacter(Text[start - 1])) --start;
      while (end < Text.GetLength() && ZEditIsWordCharacter(Text[end])) ++end;
      SelectionStart = start;
      SelectionEnd = end;
      EnsureTextCursorVisible();
      Invalidate();
      return 1;
    }
    case Ev::RightButtonDown:
      return 1;
    case Ev::RightButtonUp:
      ShowContextMenu();
      return 1;
    case Ev::MouseMove:
      if (!mSelecting || !(event.flags & Ev::ButtonLeft)) {
        mSelecting = mSelecting && (event.flags & Ev::ButtonLeft);
        break;
      }
      SetTextCursorPos(GetXYIndex(local.x, local.y));
      if (SelectionEnd != Caret) Invalidate();
      SelectionEnd = Caret;
      EnsureTextCursorVisible();
      return 1;
    case Ev::MouseWheel:
      if (IsMultiLine() && !(event.flags & (Ev::ModifierCommand | Ev::ModifierOption | Ev::ModifierShift)))
        return VScrollBar->SendEvent(event);
      break;
    case Ev::KeyDown:
      if (int used = KeyDown(event)) return used;
      break;
    case Ev::KeyUp:
      if (int used = KeyUp(event)) return used;
      break;
    case Ev::Character:
      if (!IsReadOnly() && Text.GetLength() < MaxLength && event.character >= 0x20 &&
          CharFilter->IsGoodCharacter(event.character))
        InsertCharacter(event.character);
      return 1;
    case Ev::FocusGained:
      StartBlink();
      break;
    case Ev::FocusLost:
      CaretShown = 0;
      mSelecting = false;
      Invalidate();
      ZTimer::Stop();
      break;
    default:
      break;
  }
  return ZControl::Event(event);
}

// --- Clipboard and menu

void ZEdit::CopySelection() {
  int first = 0, last = 0;
  GetSelection(first, last);
  if (SelectionEnd < 0 || first < 0 || last < first) return;
  try {
    ZClipboard::Set(Text.GetSubString(first, last - first + 1));
  } catch (const ZException& e) {
    ZShowError(*this, ZContent(e.GetMessage()), ZStringT<60>());
  }
}

void ZEdit::PasteSelection() {
  ZStringT<60> pasted;
  try {
    pasted = ZClipboard::Get();
  } catch (const ZException& e) {
    ZShowError(*this, ZContent(e.GetMessage()), ZStringT<60>());
    return;
  }
  if (pasted.GetLength() > MaxPasteLength) pasted.Delete(MaxPasteLength, pasted.GetLength() - MaxPasteLength);
  DeleteSelection();
  if (Text.GetLength() >= MaxLength) return;
  if (!IsMultiLine())
    for (ZChar c = 1; c < 0x20; ++c) pasted.ReplaceAll(c, u' ');
  pasted.CutOffInsideT(ZStringT<60>::CutOffClassificators::Filter(*CharFilter));
  const int room = MaxLength - Text.GetLength();
  if (pasted.GetLength() > room) pasted.Delete(room, pasted.GetLength() - room);
  const int at = std::min(Caret, Text.GetLength());
  Text.Replace(at, 0, pasted);
  SetTextCursorPos(at + pasted.GetLength());
  SelectionStart = Caret;
  ActualiseLineList();
  EnsureTextCursorVisible();
  Invalidate();
  ExecuteOnChange();
}

void ZEdit::ShowContextMenu() {
  delete ContextMenu;
  ContextMenu = nullptr;
  auto* menu = new ZMenu(*this, ZStringT<60>());
  ContextMenu = menu;
  const bool clipboard = (Flags & ClipboardEnabled) != 0;
  int first = 0, last = 0;
  GetSelection(first, last);
  const bool selection = SelectionEnd >= 0 && first >= 0 && last >= first;
  const auto add = [&](const char* text, ZStdIcon::Enum icon, long long id, bool enabled) {
    auto* row = new ZMenuItem(ZStringT<60>(text), icon, id, 0);
    row->Enabled = uint8(enabled);
    menu->AddItem(row);
  };
  add("Copy", ZStdIcon::clipboardcopy, 0, clipboard && selection);
  if (!IsReadOnly()) {
    add("Paste", ZStdIcon::clipboardpaste, 1, clipboard);
    add("Cut", ZStdIcon::delete_, 2, selection);
    add("Clear", ZStdIcon::eraser, 3, !Text.IsEmpty());
  }
  add("Select all", ZStdIcon::selector, 4, true);
  menu->OnClose.Add(this, &ZEdit::OnEditMenu);
  menu->ShowModal();
}

void ZEdit::OnEditMenu(ZOnNotifyParams&) {
  if (!ContextMenu) return;
  switch (ContextMenu->Result) {
    case 0: CopySelection(); break;
    case 1: PasteSelection(); break;
    case 2:
      CopySelection();
      DeleteSelection();
      ClearSelection();
      Invalidate();
      ExecuteOnChange();
      break;
    case 3:
      SetText(ZStringT<60>());
      Invalidate();
      ExecuteOnChange();
      break;
    case 4: SetSelection(0, INT_MAX); break;
    default: break;
  }
}

// --- The on-screen keyboard window

void ZEdit::OnShowKeyboard(ZOnClickParams&) {
  if (!Module) return;
  KeyboardEdit = nullptr;
  delete Keyboard;
  Keyboard = nullptr;
  auto* keyboard = new ZKeyboardControl(Module->GetRootControl(), ZStringT<60>("Keyboard"), CharFilter,
                                        char(IsMultiLine()));
  Keyboard = keyboard;
  keyboard->ControlType = ZControlType::Window;
  // The window keeps its place only: a text restored from an earlier
  // opening would replace the line's own on close.
  keyboard->SaveSubControlState = false;
  auto* edit = new ZEdit(*keyboard, ZStringT<60>("Edit"), Text, 0);
  edit->SetFont(ZStdFont::Large1);
  CloneEditState(*edit);
  edit->LayoutRatio.y = IsMultiLine() ? 100 : 0;
  keyboard->EditPlace->Add(*edit);
  keyboard->BoundEdit = edit;
  KeyboardEdit = edit;
  auto* close = new ZButton(*keyboard, ZStringT<60>("Close"), ZButton::Preset::Close);
  close->TabStop = false;
  keyboard->ButtonPlace->Add(*close);
  keyboard->MakeWindow(this, ZStringT<60>("Keyboard"), 1, ZVector2DT<int>(0, 0), ZVector2DT<int>(1, 1), 0);
  keyboard->SetCaptionType(ZCaptionType::None);
  keyboard->FirstInitialize();
  keyboard->PlaceWindowOverControl(*this, 0);
  keyboard->OnClose.Add(this, &ZEdit::OnShowKeyboardClose);
  edit->SetFocus();
  keyboard->ShowModal();
}

void ZEdit::OnShowKeyboardClose(ZOnNotifyParams&) {
  if (KeyboardEdit) KeyboardEdit->CloneEditState(*this);
  ExecuteOnChange();
  OnEnter.Execute(ZEventProcessor::Global, ZOnNotifyParams(this));
}

// --- Help

void ZEdit::GetHelpInfo(ZXmlItem& item) {
  ZControl::GetHelpInfo(item);
  item.SetAttribute(HelpInfoControlName, ZVariant(ZStringT<60>("Edit")));
  item.SetAttribute(HelpInfoControlAttribute,
                    ZVariant(ZStringT<60>("Edit control provides a standard way to specify any kind of text or "
                                          "numeric string. It can have a limited length or a limited set of allowed "
                                          "characters.")));
  static const char* const kItems[] = {
      "<control>Shift+arrows/Home/End</control> modifies selection.",
      "<control>Ctrl+C</control> copies the selected text to the system clipboard.",
      "<control>Ctrl+V</control> pastes text from the system clipboard replacing the selected text or inserting it "
      "at the current cursor position.",
      "<control>Ctrl+A</control> selects the whole text.",
      "<control>Ctrl+Tab</control> inserts a tabulation character. This combination is provided because the Tab key "
      "alone moves the keyboard focus to the next control."};
  for (const char* text : kItems) {
    auto* child = new ZXmlItem(ZStringT<60>(HelpInfoControlItemElement));
    child->Value = ZVariant(ZStringT<60>(text));
    item.AddChild(child);
  }
}

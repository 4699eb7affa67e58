// The on-screen keyboard: its key groups, automatic capitals and the events
// each key sends to the bound edit.
#include "gui/controls/ZKeyboardControl.h"

#include <algorithm>

#include "gui/ZLayout.h"
#include "gui/ZLayoutClient.h"
#include "gui/ZSpacer.h"
#include "gui/controls/ZButton.h"
#include "gui/controls/ZControlGlyphs.h"
#include "gui/controls/ZEdit.h"
#include "gui/controls/ZPanel.h"

namespace {

constexpr int32 ZKeyboardCodeTag = 0;

ZContainer* ZKeyboardBlock(ZControl& parent, const char* id, int ratioX) {
  auto* block = new ZContainer(parent, ZStringT<60>(id));
  block->LayoutRatio.x = ratioX;
  new ZLayoutVertical(*block);
  return block;
}

void ZKeyboardSpacer(ZControl& parent, ZLayout& layout) {
  auto* spacer = new ZSpacer(parent, ZStringT<60>());
  spacer->ControlType = ZControlType::Empty;
  spacer->TabStop = false;
  spacer->MinClientSize = ZVector2DT<int>(8, 8);
  spacer->LayoutRatio = ZVector2DT<int>(0, 0);
  layout.Add(*spacer);
}

}  // namespace

ZKeyboardControl::ZKeyboardControl(ZControl& parent, const ZStringT<60>& id, ZCharFilter::Interface* filter,
                                   char multiLine)
    : ZControl(parent, id) {
  ControlType = ZControlType::Empty;
  ZLayout* keys = nullptr;
  if (multiLine) {
    ButtonPlace = new ZLayoutBottom(*this);
    keys = new ZLayoutBottom(*this);
    EditPlace = new ZLayoutHorizontal(*this);
  } else {
    EditPlace = new ZLayoutTop(*this);
    ButtonPlace = new ZLayoutBottom(*this);
    keys = new ZLayoutHorizontal(*this);
  }
  ZControlGlyphs::Load(ZControlGlyphs::KeyboardControlEnter, EnterIcon);
  ZControlGlyphs::Load(ZControlGlyphs::KeyboardControlBackspace, BackspaceIcon);

  const uint8 mask = filter ? filter->GetCharacterMask() : uint8(0x17);
  const bool letters = (mask & 1) || (mask & 8);
  if (letters) {
    ZContainer* block = ZKeyboardBlock(*this, "Letters", 10);
    keys->Add(*block);
    CreateButtonLine(*block, "QWERTYUIOP", filter, 0, 0);
    CreateButtonLine(*block, "ASDFGHJKL", filter, 10, 10);
    CreateButtonLine(*block, "ZXCVBNM", filter, 20, 30);
    auto* holder = new ZContainer(*block, ZStringT<60>("SpacebarContainer"));
    new ZLayoutOccupyBorder(*holder, 30, 0, 40, 0);
    block->Layouts[block->Layouts.GetCount() - 1]->Add(*holder);
    auto* space = new ZButton(*holder, ZStringT<60>("Spacebar"), ZContent(ZStringT<60>()));
    space->TabStop = false;
    space->Tags.SetReference(ZKeyboardCodeTag, reinterpret_cast<void*>(intptr_t(u' ')));
    space->OnButtonClick.Add(this, &ZKeyboardControl::OnPressCharacter);
    holder->SetClientLayout(space);
    ZKeyboardSpacer(*this, *keys);
  }
  if (mask & 2) {
    ZContainer* block = ZKeyboardBlock(*this, "Numbers", 3);
    keys->Add(*block);
    for (const char* row : {"789", "456", "123", ".0-"}) CreateButtonLine(*block, row, filter, 0, 0);
    if (!letters) block->MinClientSize.x = 150;
  }
  if (mask & 0x10) {
    // A filter that takes symbols too (free text, formulas) gets the
    // operators, brackets and the argument comma of an expression.
    ZKeyboardSpacer(*this, *keys);
    ZContainer* block = ZKeyboardBlock(*this, "Operators", 2);
    keys->Add(*block);
    for (const char* row : {"()", "*/", "+^", ","}) CreateButtonLine(*block, row, filter, 0, 0);
  }
  ZKeyboardSpacer(*this, *keys);
  ZContainer* special = ZKeyboardBlock(*this, "SpecKeys2", 0);
  keys->Add(*special);
  ZLayout& column = *special->Layouts[0];
  AddKey(*special, column, ZStringT<60>("BackSpace"), ZContent(BackspaceIcon, ZStdColor::Shape), 8, false);
  AddKey(*special, column, ZStringT<60>("Delete"), ZContent("Del"), 127, false);
  if (multiLine) {
    AddKey(*special, column, ZStringT<60>("Tab"), ZContent("Tab"), 9, false);
    AddKey(*special, column, ZStringT<60>("Enter"),
           ZContent(ZStringT<60>("Enter"), EnterIcon, ZStdColor::Shape, ZSide::Right), 13, false);
  }
}

// The keys show the two icons: they go first.
ZKeyboardControl::~ZKeyboardControl() { DestroyControls(0); }

ZControl* ZKeyboardControl::AddKey(ZControl& parent, ZLayout& layout, const ZStringT<60>& id, const ZContent& content,
                                   int code, bool character) {
  auto* key = new ZButton(parent, id, content);
  key->TabStop = false;
  key->Tags.SetReference(ZKeyboardCodeTag, reinterpret_cast<void*>(intptr_t(code)));
  key->OnButtonClick.Add(this, character ? &ZKeyboardControl::OnPressCharacter : &ZKeyboardControl::OnPressKey);
  layout.Add(*key);
  return key;
}

void ZKeyboardControl::CreateButtonLine(ZControl& parent, const char* characters, ZCharFilter::Interface* filter,
                                        int leftIndent, int rightIndent) {
  auto* line = new ZContainer(parent, ZStringT<60>("ButtonLine"));
  line->ControlType = ZControlType::Empty;
  line->TabStop = false;
  line->UseParentHelp = true;
  if (parent.Layouts.GetCount() > 0) parent.Layouts[parent.Layouts.GetCount() - 1]->Add(*line);
  new ZLayoutOccupyBorder(*line, leftIndent, 0, rightIndent, 0);
  auto* row = new ZLayoutHorizontal(*line);
  for (const char* c = characters; *c; ++c) {
    const char text[2] = {*c, 0};
    ZControl* key = AddKey(*line, *row, ZStringT<60>(), ZContent(text), *c, true);
    key->SetFont(ZStdFont::Large2);
    if (filter && !filter->IsGoodCharacter(ZChar(*c))) key->Enabled = false;
  }
}

int ZKeyboardControl::GetKeyCode(const ZControl& key) {
  return int(reinterpret_cast<intptr_t>(key.Tags.Get(ZKeyboardCodeTag)));
}

ZSystemEventParams ZKeyboardControl::CurrentInput(int32 type) const {
  ZSystemEventParams event;
  event.type = type;
  event.control = BoundEdit->Window;
  ZWindowSystem* system = GetWindowSystem();
  if (system && BoundEdit->Window && BoundEdit->Window->HasSystemWindow)
    event.position = system->GetWindowMouseCursorPos(*BoundEdit->Window);
  event.flags = uint8(BoundEdit->GetButtons());
  return event;
}

void ZKeyboardControl::OnPressCharacter(ZOnClickParams& params) {
  if (!params.Control || !BoundEdit) return;
  ZChar c = ZChar(GetKeyCode(*params.Control));
  // The first letter of the text and of each sentence is a capital.
  const ZStringT<60>& text = BoundEdit->GetText();
  int at = BoundEdit->GetTextCursorPos();
  if (BoundEdit->HasSelection()) {
    int first = 0, last = 0;
    BoundEdit->GetSelection(first, last);
    if (first >= 0) at = first;
  }
  for (int i = std::min(at, text.GetLength()) - 1; i >= 0; --i) {
    const ZChar before = text[i];
    const bool letter = (before >= u'a' && before <= u'z') || (before >= u'A' && before <= u'Z');
    if (letter || (before >= u'0' && before <= u'9')) {
      if (c >= u'A' && c <= u'Z') c = ZChar(c + 32);
      break;
    }
    if (before == u'.' || before == u'!' || before == u'?') break;
  }
  ZSystemEventParams event = CurrentInput(ZSystemEventParams::Character);
  event.character = c;
  BoundEdit->Event(event);
}

void ZKeyboardControl::OnPressKey(ZOnClickParams& params) {
  if (!params.Control || !BoundEdit) return;
  const int code = GetKeyCode(*params.Control);
  ZSystemEventParams event = CurrentInput(ZSystemEventParams::KeyDown);
  event.key = code;
  // Tab with the command modifier: the edit inserts it instead of moving on.
  if (code == ZSystemEventParams::KeyTab) event.flags |= ZSystemEventParams::ModifierCommand;
  BoundEdit->Event(event);
  event.type = ZSystemEventParams::KeyUp;
  BoundEdit->Event(event);
}

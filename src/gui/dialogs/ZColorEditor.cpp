// The colour editor's field, the editor panel and the select button's
// "Select a color" window.
#include "gui/dialogs/ZColorEditor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/ZRand.h"
#include "data/ZXmlItem.h"
#include "graphics/ZDrawer.h"
#include "gui/ZCaptionButton.h"
#include "gui/ZControlContent.h"
#include "gui/ZLayout.h"
#include "gui/ZLayoutClient.h"
#include "gui/ZLayoutGrid.h"
#include "gui/ZSpacer.h"
#include "gui/controls/ZEdit.h"
#include "gui/controls/ZValueControls.h"

namespace {

constexpr uint8 ZColorEditorTextFlags = ZContentData::DefaultTextFlags | ZContentData::OneLine;

ZContent ZColorEditorText(const char* text) { return ZContent(ZStringT<60>(text), ZColorEditorTextFlags); }

// One byte of the global generator: bits 16 to 23 of its new state.
uint8 ZColorEditorRandomByte() { return uint8(ZRandT<ZRandBase, unsigned int>::Next()); }

// A pixel stored as one word rather than channel by channel, which keeps
// the refills close to the speed of a fill.
inline void ZColorEditorStore(ZColor* pixel, const ZColor& c) {
  // The copy goes through a four-byte word, so ZColor has to stay exactly four bytes long; memcpy
  // avoids reading the colour through a pointer of another type.
  uint32 word = 0;
  std::memcpy(&word, &c, sizeof word);
  std::memcpy(static_cast<void*>(pixel), &word, sizeof word);
}

ZColor ZColorEditorHSV(int h, int s, int v) {
  ZColor c(0, 0, 0, 255);
  c.SetHSV(uint8(h), uint8(s), uint8(v));
  return c;
}

}  // namespace

// --- Field

ZColorEditorField::ZColorEditorField(ZControl& parent, const ZStringT<60>& id) : ZControl(parent, id) {
  ControlType = ZControlType::NoBackground;
  TabStop = false;
  // Both bitmaps need their size before the fills, which write straight into the pixel memory. The
  // code's 255 - r arithmetic fits a FieldSize of 256, one row or column per byte value.
  FieldBitmap.Create(ZVector2DT<int>(FieldSize, FieldSize));
  SelectorBitmap.Create(ZVector2DT<int>(StripWidth, FieldSize));
  FillSelectorBitmap();
  FillFieldBitmap();
}

// Returns the component the strip controls, not necessarily the one called Value; any mode other
// than saturation or value counts as hue.
uint8 ZColorEditorField::GetFixedValue() const {
  return Fixed == FixedSaturation ? Saturation : Fixed == FixedValue ? Value : Hue;
}

// Holds the fixed component and spreads the other two over the axes, with 255 in the top row. In
// hue mode the pixel at r = 0, x = 255 has saturation and value 255, while the bottom row has
// value 0 and is black.
void ZColorEditorField::FillFieldBitmap() {
  ZColor* pixels = FieldBitmap.GetPixels();
  for (int r = 0; r < FieldSize; ++r) {
    const int y = 255 - r;
    ZColor* row = pixels + r * FieldSize;
    for (int x = 0; x < FieldSize; ++x) {
      ZColor c(0, 0, 0, 255);
      if (Fixed == FixedSaturation)
        c.SetHSV(uint8(x), Saturation, uint8(y));
      else if (Fixed == FixedValue)
        c.SetHSV(uint8(x), uint8(y), Value);
      else
        c.SetHSV(Hue, uint8(x), uint8(y));
      ZColorEditorStore(row + x, c);
    }
  }
  // The pixels were written through a raw pointer, so the bitmap has to be told that they changed.
  FieldBitmap.SetChanged();
}

// Each row has one colour, with 255 at the top. The saturation and value strips depend on the
// other two components and must be refilled when those move; the hue strip uses full saturation
// and value, so it stays readable for dark or grey colours.
void ZColorEditorField::FillSelectorBitmap() {
  ZColor* pixels = SelectorBitmap.GetPixels();
  for (int r = 0; r < FieldSize; ++r) {
    const int j = 255 - r;
    ZColor c(0, 0, 0, 255);
    if (Fixed == FixedSaturation)
      c.SetHSV(Hue, uint8(j), Value);
    else if (Fixed == FixedValue)
      c.SetHSV(Hue, Saturation, uint8(j));
    else
      c.SetHSV(uint8(j), 255, 255);
    ZColor* row = pixels + r * StripWidth;
    for (int x = 0; x < StripWidth; ++x) ZColorEditorStore(row + x, c);
  }
  SelectorBitmap.SetChanged();
}

// The second 16 is a margin right of the strip, which leaves room for the right-hand position mark
// drawn by Paint.
void ZColorEditorField::GetMinimalClientAreaSize(int& x, int& y) {
  x = FieldSize + 16 + StripWidth + 16;
  y = FieldSize;
}

void ZColorEditorField::Paint(ZDrawer& drawer) {
  const int left = ClientRect.left, top = ClientRect.top;
  drawer.BitBlt(ClientRect, FieldBitmap, ZVector2DT<int>(0, 0), 255, ZColorOp::Copy);

  // These start values are the axes of hue mode; the other modes replace them. They must match the
  // axes in FillFieldBitmap and Event, or the marker would stand on a different colour from the
  // chosen one.
  int x = Saturation, y = Value;
  if (Fixed == FixedSaturation) {
    x = Hue;
  } else if (Fixed == FixedValue) {
    x = Hue;
    y = Saturation;
  }
  // The colour is read from the bitmap, so the field must have been refilled since the last change
  // of mode or fixed component.
  const ZColor under = FieldBitmap.At(x, 255 - y);
  // Weighted brightness in 16-bit fixed point: the weights add up to 65535 and the limit is 128 *
  // 65536. Grey 128 gives 8388480 and counts as dark, grey 129 as light; the marker takes the
  // opposite shade to stay visible.
  const bool light = under.R * 19595 + under.G * 38469 + under.B * 7471 >= 8388608;
  const ZColor marker = light ? ZColor(0, 0, 0, under.A) : ZColor(255, 255, 255, under.A);
  drawer.Circle(ZVector2DT<int>(left + x, top + 255 - y), 4, marker, ZColorOp::AlphaBlend);

  const int stripLeft = left + FieldBitmap.GetWidth() + 16;
  drawer.BitBlt(ZRectT<int>(stripLeft, top, ClientRect.right, ClientRect.bottom), SelectorBitmap,
                ZVector2DT<int>(0, 0), 255, ZColorOp::Copy);
  // The mark runs opposite to the value: 255 lies on the top row and 0 lies 255 rows below it.
  const int t = top + 255 - GetFixedValue();
  ZLineParams line;
  line.Color = drawer.GetColor(ZStdColor::Shape);
  // The mark offsets are fixed numbers, unlike stripLeft. With a 256 wide field the strip starts
  // at 272, just after the first mark, and the second mark fits a strip 24 wide; changing either
  // width means changing these too.
  drawer.Line(ZVector2DT<int>(left + 264, t), ZVector2DT<int>(left + 271, t), line);
  drawer.Line(ZVector2DT<int>(left + 296, t), ZVector2DT<int>(left + 304, t), line);
}

int ZColorEditorField::Event(const ZSystemEventParams& event) {
  if (event.type != ZSystemEventParams::LeftButtonDown && event.type != ZSystemEventParams::MouseMove)
    return ZControl::Event(event);
  // A move without the button held changes nothing but still counts as handled.
  if (!LeftPressed) return 1;
  const ZVector2DT<int> at = event.position - TotalPos;
  // Clamping lets a drag past the edge stay at the end value. Without it, y = -1 would give 256,
  // which wraps to 0 in a byte and jumps from the brightest to the darkest end.
  const uint8 a = uint8(255 - std::clamp(at.y, 0, 255));
  // The side is decided anew for each event, so a drag may cross from field to strip. Positions
  // 256 to 263 still belong to the field and clamp to 255.
  if (at.x > 263) {
    if (Fixed == FixedSaturation)
      Saturation = a;
    else if (Fixed == FixedValue)
      Value = a;
    else
      Hue = a;
    // Only the field depends on the fixed component, so the strip bitmap can stay. Moving in the
    // field is the reverse case and refills the strip alone.
    FillFieldBitmap();
  } else {
    const uint8 x = uint8(std::clamp(at.x, 0, 255));
    if (Fixed == FixedHue) {
      Saturation = x;
      Value = a;
    } else if (Fixed == FixedSaturation) {
      Hue = x;
      Value = a;
    } else {
      Hue = x;
      Saturation = a;
    }
    FillSelectorBitmap();
  }
  Invalidate();
  // Listeners read Hue, Saturation and Value from this object, so all must be set before the
  // notification.
  ExecuteOnChange();
  return 1;
}

// --- Editor

ZColorEditor::ZColorEditor(ZControl& parent, const ZStringT<60>& id, const ZColorStorage& color)
    : ZPanel(parent, id, 1), Color(ZColorStorage::TakeOver(color, ZColor(255, 255, 255, 255))) {
  // The trackers made below keep pointers into this array, so limits and start values are set
  // first. The channels start at 255; SetColorEdited is what brings them in line with a colour.
  for (ChannelValue& value : Values) {
    value.Min = 0;
    value.Max = 255;
    value.OnRangeChanged();
    value.Inc = 1;
    value.MaxInc = 10;
    value.Default = 128;
    value.Storage.Write(255);
    value.SetId(ZStringT<4>("value"));
  }
  TabStop = false;
  // While this is false, LoadState stops after the base class part and restores neither the colour
  // nor the mode.
  SaveSubControlState = false;
  CaptionFlags = uint8(CaptionFlags & ~8);

  const struct {
    const char* Name;
    const char* Text;
    const char* Help;
    void (ZColorEditor::*Handler)(ZOnItemParams<ZCaptionButton*>&);
  } randoms[] = {
      {"Random", "Random",
       "<name><img icon=randomize> Random</name> button generates a random color, it does not change the alpha "
       "channel.",
       &ZColorEditor::OnRandomize},
      {"RandomizeWithAlpha", "Random with alpha",
       "<name><img icon=randomize> Random</name> button generates a random color, it modifies alpha channel as well "
       "as all color components.",
       &ZColorEditor::OnRandomizeWithAlpha},
  };
  for (const auto& r : randoms) {
    auto* button = new ZCaptionButton(ZStringT<60>(r.Name), ZColorEditorText(r.Text), 0, ZTypeStorage<char, char>(0, 0));
    button->HelpText = ZStringT<60>(r.Help);
    button->Flags = uint16(button->Flags | ZCaptionButton::GapAfter);
    button->OnClick.Add(this, r.Handler);
    AddUserCaptionButton(button);
  }

  PresetManager.Initialize(*this, ZStringT<60>("zcolor"), nullptr, ZStringT<60>());
  PresetManager.CreateCaptionButton(*this, 1, false, true, true);
  PresetManager.CreateCaptionButtonsCopyPaste(*this);
  PresetManager.OnChange.AddAvoidDuplicates(static_cast<ZControl*>(this), &ZControl::OnChangeForward);

  // Every palette button shares one handler, which finds the colour through the clicked control,
  // so a new button needs no code of its own.
  const auto paletteButton = [this](const ZColor& colour) {
    auto* button = new ZColorButton(*this, ZStringT<60>(), ZColorStorage(colour, 1));
    button->MinClientSize.y = 32;
    button->SetShowBackground(0);
    button->OnButtonClick.Add(this, &ZColorEditor::OnColorButton);
    return button;
  };
  auto* greys = new ZLayoutTop(*this);
  for (int level : {0, 31, 63, 95, 127, 159, 191, 223, 255})
    greys->Add(*paletteButton(ZColor(uint8(level), uint8(level), uint8(level), 255)));

  // The 21 columns are ten hues at saturation 255, a spacer and ten hues at 127; each brightness
  // value fills one row. Changing the number of hues means changing the column count as well.
  auto* hues = new ZLayoutGrid(*this, 21, 0);
  for (int value : {255, 191, 127, 63}) {
    for (int saturation : {255, 127}) {
      // The hues are tenths of 255 rounded down: the fourth is 76, from 76.5.
      for (int hue : {0, 25, 51, 76, 102, 127, 153, 178, 204, 229})
        hues->Add(*paletteButton(ZColorEditorHSV(hue, saturation, value)));
      if (saturation == 255) {
        auto* spacer = new ZSpacer(*this, ZStringT<60>());
        spacer->ControlType = ZControlType::Empty;
        spacer->MinClientSize = ZVector2DT<int>(20, 1);
        spacer->LayoutRatio = ZVector2DT<int>(0, 0);
        hues->Add(*spacer);
      }
    }
  }

  new ZLayoutOccupyBorder(*this, 0, 10, 0, 0);

  // The field must exist before the channel loop, which reads its mode to decide which box starts
  // checked.
  Field = new ZColorEditorField(*this, ZStringT<60>("field"));
  Field->OnChange.Add(this, &ZColorEditor::OnEditorChange);
  (new ZLayoutLeft(*this))->Add(*Field);

  auto* grid = new ZLayoutGrid(*this, 2, 0);
  // The names follow the channel numbering, since the same index picks the entry in Values. They
  // also serve as the ids of the trackers.
  const char* const names[ChannelCount] = {"Red", "Green", "Blue", "Alpha", "Hue", "Saturation", "Value"};
  for (int channel = 0; channel < ChannelCount; ++channel) {
    const ZStringT<60> name(names[channel]);
    ZStringT<60> labelId(name);
    labelId << ZStringT<60>("Label");
    if (channel < Hue) {
      grid->Add(*new ZLabel(*this, labelId, ZColorEditorText(names[channel])));
    } else {
      // Hue, saturation and value become 0, 1 and 2. ApplyFixed stores this index in the field's
      // Fixed, so the mode constants must keep the same numbering.
      const int index = channel - Hue;
      auto* box = new ZCheckBox(*this, labelId, ZColorEditorText(names[channel]),
                                ZTypeStorage<char, char>(char(index == Field->Fixed ? 1 : 0), 1));
      Modes.Add(*box);
      box->OnChange.Add(this, &ZColorEditor::OnFixedChange);
      // The tag carries the index itself in pointer form, not an address; ApplyFixed casts it back
      // and nothing may dereference it.
      box->Tags.SetReference(0, reinterpret_cast<void*>(intptr_t(index)));
      box->LayoutRatio.x = 0;
      ModeBoxes[index] = box;
      grid->Add(*box);
    }
    auto* tracker = new ZTracker(*this, name, &Values[channel], 0, nullptr, 0);
    tracker->MinClientSize.x = 64;
    tracker->UseParentHelp = true;
    // Alpha lies below Hue in the numbering and so goes with the red, green and blue handler; the
    // other handler rebuilds the colour from hue, saturation and value.
    tracker->OnChange.Add(this, channel < Hue ? &ZColorEditor::OnTrackerChange : &ZColorEditor::OnHSVTrackerChange);
    Trackers.Add(tracker);
    grid->Add(*tracker);
  }
  Hex = new ZEdit(*this, ZStringT<60>("hex"), ZStringT<60>(), 1);
  CreateLabelForControl<ZLabel>(ZColorEditorText("Hex"), *Hex);
  Hex->OnEnter.Add(this, &ZColorEditor::OnHexChange);

  new ZLayoutOccupyBorder(*this, 10, 10, 10, 10);

  auto* swatches = new ZLayoutHorizontal(*this);
  swatches->ExtraSpace = -32767;
  ColorBox = new ZColorBox(*this, ZStringT<60>("ColorBox"));
  ColorBox->Color = Color.Get();
  ColorBoxPrevious = new ZColorBox(*this, ZStringT<60>("ColorBoxPrevious"));
  ColorBoxPrevious->Color = Color.Get();
  ColorBoxPrevious->Options = uint8(ColorBoxPrevious->Options | ZColorBox::LinkCursor);
  ColorBoxPrevious->OnClick.Add(this, &ZColorEditor::OnSelectPreviousColor);
  swatches->Add(*ColorBox);
  swatches->Add(*ColorBoxPrevious);
}

ZColorEditor::~ZColorEditor() = default;

// The channels, not Color, are the source of the editor's current colour for saving, presets and
// the select button's result.
ZColor ZColorEditor::GetChannelColor() const {
  return ZColor(uint8(Values[Red].GetValue()), uint8(Values[Green].GetValue()), uint8(Values[Blue].GetValue()),
                uint8(Values[Alpha].GetValue()));
}

// The storage is marked changed even when the value is equal, but written only when it differs.
void ZColorEditor::SetChannel(int channel, int value) {
  ChannelValue& v = Values[channel];
  v.Storage.SetChanged();
  if (v.GetValue() != value) v.Storage.Write(value);
}

// Starts from the channels, then takes from the colour only what it defines: black has no hue or
// saturation, and grey has no hue. For grey 128 the value becomes 128 and the saturation 0, while
// the hue stays, so the field does not jump to another hue.
void ZColorEditor::UpdateField(const ZColor& colour) {
  Field->Hue = uint8(Values[Hue].GetValue());
  Field->Saturation = uint8(Values[Saturation].GetValue());
  Field->Value = uint8(Values[Value].GetValue());
  uint8 h = 0, s = 0, v = 0;
  colour.GetHSV(h, s, v);
  Field->Value = v;
  if (v != 0) {
    Field->Saturation = s;
    if (s != 0) Field->Hue = h;
  }
  Field->FillFieldBitmap();
  Field->FillSelectorBitmap();
  Field->Invalidate();
}

// Brings channels, trackers, field, hex text and swatches to one colour without calling OnChange;
// EditAndNotify adds that. The channels come first because the trackers and UpdateField read them.
void ZColorEditor::SetColorEdited(const ZColorStorage& color, char updateField, char setPrevious) {
  Color.Assign(color);
  Color.SetChanged();
  const ZColor c = Color.Get();
  SetChannel(Red, c.R);
  SetChannel(Green, c.G);
  SetChannel(Blue, c.B);
  SetChannel(Alpha, c.A);
  uint8 h = 0, s = 0, v = 0;
  c.GetHSV(h, s, v);
  SetChannel(Value, v);
  // Hue and saturation the colour cannot define keep their old channel values, so darkening to
  // black and brightening again does not lose them.
  if (v != 0) {
    SetChannel(Saturation, s);
    if (s != 0) SetChannel(Hue, h);
  }
  for (int i = 0; i < Trackers.GetCount(); ++i) Trackers[i]->Actualise();
  // Edits made in the field itself pass 0 here: converting the rounded colour back to hue,
  // saturation and value could shift the marker under the mouse.
  if (updateField) UpdateField(c);
  Hex->SetText(c.GetString());
  ColorBox->Color = c;
  ColorBox->Invalidate();
  if (setPrevious) {
    ColorBoxPrevious->Color = c;
    ColorBoxPrevious->Invalidate();
  }
  Invalidate();
}

void ZColorEditor::EditAndNotify(const ZColor& colour, char updateField) {
  SetColorEdited(ZColorStorage(colour, 1), updateField, 0);
  ExecuteOnChange();
}

void ZColorEditor::OnRandomize(ZOnItemParams<ZCaptionButton*>&) {
  // Separate variables fix the order of the draws; as constructor arguments the calls could run in
  // any order.
  const uint8 r = ZColorEditorRandomByte(), g = ZColorEditorRandomByte(), b = ZColorEditorRandomByte();
  // The fourth byte is dropped, so both random buttons advance the generator by four steps per
  // click.
  ZColorEditorRandomByte();
  EditAndNotify(ZColor(r, g, b, uint8(Values[Alpha].GetValue())), 1);
}

void ZColorEditor::OnRandomizeWithAlpha(ZOnItemParams<ZCaptionButton*>&) {
  const uint8 r = ZColorEditorRandomByte(), g = ZColorEditorRandomByte(), b = ZColorEditorRandomByte();
  const uint8 a = ZColorEditorRandomByte();
  EditAndNotify(ZColor(r, g, b, a), 1);
}

void ZColorEditor::OnColorButton(ZOnClickParams& params) {
  // Clicks from anything but a colour button are ignored. The button's whole colour is taken,
  // alpha included.
  auto* button = dynamic_cast<ZColorButton*>(params.Control);
  if (button) EditAndNotify(button->GetColor(), 1);
}

void ZColorEditor::OnEditorChange(ZOnNotifyParams&) {
  // The channels are set before the colour is applied, because SetColorEdited cannot recover hue
  // or saturation from black or grey. A hue picked at value 0 survives only through these writes.
  SetChannel(Hue, Field->Hue);
  SetChannel(Saturation, Field->Saturation);
  SetChannel(Value, Field->Value);
  ZColor c(255, 255, 255, 255);
  c.SetHSV(Field->Hue, Field->Saturation, Field->Value);
  // The field has no alpha of its own, so the current channel supplies it after the conversion.
  c.A = uint8(Values[Alpha].GetValue());
  EditAndNotify(c, 0);
}

void ZColorEditor::OnTrackerChange(ZOnNotifyParams&) { EditAndNotify(GetChannelColor(), 1); }

// With value 0 the result is black whatever the hue tracker says; SetColorEdited then leaves the
// hue channel as it is, so the tracker does not spring back.
void ZColorEditor::OnHSVTrackerChange(ZOnNotifyParams&) {
  ZColor c = GetChannelColor();
  c.SetHSV(uint8(Values[Hue].GetValue()), uint8(Values[Saturation].GetValue()), uint8(Values[Value].GetValue()));
  EditAndNotify(c, 1);
}

void ZColorEditor::OnHexChange(ZOnNotifyParams&) {
  ZColor c;
  // Whatever the parser made of the text is applied, and SetColorEdited then rewrites the box in
  // the form GetString gives.
  c.ParseString(Hex->GetText());
  EditAndNotify(c, 1);
}

// The previous swatch is not changed by this, so it can be clicked again after further edits.
void ZColorEditor::OnSelectPreviousColor(ZOnClickParams&) { EditAndNotify(ColorBoxPrevious->Color, 1); }

// Without a checked box the mode stays as it was. Both bitmaps are refilled because the mode
// decides the axes of one and the meaning of the other.
void ZColorEditor::ApplyFixed(ZCheckBox* checked) {
  if (checked) Field->Fixed = int(intptr_t(checked->Tags.Get(0)));
  Field->FillFieldBitmap();
  Field->FillSelectorBitmap();
  Field->Invalidate();
}

void ZColorEditor::OnFixedChange(ZOnNotifyParams&) { ApplyFixed(Modes.Checked); }

void ZColorEditor::LoadDefinition(ZXmlItem& item) {
  ZControl::LoadDefinition(item);
  if (!item.HasAttribute("color")) return;
  ZColor c;
  // GetAttribute names no attribute here, so it relies on the HasAttribute test just above; keep
  // the two together.
  c.ParseString(item.GetAttribute().GetString());
  // A colour from the definition also becomes the previous colour, and no listener is notified.
  SetColorEdited(ZColorStorage(c, 1), 1, 1);
}

void ZColorEditor::GetMinimalClientAreaSize(int& x, int& y) {
  // Without a window style the 32 is taken unscaled.
  ZStyle* style = GetWindowStyle();
  x = style ? style->ConvertStandardX(32) : 32;
  y = style ? style->ConvertStandardY(32) : 32;
}

bool ZColorEditor::SaveState(ZXmlItem& item) {
  ZControl::SaveState(item);
  item.SetAttribute("color", ZVariant(GetChannelColor().GetString()));
  return true;
}

void ZColorEditor::LoadState(ZXmlItem& item) {
  ZControl::LoadState(item);
  if (!SaveSubControlState) return;
  ZColor c;
  // The current colour is the fallback, so a state without the attribute leaves the colour as it
  // is.
  c.ParseString(item.GetAttribute(ZStringAndHashT<24>("color"), GetChannelColor().GetString()));
  SetColorEdited(ZColorStorage(c, 1), 1, 1);
  // Boxes restore their own checks; a box the state left out keeps its
  // default, so the last checked one is the state's, and the group is
  // brought back to one checked box.
  ZCheckBox* checked = nullptr;
  // The last checked box wins: if hue is checked by default and the state checks value, value is
  // taken, as it comes later in the array.
  for (ZCheckBox* box : ModeBoxes)
    if (box->GetCheck() == 1) checked = box;
  if (checked) Modes.Update(*checked);
  ApplyFixed(checked ? checked : Modes.Checked);
}

bool ZColorEditor::GetPresetContent(ZXmlItem& preset, ZContent& content, ZControl&) {
  ZColor c;
  c.ParseString(preset.GetAttribute(ZStringAndHashT<24>("value"), ZStringT<60>()));
  ZStyle* style = GetWindowStyle();
  auto* swatch = new ZBitmap;
  swatch->Create(ZVector2DT<int>(style ? style->ConvertStandardX(48) : 48, style ? style->ConvertStandardY(24) : 24));
  swatch->Fill(c);
  // The content takes over the swatch bitmap, so it is not deleted here.
  content.GetData().SetOwnedImage(swatch);
  return true;
}

bool ZColorEditor::SavePreset(ZXmlItem& preset, int, ZControl&, char, const ZStringT<60>&) {
  preset.SetAttribute("value", ZVariant(GetChannelColor().GetString()));
  return true;
}

bool ZColorEditor::LoadPreset(ZXmlItem& preset, ZControl*) {
  ZColor c;
  c.ParseString(preset.GetAttribute(ZStringAndHashT<24>("value"), ZStringT<60>()));
  // The previous swatch keeps its colour, so a click on it returns from the preset. Listeners are
  // not called here; the constructor forwards the preset manager's own OnChange.
  SetColorEdited(ZColorStorage(c, 1), 1, 0);
  return true;
}

// --- Select a color

void ZColorSelectButton::Click(const ZVector2DT<int>& position) {
  ZButton::Click(position);
  // The editor changes the button's colour while it is open, so the old one is kept for cancelling
  // and for failures.
  const ZColor before = GetColor();
  ZControl& root = Module ? Module->GetRootControl() : *this;
  auto* editor = new ZColorEditor(root, ZStringT<60>("ColorEditor"), ZColorStorage(ZColor(255, 255, 255, 255), 0));
  Editor = editor;
  ZModalValue result = ZModalCancel;
  try {
    editor->CreateOkCancelButtons(0, nullptr, ZContent(), ZContent());
    editor->MakeWindow(this, ZStringT<60>("Select a color"), 1, ZVector2DT<int>(0, 0), ZVector2DT<int>(0, 0), 0);
    editor->ControlType = ZControlType::Window;
    editor->SetCaptionType(ZCaptionType::Normal);
    editor->FirstInitialize();
    // This comes before the handler is connected and marks the old colour as the previous one, so
    // the window opens with both swatches showing the button's colour.
    editor->SetColorEdited(ZColorStorage(before, 1), 1, 1);
    editor->OnChange.Add(this, &ZColorSelectButton::OnEditorChange);
    result = editor->DoModal();
  } catch (...) {
    // Editor is cleared before the delete, so a notification during the destruction finds null in
    // OnEditorChange and is ignored. The old colour returns before the exception goes on.
    Editor = nullptr;
    delete editor;
    SetColor(before);
    throw;
  }
  Editor = nullptr;
  // Any result other than OK undoes the live changes. The editor is read here and must therefore
  // live until after this line; listeners are notified in either case, since they also saw the
  // live colours.
  SetColor(result == ZModalOk ? editor->GetChannelColor() : before);
  ExecuteOnChange();
  delete editor;
}

void ZColorSelectButton::OnEditorChange(ZOnNotifyParams&) {
  // Live preview: each edit reaches the button and its listeners at once, but only while Click has
  // an editor open.
  if (!Editor) return;
  SetColor(Editor->GetChannelColor());
  ExecuteOnChange();
}

// The colour editor painted with the default skin: its field and strip
// bitmaps against the HSV formula (written here on its own), the mouse on
// the field, every handler, the hexadecimal entry, random colours, presets
// and the "Select a color" window of the select button. Pictures of the
// editor in its three modes are committed under
// tests/data/fixtures/skin/coloreditor; after an intended change run
//   VANDRELL_UPDATE_SNAPSHOTS=1 zgui_tests --gtest_filter='SelectWindow.*Picture*:VectorPicture.*'
// and look at them before committing.
#include "gui/dialogs/ZColorEditor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/ZRand.h"
#include "data/ZXmlItem.h"
#include "gui/ZLayout.h"
#include "gui/controls/ZEdit.h"
#include "gui/controls/ZValueControls.h"
#include "support/ZDialogWatcher.h"
#include "support/ZSkinnedStyleTest.h"
#include "support/ZSnapshotTest.h"
#include "support/ZStreamTest.h"

namespace ZColorEditorTests {
namespace {

using V = ZVector2DT<int>;
using Ev = ZSystemEventParams;
using Rand = ZRandT<ZRandBase, unsigned int>;

// The HSV formula of the colour model, on its own.
ZColor ReferenceHSV(int h, int s, int v) {
  // A grey needs no sector. The general formula would agree: with s at 0, p, q and t all reduce to
  // (255 * (v + 1)) >> 8, which is v.
  if (s == 0) return ZColor(uint8(v), uint8(v), uint8(v), 255);
  // The hue range is cut into six sectors, and f is the position inside one. For h = 149, f6 is
  // 894, so the sector is 3 and f is 126. The largest hue, 255, gives 1530 and sector 5, which
  // keeps the table index in range.
  const int f6 = h * 6, sector = f6 >> 8, f = f6 & 255;
  // Multiplying by v + 1 before the shift keeps full scale exact: 255 * 256 >> 8 is 255, where a
  // factor of v would give 254.
  const int p = ((255 - s) * (v + 1)) >> 8;
  const int q = ((255 - (((s + 1) * f) >> 8)) * (v + 1)) >> 8;
  const int t = ((255 - (((255 - f) * (s + 1)) >> 8)) * (v + 1)) >> 8;
  const int table[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
  return ZColor(uint8(table[sector][0]), uint8(table[sector][1]), uint8(table[sector][2]), 255);
}

// The next byte of a 48-bit generator state: bits 16 to 23 after one step.
uint8 ReferenceDraw(uint64& state) {
  // A linear congruential step, masked to 48 bits. The state is taken by reference, so successive
  // calls walk the sequence and a test can compare the final state with the editor's generator.
  state = (state * 0x5DEECE66Dull + 11) & ((uint64(1) << 48) - 1);
  return uint8(state >> 16);
}

// Counts notifications and ignores their content, so a test can tell one change from two or none.
struct Counter : ZEventTarget {
  int Count = 0;
  void OnChange(ZOnNotifyParams&) { ++Count; }
};

class ColorEditing : public ZSkinnedStyleTest {
protected:
  void SetUp() override {
    ZSkinnedStyleTest::SetUp();
    UseDefaultSkin();
    Frame.Create(V(900, 700));
  }
  void TearDown() override {
    // Dropped before the base tears down, because a turn can capture locals of the code that
    // installed it.
    System->ModalTurn = nullptr;
    ZSkinnedStyleTest::TearDown();
  }

  // An editor filling the window, laid out at its least size.
  ZColorEditor& Make(const ZColorStorage& colour = ZColorStorage(ZColor(255, 255, 255, 255), 0)) {
    // The editor is created as a child of Window, which lays it out and passes it the mouse and
    // key events the tests send.
    Editor = new ZColorEditor(*Window, ZStringT<60>("E"), colour);
    Window->SetClientLayout(Editor);
    Window->Size = V(0, 0);
    Window->Initialized = false;
    Window->FirstInitialize();
    Editor->OnChange.Add(&Changes, &Counter::OnChange);
    return *Editor;
  }
  // Drains the UI before reading the counter, so notifications still queued are included. The
  // counter is reset, so each call reports the changes since the previous one.
  int Drained() {
    ZTestDrainUi();
    const int n = Changes.Count;
    Changes.Count = 0;
    return n;
  }
  // Goes through the window's dispatcher, not straight to a control, so finding the target is
  // tested too. The flags give the buttons held once the event has happened: ButtonLeft for a
  // press or a drag, 0 for a release.
  void Mouse(int32 type, V at, int flags) {
    ZSystemEventParams e;
    e.control = Window.get();
    e.type = type;
    e.position = at;
    e.flags = flags;
    Window->EventDispatcher(e);
  }
  // A press (and release) at a point of the field control.
  void ClickField(V at) {
    // Callers give points relative to the field control, while the window expects its own
    // coordinates.
    const V p = Editor->Field->TotalPos + at;
    Mouse(Ev::LeftButtonDown, p, Ev::ButtonLeft);
    Mouse(Ev::LeftButtonUp, p, 0);
  }
  // A reference has to be returned even when the name is unknown, so the test is marked as failed
  // and goes on with the first button. That needs at least one caption button to exist.
  ZCaptionButton& Caption(const char* name) {
    for (int i = 0; i < Editor->CaptionButtons.GetCount(); ++i)
      if (Narrow(Editor->CaptionButtons[i]->Name) == name) return *Editor->CaptionButtons[i];
    ADD_FAILURE() << "no caption button " << name;
    return *Editor->CaptionButtons[0];
  }
  // Sets the colour the way code does, which raises no change. With updateField at 0 the field
  // keeps its hue, saturation and value; with setPrevious at 1 the colour also becomes the one in
  // the previous box.
  void Edit(const ZColor& c, char updateField = 1, char setPrevious = 0) {
    Editor->SetColorEdited(ZColorStorage(c, 1), updateField, setPrevious);
  }
  // The order is that of the trackers: red, green, blue, alpha, hue, saturation, value. Opaque
  // green gives 0, 255, 0, 255, 85, 255, 255.
  std::vector<int> ChannelValues() const {
    std::vector<int> out;
    for (const auto& v : Editor->Values) out.push_back(v.GetValue());
    return out;
  }
  std::vector<int> FieldHSV() const { return {Editor->Field->Hue, Editor->Field->Saturation, Editor->Field->Value}; }

  // The window painted over a dark backdrop, cut to its size.
  ZBitmap Paint(ZControl& window) {
    // Each painting also checks that the texts can be read, so a test that paints only to look at
    // a pixel can fail here as well.
    ZBitmap picture = PaintWindowCut(window);
    ExpectReadableTexts("colour editor", OutsideEnabledValues(window));
    return picture;
  }
  static std::filesystem::path Pictures() {
    return std::filesystem::path(VANDRELL_TESTS_DIR) / "data/fixtures/skin/coloreditor";
  }

  // Set by Make and null until then. ClickField, Caption, Edit, ChannelValues and FieldHSV
  // dereference it, so they need Make first. The SelectWindow tests never call Make and work on
  // the editor passed to their turn instead.
  ZColorEditor* Editor = nullptr;
  Counter Changes;
};

// --- The field

TEST_F(ColorEditing, TheBitmapsFollowTheFormulaInEveryModeWithTheBottomRowAtZero) {
  ZColorEditorField& f = *Make().Field;
  // Three different components, so a formula that mixes up two of them, or uses one left over from
  // another mode, gives wrong pixels.
  f.Hue = 37;
  f.Saturation = 201;
  f.Value = 90;
  // Fixed names the component on the strip: 0 hue, 1 saturation, 2 value. The field spreads the
  // other two over its width and height.
  for (int mode = 0; mode < 3; ++mode) {
    SCOPED_TRACE(mode);
    f.Fixed = mode;
    f.FillFieldBitmap();
    f.FillSelectorBitmap();
    EXPECT_TRUE(f.FieldBitmap.IsChanged());
    // Mismatches are counted and checked once per mode. A separate expectation for each of the
    // 65536 field and 6144 strip pixels could flood the output.
    int wrong = 0;
    for (int r = 0; r < 256; ++r) {
      // Row 0 is the top of the bitmap, so the component is turned over: row 255 stands for 0 and
      // row 0 for 255.
      const int y = 255 - r;
      for (int x = 0; x < 256; ++x) {
        const ZColor want = mode == 0   ? ReferenceHSV(37, x, y)
                            : mode == 1 ? ReferenceHSV(x, 201, y)
                                        : ReferenceHSV(x, y, 90);
        wrong += !(f.FieldBitmap.At(x, r) == want);
      }
      // The hue strip is drawn at full saturation and value, whatever the current ones are. The
      // other two strips use the current components, so they change with the colour.
      const ZColor strip = mode == 0 ? ReferenceHSV(y, 255, 255) : mode == 1 ? ReferenceHSV(37, y, 90) : ReferenceHSV(37, 201, y);
      for (int x = 0; x < 24; ++x) wrong += !(f.SelectorBitmap.At(x, r) == strip);
    }
    EXPECT_EQ(wrong, 0);
  }
  // Hue mode: hue 255 at the top of the strip, 0 at the bottom.
  f.Fixed = 0;
  // The loop left the strip filled for mode 2, so it has to be filled again before its ends are
  // read.
  f.FillSelectorBitmap();
  EXPECT_EQ(f.SelectorBitmap.At(0, 0), ReferenceHSV(255, 255, 255));
  EXPECT_EQ(f.SelectorBitmap.At(0, 255), ReferenceHSV(0, 255, 255));
  int x = 0, y = 0;
  f.GetMinimalClientAreaSize(x, y);
  EXPECT_EQ(V(x, y), V(312, 256));
}

TEST_F(ColorEditing, TheMarkerIsWhiteOnDarkAndBlackOnLightColours) {
  ZColorEditorField& f = *Make().Field;
  const struct {
    int Hue;
    ZColor Marker;
  } cases[] = {{0, ZColor(255, 255, 255, 255)},  // pure red stays below the threshold
               {43, ZColor(0, 0, 0, 255)}};      // yellow
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Hue);
    f.Fixed = 0;
    // Hue 43 gives f6 = 258, sector 1 and f = 2, so the colour is (253, 255, 0).
    f.Hue = uint8(c.Hue);
    // In hue mode saturation runs to the right and value upwards, so 255 for both puts the marker
    // on the top right corner, where the pixel is read below.
    f.Saturation = 255;
    f.Value = 255;
    f.FillFieldBitmap();
    Paint(*Window);
    // The circle of radius 4 around the field's top-right corner.
    const V at = f.TotalPos + V(f.ClientRect.left + 255 - 4, f.ClientRect.top);
    EXPECT_EQ(Frame.At(at.x, at.y), c.Marker);
  }
}

TEST_F(ColorEditing, PressesUpTo263SetTheFieldAndFrom264TheStrip) {
  ZColorEditor& e = Make();
  const struct {
    int X;
    std::vector<int> HSV;
  } cases[] = {{255, {0, 255, 200}}, {256, {0, 255, 200}}, {263, {0, 255, 200}}, {264, {200, 128, 128}},
               {300, {200, 128, 128}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.X);
    // Every case starts from the same components, so one that a press leaves alone shows up as its
    // starting number.
    e.Field->Hue = 0;
    e.Field->Saturation = 128;
    e.Field->Value = 128;
    // Row 55 stands for 255 - 55 = 200. In the field that becomes the value and x the saturation,
    // with 256 to 263 held at 255. On the strip it becomes the hue, and the two 128s stay.
    ClickField(V(c.X, 55));
    EXPECT_EQ(FieldHSV(), c.HSV);
    EXPECT_EQ(Drained(), 1);
    // The change reached the hue, saturation and value trackers.
    EXPECT_EQ(e.Values[ZColorEditor::Value].GetValue(), c.HSV[2]);
  }
  // Dragged outside the field, the position is clamped.
  e.Field->Fixed = 2;
  const V at = e.Field->TotalPos;
  Mouse(Ev::LeftButtonDown, at + V(10, 10), Ev::ButtonLeft);
  Mouse(Ev::MouseMove, at + V(-20, 400), Ev::ButtonLeft);
  Mouse(Ev::LeftButtonUp, at + V(-20, 400), 0);
  // The move to x = -20 is held at 0, which is hue 0, and y = 400 at the last row, which is
  // saturation 255 - 255 = 0. The press at (10, 10) had set 10 and 245, so the zeros come from the
  // drag.
  EXPECT_EQ(FieldHSV()[0], 0);
  EXPECT_EQ(FieldHSV()[1], 0);
}

TEST_F(ColorEditing, DraggingInTheFieldRefillsOnlyTheStripAndOnTheStripOnlyTheField) {
  ZColorEditor& e = Make();
  ZColorEditorField& f = *e.Field;
  const V field = f.TotalPos + V(40, 40);
  Mouse(Ev::LeftButtonDown, field, Ev::ButtonLeft);
  // Cleared after the press, so the flags tell only what the move refilled. The field bitmap
  // depends on the hue alone in this mode, and a drag inside the field doesn't change the hue.
  f.FieldBitmap.ClearChanged();
  f.SelectorBitmap.ClearChanged();
  Mouse(Ev::MouseMove, field + V(10, 10), Ev::ButtonLeft);
  EXPECT_TRUE(f.SelectorBitmap.IsChanged());
  EXPECT_FALSE(f.FieldBitmap.IsChanged());
  // The drag ends at (50, 50): saturation 50 and value 255 - 50 = 205.
  EXPECT_EQ(FieldHSV(), (std::vector<int>{0, 50, 205}));
  Mouse(Ev::LeftButtonUp, field + V(10, 10), 0);
  // Moving without the button changes nothing.
  f.SelectorBitmap.ClearChanged();
  Mouse(Ev::MouseMove, field + V(30, 30), 0);
  EXPECT_FALSE(f.SelectorBitmap.IsChanged());
  EXPECT_EQ(FieldHSV(), (std::vector<int>{0, 50, 205}));
  Drained();

  const V strip = f.TotalPos + V(280, 100);
  Mouse(Ev::LeftButtonDown, strip, Ev::ButtonLeft);
  f.FieldBitmap.ClearChanged();
  f.SelectorBitmap.ClearChanged();
  Mouse(Ev::MouseMove, strip + V(0, 10), Ev::ButtonLeft);
  EXPECT_TRUE(f.FieldBitmap.IsChanged());
  EXPECT_FALSE(f.SelectorBitmap.IsChanged());
  // The drag ends at row 110 of the strip, which is hue 255 - 110 = 145.
  EXPECT_EQ(FieldHSV()[0], 145);
  Mouse(Ev::LeftButtonUp, strip, 0);
  // The press and the move raise one change each. The release adds none, although its point is 10
  // rows above the end of the drag.
  EXPECT_EQ(Drained(), 2);
}

// --- The editor

TEST_F(ColorEditing, AFreshEditorShowsTrackersAt255AnEmptyEntryAndWhiteBoxes) {
  ZColorEditor& e = Make();
  // Hue and saturation read 255 as well, so these are starting positions and not computed from
  // white, whose saturation would be 0.
  EXPECT_EQ(ChannelValues(), std::vector<int>(7, 255));
  EXPECT_TRUE(e.Hex->GetText().IsEmpty());
  // The field starts from components of its own and doesn't follow the trackers until a colour is
  // set or the mouse is used.
  EXPECT_EQ(FieldHSV(), (std::vector<int>{0, 128, 128}));
  EXPECT_EQ(e.ColorBox->Color, ZColor(255, 255, 255, 255));
  EXPECT_EQ(e.ColorBoxPrevious->Color, ZColor(255, 255, 255, 255));
  EXPECT_EQ(e.ControlType, ZControlType::Panel);
  EXPECT_FALSE(e.TabStop);
  EXPECT_FALSE(e.SaveSubControlState);
  EXPECT_EQ(e.CaptionFlags & 8, 0);
  EXPECT_EQ(e.Trackers.GetCount(), 7);
  EXPECT_TRUE(e.ModeBoxes[0]->GetCheck());
  EXPECT_EQ(Narrow(e.PresetManager.Name), "zcolor");
  for (const char* name : {"Random", "RandomizeWithAlpha"}) EXPECT_FALSE(Caption(name).IsSwitched());
  const auto& v = e.Values[ZColorEditor::Red];
  EXPECT_EQ(std::vector<int>({v.Min, v.Max, v.Default, v.Inc, v.MaxInc}), std::vector<int>({0, 255, 128, 1, 10}));
}

TEST_F(ColorEditing, BlackKeepsHueAndSaturationAndAGreyKeepsTheHueInTrackersAndField) {
  ZColorEditor& e = Make();
  Edit(ZColor(0, 255, 0, 200));
  EXPECT_EQ(ChannelValues(), (std::vector<int>{0, 255, 0, 200, 85, 255, 255}));
  EXPECT_EQ(FieldHSV(), (std::vector<int>{85, 255, 255}));
  // Black has no hue or saturation of its own. Computing them again would throw away 85 and 255,
  // and raising the value afterwards could not bring the green back.
  Edit(ZColor(0, 0, 0, 255));
  EXPECT_EQ(ChannelValues(), (std::vector<int>{0, 0, 0, 255, 85, 255, 0}));
  EXPECT_EQ(FieldHSV(), (std::vector<int>{85, 255, 0}));
  // A grey does have a saturation, 0, so that one is replaced. Only the hue is undefined and stays
  // at 85.
  Edit(ZColor(128, 128, 128, 255));
  EXPECT_EQ(ChannelValues(), (std::vector<int>{128, 128, 128, 255, 85, 0, 128}));
  EXPECT_EQ(FieldHSV(), (std::vector<int>{85, 0, 128}));
  EXPECT_EQ(Narrow(e.Hex->GetText()), "808080FF");
  EXPECT_EQ(e.ColorBox->Color, ZColor(128, 128, 128, 255));
  // Without updateField the field keeps its own components.
  Edit(ZColor(255, 0, 0, 255), 0);
  EXPECT_EQ(FieldHSV(), (std::vector<int>{85, 0, 128}));
  EXPECT_EQ(Drained(), 0);
}

TEST_F(ColorEditing, EveryHandlerMakesItsColourAndOnlyTheModeBoxesRaiseNoChange) {
  ZColorEditor& e = Make();
  ZColorButton* grey = nullptr;
  // The palette buttons are found by colour alone. The search stops at the first match, which
  // works because the editor's own boxes are still white at this point.
  for (int i = 0; i < e.Children.GetCount() && !grey; ++i)
    if (auto* b = dynamic_cast<ZColorButton*>(e.Children[i]); b && b->GetColor() == ZColor(63, 63, 63, 255)) grey = b;
  ASSERT_NE(grey, nullptr);
  const ZColor start(10, 20, 30, 40);
  const struct {
    const char* Name;
    std::function<void()> Act;
    ZColor Want;
    bool FieldRefilled;
    int Changes;
  } cases[] = {
      {"palette button", [&] { ZDialogClick(*grey); }, ZColor(63, 63, 63, 255), true, 1},
      {"red tracker",
       [&] {
         // The number is written into the tracker's storage first and the handler then run by
         // hand, since the handler takes the new colour from the trackers.
         e.Values[ZColorEditor::Red].Storage.Write(99);
         e.Trackers[0]->OnChange.ExecuteImmediately(ZOnNotifyParams(e.Trackers[0]));
       },
       ZColor(99, 20, 30, 40), true, 1},
      {"value tracker",
       [&] {
         e.Values[ZColorEditor::Value].Storage.Write(255);
         e.Trackers[6]->OnChange.ExecuteImmediately(ZOnNotifyParams(e.Trackers[6]));
       },
       [] {
         // The start colour (10, 20, 30) has hue 149 and saturation 170. At value 255 the formula
         // gives (85, 171, 255), and the alpha of 40 is carried over because HSV has none.
         ZColor c = ReferenceHSV(149, 170, 255);
         c.A = 40;
         return c;
       }(),
       true, 1},
      {"field", [&] { ClickField(V(0, 255)); }, ZColor(0, 0, 0, 40), false, 1},
      {"previous box", [&] { ZDialogClick(*e.ColorBoxPrevious); }, ZColor(1, 2, 3, 4), true, 1},
      {"mode box", [&] { ZDialogClick(*e.ModeBoxes[2]); }, start, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The first call fills the previous box and the second changes only the edited colour, so the
    // two boxes differ and a handler that touches the previous one is noticed.
    Edit(ZColor(1, 2, 3, 4), 1, 1);
    Edit(start);
    Drained();
    e.Field->FieldBitmap.ClearChanged();
    c.Act();
    EXPECT_EQ(Drained(), c.Changes);
    EXPECT_EQ(e.GetChannelColor(), c.Want);
    EXPECT_EQ(e.Field->FieldBitmap.IsChanged(), c.FieldRefilled);
    EXPECT_EQ(e.ColorBoxPrevious->Color, ZColor(1, 2, 3, 4));
    EXPECT_EQ(e.ColorBox->Color, c.Want);
  }
  // The mode box has to stay last in the table. It leaves the field in mode 2, where the field
  // case's click would set hue and saturation and leave a grey of value 30 instead of black.
  EXPECT_EQ(e.Field->Fixed, 2);
}

TEST_F(ColorEditing, TheHexadecimalEntryReadsItsTextOnReturnOnly) {
  ZColorEditor& e = Make();
  const struct {
    const char* Text;
    bool Return;
    ZColor Want;
    const char* Shown;
  } cases[] = {{"FF0000", true, ZColor(255, 0, 0, 255), "FF0000FF"},
               {"ff000080", true, ZColor(255, 0, 0, 0x80), "FF000080"},
               {"#FF0000", true, ZColor(0, 0, 0, 255), "000000FF"},
               {"00FF00", false, ZColor(9, 9, 9, 9), "00FF00"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    // A start colour that no typed text produces, so the case without Return can show that nothing
    // was read.
    Edit(ZColor(9, 9, 9, 9));
    Drained();
    e.Hex->SetText(ZStringT<60>(c.Text));
    // The key is sent to the window, so the entry needs the focus to receive it.
    e.Hex->SetFocus();
    if (c.Return) ZDialogPressKey(*Window, Ev::KeyReturn);
    EXPECT_EQ(Drained(), c.Return ? 1 : 0);
    EXPECT_EQ(e.GetChannelColor(), c.Want);
    // After Return the entry is rewritten as eight capital digits with the alpha last, FF when six
    // were typed. Without Return the typed text stays.
    EXPECT_EQ(Narrow(e.Hex->GetText()), c.Shown);
  }
}

TEST_F(ColorEditing, RandomColoursTakeFourDrawsAndOnlyTheSecondButtonTheAlpha) {
  ZColorEditor& e = Make();
  for (const char* name : {"Random", "RandomizeWithAlpha"}) {
    SCOPED_TRACE(name);
    Edit(ZColor(1, 2, 3, 77));
    Drained();
    uint64 state = 0x123456789ABCull;
    // The global generator gets the same state as the local copy, so the bytes the handler will
    // draw can be predicted.
    Rand::Global.store(state);
    ZCaptionButton& button = Caption(name);
    button.OnClick.ExecuteImmediately(ZOnItemParams<ZCaptionButton*>(&button, &e));
    // The declarators are evaluated from left to right, which fixes the order of the draws. As
    // arguments of one call they could be drawn in any order.
    const uint8 r = ReferenceDraw(state), g = ReferenceDraw(state), b = ReferenceDraw(state);
    const uint8 a = ReferenceDraw(state);
    // Equal states prove exactly four steps. The first button also draws an alpha, although it
    // then keeps the 77.
    EXPECT_EQ(Rand::Global.load(), state);
    EXPECT_EQ(e.GetChannelColor(), ZColor(r, g, b, std::string(name) == "Random" ? 77 : a));
    EXPECT_EQ(Drained(), 1);
  }
}

TEST_F(ColorEditing, APresetKeepsTheColourReloadsThroughTheManagerAndPreviewsASwatch) {
  ZColorEditor& e = Make();
  EXPECT_TRUE(e.IsPresetContentNeedData());
  Edit(ZColor(0x12, 0x34, 0x56, 0x78), 1, 1);
  ZXmlItem& stored = *new ZXmlItem(ZStringT<60>("preset"));
  e.PresetManager.Library.AddChild(&stored);
  ASSERT_TRUE(e.SavePreset(stored, 0, e, 1, ZStringT<60>()));
  EXPECT_EQ(Narrow(stored.GetAttribute(ZStringAndHashT<24>("value"), ZStringT<60>())), "12345678");
  stored.SetAttribute("name", ZVariant(ZStringT<60>("Blue")));

  // Another colour in between, so that the load has something to restore.
  Edit(ZColor(0, 0, 0, 255));
  Drained();
  ASSERT_TRUE(e.PresetManager.LoadPreset(stored, &e));
  EXPECT_EQ(e.GetChannelColor(), ZColor(0x12, 0x34, 0x56, 0x78));
  // 0x12, 0x34, 0x56 is (18, 52, 86): the value is 86, the saturation 68 * 255 / 86 = 201, and the
  // hue halfway between cyan and blue, 149.
  EXPECT_EQ(FieldHSV(), (std::vector<int>{149, 201, 0x56}));
  // The previous colour stays the one the editing started from.
  EXPECT_EQ(e.ColorBoxPrevious->Color, ZColor(0x12, 0x34, 0x56, 0x78));
  EXPECT_EQ(Drained(), 1);

  ZContent preview;
  ASSERT_TRUE(e.GetPresetContent(stored, preview, e));
  auto* swatch = dynamic_cast<ZBitmap*>(preview.GetBitmap(nullptr));
  ASSERT_NE(swatch, nullptr);
  EXPECT_EQ(V(swatch->GetWidth(), swatch->GetHeight()), V(Style->ConvertStandardX(48), Style->ConvertStandardY(24)));
  EXPECT_EQ(swatch->At(0, 0), ZColor(0x12, 0x34, 0x56, 0x78));
  // Opposite corners are compared because the swatch is one flat colour over its whole area.
  EXPECT_EQ(swatch->At(swatch->GetWidth() - 1, swatch->GetHeight() - 1), ZColor(0x12, 0x34, 0x56, 0x78));
  // An item without a value attribute still gets a swatch, in opaque black.
  ZXmlItem empty(ZStringT<60>("preset"));
  ASSERT_TRUE(e.GetPresetContent(empty, preview, e));
  EXPECT_EQ(dynamic_cast<ZBitmap*>(preview.GetBitmap(nullptr))->At(0, 0), ZColor(0, 0, 0, 255));
}

TEST_F(ColorEditing, DefinitionsSetTheColourAndStatesOnlyWithTheFullStateFlag) {
  ZColorEditor& e = Make();
  ZXmlItem definition(ZStringT<60>("coloreditor"));
  definition.SetAttribute("color", ZVariant(ZStringT<60>("336699")));
  e.LoadDefinition(definition);
  EXPECT_EQ(e.GetChannelColor(), ZColor(0x33, 0x66, 0x99, 255));
  EXPECT_EQ(e.ColorBoxPrevious->Color, ZColor(0x33, 0x66, 0x99, 255));
  ZXmlItem state(ZStringT<60>("state"));
  // Saving writes the colour even while SaveSubControlState is off; the flag decides only whether
  // LoadState takes it back.
  EXPECT_TRUE(e.SaveState(state));
  EXPECT_EQ(Narrow(state.GetAttribute(ZStringAndHashT<24>("color"), ZStringT<60>())), "336699FF");

  ZXmlItem other(ZStringT<60>("state"));
  other.SetAttribute("color", ZVariant(ZStringT<60>("11111111")));
  // The state of the third mode box, so loading it must also switch the field to mode 2.
  other.GetSubItem(ZStringT<60>("ValueLabel")).SetAttribute("check", ZVariant(int32(1)));
  e.LoadState(other);
  EXPECT_EQ(e.GetChannelColor(), ZColor(0x33, 0x66, 0x99, 255));
  EXPECT_EQ(e.Field->Fixed, 0);
  e.SaveSubControlState = true;
  e.LoadState(other);
  EXPECT_EQ(e.GetChannelColor(), ZColor(0x11, 0x11, 0x11, 0x11));
  EXPECT_EQ(e.Field->Fixed, 2);
  EXPECT_EQ(Drained(), 0);
}

// --- The select button's window

class SelectWindow : public ColorEditing {
protected:
  void SetUp() override {
    ColorEditing::SetUp();
    // The button is bound to Bound, so whatever the window changes can be read there, even while
    // it is still open.
    Button = new ZColorSelectButton(*Window, ZStringT<60>("pick"), ZColorStorage::Bind(Bound, 1));
    Button->OnChange.Add(&ButtonChanges, &Counter::OnChange);
    Window->SetClientLayout(Button);
    Window->Size = V(100, 60);
    Window->Initialized = false;
    Window->FirstInitialize();
  }
  // Clicks the button; turn acts on the running editor once.
  void Run(const std::function<void(ZColorEditor&)>& turn) {
    int turns = 0;
    // Called while the window runs modally. An ASSERT in here leaves only the lambda, so the code
    // after Click still runs.
    System->ModalTurn = [&](ZControl& w) {
      auto* editor = dynamic_cast<ZColorEditor*>(&w);
      ASSERT_NE(editor, nullptr);
      ASSERT_EQ(turns++, 0);
      EXPECT_EQ(Button->Editor, editor);
      turn(*editor);
      // A turn that didn't close the window would leave it running, so it is closed here without a
      // result.
      if (!System->Ended.count(&w)) w.EndModal(ZModalNone);
    };
    // Returns only once the window has ended, so the whole turn happens inside this call.
    Button->Click(V(1, 1));
    System->ModalTurn = nullptr;
    EXPECT_EQ(turns, 1);
    EXPECT_EQ(Button->Editor, nullptr);
  }
  ZColor Bound = ZColor(0x20, 0x40, 0x60, 0xFF);
  ZColorSelectButton* Button = nullptr;
  Counter ButtonChanges;
};

TEST_F(SelectWindow, TheWindowStartsFromTheButtonsColourAndOkTakesTheEditedOne) {
  Run([&](ZColorEditor& e) {
    EXPECT_EQ(Narrow(e.Caption), "Select a color");
    EXPECT_EQ(Narrow(e.ID), "ColorEditor");
    EXPECT_EQ(e.ControlType, ZControlType::Window);
    EXPECT_EQ(e.CaptionType, ZCaptionType::Normal);
    EXPECT_EQ(e.OwnerWindow, Window.get());
    EXPECT_EQ(e.GetChannelColor(), Bound);
    EXPECT_EQ(e.ColorBoxPrevious->Color, Bound);
    EXPECT_EQ(Narrow(e.Hex->GetText()), "204060FF");
    e.SetColorEdited(ZColorStorage(ZColor(1, 2, 3, 4), 1), 1, 0);
    ZButton* ok = nullptr;
    for (int i = 0; i < e.Children.GetCount(); ++i)
      if (auto* b = dynamic_cast<ZButton*>(e.Children[i]); b && b->ClickModalValue == ZModalOk) ok = b;
    ASSERT_NE(ok, nullptr);
    ZDialogClick(*ok);
  });
  EXPECT_EQ(Bound, ZColor(1, 2, 3, 4));
  // The button's own click and the closing one.
  ZTestDrainUi();
  EXPECT_EQ(ButtonChanges.Count, 2);
}

TEST_F(SelectWindow, CancelAfterLiveChangesPutsTheColourBackAndStillRaisesTheChange) {
  std::vector<ZColor> live;
  Run([&](ZColorEditor& e) {
    ZTestDrainUi();
    ButtonChanges.Count = 0;
    e.Hex->SetText(ZStringT<60>("FF000080"));
    // The handler takes a non-const reference, which a plain temporary can't bind to. The object
    // behind the unique_ptr can, and it lives until the end of the statement.
    e.OnHexChange(*std::make_unique<ZOnNotifyParams>(e.Hex));
    ZTestDrainUi();
    live.push_back(Bound);
    EXPECT_EQ(ButtonChanges.Count, 1);
    ZDialogPressKey(e, Ev::KeyEscape);
  });
  EXPECT_EQ(live, std::vector<ZColor>{ZColor(255, 0, 0, 0x80)});
  EXPECT_EQ(Bound, ZColor(0x20, 0x40, 0x60, 0xFF));
  ZTestDrainUi();
  EXPECT_EQ(ButtonChanges.Count, 2);
}

// --- Pictures

// The "Select a color" window as the user sees it, once in each mode.
TEST_F(SelectWindow, TheWindowInEachModeMatchesItsPicture) {
  Bound = ZColor(0x30, 0x90, 0xD0, 0xC0);
  std::vector<ZBitmap> pictures;
  Run([&](ZColorEditor& e) {
    for (int mode = 0; mode < 3; ++mode) {
      ZDialogClick(*e.ModeBoxes[mode]);
      ZTestDrainUi();
      ASSERT_EQ(e.Field->Fixed, mode);
      pictures.push_back(Paint(e));
    }
    e.EndModal(ZModalCancel);
  });
  // A failed ASSERT inside the turn ends only the turn, so the count is checked before the first
  // picture is used.
  ASSERT_EQ(pictures.size(), 3u);
  // The first picture's size is used for all three, which relies on the window being equally large
  // in each mode.
  const int w = pictures[0].GetWidth(), h = pictures[0].GetHeight();
  ZBitmap strip;
  strip.Create(V(w * 3, h));
  for (int i = 0; i < 3; ++i)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) strip.At(i * w + x, y) = pictures[size_t(i)].At(x, y);
  ZExpectSnapshot(strip, Pictures() / "modes.png", {"hue", "saturation", "value"}, 2);
}

}  // namespace
}  // namespace ZColorEditorTests

// The value controls' unit alpha and tint, their state keys and the help of
// the dragged ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/ZFile.h"
#include "data/ZXmlItem.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "graphics/ZDrawerUsingStyle.h"
#include "gui/ZControlValue.h"
#include "gui/values/ZValueList.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZDrawerLogText.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZFontTest.h"
#include "support/ZScopedEnvironment.h"
#include "support/ZStreamTest.h"
#include "support/ZTempFolder.h"

namespace ZControlValueLookTests {
namespace {

using V = ZVector2DT<int>;
using R = ZRectT<int>;

// The flat style with a synthetic font, settable unit metrics, "shape"
// colour and value-button colour.
class UnitStyle : public ZFlatTestStyle {
public:
  UnitStyle() { Font.SetMask('I', 3, 8, 1, 8); }
  ZFont* GetFont(ZStdFont::Enum, ZControl*, ZControlState::Set) override { return &Font.Font; }
  ZColor GetColor(ZStdColor::Enum colour, ZControl* control, ZControlState::Set state) override {
    return colour == ZStdColor::Shape ? Shape : ZFlatTestStyle::GetColor(colour, control, state);
  }
  ZColor GetValueButtonColor(ZControlValue&) override { return Tint; }
  // Metric 43 answers with the unit alpha and 47 with the tint strength. A control reads them
  // through UnitAlphaMetric and UnitColorizeMetric, where -1 stands for no metric.
  int GetMetrics(ZStyleMetrics::Enum metric) override {
    if (metric == ZStyleMetrics::Enum(43)) return UnitAlpha;
    if (metric == ZStyleMetrics::Enum(47)) return Colorize;
    return ZFlatTestStyle::GetMetrics(metric);
  }
  ZSyntheticFont Font;
  // The alpha of 200 is neither opaque nor equal to the tint's, so a tint that touched the alpha
  // would show in the results.
  ZColor Shape = ZColor(20, 40, 60, 200);
  ZColor Tint = ZColor(220, 140, 60, 255);
  int UnitAlpha = 120;
  // Zero strength by default, so a test gets a visible tint only when it asks for one.
  int Colorize = 0;
};

// A list value; its text is the chosen name.
class Names : public ZValueStaticStringList {
public:
  Names() {
    // The value is given the address of Table and not the names themselves, so Table has to be a
    // member that lives as long as the value. Its initialiser has already run when this body
    // starts.
    SetNamesReference(&Table);
    // Has to match the number of entries in kNames, since the pointer carries no length.
    Count = 5;
    // The id is the attribute name under which the chosen name is stored in a state item.
    SetId("Mode");
  }
  const char* const* Table = kNames;
  static constexpr const char* kNames[] = {"I", "II", "III", "IIII", "IIIII"};
};

// Opaque light grey, 40 by 12 pixels. The rectangles used with it, 0 to 39 and 0 to 11, include
// their last column and row.
ZBitmap Blank() {
  ZBitmap b;
  b.Create(V(40, 12));
  b.Fill(ZColor(240, 240, 240, 255));
  return b;
}

// Takes its size from the first bitmap, so both must be equally large, as bitmaps from Blank are.
bool SamePixels(ZBitmap& a, ZBitmap& b) {
  for (int i = 0; i < a.GetWidth() * a.GetHeight(); ++i)
    if (!(a.GetPixels()[i] == b.GetPixels()[i])) return false;
  return true;
}

class ValueLook : public ::testing::Test {
protected:
  ZWindowsModule Module;
  UnitStyle Style;
  ZControl* Window = nullptr;
  void SetUp() override {
    Module.DefaultStyle = &Style;
    Window = new ZControl(Module.GetRootControl(), ZStringT<60>("W"));
  }
  void TearDown() override {
    // The window goes while the style is still installed. Buttons that tests create on the stack
    // are gone by then, as the test body has ended.
    delete Window;
    Module.DefaultStyle = nullptr;
  }
  // What a plain content control shows for text at alpha, painted into a
  // fresh bitmap.
  ZBitmap Reference(const char* text, uint8 alpha, uint8 controlAlpha) {
    ZBitmap target = Blank();
    ZDrawerUsingStyle<ZDrawerToZBitmap> drawer(nullptr, ZControlState::Set(), &Style);
    drawer.Target = &target;
    drawer.SetClipRect(R(0, 0, 39, 11));
    // The 25 are the text flags a value button gives its own content, so both are laid out alike
    // and can be compared pixel by pixel.
    ZControlContent plain(*Window, ZStringT<60>("plain"), ZContent(text, 25));
    plain.Content.GetData().Alpha = alpha;
    plain.ContentAlpha = controlAlpha;
    plain.ContentRect = R(0, 0, 39, 11);
    plain.Paint(drawer);
    return target;
  }
};

TEST_F(ValueLook, TheUnitAlphaComesFromTheStyleMetricOrTheFieldAndShowsInPixels) {
  auto* value = new Names;
  value->Storage.Write(2);
  ZValueButton button(*Window, ZStringT<60>("B"), value, 1);
  // With the bar and the tint both off, the alpha is the only thing left that can make the pixels
  // differ from the reference.
  button.ShowValueBar = 0;
  button.UnitColorizeMetric = -1;
  button.ContentRect = R(0, 0, 39, 11);
  const struct {
    int32 Metric;
    uint8 Field;
    uint8 Shown;
  } cases[] = {{43, 255, 120}, {-1, 77, 77}, {-1, 255, 255}, {-1, 0, 0}};
  // The first case has a metric and shows its 120, although the field says 255. With -1 the field
  // counts, down to 0, which must not be taken for "unset".
  for (const auto& c : cases) {
    button.UnitAlphaMetric = c.Metric;
    button.UnitAlpha = c.Field;
    ZBitmap target = Blank();
    ZDrawerUsingStyle<ZDrawerToZBitmap> drawer(nullptr, ZControlState::Set(), &Style);
    drawer.Target = &target;
    drawer.SetClipRect(R(0, 0, 39, 11));
    button.Paint(drawer);
    EXPECT_EQ(button.Content.GetData().Alpha, c.Shown);
    EXPECT_EQ(button.Content.GetData().ImageAlpha, c.Shown);
    ZBitmap expected = Reference("III", c.Shown, button.ContentAlpha);
    EXPECT_TRUE(SamePixels(target, expected)) << int(c.Shown);
    ZBitmap blank = Blank();
    // Guards the comparison above: if neither the button nor the reference drew anything they
    // would match as well. The target may equal the blank bitmap at alpha 0 and must differ from
    // it otherwise.
    EXPECT_EQ(SamePixels(target, blank), c.Shown == 0) << int(c.Shown);
  }
  // Without UnitColoring the content keeps the value's own alpha.
  button.ValueFlags &= uint16(~ZControlValue::UnitColoring);
  // The 10 would show up if the field were still applied, so the 255 below must be the value's own
  // alpha.
  button.UnitAlpha = 10;
  button.ActualiseContent();
  EXPECT_EQ(button.Content.GetData().Alpha, 255);
}

TEST_F(ValueLook, TheValueButtonColourTintsTheTextByTheColorizeMetric) {
  ZValueButton button(*Window, ZStringT<60>("B"), new Names, 1);
  // base (20, 40, 60, 200), tint (220, 140, 60) at strength s: the tint's
  // weight is (255 + 1) * s / 256 = s.
  const struct {
    int Strength;
    uint8 TintAlpha;
    ZColor Expected;
  } cases[] = {
      {0, 255, ZColor(20, 40, 60, 200)},
      {128, 255, ZColor((20 * 127 + 220 * 128) / 256, (40 * 127 + 140 * 128) / 256, (60 * 127 + 60 * 128) / 256, 200)},
      {255, 255, ZColor(220, 140, 60, 200)},
      {400, 255, ZColor(220, 140, 60, 200)},  // held to a byte
      {255, 0, ZColor(20, 40, 60, 200)},      // weight (0 + 1) * 255 / 256 = 0
  };
  // At strength 128 red is (20 * 127 + 220 * 128) / 256 = 119. Blue drops from 60 to 59 although
  // both colours have 60, because the weights add up to 255 and the division is by 256. Strengths
  // 0 and 255 give the base and the tint exactly, where the same division would lose one. The
  // base's alpha of 200 stays in all cases.
  for (const auto& c : cases) {
    Style.Colorize = c.Strength;
    Style.Tint.A = c.TintAlpha;
    button.ActualiseContent();
    const ZContentData& data = button.Content.GetData();
    EXPECT_EQ(data.Color, c.Expected) << c.Strength;
    // Holds at strength 0 too: as soon as there is a metric, the standard colour index gives way
    // to the explicit Color. Only a button without the metric keeps ZStdColor::Text.
    EXPECT_EQ(int(data.TextColor), -1);
    EXPECT_EQ(data.TextFlags, 25);
  }
  // No metric: no tint.
  ZValueButton plain(*Window, ZStringT<60>("P"), new Names, 1);
  plain.UnitColorizeMetric = -1;
  plain.ActualiseContent();
  EXPECT_EQ(plain.Content.GetData().TextColor, ZStdColor::Text);
  // No value: an empty one-line text, nothing applied.
  ZValueButton empty(*Window, ZStringT<60>("E"));
  empty.ActualiseContent();
  EXPECT_EQ(empty.Content.GetData().TextFlags, 24);
  EXPECT_EQ(empty.Content.GetData().Alpha, 255);
}

// Over its bar a value's text takes a colour that reads on the bar (here
// black on the orange the text itself is tinted with); beside the bar it
// keeps the style's colour.
TEST_F(ValueLook, TheTextOverTheBarTakesAReadableColourAndBesideItKeepsItsOwn) {
  Style.Colorize = 255;  // the text in the bar's own orange
  auto* value = new Names;
  value->Storage.Write(2);  // the middle: the bar covers half
  ZValueButton button(*Window, ZStringT<60>("B"), value, 1);
  button.ShowValueBar = 1;
  button.ValueFlags |= ZControlValue::HorizontalBar;
  button.ContentRect = R(0, 0, 39, 11);
  ZBitmap target = Blank();
  ZDrawerUsingStyle<ZDrawerToZBitmap> drawer(nullptr, ZControlState::Set(), &Style);
  drawer.Target = &target;
  drawer.SetClipRect(R(0, 0, 39, 11));
  button.Paint(drawer);
  const ZColor bar(220, 140, 60, 255), ground(240, 240, 240, 255), black(0, 0, 0, 255);
  int over = 0, beside = 0;
  for (int x = 0; x < 40; ++x) {
    // The top row serves as a probe: its colour tells for the whole column whether the bar reaches
    // it.
    const bool inBar = target.At(x, 0) == bar;  // the top row holds no text
    for (int y = 0; y < 12; ++y) {
      const ZColor p = target.At(x, y);
      // Pixels of pure bar or ground are skipped, so what remains belongs to the text.
      if (p == bar || p == ground) continue;
      if (inBar) {
        ++over;
        EXPECT_EQ(ZLogText(p), ZLogText(black)) << x << ", " << y;
      } else {
        ++beside;
        EXPECT_NE(ZLogText(p), ZLogText(black)) << x << ", " << y;
      }
    }
  }
  // Without these two counts the loop would also pass if no text were drawn, or if it lay on one
  // side only.
  EXPECT_GT(over, 0);
  EXPECT_GT(beside, 0);
}

// The dragged controls' help: one "controlitem" per paragraph.
TEST_F(ValueLook, TheHelpListsTheGestureParagraphsExactly) {
  ZValueButton button(*Window, ZStringT<60>("B"), new Names, 1);
  button.SetHelpMessage(ZStringT<60>("Mode of the thing."));
  // The order counts, since the whole lists are compared. The paragraph on editing as text must
  // stay at index 5, where it is removed for the second round.
  const std::vector<std::string> all = {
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
  for (bool editAsText : {true, false}) {
    // The first round sets the flag and the second clears it. The bit operators work on int, hence
    // the cast back to the field's 16 bits.
    button.ValueFlags = uint16(editAsText ? button.ValueFlags | ZControlValue::EditAsText
                                          : button.ValueFlags & ~ZControlValue::EditAsText);
    ZXmlItem item(ZStringT<60>("help"));
    button.GetHelpInfo(item);
    // The control's own message goes into an attribute of the item, apart from the general
    // paragraphs, which are its children.
    EXPECT_EQ(Narrow(item.GetAttribute(ZControl::HelpInfoInstanceAttribute, ZStringT<60>())), "Mode of the thing.");
    std::vector<std::string> paragraphs;
    for (ZXmlItem* c = item.GetChildren().GetFirst(); c; c = c->GetNext()) {
      EXPECT_EQ(Narrow(c->Name), "controlitem");
      paragraphs.push_back(Narrow(c->Value.GetString()));
    }
    std::vector<std::string> expected = all;
    if (!editAsText) expected.erase(expected.begin() + 5);
    EXPECT_EQ(paragraphs, expected);
  }
}

// --- State

struct LoadCounter : ZEventTarget {
  // Tells one notification for a whole load from one for each of the two values.
  int Count = 0;
  void OnLoaded(ZOnNotifyParams&) { ++Count; }
};

class ValueState : public ::testing::Test {
protected:
  ZTempFolder Temp;
  ZScopedEnvironment Env;
  ZWindowsModule Module;
  ZFlatTestStyle Style;
  void SetUp() override {
    // Moves the home folder into the temporary one. The two XDG variables would take precedence
    // over HOME, so they must be unset for the state file to land there.
    Env.Set("HOME", Temp.Path);
    Env.Unset("XDG_DATA_HOME");
    Env.Unset("XDG_CONFIG_HOME");
    // Comes after the environment is changed, so that paths found by an earlier test are not used
    // again.
    ZFile::SystemPath::ResetForTesting();
    Module.SetName(ZStringT<60>("ValueStateTest"));
    Module.DefaultStyle = &Style;
  }
  void TearDown() override {
    Module.DefaultStyle = nullptr;
    ZFile::SystemPath::ResetForTesting();
  }
};

TEST_F(ValueState, ValuesGoThroughTheWindowStateFileAndComeBack) {
  ZControl window(Module.GetRootControl(), ZStringT<60>("Options"));
  auto* low = new Names;
  auto* high = new Names;
  // The second value gets its own id, so its attribute differs from the first one's "Mode".
  high->SetId("Top");
  ZControlValue range(window, ZStringT<60>("Range"), low, 1, high, 1);
  LoadCounter loads;
  range.OnLoadState.Add(&loads, &LoadCounter::OnLoaded);
  // A value at its default stores nothing, and its empty sub-item goes.
  auto* untouched = new Names;
  ZValueButton quiet(window, ZStringT<60>("Quiet"), untouched, 1);
  low->Storage.Write(1);
  high->Storage.Write(3);
  window.SaveState();

  ZXmlItem saved;
  // Reads the file itself before the window loads it, which checks the stored form and not just
  // the round trip.
  saved.Load(window.GetStateFileName());
  ZXmlItem* item = saved.GetExistingSubItem(ZStringT<60>("Range"));
  ASSERT_NE(item, nullptr);
  ZXmlItem* valueItem = item->GetExistingSubItem(ZStringT<60>("Value"));
  ASSERT_NE(valueItem, nullptr);
  // The choice is stored by its name and not by its index: index 1 is written as "II".
  EXPECT_EQ(Narrow(valueItem->GetAttribute(ZStringT<60>("Mode"), ZStringT<60>())), "II");
  ASSERT_NE(item->GetExistingSubItem(ZStringT<60>("MaxValue")), nullptr);
  ZXmlItem* quietItem = saved.GetExistingSubItem(ZStringT<60>("Quiet"));
  ASSERT_NE(quietItem, nullptr);  // a value control always keeps its item
  EXPECT_EQ(quietItem->GetExistingSubItem(ZStringT<60>("Value")), nullptr);

  // Both indices are cleared first, so the 1 and the 3 below can only come from the file.
  low->Storage.Write(0);
  high->Storage.Write(0);
  window.LoadState();
  EXPECT_EQ(low->GetIndex(), 1);
  EXPECT_EQ(high->GetIndex(), 3);
  EXPECT_EQ(Narrow(range.Content.GetText()), "II .. IIII");
  // The control holds two values, yet the load is announced once.
  EXPECT_EQ(loads.Count, 1);

  // Reset: both values to their defaults, heard as a load.
  range.SetDefaultState();
  EXPECT_EQ(low->GetIndex(), 0);
  EXPECT_EQ(high->GetIndex(), 0);
  EXPECT_EQ(loads.Count, 2);
}

TEST_F(ValueState, OlderAndShorterStateItemsStillLoad) {
  ZControl window(Module.GetRootControl(), ZStringT<60>("W"));
  auto* value = new Names;
  auto* second = new Names;
  second->SetId("Top");
  ZControlValue control(window, ZStringT<60>("C"), value, 1, second, 1);
  // Independent, so that no load reorders the pair.
  control.ValueFlags |= ZControlValue::IndependentValues;
  second->Storage.Write(4);
  // Items as older versions and damaged files hold them.
  auto selected = [](const ZVariant& index) {
    ZXmlItem item(ZStringT<60>("C"));
    item.SetAttribute("selected", index);
    return item;
  };
  auto direct = [](const char* name) {
    ZXmlItem item(ZStringT<60>("C"));
    item.SetAttribute("Mode", ZVariant(name));
    return item;
  };
  auto nested = [](const char* name) {
    ZXmlItem item(ZStringT<60>("C"));
    item.GetSubItem(ZStringT<60>("Value")).SetAttribute("Mode", ZVariant(name));
    return item;
  };
  struct Case {
    ZXmlItem Item;
    int Index;
  };
  Case cases[] = {
      {selected(ZVariant(int32(3))), 3},
      {direct("III"), 2},  // no "Value" sub-item: the item itself
      {nested("IIII"), 3},
      {selected(ZVariant(int32(2147483647))), 4},  // held to the last value
      {selected(ZVariant(int32(-9))), 0},
      {selected(ZVariant("x")), 0},
  };
  for (Case& c : cases) {
    // Starts from 1, an index none of the cases expects, so a load that did nothing would fail
    // each of them.
    value->Storage.Write(1);
    control.LoadState(c.Item);
    EXPECT_EQ(value->GetIndex(), c.Index) << c.Index;
  }
  // Without a "MaxValue" sub-item the second value takes its default.
  ZXmlItem item = nested("II");
  // Set to the last entry, away from the default of 0, so that falling back to the default can be
  // seen.
  second->Storage.Write(4);
  control.LoadState(item);
  // The pair ends as 1 and 0, with the second value below the first. It may stay that way because
  // the control was marked as holding independent values.
  EXPECT_EQ(value->GetIndex(), 1);
  EXPECT_EQ(second->GetIndex(), 0);
}

}  // namespace
}  // namespace ZControlValueLookTests

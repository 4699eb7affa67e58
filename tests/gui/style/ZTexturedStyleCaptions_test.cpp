// Caption bars of the textured style: the bar's buttons and their order,
// the system buttons' states, the double click on a caption, and the
// painting of a captioned control in the default skin.
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

#include "core/ZGlobals.h"
#include "data/ZResourceLibrary.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "gui/ZCaptionButton.h"
#include "gui/ZLayout.h"
#include "gui/controls/ZPanel.h"
#include "gui/style/ZTexturedStyle.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFontTest.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZStreamTest.h"
#include "support/ZStyleLibraryTest.h"
#include "support/ZTestControlTree.h"

namespace ZTexturedStyleCaptionsTests {
namespace {

using Instance = ZTexturedStyle::ControlCaptionInstance;
using V = ZVector2DT<int>;

std::string Name(const ZControl* c) { return c ? Narrow(c->ID) : std::string("(null)"); }

// A window "W" with the default skin's textured style on the recording
// window system.
class TexturedCaptions : public ZFontFolderTest {
protected:
  void SetUp() override {
    ZFontFolderTest::SetUp();
    AddStandardFonts();
    ZGlobalsInstance.Initialize();
    Module = std::make_unique<ZWindowsModule>();
    auto* library = new ZResourceLibrary;
    library->Load(ZGlobalsInstance.ResourceLibrary.Get(ZStringT<60>("zstyle")).GetStream());
    Style = std::make_unique<ZTexturedStyle>();
    Style->SetResourceLibrary(*library);
    Style->Initialize(*Module);
    Module->DefaultStyle = Style.get();
    Window = new ZControl(Module->GetRootControl(), ZStringT<60>("W"));
    Window->Style = Style.get();
    Window->HasSystemWindow = true;
    Window->ControlType = ZControlType::Window;
    Window->CaptionType = ZCaptionType::Normal;
    Window->Size = V(300, 200);
  }
  void TearDown() override {
    delete Window;
    Module->DefaultStyle = nullptr;
    Module.reset();
    Style.reset();
    ZFontFolderTest::TearDown();
  }

  // What the style's control initialisation does for a captioned control:
  // the bar once, then an update.
  Instance& Bar(ZControl& control) {
    auto* instance = static_cast<Instance*>(control.Tags.Get(ZTexturedStyle::CaptionInstanceTag));
    if (!instance) {
      auto* descriptor = Style->GetCaptionDescriptor(control.ControlType, control.CaptionType);
      EXPECT_NE(descriptor, nullptr);
      instance = Instance::Create(*Style, control, *descriptor);
      control.Tags.SetOwned(ZTexturedStyle::CaptionInstanceTag, instance);
    }
    instance->Update(*Style, control);
    return *instance;
  }
  // The bar's row left to right, visible controls only.
  static std::vector<std::string> Row(Instance& bar) {
    std::vector<std::string> row;
    ZLayout& layout = *bar.CaptionPanel->Layouts[bar.CaptionPanel->Layouts.GetCount() - 1];
    for (int i = 0; i < layout.Controls.GetCount(); ++i)
      if (layout.Controls[i]->Visible) row.push_back(Name(layout.Controls[i]));
    return row;
  }

  ZRecordingWindowSystem System;
  std::unique_ptr<ZWindowsModule> Module;
  std::unique_ptr<ZTexturedStyle> Style;
  ZControl* Window = nullptr;
};

TEST_F(TexturedCaptions, OnlyTheCaptionedKindsHaveACaptionHeight) {
  const struct {
    ZControlType::Enum Type;
    ZCaptionType::Enum Caption;
    bool Height;
  } cases[] = {
      {ZControlType::Button, ZCaptionType::Large, false},  {ZControlType::Knob, ZCaptionType::Normal, false},
      {ZControlType::Panel, ZCaptionType::None, false},    {ZControlType::Panel, ZCaptionType::Large, true},
      {ZControlType::Window, ZCaptionType::Normal, true},  {ZControlType::Menu, ZCaptionType::Small, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(ZControlType::Names[c.Type]) + " " + ZCaptionType::Names[c.Caption]);
    EXPECT_EQ(Style->GetCaptionHeight(c.Type, c.Caption, false) > 0, c.Height);
    EXPECT_EQ(Style->GetCaptionDescriptor(c.Type, c.Caption) != nullptr, c.Height);
  }
}

TEST_F(TexturedCaptions, ButtonsOfOneOrderKeepTheirOrderAndEnableComesAfterThem) {
  Window->AddUserCaptionButton(new ZCaptionButtonEnable(ZTypeStorage<char, char>(1, 0), nullptr, 0, ZContent("on")));
  for (const char* name : {"A", "B"}) Window->AddUserCaptionButton(new ZCaptionButton(ZStringT<60>(name), ZContent(name), 0));
  const std::vector<std::string> row = Row(Bar(*Window));
  const auto at = [&](const char* name) { return std::find(row.begin(), row.end(), name) - row.begin(); };
  ASSERT_LT(at("Enable"), long(row.size()));
  EXPECT_LT(at("A"), at("B"));
  EXPECT_LT(at("B"), at("Enable"));
}

TEST_F(TexturedCaptions, UserButtonsStandBySortOrderBeforeTheSystemButtons) {
  Window->Collapsable = true;
  const struct {
    const char* Name;
    int8 Order;
    bool Gap;
  } buttons[] = {{"Ten", 10, false}, {"MinusHundred", -100, true}, {"Zero", 0, true}};
  std::vector<ZCaptionButton*> made;
  for (const auto& b : buttons) {
    auto* button = new ZCaptionButton(ZStringT<60>(b.Name), ZContent(ZStdIcon::add), 0);
    button->HelpText = ZStringT<60>("help");
    button->SortOrder = b.Order;
    if (b.Gap) button->Flags |= ZCaptionButton::GapAfter;
    Window->AddUserCaptionButton(button);
    made.push_back(button);
  }
  Instance& bar = Bar(*Window);
  // The first button placed gets no gap even though it asks for one.
  EXPECT_EQ(Row(bar), (std::vector<std::string>{"Dummy", "MinusHundred", "Zero", "Spacer", "Ten", "Collapse",
                                                "Minimize", "Maximize", "Close"}));
  EXPECT_EQ(bar.ButtonCount, 7);
  for (ZCaptionButton* button : made) {
    SCOPED_TRACE(Narrow(button->Name));
    ZControl* control = Style->GetCaptionButtonControl(*Window, *button);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(button->ButtonControl, control);
    EXPECT_EQ(ZControl::GetCaptionButtonOfBarButton(*control), button);
    EXPECT_EQ(control->Parent, bar.CaptionPanel);
  }

  // Updating again reuses the controls; a button no longer wanted is hidden.
  ZControl* ten = made[0]->ButtonControl;
  Window->Collapsable = false;
  Instance& again = Bar(*Window);
  EXPECT_EQ(made[0]->ButtonControl, ten);
  EXPECT_EQ(Row(again), (std::vector<std::string>{"Dummy", "MinusHundred", "Zero", "Spacer", "Ten", "Minimize",
                                                  "Maximize", "Close"}));

  // A caption button takes its bar button with it.
  const int children = bar.CaptionPanel->GetChildCount();
  for (int i = 0; i < Window->CaptionButtons.GetCount(); ++i)
    if (Window->CaptionButtons[i] == made[0]) Window->CaptionButtons.Delete(i, 1, 1);
  delete made[0];
  EXPECT_EQ(bar.CaptionPanel->GetChildCount(), children - 1);
}

// Hears a caption button's clicks.
class ClickLog : public ZEventTarget {
public:
  void OnClick(ZOnItemParams<ZCaptionButton*>& params) {
    Clicks.push_back(Narrow(params.Item->Name) + (params.Item->IsSwitched() ? " on" : " off"));
  }
  std::vector<std::string> Clicks;
};

TEST_F(TexturedCaptions, AUserButtonCarriesItsCaptionButtonsPropertiesAndClicks) {
  char storage = 0;
  auto* button = new ZCaptionButton(ZStringT<60>("Lock"), ZContent(ZStdIcon::lock), 1,
                                    ZTypeStorage<char, char>::Bind(storage, 0));
  button->HelpText = ZStringT<60>("Locks it");
  button->Flags = ZCaptionButton::Visible | ZCaptionButton::Enabled | ZCaptionButton::Switchable |
                  ZCaptionButton::EnabledWithSubControls | ZCaptionButton::NoBackground | ZCaptionButton::FullOpacity;
  button->LayoutRatioX = 7;
  button->ColorizeValue = ZColor(10, 20, 30, 255);
  int zero = 0;
  button->Tags.SetReference(0, &zero);
  Window->AddUserCaptionButton(button);
  ClickLog log;
  button->OnClick.Add(&log, &ClickLog::OnClick);
  int systemEvents = 0;
  struct Counter : ZEventTarget {
    int* Count;
    void OnEvent(ZOnSystemEventParams&) { ++*Count; }
  } counter;
  counter.Count = &systemEvents;
  button->OnSystemEvent.Add(&counter, &Counter::OnEvent);

  Bar(*Window);
  auto* bar = dynamic_cast<ZButton*>(button->ButtonControl);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->ControlType, ZControlType::NoBackground);
  EXPECT_EQ(bar->ContentAlpha, 255);
  EXPECT_EQ(bar->LayoutRatio.x, 7);
  EXPECT_FALSE(bar->TabStop);
  EXPECT_EQ(bar->ColorizeValue, ZColor(10, 20, 30, 255));
  EXPECT_EQ(Narrow(bar->HelpMessage), "Locks it");
  EXPECT_EQ(bar->Tags.Get(0), &zero);
  EXPECT_TRUE(bar->Enabled);

  // A click switches the shared state, then the caption button hears it.
  bar->Click(V());
  ZEventProcessor::Global.ExecuteEvents();
  EXPECT_EQ(storage, 1);
  bar->Click(V());
  ZEventProcessor::Global.ExecuteEvents();
  EXPECT_EQ(log.Clicks, (std::vector<std::string>{"Lock on", "Lock off"}));

  // The bar button's system events reach the caption button.
  bar->OnSystemEvent.ExecuteImmediately(ZOnSystemEventParams(bar, nullptr));
  EXPECT_EQ(systemEvents, 1);

  // Following its owner, it is disabled with the owner's sub-controls.
  Window->EnabledSubControls = false;
  Bar(*Window);
  EXPECT_FALSE(bar->Enabled);
}

TEST_F(TexturedCaptions, SystemButtonsFollowTheWindowButtonSetAndTheWindowKind) {
  const struct {
    const char* Name;
    uint8 Set;
    bool TopLevel;
    std::vector<std::string> Row;
  } cases[] = {
      {"all", 31, true, {"Dummy", "Minimize", "Maximize", "Close"}},
      {"close only", 1, true, {"Dummy", "Close"}},
      {"help never shows", 8, true, {"Dummy"}},
      {"a panel gets no window buttons", 31, false, {"Dummy", "Collapse"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ZControl* control = Window;
    if (!c.TopLevel) {
      control = new ZPanel(*Window, ZStringT<60>("P"), 1);
      control->CaptionType = ZCaptionType::Normal;
      control->Collapsable = true;
    }
    control->CaptionFlags = c.Set;
    EXPECT_EQ(Row(Bar(*control)), c.Row);
    if (!c.TopLevel) delete control;
  }
}

TEST_F(TexturedCaptions, TheMaximiseButtonIsOnExactlyWhileTheWindowIsMaximised) {
  Instance& bar = Bar(*Window);
  ASSERT_NE(bar.MaximizeButton, nullptr);
  EXPECT_FALSE(bar.MaximizeButton->IsSwitched());
  // Its click maximises; the next update switches it on.
  bar.MaximizeButton->OnButtonClick.ExecuteImmediately(ZOnClickParams(bar.MaximizeButton, V()));
  EXPECT_TRUE(Window->IsMaximized());
  Bar(*Window);
  EXPECT_TRUE(bar.MaximizeButton->IsSwitched());
  Window->UnMaximize();
  Bar(*Window);
  EXPECT_FALSE(bar.MaximizeButton->IsSwitched());
}

TEST_F(TexturedCaptions, ADoubleClickOnTheCaptionCollapsesOrMaximises) {
  auto* panel = new ZPanel(*Window, ZStringT<60>("P"), 1);
  panel->CaptionType = ZCaptionType::Normal;
  panel->Collapsable = true;
  panel->Pos = V(10, 60);
  panel->Size = V(200, 100);
  Instance& panelBar = Bar(*panel);
  Instance& windowBar = Bar(*Window);
  ZPlaceTestTree(*Window);
  const auto doubleClick = [&](Instance& bar) {
    ZSystemEventParams click;
    click.control = Window;
    click.type = ZSystemEventParams::LeftDoubleClick;
    click.position = bar.CaptionPanel->TotalPos + V(bar.CaptionPanel->Size.x - 3, 2);
    const int result = Window->SendEvent(click);
    ZSystemEventParams up = click;
    up.type = ZSystemEventParams::LeftButtonUp;
    Window->SendEvent(up);
    return result;
  };

  EXPECT_NE(doubleClick(panelBar), 0);
  EXPECT_TRUE(panel->IsCollapsed());
  EXPECT_NE(doubleClick(panelBar), 0);
  EXPECT_FALSE(panel->IsCollapsed());

  // The window is not collapsable: it maximises and back.
  EXPECT_NE(doubleClick(windowBar), 0);
  EXPECT_TRUE(Window->IsMaximized());
  EXPECT_NE(doubleClick(windowBar), 0);
  EXPECT_FALSE(Window->IsMaximized());

  // With Command held it is not maximised but shrunk to its minimal size.
  System.Buttons = ZSystemEventParams::ModifierCommand;
  doubleClick(windowBar);
  EXPECT_FALSE(Window->IsMaximized());
  EXPECT_EQ(Window->Size, Window->MinSize);
  EXPECT_LT(Window->Size.x, 300);
  System.Buttons = 0;

  // Other events go on as for any panel.
  ZSystemEventParams single;
  single.type = ZSystemEventParams::LeftButtonDown;
  windowBar.CaptionPanel->Event(single);
  EXPECT_FALSE(Window->IsMaximized());
}

// A press on the caption bar, its text included, starts the window's move
// (the window moves by its caption only); on a bar button or on a panel's
// caption it does not.
TEST_F(TexturedCaptions, APressOnTheWindowsCaptionStartsItsMove) {
  auto* panel = new ZPanel(*Window, ZStringT<60>("P"), 1);
  panel->CaptionType = ZCaptionType::Normal;
  panel->Pos = V(10, 60);
  panel->Size = V(200, 100);
  Instance& panelBar = Bar(*panel);
  Instance& windowBar = Bar(*Window);
  ZPlaceTestTree(*Window);
  ASSERT_TRUE(Window->MoveByCaptionOnly);
  ASSERT_NE(windowBar.CloseButton, nullptr);
  // Away from any resize border.
  Window->ResizableX = Window->ResizableY = false;
  const auto centre = [](const ZControl& c) { return c.TotalPos + V(c.Size.x / 2, c.Size.y / 2); };
  const auto text = [](const ZControl& bar) { return bar.TotalPos + V(bar.Size.x / 3, bar.Size.y / 2); };
  const struct {
    const char* Name;
    V At;
    bool Moves;
  } cases[] = {
      {"the caption's text", text(*windowBar.CaptionPanel), true},
      {"the close button", centre(*windowBar.CloseButton), false},
      {"the panel's caption", text(*panelBar.CaptionPanel), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    System.Take();
    ZSystemEventParams press;
    press.control = Window;
    press.type = ZSystemEventParams::LeftButtonDown;
    press.position = c.At;
    Window->SendEvent(press);
    const std::vector<std::string> calls = System.Take();
    const bool moved = std::find(calls.begin(), calls.end(), "StartWindowMoving W") != calls.end();
    EXPECT_EQ(moved, c.Moves);
    ZSystemEventParams release = press;
    release.type = ZSystemEventParams::LeftButtonUp;
    Window->SendEvent(release);
  }
}

TEST_F(TexturedCaptions, WithoutCaptionTheBarIsHidden) {
  Instance& bar = Bar(*Window);
  EXPECT_TRUE(bar.CaptionPanel->Visible);
  Window->CaptionType = ZCaptionType::None;
  bar.Update(*Style, *Window);
  EXPECT_FALSE(bar.CaptionPanel->Visible);
  Window->CaptionType = ZCaptionType::Large;
  bar.Update(*Style, *Window);
  EXPECT_TRUE(bar.CaptionPanel->Visible);
  auto* large = Style->GetCaptionDescriptor(ZControlType::Window, ZCaptionType::Large);
  EXPECT_EQ(bar.CaptionPanel->Size.y,
            large->CaptionImageHeight - large->ContentTopBorder - large->ContentBottomBorder);
  EXPECT_EQ(bar.CaptionPanel->Pos, V(large->ContentLeftBorder, large->ContentTopBorder));
}

// Records the texts instead of drawing them.
class TextRecorder : public ZDrawerToZBitmap {
public:
  using ZDrawerToZBitmap::ZDrawerToZBitmap;
  void AlignedTextOutCore(ZFont&, ZRectT<int> rect, const ZStringT<60>& text, ZSet<char> flags, ZColor colour,
                          ZColorOp::Enum op) override {
    Texts.push_back({rect, Narrow(text), flags.GetBits(), colour, op});
  }
  struct Text {
    ZRectT<int> Rect;
    std::string String;
    int Flags;
    ZColor Colour;
    ZColorOp::Enum Op;
  };
  std::vector<Text> Texts;
};

TEST_F(TexturedCaptions, CaptionTextIsCentredWhenItFitsAndFadesWhenDisabled) {
  const struct {
    const char* Name;
    const char* Caption;
    bool Enabled;
    bool Centred;
    uint8 Alpha;
  } cases[] = {
      {"fits", "Caption", true, true, 255},
      // The skin's disabled factor is 0.1: trunc(0.1 x 255).
      {"disabled", "Caption", false, true, 25},
      {"too wide", "A caption far wider than the text area of this bar", true, false, 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto* panel = new ZPanel(*Window, ZStringT<60>("P"), 1);
    panel->CaptionType = ZCaptionType::Normal;
    panel->Caption = ZStringT<60>(c.Caption);
    panel->Enabled = c.Enabled;
    panel->Size = V(120, 60);
    Instance& bar = Bar(*panel);
    bar.CaptionPanel->DetectMinimalSize();
    Bar(*panel);
    bar.CaptionPanel->ExecuteLayout();
    bar.CaptionPanel->Dummy->ExecuteLayout();
    const ZRectT<int> area = bar.CaptionPanel->Dummy->ClientRect;
    const int left = bar.CaptionPanel->Pos.x + area.left;

    ZBitmap frame;
    frame.Create(V(120, 60));
    TextRecorder drawer(&frame);
    Style->PaintCaptionContent(*panel, drawer);
    ASSERT_EQ(drawer.Texts.size(), 1u);
    const TextRecorder::Text& text = drawer.Texts[0];
    EXPECT_EQ(text.String, c.Caption);
    EXPECT_EQ(text.Flags, 8 | 16);
    EXPECT_EQ(text.Op, ZColorOp::AlphaBlend);
    EXPECT_EQ(text.Colour, ZColor(255, 255, 255, c.Alpha));
    EXPECT_EQ(text.Rect.left > left, c.Centred);
    EXPECT_EQ(text.Rect.top, bar.CaptionPanel->Pos.y + area.top);
    // What painting changed is put back.
    EXPECT_EQ(drawer.GetClipRect(), ZDrawerToZBitmap(&frame).GetClipRect());
    EXPECT_EQ(panel->GetStdFont(), ZStdFont::Normal);
    delete panel;
  }
}

TEST_F(TexturedCaptions, TheBarSurvivesTheDestructionOfItsControlsChildren) {
  ZPanel* kept = new ZPanel(*Window, ZStringT<60>("Kept"), 1);
  Instance& bar = Bar(*Window);
  new ZPanel(*Window, ZStringT<60>("Child"), 1);
  // Children from the bar on go; the bar stays.
  Window->DestroyControls(1);
  ASSERT_EQ(Window->GetChildCount(), 2);
  EXPECT_EQ(Window->GetChild(0), kept);
  EXPECT_EQ(Window->GetChild(1), bar.CaptionPanel);
  EXPECT_EQ(Row(Bar(*Window)), (std::vector<std::string>{"Dummy", "Minimize", "Maximize", "Close"}));
  // Taking the style away takes the bar with everything else.
  Window->DestroyControls(0);
  EXPECT_EQ(Window->GetChildCount(), 0);
  EXPECT_EQ(Window->Tags.Get(ZTexturedStyle::CaptionInstanceTag), nullptr);
}

// The caption strip's rows in a plain skin: a blue body, a red caption with
// a green outline, 10 rows high (no "captionimageheight").
TEST_F(TexturedCaptions, TheStripCoversTheCaptionRowsAndHidesItsBottomEdgeWhenPaintedHigh) {
  using namespace ZStyleLibraryTest;
  const ZColor Blue(0, 0, 255, 255), Red(255, 0, 0, 255), Green(0, 255, 0, 255), Grey(200, 200, 200, 255);
  const struct {
    const char* Name;
    const char* Attributes;
    ZColor Row9, Row10;
  } cases[] = {
      {"painted high", "", Red, Blue},
      {"painted to the caption", "painthighcaption=\"0\"", Green, Blue},
      // The body starts below the caption; the strip is painted as it is.
      {"background under caption", "backgroundundercaption=\"1\"", Green, Blue},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string body =
        std::string(DefaultFonts) + "<controlcheckbox iconon=\"mark\" iconoff=\"mark\" icongrayed=\"mark\"/>" +
        "<panel><image><normal color=\"0000FFFF\" gradient=\"0\"/></image><normalcaption captionheight=\"10\" " +
        c.Attributes + "><normal color=\"FF0000FF\" rectanglecolor=\"00FF00FF\" gradient=\"0\"/></normalcaption>"
        "</panel>";
    ZTexturedStyle style;
    ZTestSource source(Library("", body, {{"mark", MaskStream(8, 8, 255)}}));
    style.Load(source);
    style.Initialize(*Module);
    ZControl panel(*Window, ZStringT<60>("P"));
    panel.ControlType = ZControlType::Panel;
    panel.CaptionType = ZCaptionType::Normal;
    panel.Size = V(40, 30);
    EXPECT_EQ(style.GetCaptionDescriptor(ZControlType::Panel, ZCaptionType::Normal)->CaptionImageHeight, 10);

    ZBitmap frame;
    frame.Create(V(50, 40));
    frame.Fill(Grey);
    ZDrawerToZBitmap drawer(&frame);
    style.PanelPainter.Paint(panel, drawer, style, ZRectT<int>(0, 0, 39, 29), ZControlState::Set(1));
    const auto at = [&](int x, int y) { return frame.GetPixels()[y * 50 + x]; };
    EXPECT_EQ(at(20, 0), Green);
    EXPECT_EQ(at(20, 5), Red);
    EXPECT_EQ(at(20, 9), c.Row9);
    EXPECT_EQ(at(20, 10), c.Row10);
    EXPECT_EQ(at(20, 29), Blue);
    EXPECT_EQ(at(45, 5), Grey);
    EXPECT_EQ(at(20, 35), Grey);
  }
}

// A captioned panel painted by its painter in each state a panel shows: a
// snapshot per state in the test output folder; each state changes pixels
// of the panel only.
TEST_F(TexturedCaptions, ACaptionedPanelPaintsItsStatesInsideItself) {
  auto* panel = new ZPanel(*Window, ZStringT<60>("P"), 1);
  panel->CaptionType = ZCaptionType::Normal;
  panel->Caption = ZStringT<60>("Caption");
  panel->Size = V(160, 80);
  ZPlaceTestTree(*Window);
  Instance& bar = Bar(*panel);
  bar.CaptionPanel->DetectMinimalSize();
  Bar(*panel);
  bar.CaptionPanel->ExecuteLayout();
  bar.CaptionPanel->Dummy->ExecuteLayout();
  ASSERT_FALSE(bar.CaptionPanel->Dummy->ClientRect.IsEmpty());

  constexpr int W = 180, H = 100;
  const ZColor Background(200, 200, 200, 255);
  const struct {
    const char* Name;
    uint8 State;
  } states[] = {{"normal", ZControlState::Enabled},
                {"focused", ZControlState::Enabled | ZControlState::Focused},
                {"highlighted", ZControlState::Enabled | ZControlState::Hot},
                {"disabled", 0}};
  std::vector<std::vector<ZColor>> frames;
  const std::string folder = ::testing::TempDir();
  for (const auto& s : states) {
    panel->Enabled = (s.State & ZControlState::Enabled) != 0;
    ZBitmap frame;
    frame.Create(V(W, H));
    frame.Fill(Background);
    ZDrawerToZBitmap drawer(&frame);
    Style->PanelPainter.Paint(*panel, drawer, *Style, ZRectT<int>(0, 0, 159, 79), ZControlState::Set(s.State));
    frame.SavePNG(ZStringT<60>((folder + "caption_panel_" + s.Name + ".png").c_str()));
    frames.emplace_back(frame.GetPixels(), frame.GetPixels() + W * H);
  }
  // Nothing outside the panel, and the caption strip is drawn.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (x >= 160 || y >= 80) {
        ASSERT_TRUE(frames[0][y * W + x] == Background) << x << "," << y;
      }
  EXPECT_FALSE(frames[0][5 * W + 80] == Background);
  EXPECT_FALSE(frames[0][5 * W + 80] == frames[0][40 * W + 80]);
  for (size_t i = 1; i < frames.size(); ++i) {
    SCOPED_TRACE(states[i].Name);
    int inside = 0, outside = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (!(frames[i][y * W + x] == frames[0][y * W + x])) ++(x < 160 && y < 80 ? inside : outside);
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
  }
}

}  // namespace
}  // namespace ZTexturedStyleCaptionsTests

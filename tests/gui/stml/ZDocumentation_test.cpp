// The documentation generator on off-screen windows: the page written for a
// small tree, the window IDs, the sub-window forms, the hooks and the
// preparation with documentation on, and the cropped pictures with their
// file names and width attributes.
#include "gui/stml/ZDocumentation.h"
#include "gui/stml/ZDocumentationPage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/ZException.h"
#include "data/ZFile.h"
#include "data/ZMemoryStream.h"
#include "data/ZXmlItem.h"
#include "graphics/ZBitmap.h"
#include "gui/ZCaptionButton.h"
#include "gui/ZControl.h"
#include "gui/ZControlContent.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZFontTest.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZTempFolder.h"

namespace ZDocumentationTests {
namespace {

using V = ZVector2DT<int>;
using S = ZStringT<60>;

std::string Narrow(const S& s) {
  const ZBuffer utf8 = s.GetUTF8(0);
  return std::string(reinterpret_cast<const char*>(utf8.GetData()), size_t(utf8.GetSize()));
}

// Captures a window as a gradient: red is x, green is y.
class PictureSystem : public ZRecordingWindowSystem {
public:
  bool GetScreenshot(ZControl& window, ZBitmap& bitmap) override {
    ++Captures;
    if (!Pictures) return false;
    bitmap.Create(window.Size);
    for (int y = 0; y < window.Size.y; ++y)
      for (int x = 0; x < window.Size.x; ++x) bitmap.At(x, y) = ZColor(uint8(x), uint8(y), 7, 255);
    return true;
  }
  bool Pictures = true;
  int Captures = 0;
};

// A knob-like control that describes its type.
class TypedControl : public ZControl {
public:
  using ZControl::ZControl;
  void GetHelpInfo(ZXmlItem& item) override {
    ZControl::GetHelpInfo(item);
    item.SetAttribute(HelpInfoControlName, ZVariant(S("Knob")));
    item.SetAttribute(HelpInfoControlAttribute, ZVariant(S("Turn it.")));
    for (const char* line : {"Drag up", "<shortcut>Double click</shortcut> resets"}) {
      auto* child = new ZXmlItem(S(HelpInfoControlItemElement));
      child->Value = ZVariant(S(line));
      item.AddChild(child);
    }
  }
};

// Caption buttons drawn alone measure their text with it.
class FontStyle : public ZFlatTestStyle {
public:
  ZFont* GetFont(ZStdFont::Enum, ZControl*, ZControlState::Set) override { return &Font.Font; }
  // The button named "Own" is shown by this control of its own.
  ZControl* GetCaptionButtonControl(ZControl&, ZCaptionButton& button) override {
    return button.Name.Compare(S("Own")) == 0 ? OwnControl : nullptr;
  }
  ZSyntheticFont Font;
  ZControl* OwnControl = nullptr;
};

class Documentation : public ::testing::Test {
protected:
  ZWindowsModule Module;
  PictureSystem System;
  FontStyle Style;
  ZTempFolder Temp;
  ZMemoryStream Page;
  ZDocumentationContext Context;
  int8 SavedMode = ZWindows::EnableDocumentation;

  void SetUp() override {
    Module.DefaultStyle = &Style;
    ZWindows::EnableDocumentation = 0;
    Context.Output = &Page;
    Context.ImagesFolder = S(Temp.Path.c_str());
    Context.SectionLevel = 2;
  }
  void TearDown() override {
    ZWindows::EnableDocumentation = SavedMode;
    Module.DefaultStyle = nullptr;
  }
  std::string Text() {
    std::string text(reinterpret_cast<const char*>(Page.GetData()), size_t(Page.GetSize()));
    Page.Clear();
    return text;
  }
  bool Exists(const std::string& name) { return ZFile::Exists(S((Temp.Path + "/" + name).c_str())); }
  ZBitmap Load(const std::string& name) {
    ZBitmap picture;
    picture.LoadPNG(S((Temp.Path + "/" + name).c_str()));
    return picture;
  }
  // A shown window with a system window, laid out by hand (nothing
  // initialises it while documentation is off).
  ZControl& MakeWindow(const char* id, V size) {
    auto* window = new ZControl(Module.GetRootControl(), S(id));
    window->MakeWindow(nullptr, S(id), 1, V(), size, 0);
    window->Visible = true;
    window->Size = size;
    window->ControlType = ZControlType::Window;
    Windows.push_back(window);
    return *window;
  }
  ZControl& Place(ZControl* control, V pos, V size, const char* help = "") {
    control->TotalPos = pos;
    control->Size = size;
    control->HelpMessage = S(help);
    return *control;
  }
  std::vector<ZControl*> Windows;
  ~Documentation() override {
    for (ZControl* window : Windows) {
      window->DestroySystemWindow();
      delete window;
    }
  }
};

// A product's page may ask for its pictures at their own width and for
// one heading layout: every control then gets the section heading with
// its picture under it, as the panels do.
TEST_F(Documentation, OneHeadingLayoutAndPicturesAtTheirSize) {
  ZControl& main = MakeWindow("Main", V(200, 100));
  main.HelpMessage = S("<name>Main view</name>The view.");
  Place(new TypedControl(main, S("Gain")), V(20, 20), V(30, 30), "Turns the <name>gain</name>.").ControlType =
      ZControlType::Knob;
  Context.FullSizePictures = true;
  Context.OneHeadingLayout = true;
  main.GenerateDoc(Context, S("#"), 0);
  const std::string expected =
      "\n\n\n<div class=\"container2\">\n<h2>Main view</h2>\n"
      "<div align=\"center\"><img class=\"mainscreenshot\"  src=\"images/Main.png\" width=\"200\" /></div>\n"
      "\n<p>\n<span class=\"name\">Main view</span>The view.\n</p>"
      "\n\n\n<div class=\"container3\">\n<h3>gain</h3>\n"
      "<div align=\"center\"><img class=\"mainscreenshot\"  src=\"images/Main_Gain.png\" width=\"30\" /></div>\n"
      "\n<p>\nTurns the <span class=\"name\">gain</span>.\n</p></div></div>";
  EXPECT_EQ(Text(), expected);
  EXPECT_EQ(Context.SectionLevel, 2);
}

TEST_F(Documentation, ASmallTreeGivesItsSectionsHeadingsAndPictures) {
  ZControl& main = MakeWindow("Main", V(200, 100));
  main.HelpMessage = S("<name>Main view</name>The <value>main</value> view.");
  ZControl& panel = Place(new ZControl(main, S("Panel")), V(10, 10), V(100, 50));
  panel.ControlType = ZControlType::Panel;
  panel.Caption = S("Settings");
  panel.CaptionType = ZCaptionType::Normal;
  auto* lock = new ZCaptionButton(S("Lock"), ZContent("L"), 0);
  lock->HelpText = S("<name>Lock</name> keeps it.");
  panel.AddUserCaptionButton(lock);
  auto* quiet = new ZCaptionButton(S("Quiet"), ZContent("Q"), 0);
  quiet->HelpText = S("<name></name>Nothing.");  // an empty name: skipped
  panel.AddUserCaptionButton(quiet);
  ZControl& gain =
      Place(new TypedControl(panel, S("Gain")), V(20, 20), V(30, 30), "<img icon=\"knob\"> turns the <name>gain</name>.");
  gain.ControlType = ZControlType::Knob;
  gain.Label = &Place(new ZControl(panel, S("GainLabel")), V(20, 52), V(30, 6));
  // A second control of the type adds no second type section.
  Place(new TypedControl(panel, S("Other")), V(60, 20), V(10, 10), "Also.").ControlType = ZControlType::Knob;
  // A button without help gets no heading; its child does, as "<h6>" for
  // 7 by 7 pixels.
  ZControl& go = Place(new ZControl(main, S("Go")), V(120, 10), V(40, 20));
  go.ControlType = ZControlType::Button;
  Place(new ZControl(go, S("GoIcon")), V(125, 12), V(7, 7), "Starts.");
  // Skipped with their subtrees: hidden, without width, inside a hidden
  // parent, excluded.
  Place(new ZControl(main, S("Hidden")), V(0, 0), V(5, 5), "Hidden.").Visible = false;
  Place(new ZControl(main, S("Flat")), V(0, 0), V(0, 5), "Flat.");
  ZControl& box = Place(new ZControl(main, S("Box")), V(0, 0), V(5, 5));
  box.Visible = false;
  Place(new ZControl(box, S("InBox")), V(0, 0), V(5, 5), "In box.");
  Place(new ZControl(main, S("Excluded")), V(0, 0), V(5, 5), "Excluded.").ExcludedFromDocumentation = true;

  // "#" documents without recording the ID, and is no heading name.
  main.GenerateDoc(Context, S("#"), 0);
  const std::string expected =
      "\n\n\n<div class=\"container2\">\n<h2>Main view</h2>\n"
      "<div align=\"center\"><img class=\"mainscreenshot\"  src=\"images/Main.png\" width=\"150\" /></div>\n"
      "\n<p>\n<span class=\"name\">Main view</span>The <span class=\"value\">main</span> view.\n</p>"
      "\n\n\n<div class=\"container3\">\n<h3>Settings</h3>\n"
      "<div align=\"center\"><img class=\"mainscreenshot\"  src=\"images/Main_Panel.png\" width=\"75\" /></div>\n"
      "\n\n<h6><img src=\"images/Main_Panel_Lock.png\" />\nLock</h6>\n<p>\n<span class=\"name\">Lock</span> keeps "
      "it.\n</p>"
      "\n\n<h6><img src=\"images/Main_Panel_Gain.png\" width=\"22\" />\ngain</h6>\n<p>\nThis turns the <span "
      "class=\"name\">gain</span>.\n</p>"
      "\n\n<h6><img src=\"images/Main_Panel_Other.png\" width=\"8\" />\nOther</h6>\n<p>\nAlso.\n</p>"
      "</div>"
      "\n\n<h6><img src=\"images/Main_Go_GoIcon.png\" width=\"5\" />\nGoIcon</h6>\n<p>\nStarts.\n</p>"
      "</div>";
  EXPECT_EQ(Text(), expected);
  EXPECT_EQ(Context.SectionLevel, 2);
  EXPECT_EQ(Context.Depth, 0);
  EXPECT_EQ(Context.Screenshot, nullptr);
  EXPECT_EQ(Context.WindowIDs.GetCount(), 0);

  // The knob's crop takes in its label; its pixels are the window's.
  const ZBitmap knob = Load("Main_Panel_Gain.png");
  ASSERT_EQ(knob.GetWidth(), 30);
  ASSERT_EQ(knob.GetHeight(), 38);
  EXPECT_EQ(knob.At(0, 0), ZColor(20, 20, 7, 255));
  EXPECT_EQ(knob.At(29, 37), ZColor(49, 57, 7, 255));
  EXPECT_EQ(Load("Main.png").GetWidth(), 200);
  EXPECT_GT(Load("Main_Panel_Lock.png").GetWidth(), 0);
  EXPECT_FALSE(Exists("Main_Panel_Quiet.png"));

  // One type section, from the first control of the type.
  ASSERT_EQ(Context.ControlTypeNames.GetCount(), 1);
  const S* section = Context.ControlTypes.Get(S("knob"));
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(Narrow(*section),
            "<h3>Knob</h3>\n\n<div align=\"center\"><img src=\"images/CONTROLS_Main_Panel_Gain.png\" width=\"22\" "
            "/></div>\n\n<div class=\"controltypeinfo\">Turn it.</div>\n\n<ul><li>Drag up</li>\n<li><span "
            "class=\"shortcut\">Double click</span> resets</li>\n</ul>");
  EXPECT_TRUE(Exists("CONTROLS_Main_Panel_Gain.png"));

  // Documented again under "#": the same page, the pictures numbered.
  main.GenerateDoc(Context, S("#"), 0);
  EXPECT_NE(Text().find("src=\"images/Main0.png\""), std::string::npos);
  EXPECT_TRUE(Exists("Main_Panel_Gain0.png"));
}

TEST_F(Documentation, WindowIDsNamesAndSectionLevels) {
  ZControl& main = MakeWindow("Main", V(40, 30));
  main.HelpMessage = S("Help.");
  // The ID is recorded: a second call under it, in any case, writes nothing.
  main.GenerateDoc(Context, S(), 0);
  EXPECT_NE(Text().find("<h2>Main</h2>"), std::string::npos);
  main.GenerateDoc(Context, S("MAIN"), 0);
  EXPECT_TRUE(Text().empty());
  EXPECT_TRUE(Context.AddWindowID(S("main")));
  EXPECT_FALSE(Context.AddWindowID(S("Alpha")));
  EXPECT_FALSE(Context.AddWindowID(S("zeta")));
  ASSERT_EQ(Context.WindowIDs.GetCount(), 3);
  EXPECT_EQ(Narrow(Context.WindowIDs[0]), "Alpha");
  EXPECT_EQ(Narrow(Context.WindowIDs[2]), "zeta");

  // A caller's name counts only when it begins with a capital; a help text
  // without "</name>" falls back to the caption.
  struct Case {
    const char* Name;
    const char* Help;
    const char* Heading;
  } cases[] = {{"Given", "Help.", "<h2>Given</h2>"},       {"given", "Help.", "<h2>Caption</h2>"},
               {"1st", "<name>Tag</name>", "<h2>Tag</h2>"}, {"", "<NAME>Upper</Name> x", "<h2>Upper</h2>"},
               {"", "<name>Open", "<h2>Caption</h2>"}};
  main.Caption = S("Caption");
  ZBitmap shot;
  shot.Create(V(40, 30));
  Context.Screenshot = &shot;
  for (const Case& c : cases) {
    main.HelpMessage = S(c.Help);
    main.GenerateDoc_(Context, S(c.Name));
    const std::string text = Text();
    EXPECT_NE(text.find(c.Heading), std::string::npos) << c.Name << " " << c.Help << "\n" << text;
  }
  main.Caption = S();
  main.HelpMessage = S("<name>Open");
  main.GenerateDoc_(Context, S());
  EXPECT_NE(Text().find("<h2>Main</h2>"), std::string::npos);

  // Levels are capped at 5, nested sections included.
  auto* inner = new ZControl(main, S("Inner"));
  Place(inner, V(0, 0), V(20, 20), "Inner.");
  Context.SectionLevel = 7;
  Context.Screenshot = nullptr;
  main.GenerateDoc(Context, S("#"), 0);
  const std::string text = Text();
  EXPECT_NE(text.find("<div class=\"container5\">\n<h5>Main</h5>"), std::string::npos) << text;
  EXPECT_NE(text.find("<div class=\"container5\">\n<h5>Inner</h5>"), std::string::npos) << text;
  EXPECT_EQ(Context.SectionLevel, 7);

  // An icon tag in the heading name becomes the control's own picture, and
  // the heading carries no second one; an unterminated tag runs to the end.
  Context.SectionLevel = 2;
  Context.Screenshot = &shot;
  inner->ControlType = ZControlType::Static;
  inner->HelpMessage = S("<name><img icon=\"x\"> Inner</name>Text.");
  inner->GenerateDoc_(Context, S());
  EXPECT_EQ(Text(), "\n\n<h6><img src=\"images/Main_Inner0.png\" width=\"15\" /> Inner</h6>\n<p>\n<span "
                    "class=\"name\"> Inner</span>Text.\n</p>");
  inner->HelpMessage = S("<name>Inner <img icon</name>");
  inner->GenerateDoc_(Context, S());
  EXPECT_EQ(Text(), "\n\n<h6>Inner <img src=\"images/Main_Inner1.png\" width=\"15\" /></h6>\n<p>\n<span "
                    "class=\"name\">Inner This\n</p>");
}

TEST_F(Documentation, SubWindowsAndPanelsWithoutHelp) {
  ZControl& main = MakeWindow("Main", V(40, 30));
  auto* panel = new ZControl(main, S("Panel"));
  Place(panel, V(0, 0), V(20, 20));
  panel->ControlType = ZControlType::Panel;
  Place(new ZControl(*panel, S("Deep")), V(0, 0), V(4, 4), "Deep.");
  main.HelpMessage = S("Main.");

  // A top-level window as a sub-window: its division, its top control
  // without a container; a dialog type raises the level.
  main.GenerateDoc(Context, S("#"), 1);
  std::string text = Text();
  EXPECT_EQ(text.rfind("<div class=\"subwindow\">\r\n\n<h2>Main</h2>", 0), 0u) << text;
  EXPECT_NE(text.find("<div class=\"container3\">\n<h3>Panel</h3>"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 14), "</div></div>\r\n");
  main.ControlType = ZControlType::Panel;
  main.GenerateDoc(Context, S("#"), 1);
  EXPECT_EQ(Text().rfind("<div class=\"subwindow\">\r\n\n<h3>Main</h3>", 0), 0u);
  EXPECT_EQ(Context.SectionLevel, 2);
  EXPECT_FALSE(Context.InSubWindow);
  main.ControlType = ZControlType::Window;

  // A negative mode is main content at the top and a sub-window inside a
  // running call; a control inside a window documents one level down.
  main.GenerateDoc(Context, S("#"), -1);
  EXPECT_EQ(Text().rfind("\n\n\n<div class=\"container2\">", 0), 0u);
  panel->GenerateDoc(Context, S("#"), 1);
  text = Text();
  EXPECT_EQ(text.rfind("\n\n\n<div class=\"container3\">\n<h3>Panel</h3>", 0), 0u) << text;
  EXPECT_EQ(text.find("subwindow"), std::string::npos);
}

TEST_F(Documentation, AHiddenOrEmptyWindowEndsTheRunAndTheScreenshotIsRestored) {
  ZControl& main = MakeWindow("Main", V(40, 30));
  main.HelpMessage = S("Main.");
  ZBitmap outer;
  Context.Screenshot = &outer;
  for (int step = 0; step < 2; ++step) {
    if (step == 0) main.Visible = false;
    if (step == 1) {
      main.Visible = true;
      main.Size = V(0, 30);
    }
    try {
      main.GenerateDoc(Context, S("#"), 0);
      ADD_FAILURE() << "no exception";
    } catch (const ZException& e) {
      EXPECT_EQ(Narrow(e.GetMessage()), "Window has been unexpectedly closed.");
    }
    EXPECT_EQ(Context.Screenshot, &outer);
    EXPECT_TRUE(Text().empty());
  }
  // A window the system cannot capture: texts without pictures.
  main.Size = V(40, 30);
  System.Pictures = false;
  Context.Screenshot = nullptr;
  main.GenerateDoc(Context, S("#"), 0);
  EXPECT_EQ(Text(), "\n\n\n<div class=\"container2\">\n<h2>Main</h2>\n<div align=\"center\"><img "
                    "class=\"mainscreenshot\" /></div>\n\n<p>\nMain.\n</p></div>");
  EXPECT_FALSE(Exists("Main.png"));
}

TEST_F(Documentation, CaptionButtonsTheirNamesAndPictures) {
  ZControl& main = MakeWindow("Main", V(40, 30));
  main.CaptionType = ZCaptionType::Normal;
  const auto add = [&main](const char* name, const char* help) {
    auto* button = new ZCaptionButton(S(name), ZContent(name), 0);
    button->HelpText = S(help);
    main.AddUserCaptionButton(button);
    return button;
  };
  // Without "<name>" the button's own name heads it.
  add("Pin", "Pins <img icon=\"pin\"> it.");
  add("Icon", "<name><img icon=\"i\"> Icon</name> shows.");
  add("Hidden", "Hidden.")->Flags &= uint16(~ZCaptionButton::Visible);
  add("Quiet", "Quiet.")->Flags &= uint16(~ZCaptionButton::Documentation);
  add("Own", "Drawn by the style.");
  Style.OwnControl = &Place(new ZControl(main, S("Bar")), V(30, 0), V(10, 8));
  Context.SectionLevel = 2;
  main.GenerateDoc(Context, S("#"), 0);
  EXPECT_EQ(Text(), "\n\n<h6><img src=\"images/Main_Pin.png\" />\nPin</h6>\n<p>\nPins This it.\n</p>"
                    "\n<h6><img src=\"images/Main_Icon.png\" /> Icon</h6>\n\n<p>\n<span class=\"name\"> Icon</span> "
                    "shows.\n</p>"
                    "\n\n<h6><img src=\"images/Main_Bar.png\" width=\"8\" />\nOwn</h6>\n<p>\nDrawn by the style.\n</p>");
  EXPECT_GT(Load("Main_Pin.png").GetWidth(), 0);
  EXPECT_EQ(Load("Main_Bar.png").GetWidth(), 10);
  EXPECT_FALSE(Exists("Main_Hidden.png"));
  // With no caption, or its sub-controls not documented, no button is
  // visited.
  main.SubControlsDocumented = false;
  main.GenerateDoc(Context, S("#"), 0);
  EXPECT_TRUE(Text().empty());
  Style.OwnControl = nullptr;
}

struct Heard : ZEventTarget {
  std::vector<std::string> Log;
  void OnWindow(ZOnNotifyParams& p) { Log.push_back("window " + Narrow(p.Control->ID)); }
  void OnButton(ZOnItemParams<ZCaptionButton*>&) {}
  void OnCaption(ZOnItemParams<ZDocumentationContext*>& p) {
    Log.push_back("caption " + Narrow(p.Control->ID) + (p.Item ? "" : " without context"));
  }
  void OnForward(ZOnItemParams<ZDocumentationContext*>& p) { Log.push_back("forward " + Narrow(p.Control->ID)); }
};

TEST_F(Documentation, WithDocumentationOnTheWindowIsPreparedAndTheHooksRun) {
  Heard heard;
  ZWindows::Get()->OnGenerateDocWindow.Add(&heard, &Heard::OnWindow);
  ZControl& main = MakeWindow("Main", V(120, 80));
  main.HelpMessage = S("Main.");
  main.CaptionType = ZCaptionType::Normal;
  auto* button = new ZCaptionButton(S("Pin"), ZContent("P"), 0);
  button->OnGenerateDoc.Add(&heard, &Heard::OnCaption);
  main.AddUserCaptionButton(button);
  auto* panel = new ZControl(main, S("Panel"));
  panel->MinClientSize = V(30, 20);
  panel->HelpMessage = S("Panel.");
  panel->Collapsable = true;
  panel->SetCollapsed(ZTypeStorage<char, char>(1, 1));
  panel->SetEnabled(false);
  panel->CloseOnDeactivation = true;
  auto* quiet = new ZControlWithForwardGenerateDocCallback<ZControl>(main, S("Quiet"));
  quiet->MinClientSize = V(10, 10);
  quiet->HelpMessage = S("Never written.");
  quiet->Documented = false;
  quiet->OnForwardGenerateDoc.Add(&heard, &Heard::OnForward);
  auto* top = new ZControlWithForwardGenerateDocCallback<ZControl>(Module.GetRootControl(), S("Dialog"));
  Windows.push_back(top);
  top->MakeWindow(&main, S("Dialog"), 1, V(), V(50, 40), 0);
  top->HelpMessage = S("Dialog.");
  top->MinClientSize = V(20, 20);
  top->CloseOnDeactivation = true;
  // The main window's own hook documents its dialog as a sub-window.
  auto* self = new ZControlWithForwardGenerateDocCallback<ZControl>(main, S("Self"));
  self->MinClientSize = V(8, 8);
  self->HelpMessage = S("Self.");
  struct Opener : ZEventTarget {
    ZControl* Dialog;
    void OnForward(ZOnItemParams<ZDocumentationContext*>& p) { Dialog->GenerateDocWindow(*p.Item, S(), -1); }
  } opener;
  opener.Dialog = top;
  self->OnForwardGenerateDoc.Add(&opener, &Opener::OnForward);

  ZWindows::EnableDocumentation = 1;
  main.Show();
  main.GenerateDoc(Context, S(), 0);
  const std::string text = Text();
  EXPECT_FALSE(panel->IsCollapsed());
  EXPECT_TRUE(panel->Enabled);
  EXPECT_FALSE(panel->CloseOnDeactivation);
  EXPECT_FALSE(main.AutoSaveState);
  EXPECT_EQ(heard.Log, (std::vector<std::string>{"window Main", "caption Main", "forward Quiet", "window Dialog"}));
  EXPECT_EQ(text.find("Never written."), std::string::npos);
  // The dialog is a sub-window of the page, documented once, then closed.
  EXPECT_NE(text.find("<div class=\"subwindow\">\r\n\n<h3>Dialog</h3>"), std::string::npos) << text;
  EXPECT_FALSE(top->IsWindowVisible());
  EXPECT_FALSE(top->CloseOnDeactivation);
  EXPECT_EQ(Context.WindowIDs.GetCount(), 2);
  EXPECT_TRUE(Exists("Main.png"));

  // Off: no preparation, no hook.
  heard.Log.clear();
  ZWindows::EnableDocumentation = 0;
  panel->SetEnabled(false);
  main.GenerateDoc(Context, S("#"), 0);
  EXPECT_FALSE(panel->Enabled);
  EXPECT_TRUE(heard.Log.empty());
  Text();
}

TEST_F(Documentation, CropsFileNamesAndWidths) {
  ZControl& main = MakeWindow("Main/Editor", V(1200, 40));
  ZBitmap shot;
  shot.Create(V(1200, 40));
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 1200; ++x) shot.At(x, y) = ZColor(uint8(x), uint8(y), 7, 255);
  // No screenshot: nothing saved, empty text.
  ZBitmap none;
  Context.Screenshot = &none;
  ZControl& wide = Place(new ZControl(main, S("Wide")), V(0, 0), V(1000, 10));
  EXPECT_TRUE(wide.GenerateDocScreenshot(Context, S()).IsEmpty());
  ZCaptionButton pin(S("Pin"), ZContent("P"), 0);
  EXPECT_TRUE(wide.GenerateDocScreenshot(pin, Context, S()).IsEmpty());
  Context.Screenshot = &shot;

  // Three quarters, halves to even, at most 800; "/" leaves the names.
  struct Case {
    int Width;
    const char* Attribute;
  } cases[] = {{1000, "750"}, {1100, "800"}, {3, "2"}, {2, "2"}, {6, "4"}, {10, "8"}, {1, "1"}};
  for (const Case& c : cases) {
    wide.Size = V(c.Width, 10);
    const std::string text = Narrow(wide.GenerateDocScreenshot(Context, S("W")));
    EXPECT_NE(text.find(std::string("width=\"") + c.Attribute + "\" "), std::string::npos) << c.Width << text;
  }
  EXPECT_TRUE(Exists("WMainEditor_Wide.png"));
  EXPECT_TRUE(Exists("WMainEditor_Wide0.png"));
  EXPECT_TRUE(Exists("WMainEditor_Wide5.png"));
  EXPECT_EQ(Load("WMainEditor_Wide0.png").GetWidth(), 1100);
  EXPECT_EQ(Narrow(wide.GenerateDocScreenshot(Context, S())),
            " src=\"images/MainEditor_Wide.png\" width=\"1\" ");

  // A control of type "empty" is cropped to its children within itself;
  // a crop reaching out of the screenshot stays white there.
  ZControl& group = Place(new ZControl(main, S("Group")), V(10, 5), V(100, 30));
  group.ControlType = ZControlType::Empty;
  Place(new ZControl(group, S("A")), V(20, 10), V(10, 10));
  Place(new ZControl(group, S("B")), V(40, 12), V(200, 4));
  group.GenerateDocScreenshot(Context, S());
  ZBitmap crop = Load("MainEditor_Group.png");
  ASSERT_EQ(crop.GetWidth(), 90);
  ASSERT_EQ(crop.GetHeight(), 10);
  EXPECT_EQ(crop.At(0, 0), ZColor(20, 10, 7, 255));
  ZControl& edge = Place(new ZControl(main, S("Edge")), V(1190, 35), V(20, 20));
  edge.GenerateDocScreenshot(Context, S());
  crop = Load("MainEditor_Edge.png");
  ASSERT_EQ(crop.GetWidth(), 20);
  EXPECT_EQ(crop.At(0, 0), ZColor(uint8(1190), 35, 7, 255));
  EXPECT_EQ(crop.At(15, 10), ZColor(255, 255, 255, 255));

  // A long stem is cut to 250 characters minus the folder's length.
  const std::string prefix(300, 'x');
  ZControl& lengthy = Place(new ZControl(main, S("Lengthy")), V(0, 0), V(4, 4));
  const std::string text = Narrow(lengthy.GenerateDocScreenshot(Context, S(prefix.c_str())));
  const size_t stem = 250 - Temp.Path.size();
  EXPECT_TRUE(Exists(prefix.substr(0, stem) + ".png")) << text;

  // A caption button drawn alone: its content's size, named after it.
  wide.Size = V(10, 10);
  EXPECT_EQ(Narrow(wide.GenerateDocScreenshot(pin, Context, S("C"))), " src=\"images/CMainEditor_Wide_Pin.png\" ");
  EXPECT_GT(Load("CMainEditor_Wide_Pin.png").GetWidth(), 0);
  EXPECT_EQ(Narrow(wide.GenerateDocScreenshot(pin, Context, S("C"))), " src=\"images/CMainEditor_Wide_Pin0.png\" ");
}

TEST_F(Documentation, NamesRunOutAtNineHundredNinetyNine) {
  ZControl& main = MakeWindow("M", V(10, 10));
  ZBitmap shot;
  shot.Create(V(10, 10));
  Context.Screenshot = &shot;
  for (int n = -1; n <= 999; ++n)
    std::ofstream(Temp.Path + "/M" + (n < 0 ? std::string() : std::to_string(n)) + ".png").put('x');
  EXPECT_EQ(Narrow(main.GenerateDocScreenshot(Context, S())), " src=\"images/M999.png\" width=\"8\" ");
  EXPECT_EQ(Load("M999.png").GetWidth(), 10);
}

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

using DocumentationPage = Documentation;

TEST_F(DocumentationPage, APageHoldsTheWindowsThenTheControlTypesAndIsReplacedOnlyWhole) {
  ZControl& main = MakeWindow("Main", V(60, 40));
  main.HelpMessage = S("The main window.");
  auto* knob = new TypedControl(main, S("Knob"));
  knob->MinClientSize = V(12, 12);
  knob->HelpMessage = S("Turns.");
  main.Show();
  const std::string folder = Temp.Path + "/manual";
  ZControl* windows[] = {&main, &main};
  {
    ZDocumentationContext context;
    ZDocumentationPage::Write(S(folder.c_str()), S("Manual"), windows, 2, context);
  }
  EXPECT_EQ(ZWindows::EnableDocumentation, 0);
  const std::string page = ReadAll(folder + "/index.html");
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Manual</title>\n<style>", 0),
            0u);
  const size_t heading = page.find("</style>\n</head>\n<body>\n<h1>Manual</h1>\n\n\n\n<div class=\"container2\">\n"
                                   "<h2>Main</h2>");
  const size_t types = page.find("\n\n\n<h2>Controls</h2>\n<h3>Knob</h3>");
  ASSERT_NE(heading, std::string::npos) << page;
  ASSERT_NE(types, std::string::npos) << page;
  EXPECT_LT(heading, types);
  // The second window of the same ID adds nothing.
  EXPECT_EQ(page.find("<h2>Main</h2>", page.find("<h2>Main</h2>") + 1), std::string::npos);
  EXPECT_EQ(page.substr(page.size() - 17), "\n</body>\n</html>\n");
  EXPECT_TRUE(ZFile::Exists(S((folder + "/images/Main.png").c_str())));
  EXPECT_TRUE(ZFile::Exists(S((folder + "/images/Main_Knob.png").c_str())));
  EXPECT_TRUE(ZFile::Exists(S((folder + "/images/CONTROLS_Main_Knob.png").c_str())));

  // A run that fails leaves the complete page of the last one, also when
  // the failure was in a window a hook documents (its event keeps the
  // exception, the context the message).
  auto* dialog = new ZControl(Module.GetRootControl(), S("Dialog"));
  Windows.push_back(dialog);
  dialog->MakeWindow(&main, S("Dialog"), 1, V(), V(20, 20), 0);  // no minimal size: closed when prepared
  struct Opener : ZEventTarget {
    ZControl* Dialog;
    void OnForward(ZOnItemParams<ZDocumentationContext*>& p) { Dialog->GenerateDocWindow(*p.Item, S(), -1); }
  } opener;
  opener.Dialog = dialog;
  auto* hook = new ZControlWithForwardGenerateDocCallback<ZControl>(main, S("Hook"));
  hook->MinClientSize = V(8, 8);
  hook->OnForwardGenerateDoc.Add(&opener, &Opener::OnForward);
  for (int step = 0; step < 2; ++step) {
    if (step == 1) {
      hook->Visible = false;
      main.Visible = false;
    }
    ZDocumentationContext failing;
    try {
      ZDocumentationPage::Write(S(folder.c_str()), S("Manual"), windows, 1, failing);
      ADD_FAILURE() << "no exception";
    } catch (const ZException& e) {
      EXPECT_EQ(Narrow(e.GetMessage()), "Window has been unexpectedly closed.");
    }
    EXPECT_EQ(Narrow(failing.Failure), "Window has been unexpectedly closed.");
    EXPECT_EQ(ReadAll(folder + "/index.html"), page);
    EXPECT_EQ(ZWindows::EnableDocumentation, 0);
  }
}

}  // namespace
}  // namespace ZDocumentationTests

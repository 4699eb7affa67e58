// Help lookup: whose texts are collected, the text of the help window, and
// the help key reaching it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/ZXmlItem.h"
#include "gui/ZCaptionButton.h"
#include "gui/ZControl.h"
#include "gui/ZControlContent.h"
#include "gui/controls/ZButton.h"
#include "gui/dialogs/ZInfoDialog.h"
#include "gui/stml/ZSTML.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZSTMLDump.h"
#include "support/ZStringTest.h"

namespace ZControlHelpTests {
namespace {

struct Shown {
  ZControl* Owner;
  std::u16string Text;
  std::u16string Title;
};
std::vector<Shown> ShownHelp;

std::u16string PlainText(const ZSTML& document) {
  const std::string text = ZSTMLPlainText(document);
  return std::u16string(text.begin(), text.end());
}

// What mark-up shows: its words, paragraphs and cells apart.
std::u16string Shows(const std::u16string& markup) {
  ZSTML document;
  document.Load(ZStringT<60>(markup.data(), int(markup.size())));
  return PlainText(document);
}

// Help windows are real information windows: each one shown is recorded
// and closed.
bool RecordInfo(ZControl& window) {
  auto* message = dynamic_cast<ZMessageDialogWindow*>(&window);
  if (!message) return false;
  const ZSTML* document = message->Message->Content.GetData().GetSTML();
  ShownHelp.push_back(
      {window.OwnerWindow, document ? PlainText(*document) : u"(no document)", U16(window.Caption)});
  message->Buttons[0]->Click(ZVector2DT<int>(1, 1));
  return true;
}

const std::u16string Hint =
    u"<p/><p><i><cgreen>Move mouse cursor on a control and press F1 to get detailed info about it. If the F1 key is "
    u"captured by another application, try using Ctrl+F1 or Ctrl+H.</cgreen></i>";

class Help : public ::testing::Test {
protected:
  ZWindowsModule Module;
  ZRecordingWindowSystem System;
  ZControl* W = nullptr;
  ZControl* Panel = nullptr;
  ZControl* Knob = nullptr;
  std::u16string Template;

  void SetUp() override {
    ShownHelp.clear();
    System.DialogTurn = &RecordInfo;
    W = new ZControl(Module.GetRootControl(), ZStringT<60>("W"));
    W->HasSystemWindow = true;
    Place(*W, 0, 0, 200, 100);
    Panel = Add(*W, "Panel", 10, 10, 100, 60);
    Knob = Add(*Panel, "Knob", 10, 10, 30, 30);
    Template = U16(ZControl::HelpInfoTemplate);
  }
  void TearDown() override {
    W->HasSystemWindow = false;
    delete W;
    System.DialogTurn = nullptr;
  }
  static void Place(ZControl& c, int x, int y, int w, int h) {
    c.Pos = ZVector2DT<int>(x, y);
    c.Size = ZVector2DT<int>(w, h);
    c.TotalPos = c.Parent ? c.Parent->TotalPos + c.Pos : ZVector2DT<int>();
    c.VisibleRect = c.ContentRect = c.ClientRect = c.FullClientRect = ZRectT<int>(0, 0, w - 1, h - 1);
  }
  static ZControl* Add(ZControl& parent, const char* id, int x, int y, int w, int h) {
    auto* c = new ZControl(parent, ZStringT<60>(id));
    Place(*c, x, y, w, h);
    return c;
  }
};

TEST_F(Help, TheTemplateDeclaresTheHelpTagSets) {
  EXPECT_EQ(Template,
            u"<tagset name=\"name\"><l1><cred></tagset><tagset name=\"shortcut\"><p><cgreen></tagset>"
            u"<tagset name=\"shortcutnop\"><cgreen></tagset><tagset name=\"control\"><cgreen></tagset>"
            u"<tagset name=\"value\"><cgreen></tagset><tagset name=\"reference\"><cred><i></tagset>"
            u"<tagset name=\"symbol\"><cgreen></tagset><tagset name=\"example\"><i></tagset>"
            u"<tagset name=\"range\"><cgreen></tagset><tagset name=\"module\"><b><cred></tagset>");
}

TEST_F(Help, F1OverAKnobShowsItsTextWithoutTheHint) {
  Knob->SetHelpMessage(ZStringT<60>("Gain"));
  ZSystemEventParams f1;
  f1.type = ZSystemEventParams::KeyDown;
  f1.key = ZSystemEventParams::KeyF1;
  f1.position = ZVector2DT<int>(25, 25);
  f1.control = W;
  W->EventDispatcher(f1);
  ASSERT_EQ(ShownHelp.size(), 1u);
  EXPECT_EQ(ShownHelp[0].Text, Shows(Template + u"<p><s/>Gain"));
  EXPECT_EQ(ShownHelp[0].Title, u"Help");
  EXPECT_EQ(ShownHelp[0].Owner, W);
}

TEST_F(Help, SettingAHelpTextClearsParentHelpAndMarksHelpAvailable) {
  Knob->UseParentHelp = true;
  Knob->CaptionFlags = 0;
  Knob->SetHelpMessage(ZStringT<60>());
  EXPECT_TRUE(Knob->UseParentHelp);
  EXPECT_EQ(Knob->CaptionFlags, 0);
  Knob->SetHelpMessage(ZStringT<60>("Gain"));
  EXPECT_FALSE(Knob->UseParentHelp);
  EXPECT_EQ(Knob->CaptionFlags, 8);
  ZXmlItem item;
  item.SetAttribute("info", ZStringT<60>("old"));
  Knob->GetHelpInfo(item);
  EXPECT_EQ(U16(item.GetAttribute("info", ZStringT<60>())), u"Gain");
}

TEST_F(Help, ControlsDeferringToTheirParentShowTheParentsText) {
  struct Case {
    const char* Name;
    const char16_t* Parent;
    const char16_t* Child;
    std::u16string Expected;  // empty: no window
  } cases[] = {
      {"no own text", u"Panel help", u"", u"<p><s/>Panel help"},
      {"the parent's text replaces the child's", u"Panel help", u"Knob help", u"<p><s/>Panel help"},
      {"an empty parent keeps the child's", u"", u"Knob help", u"<p><s/>Knob help"},
      {"nothing anywhere", u"", u"", u""},
  };
  Panel->ShowSubControlHelp = false;
  for (const Case& c : cases) {
    ShownHelp.clear();
    Panel->HelpMessage = ZStringT<60>(c.Parent);
    Knob->HelpMessage = ZStringT<60>(c.Child);
    Knob->UseParentHelp = true;
    Module.DoHelp(ZHelpOnControl, Knob);
    if (c.Expected.empty()) {
      EXPECT_TRUE(ShownHelp.empty()) << c.Name;
    } else {
      ASSERT_EQ(ShownHelp.size(), 1u) << c.Name;
      EXPECT_EQ(ShownHelp[0].Text, Shows(Template + c.Expected)) << c.Name;
    }
  }
}

TEST_F(Help, AWindowListsItsVisibleSubControlsAndCaptionButtonsWithTheHint) {
  W->SetHelpMessage(ZStringT<60>("Window"));
  Panel->SetHelpMessage(ZStringT<60>("Panel"));
  Knob->SetHelpMessage(ZStringT<60>("Knob"));  // a grandchild: not listed
  auto* hidden = Add(*W, "Hidden", 0, 0, 5, 5);
  hidden->SetHelpMessage(ZStringT<60>("Hidden"));
  hidden->Visible = false;
  auto* unlisted = Add(*W, "Unlisted", 0, 0, 5, 5);
  unlisted->SetHelpMessage(ZStringT<60>("Unlisted"));
  unlisted->ListedInSubControlHelp = false;
  auto* root = Add(*W, "Root", 0, 0, 5, 5);
  root->HelpRoot = true;
  root->SetHelpMessage(ZStringT<60>("Root itself"));
  Add(*root, "Inner", 0, 0, 5, 5)->SetHelpMessage(ZStringT<60>("Inner"));
  for (const char* name : {"A", "B", "C"}) W->AddUserCaptionButton(new ZCaptionButton(ZStringT<60>(name), ZContent(), 0));
  W->CaptionButtons[0]->HelpText = ZStringT<60>("Caption A");
  W->CaptionButtons[2]->HelpText = ZStringT<60>("Invisible");
  W->CaptionButtons[2]->Flags = 0;

  Knob->DoHelp(ZHelpOnControl, W);
  ASSERT_EQ(ShownHelp.size(), 1u);
  EXPECT_EQ(ShownHelp[0].Text, Shows(Template + u"<p><s/>Window<p><s/><left>Caption A<p><s/><left>Panel<p><s/><left>Inner" + Hint));

  // Only sub-controls: the list and the hint.
  ShownHelp.clear();
  W->HelpMessage = ZStringT<60>();
  Module.DoHelp(ZHelpOnControl, W);
  ASSERT_EQ(ShownHelp.size(), 1u);
  EXPECT_EQ(ShownHelp[0].Text, Shows(Template + u"<p><s/><left>Caption A<p><s/><left>Panel<p><s/><left>Inner" + Hint));

  ShownHelp.clear();
  W->ShowSubControlHelp = false;
  Module.DoHelp(ZHelpOnControl, W);
  Module.DoHelp(ZHelpOnControl, nullptr);
  EXPECT_TRUE(ShownHelp.empty());
}

}  // namespace
}  // namespace ZControlHelpTests

// The message windows run for real: each helper is called while the
// recording window system's modal loop lets the test look at the shown
// window and inject clicks and keys into it. Pictures of the four windows
// and of the info controls, painted with the default skin, are committed
// under tests/data/fixtures/skin/dialogs; to regenerate them after an
// intended change run
//   VANDRELL_UPDATE_SNAPSHOTS=1 zgui_tests --gtest_filter='MessageWindows.*Picture*'
// and look at them before committing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/ZException.h"
#include "gui/ZControlContent.h"
#include "gui/ZLayout.h"
#include "gui/ZWaitCursor.h"
#include "gui/dialogs/ZButtonWithInfo.h"
#include "gui/dialogs/ZEditTextDialog.h"
#include "gui/dialogs/ZInfoDialog.h"
#include "support/ZDialogWatcher.h"
#include "support/ZSTMLDump.h"
#include "support/ZSkinnedStyleTest.h"
#include "support/ZSnapshotTest.h"

namespace ZInfoDialogTests {
namespace {

using V = ZVector2DT<int>;

// Part of the committed pictures: it lies behind the painted windows and is passed to the strip as
// well, so another colour changes the snapshots.
const ZColor Backdrop(40, 40, 40, 255);

class MessageWindows : public ZSkinnedStyleTest {
protected:
  // The base sets up first, then the skin is chosen, so every window a test opens is laid out and
  // painted with the default skin.
  void SetUp() override {
    ZSkinnedStyleTest::SetUp();
    UseDefaultSkin();
    Frame.Create(V(1100, 500));
  }
  // The modal hook may hold references to a test's locals, and the deactivation switch is static
  // and so shared by all windows. Both are put back here because a failed assertion can leave a
  // test early.
  void TearDown() override {
    System->ModalTurn = nullptr;
    ZControl::CloseModalWindowsOnDeactivation = false;
    ZSkinnedStyleTest::TearDown();
  }

  // Runs call; turn sees each message window it shows (once, while the
  // window runs). A window the turn leaves running is ended with none.
  void Run(const std::function<void()>& call, const std::function<void(ZMessageDialogWindow&)>& turn) {
    int turns = 0;
    // The window system calls this from the modal loop while the helper is still waiting in
    // call(). An assertion that fails in here leaves only this function, not the test.
    System->ModalTurn = [&](ZControl& w) {
      auto* window = dynamic_cast<ZMessageDialogWindow*>(&w);
      ASSERT_NE(window, nullptr);
      // A window that is still running gets another turn, so a second call means that ending it
      // did not work.
      ASSERT_EQ(turns++, 0) << "the window was not ended";
      turn(*window);
      // Without this, a test of something that does not end the window, such as deactivation,
      // would keep the loop running and never come back from call().
      if (!System->Ended.count(&w)) w.EndModal(ZModalNone);
    };
    call();
    // The hook refers to turns and turn, which end with this method.
    System->ModalTurn = nullptr;
    // Catches a helper that returns without showing a window; its checks would otherwise be
    // skipped unnoticed.
    EXPECT_EQ(turns, 1);
  }

  ZBitmap Paint(ZControl& window) { return PaintWindowCut(window, Backdrop); }
  static ZBitmap Strip(const std::vector<ZBitmap>& pictures) { return PictureStrip(pictures, Backdrop); }

  // Built from the tests folder given at compile time, so the pictures are found from any working
  // directory.
  static std::filesystem::path Pictures() {
    return std::filesystem::path(VANDRELL_TESTS_DIR) / "data/fixtures/skin/dialogs";
  }

  ZControl& Parent() { return *Window; }
};

// --- What each helper shows, and how its window can end.

struct Ending {
  const char* Name;
  // Acts on the shown window.
  std::function<void(ZMessageDialogWindow&)> Act;
  // When false, Act must leave the window running with ZModalNone as its value; Run then ends it.
  bool Ends;
  ZModalValue Value;  // the value the window ends with
};

void ClickButton(ZMessageDialogWindow& w, int i) { ZDialogClick(*w.Buttons[i]); }
void Press(ZMessageDialogWindow& w, int32 key) { ZDialogPressKey(w, key); }

// The endings shared by the one-button windows. Return gives the value of the default button,
// while losing the activation must not end the window.
std::vector<Ending> CommonEndings(ZModalValue returnValue) {
  return {
      {"Return", [](ZMessageDialogWindow& w) { Press(w, ZSystemEventParams::KeyReturn); }, true, returnValue},
      {"deactivation", [](ZMessageDialogWindow& w) { ZDialogDeactivate(w); }, false, ZModalNone},
  };
}

TEST_F(MessageWindows, ErrorAndInformationShowOneDefaultCloseButton) {
  struct Helper {
    const char* Name;
    std::function<void(const ZStringT<60>& caption)> Show;
    const char* DefaultCaption;
    bool Icon;
  };
  const Helper helpers[] = {
      {"error", [&](const ZStringT<60>& c) { ZShowError(Parent(), ZContent("Failed."), c); }, "Error", true},
      {"info", [&](const ZStringT<60>& c) { ZShowInfo(Parent(), ZContent("Done."), c); }, "Information", false},
  };
  // Switched on so that the deactivation case means something: the message windows have to stay
  // open even while closing on deactivation is enabled in general.
  ZControl::CloseModalWindowsOnDeactivation = true;
  for (const Helper& h : helpers) {
    SCOPED_TRACE(h.Name);
    // An empty caption is replaced, blanks are not.
    for (const char* caption : {"", "  ", "Mine"}) {
      Run([&] { h.Show(ZStringT<60>(caption)); },
          [&](ZMessageDialogWindow& w) {
            // An empty caption has a zero first character and gives the helper's default, such as
            // "Error". Two blanks start with a blank and are expected unchanged.
            EXPECT_EQ(ZDialogNarrow(w.Caption), *caption ? caption : h.DefaultCaption);
            w.Buttons[0]->Click(V(1, 1));
          });
    }
    std::vector<Ending> endings = CommonEndings(ZModalOk);
    endings.push_back({"button", [](ZMessageDialogWindow& w) { ClickButton(w, 0); }, true, ZModalOk});
    // Escape ends with cancel although the only button stands for OK, so the two ways out can be
    // told apart by the value.
    endings.push_back({"Escape", [](ZMessageDialogWindow& w) { Press(w, ZSystemEventParams::KeyEscape); }, true,
                       ZModalCancel});
    for (const Ending& e : endings) {
      SCOPED_TRACE(e.Name);
      Run([&] { h.Show(ZStringT<60>()); },
          [&](ZMessageDialogWindow& w) {
            // Asserted before Buttons[0] is read, since the checks below would otherwise use a
            // button that may not exist.
            ASSERT_EQ(w.ButtonCount, 1);
            ZButton& close = *w.Buttons[0];
            EXPECT_EQ(ZDialogNarrow(close.ID), "Button0");
            EXPECT_EQ(ZDialogButtonText(close), "Close");
            EXPECT_EQ(close.ClickModalValue, ZModalOk);
            // All three parts must hold for the error window. For the information window it is
            // enough that one fails, so its flags are checked separately below.
            EXPECT_EQ(close.Content.GetData().ImageKind == ZContentData::KindStdIcon &&
                          close.Content.GetData().Image.Icon == ZStdIcon::close &&
                          close.Content.GetData().TextSide == ZSide::Right,
                      h.Icon);
            if (!h.Icon) {
              EXPECT_EQ(close.Content.GetData().TextFlags, 24);
            }
            EXPECT_EQ(w.DefaultButtons.IndexOf(&close), 0);
            // The button has to be both the default and the focused one, so that Return works
            // without a Tab or a click first.
            EXPECT_EQ(w.FocusedControl, &close);
            e.Act(w);
            EXPECT_EQ(System->Ended.count(&w) != 0, e.Ends);
            EXPECT_EQ(w.ModalValue, e.Value);
          });
    }
  }
}

TEST_F(MessageWindows, YesNoAnswersYesOnlyForYesAndIgnoresEscape) {
  ZControl::CloseModalWindowsOnDeactivation = true;
  struct Case {
    const char* Name;
    // 1 makes Yes, button 0, the default and 0 makes it No, button 1. The answer depends on the
    // button pressed, so the cases click against the default as well.
    char YesIsDefault;
    std::function<void(ZMessageDialogWindow&)> Act;
    bool Result;
  };
  const Case cases[] = {
      {"Yes", 0, [](ZMessageDialogWindow& w) { ClickButton(w, 0); }, true},
      {"No", 1, [](ZMessageDialogWindow& w) { ClickButton(w, 1); }, false},
      {"Return, Yes default", 1, [](ZMessageDialogWindow& w) { Press(w, ZSystemEventParams::KeyReturn); }, true},
      {"Return, No default", 0, [](ZMessageDialogWindow& w) { Press(w, ZSystemEventParams::KeyReturn); }, false},
      // Neither ends the window: Yes is clicked afterwards.
      {"Escape", 0,
       [](ZMessageDialogWindow& w) {
         Press(w, ZSystemEventParams::KeyEscape);
         ZDialogDeactivate(w);
         EXPECT_EQ(w.ModalValue, ZModalNone);
         // The expected answer true comes from this click alone, as neither Escape nor the
         // deactivation has set a value.
         ClickButton(w, 0);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Starts as the opposite of the expected answer, so the check at the end holds only if the
    // helper returned and gave the right one.
    bool result = !c.Result;
    Run([&] { result = ZShowYesNo(Parent(), ZContent("Sure?"), c.YesIsDefault, ZStringT<60>()); },
        [&](ZMessageDialogWindow& w) {
          EXPECT_EQ(ZDialogNarrow(w.Caption), "Question");
          ASSERT_EQ(w.ButtonCount, 2);
          EXPECT_EQ(ZDialogButtonText(*w.Buttons[0]), "Yes");
          EXPECT_EQ(ZDialogButtonText(*w.Buttons[1]), "No");
          EXPECT_EQ(w.Buttons[0]->ClickModalValue, ZModalYes);
          EXPECT_EQ(w.Buttons[1]->ClickModalValue, ZModalNo);
          ZButton* expected = w.Buttons[c.YesIsDefault ? 0 : 1];
          EXPECT_EQ(w.DefaultButtons.GetCount(), 1);
          EXPECT_EQ(w.DefaultButtons.IndexOf(expected), 0);
          EXPECT_EQ(w.FocusedControl, expected);
          EXPECT_FALSE(w.CloseOnEscape);
          c.Act(w);
        });
    EXPECT_EQ(result, c.Result);
  }
}

// Escape and the close box end the window with cancel, the second button's
// value; the helper answers 0 for them, 1 to 3 for the buttons only.
TEST_F(MessageWindows, ThreeButtonsAnswerTheirNumberAndZeroForAnyOtherEnding) {
  ZControl::CloseModalWindowsOnDeactivation = true;
  struct Case {
    const char* Name;
    // Counted from 0, while Result is counted from 1: Return with default 2 presses the third
    // button and answers 3.
    int DefaultIndex;
    std::function<void(ZMessageDialogWindow&)> Act;
    int Result;
  };
  const Case cases[] = {
      {"first", 0, [](ZMessageDialogWindow& w) { ClickButton(w, 0); }, 1},
      {"second", 0, [](ZMessageDialogWindow& w) { ClickButton(w, 1); }, 2},
      {"third", 0, [](ZMessageDialogWindow& w) { ClickButton(w, 2); }, 3},
      {"Return", 2, [](ZMessageDialogWindow& w) { Press(w, ZSystemEventParams::KeyReturn); }, 3},
      {"Escape", 1, [](ZMessageDialogWindow& w) { Press(w, ZSystemEventParams::KeyEscape); }, 0},
      {"close box", 1, [](ZMessageDialogWindow& w) { w.Close(); }, 0},
      {"deactivation, then second", 0,
       [](ZMessageDialogWindow& w) {
         ZDialogDeactivate(w);
         EXPECT_EQ(w.ModalValue, ZModalNone);
         ClickButton(w, 1);
       },
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // No answer the helper can give, so a call that never returned a value shows up.
    int result = -1;
    Run([&] {
          result = ZShowWindowWith3Buttons(Parent(), ZContent("Import?"), ZContent("Add"), ZContent("Replace"),
                                           ZContent("Cancel"), c.DefaultIndex, ZStringT<60>("Import"));
        },
        [&](ZMessageDialogWindow& w) {
          EXPECT_EQ(ZDialogNarrow(w.Caption), "Import");
          ASSERT_EQ(w.ButtonCount, 3);
          const char* texts[] = {"Add", "Replace", "Cancel"};
          for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(ZDialogNarrow(w.Buttons[i]->ID), "Button" + std::to_string(i));
            EXPECT_EQ(ZDialogButtonText(*w.Buttons[i]), texts[i]);
            // The second button's value equals the one Escape ends with. The end value alone
            // therefore cannot tell the answer 2 from the answer 0; the helper has to know that a
            // button was clicked.
            EXPECT_EQ(int(w.Buttons[i]->ClickModalValue), i + 1);
          }
          EXPECT_EQ(w.DefaultButtons.IndexOf(w.Buttons[c.DefaultIndex]), 0);
          EXPECT_EQ(w.FocusedControl, w.Buttons[c.DefaultIndex]);
          c.Act(w);
        });
    EXPECT_EQ(result, c.Result);
  }
  // An index outside the buttons makes none default or focused, so Return
  // picks no answer; Tab still reaches the first button.
  for (int index : {-1, 3}) {
    SCOPED_TRACE(index);
    int result = -1;
    Run([&] {
          result = ZShowWindowWith3Buttons(Parent(), ZContent("Import?"), ZContent("Add"), ZContent("Replace"),
                                           ZContent("Cancel"), index, ZStringT<60>());
        },
        [&](ZMessageDialogWindow& w) {
          EXPECT_EQ(ZDialogNarrow(w.Caption), "Question");
          // Neither -1 nor 3 is moved to the nearest button: there is simply no default, and the
          // window still opens and works.
          EXPECT_EQ(w.DefaultButtons.GetCount(), 0);
          EXPECT_EQ(w.FocusedControl, nullptr);
          Press(w, ZSystemEventParams::KeyReturn);
          EXPECT_EQ(w.ModalValue, ZModalNone);
          EXPECT_FALSE(System->Ended.count(&w));
          Press(w, ZSystemEventParams::KeyTab);
          EXPECT_EQ(w.FocusedControl, w.Buttons[0]);
          // Ends the window by the third button, which shows that the Return and Tab before it
          // left no answer behind.
          ClickButton(w, 2);
        });
    EXPECT_EQ(result, 3);
  }
}

TEST_F(MessageWindows, TheWindowIsAFixedQuestionOwnedByTheParentsWindow) {
  // Counted before the window opens, to compare with the count after the helper has returned.
  const int windows = Module->GetRootControl().GetChildCount();
  Run([&] { ZShowInfo(Parent(), ZContent("Done."), ZStringT<60>()); },
      [&](ZMessageDialogWindow& w) {
        EXPECT_TRUE(w.IsTopLevel());
        EXPECT_EQ(w.OwnerWindow, &Parent());
        EXPECT_EQ(w.ID.GetLength(), 0);
        EXPECT_FALSE(w.ResizableX || w.ResizableY || w.AutoResizability);
        // The window's own setting, which keeps it open when another window is activated whatever
        // the static switch says.
        EXPECT_FALSE(w.CloseOnDeactivation);
        EXPECT_FALSE(w.AutoSaveState);
        // Both bits have to be clear: flags with only one of them set would already give a result
        // other than 0.
        EXPECT_EQ(w.CaptionFlags & (8 | 16), 0);
        EXPECT_NE(w.CaptionFlags & 1, 0);  // the close box stays
        EXPECT_EQ(ZDialogNarrow(w.Message->ID), "Info");
        EXPECT_EQ(w.ClientLayoutControl, w.Message);
        EXPECT_TRUE(w.Message->PlasticAdaptSize);
        EXPECT_EQ(w.Message->LayoutBorder.x, 10);
        EXPECT_EQ(w.Message->LayoutRatio.x, 100);
        EXPECT_EQ(w.Message->Content.GetData().Alignment, ZAlignment::Center);
        ASSERT_NE(w.SecondRow, nullptr);
        // The second row exists but stays empty, because the helpers put nothing into it.
        EXPECT_EQ(w.SecondRow->Controls.GetCount(), 0);
        w.Buttons[0]->Click(V(1, 1));
      });
  // The window went with the helper.
  EXPECT_EQ(Module->GetRootControl().GetChildCount(), windows);
}

// --- Layout of the message.

TEST_F(MessageWindows, AShortMessageKeepsTheLeastWidthAndALongOneWrapsAtTheLimit) {
  // The limit is given in standard units and converted by the style, so the test compares pixels
  // with pixels at any scale.
  const int limit = Style->ConvertStandardX(800);
  std::string words;
  // Forty times 14 characters make 560, far more than fits on one line within the limit.
  for (int i = 0; i < 40; ++i) words += "several words ";
  struct Case {
    const char* Name;
    std::string Text;
    // 24 is 8 + 16. The cases use both bits and each one alone, as the wrapping depends on the
    // combination.
    int Flags;
    bool Wide;
    bool Wraps;
  };
  const Case cases[] = {
      {"short", "Ok.", 24, false, false},
      {"long, one line asked for", words, 24, true, true},
      {"long, single line only", words, 16, true, false},
      {"long, default flags", words, 8, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const ZContent message(ZStringT<60>(c.Text.c_str()), c.Flags);
    {
      // The window opens as wide as the message, at most the limit.
      ZMessageDialogWindow w(Parent(), ZStringT<60>(), message, 1, 0);
      int width = 0, height = 0;
      Window->Measure([&](ZDrawer& d) { message.GetSize(d, width, height); });
      // Checked on a window that is built but never run: it starts with the width of the message
      // itself, cut to the limit. The least width is only reached in the run below, and this
      // window is gone by then.
      EXPECT_EQ(w.Size.x, c.Wide ? limit : width);
    }
    Run([&] { ZShowInfo(Parent(), message, ZStringT<60>()); },
        [&](ZMessageDialogWindow& w) {
          ZStatic& info = *w.Message;
          // The right and bottom edges belong to the rectangle, hence the added 1: edges 0 and 149
          // make a width of 150.
          const int clientWidth = info.ClientRect.right - info.ClientRect.left + 1;
          const int clientHeight = info.ClientRect.bottom - info.ClientRect.top + 1;
          EXPECT_EQ(info.MinClientSize.x, 150);
          EXPECT_GE(clientWidth, Style->ConvertStandardX(150));
          // Only the combined 24 is changed, to 8, which lets the long text wrap. A plain 16 is
          // kept and makes a window wider than the limit.
          EXPECT_EQ(info.Content.GetData().TextFlags, c.Flags == 24 ? 8 : c.Flags);
          int oneLine = 0;
          // The height of a single line, as the measure for wrapping: more than twice as high
          // means several lines, less means one.
          Window->Measure([&](ZDrawer& d) { oneLine = ZContent("Ok.", 24).GetMinimalHeight(d); });
          if (c.Wraps) {
            // The window and its message are allowed 60 pixels of difference from the limit, so
            // the check does not depend on the exact borders of the skin.
            EXPECT_LE(w.Size.x, limit + 60);
            EXPECT_GE(clientWidth, limit - 60);
          } else if (c.Wide) {
            EXPECT_GT(clientWidth, limit);  // one line, wider than the limit
          } else {
            EXPECT_LT(w.Size.x, 300);
          }
          if (c.Wraps)
            EXPECT_GT(clientHeight, 2 * oneLine);
          else
            EXPECT_LT(clientHeight, 2 * oneLine);
          w.Buttons[0]->Click(V(1, 1));
        });
  }
}

// --- The cursor while a window runs.

TEST_F(MessageWindows, AWaitCursorMakesWayWhileTheWindowRunsAndComesBackEvenAfterAnError) {
  const int windows = Module->GetRootControl().GetChildCount();
  // Lives to the end of the test, so the wait cursor must be back after each of the two windows
  // below.
  ZWaitCursor wait;
  ASSERT_EQ(ZWindows::GetCursor(), ZStdCursor::Wait);
  Run([&] { ZShowError(Parent(), ZContent("Failed."), ZStringT<60>()); },
      [&](ZMessageDialogWindow& w) {
        // No cursor is forced while the window runs, so the user does not see the wait cursor over
        // a window that expects an answer.
        EXPECT_EQ(ZWindows::GetCursor(), -1);
        w.Buttons[0]->Click(V(1, 1));
      });
  EXPECT_EQ(ZWindows::GetCursor(), ZStdCursor::Wait);

  // Thrown from inside the modal loop and through the helper. Run is not used, because the
  // exception would skip its clean-up and its count of the turns.
  System->ModalTurn = [](ZControl&) { throw ZException(ZStringT<60>("Test"), ZStringT<60>("gone")); };
  EXPECT_THROW(ZShowYesNo(Parent(), ZContent("Sure?"), 1, ZStringT<60>()), ZException);
  System->ModalTurn = nullptr;
  EXPECT_EQ(ZWindows::GetCursor(), ZStdCursor::Wait);
  // The window has to be destroyed on the way out of the exception as well, not only after a
  // normal ending.
  EXPECT_EQ(Module->GetRootControl().GetChildCount(), windows);
}

// --- Info controls.

TEST_F(MessageWindows, InfoControlsShowABoldTitleAboveTheText) {
  auto* button = new ZButtonWithInfo(*Window, ZStringT<60>("B"), ZStringT<60>("Title"), ZStringT<60>("More <b>x</b>"));
  char state = 1;
  // Bound to state with the value 1: state is 1, so the box must come up checked.
  auto* box = new ZCheckBoxWithInfo(*Window, ZStringT<60>("C"), ZStringT<60>("Title"), ZStringT<60>("More"),
                                    ZTypeStorage<char, char>::Bind(state, 1));
  // f1 marks the bold items. The title is bold without any markup of its own, and the tags in the
  // text are read as markup, so x becomes an item of its own.
  EXPECT_EQ(ZSTMLItemsDump(*button->Content.GetData().GetSTML()), "P0['Title'f1 ''] P0['More ' 'x'f1 '']");
  EXPECT_EQ(ZSTMLItemsDump(*box->Content.GetData().GetSTML()), "P0['Title'f1 ''] P0['More']");
  // The casts give both controls the one type the list needs, their common base.
  for (ZControlContent* c : {static_cast<ZControlContent*>(button), static_cast<ZControlContent*>(box)}) {
    EXPECT_NE(c->Content.GetData().Flags & ZContentData::HasSTML, 0);
    EXPECT_EQ(c->Content.GetData().Alignment, ZAlignment::Left);
  }
  EXPECT_EQ(box->GetCheck(), 1);
  // The plain info button carries no modal value, so a dialog that wants it to end the window has
  // to set one.
  EXPECT_EQ(button->ClickModalValue, ZModalNone);
}

// --- Pictures.

TEST_F(MessageWindows, EveryWindowMatchesItsPicture) {
  std::vector<ZBitmap> pictures;
  // Paints before it clicks, since the click ends the window. Any button would do; the answer is
  // not looked at.
  const auto capture = [&](ZMessageDialogWindow& w) {
    pictures.push_back(Paint(w));
    w.Buttons[0]->Click(V(1, 1));
  };
  Run([&] { ZShowError(Parent(), ZContent("The file could not be read."), ZStringT<60>()); }, capture);
  Run([&] { ZShowInfo(Parent(), ZContent("You have to select a file."), ZStringT<60>()); }, capture);
  Run([&] {
        auto* stml = new ZSTML;
        stml->Load(ZStringT<60>("Are you sure you want to rewrite the file?<p><p singleline=1><cred>/a/b.wav</cred>"));
        ZShowYesNo(Parent(), ZContent(stml), 0, ZStringT<60>());
      },
      capture);
  Run([&] {
        ZShowWindowWith3Buttons(Parent(), ZContent("Add the presets of the folder, or replace the current ones?"),
                                ZContent("Add"), ZContent("Replace"), ZContent("Cancel"), 0, ZStringT<60>("Import"));
      },
      capture);
  ZBitmap strip = Strip(pictures);
  // The names label the pictures by position and must stay in the order of the four runs above.
  ZExpectSnapshot(strip, Pictures() / "messages.png", {"error", "info", "yesno", "three"}, 2);
}

// The text dialog's four forms, each with its text selected.
TEST_F(MessageWindows, TheTextDialogsMatchTheirPicture) {
  // Replaces the frame made in SetUp with a larger one before any of the dialogs is painted.
  Frame.Create(V(1400, 900));
  std::vector<ZBitmap> pictures;
  // Run accepts only message windows, so the text dialogs get a hook of their own. It ends each
  // with cancel right after painting.
  System->ModalTurn = [&](ZControl& w) {
    pictures.push_back(Paint(w));
    w.EndModal(ZModalCancel);
  };
  ZStringT<60> name("Preset 1"), notes("Warm pad");
  ZShowEditText(Parent(), ZStringT<60>("New preset"), name, 1, ZCharFilter::All, 0);
  ZStringT<60> lines("First line\nSecond line");
  ZShowEditTextMultiLine(Parent(), ZStringT<60>("Description"), lines, 1, ZCharFilter::All, 0);
  ZShowEditTextAndInfo(Parent(), ZStringT<60>("Save preset"), name, ZStringT<60>("Notes"), notes, 1,
                       ZCharFilter::All, 0);
  ZShowEditTextMultiLineReadOnly(Parent(), ZStringT<60>("Parameter replacement log"),
                                 ZStringT<60>("Load: Old   >>>> New\nLoad: Gain >>>> Volume"));
  System->ModalTurn = nullptr;
  // This hook does not count its turns, so a dialog that was not shown, or was shown twice, is
  // noticed here.
  ASSERT_EQ(pictures.size(), 4u);
  ZBitmap strip = Strip(pictures);
  ZExpectSnapshot(strip, Pictures() / "textdialogs.png", {"line", "lines", "with info", "viewer"}, 2);
}

TEST_F(MessageWindows, TheInfoControlsMatchTheirPicture) {
  auto* rows = new ZLayoutTop(*Window);
  auto* button = new ZButtonWithInfo(*Window, ZStringT<60>("B"), ZStringT<60>("Replace"),
                                     ZStringT<60>("The presets of the folder take the place of the current ones."));
  char state = 1;
  auto* box = new ZCheckBoxWithInfo(*Window, ZStringT<60>("C"), ZStringT<60>("Keep names"),
                                    ZStringT<60>("Presets of the same name are kept."), ZTypeStorage<char, char>::Bind(state, 1));
  rows->Add(*button);
  rows->Add(*box);
  Window->Size = V(320, 130);
  // The window was already initialized before the controls were added. Clearing the flag makes
  // FirstInitialize run again and lay out the new rows at the new size.
  Window->Initialized = false;
  Window->FirstInitialize();
  // The whole window is painted, so the picture covers how the two rows share its width as well as
  // the look of each control.
  ZBitmap picture = Paint(*Window);
  ZExpectSnapshot(picture, Pictures() / "infocontrols.png", {"button and check box"}, 2);
}

}  // namespace
}  // namespace ZInfoDialogTests

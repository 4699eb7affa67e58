/*
 * Checks how the Cocoa view turns NSEvents into ZSystemEventParams records for its window control:
 * buttons, double clicks, wheel, keys, modal children, file drops and events after destruction.
 * The fixture starts the window system with ZWindows::Share, creates a system window for an
 * InputWindow, and takes its view from the descriptor. Tests feed events either through
 * NSApplication::sendEvent, which runs the whole dispatch path, or by calling the view's methods
 * directly. TearDown destroys the window before ZWindows::Release, while the window system still
 * exists. A last test routes a double click through a real control tree.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appkit/NSApplication.h"
#include "appkit/ZMessageBox.h"
#include "core/ZStringList.h"
#include "graphics/cocoa/ZCocoaView.h"
#include "graphics/cocoa/ZWindowSystemCocoa.h"
#include "gui/style/ZWindowsModule.h"

namespace ZCocoaViewInputTests {
namespace {

// A window recording the records its view sends; answers handled for the
// listed types.
class InputWindow : public ZControl {
public:
  // The height of 100 is what the y flip in the control-click test is measured against.
  InputWindow() { Size = ZVector2DT<int>(200, 100); }
  std::vector<ZSystemEventParams> Events;
  std::vector<int> Handled;
  std::vector<std::string> Files;
  int Activations = 0;
  // Records every record in arrival order and returns 1 only for types listed in Handled.
  // Returning 0 tells the view the record was not taken, which drives the double-click resend and
  // passing keys on.
  int EventDispatcher(ZSystemEventParams& e) override {
    Events.push_back(e);
    for (int t : Handled)
      if (t == e.type) return 1;
    return 0;
  }
  // Converts each dropped name back to UTF-8 text and accepts the drop unconditionally.
  bool PerformAcceptFiles(ZStringList& files) override {
    for (int i = 0; i < files.GetCount(); ++i) Files.push_back(ZStringToNSString(files[i]));
    return true;
  }
  void Activate() override { ++Activations; }
  // A modal window this one owns (borrowed) for the modal rules.
  void Hold(ZControl& child) {
    // Links both ways: the child's OwnerWindow and this window's OwnedWindows list.
    child.OwnerWindow = this;
    OwnedWindows.Add(&child);
  }
};

// Global, so the plain function given as the message-box sink can reach it. Each message is stored
// from its UTF-8 pointer and byte count, so it needs no terminating zero.
std::vector<std::string> Messages;
void Record(const char* utf8, std::size_t size) { Messages.emplace_back(utf8, size); }

class CocoaViewInput : public ::testing::Test {
protected:
  // The flags are set before Share, and the view is read from the descriptor only after
  // CreateWindowControl has made it.
  void SetUp() override {
    NSApplication::sharedApplication()->resetForTesting();
    NSEvent::PressedMouseButtons = 0;
    ZWindows::EnableGPU = false;
    ZWindows::EnableHDPI = true;
    ZWindows::Share();
    System = static_cast<ZWindowSystemCocoa*>(ZWindows::Get()->WindowSystem);
    System->CreateWindowControl(Window, ZStringT<60>("In"), 0, ZVector2DT<int>(0, 0), Window.Size, 0);
    View = ZWindowSystemCocoa::FindDescriptor(Window)->View;
  }
  // The window is destroyed before Release, then the GPU flag, the message-box sink and the
  // application state are put back.
  void TearDown() override {
    System->DestroyWindowControl(Window);
    ZWindows::Release();
    ZWindows::EnableGPU = true;
    ZSetMessageBoxSinkForTesting(nullptr);
    NSApplication::sharedApplication()->resetForTesting();
  }
  // locationInWindow uses Cocoa coordinates, with y counted up from the bottom of the view.
  NSEvent Mouse(NSEventType type, double x, double y, uint64_t flags = 0, int clicks = 1) {
    NSEvent e;
    e.type = type;
    e.view = View;
    e.locationInWindow = NSPoint{x, y};
    e.modifierFlags = flags;
    e.clickCount = clicks;
    return e;
  }
  // characters and charactersIgnoringModifiers get the same single character, so a modifier cannot
  // change which character is reported.
  NSEvent Key(NSEventType type, char16_t ch, unsigned short keyCode, uint64_t flags = 0) {
    NSEvent e;
    e.type = type;
    e.view = View;
    e.characters = e.charactersIgnoringModifiers = std::u16string(1, ch);
    e.keyCode = keyCode;
    e.modifierFlags = flags;
    return e;
  }
  // Going through the application exercises the full path to the view, not one view method alone.
  void Send(const NSEvent& e) { NSApplication::sharedApplication()->sendEvent(e); }

  InputWindow Window;
  ZWindowSystemCocoa* System = nullptr;
  VandrellView* View = nullptr;
};

// PressedMouseButtons is set only while the button is held, as it would be during a real click. A
// left press with Control held is reported as a right-button press and release.
TEST_F(CocoaViewInput, ControlClickIsTheRightButton) {
  NSEvent::PressedMouseButtons = 1;
  Send(Mouse(NSEventTypeLeftMouseDown, 10, 30, NSEventModifierFlagControl));
  NSEvent::PressedMouseButtons = 0;
  Send(Mouse(NSEventTypeLeftMouseUp, 10, 30, NSEventModifierFlagControl));
  ASSERT_EQ(Window.Events.size(), 2u);
  EXPECT_EQ(Window.Events[0].type, ZSystemEventParams::RightButtonDown);
  EXPECT_EQ(Window.Events[0].flags, ZSystemEventParams::ButtonRight);
  // Window pixels from the top-left: y flipped about the height 100.
  EXPECT_EQ(Window.Events[0].position, ZVector2DT<int>(10, 70));
  EXPECT_EQ(Window.Events[1].type, ZSystemEventParams::RightButtonUp);
}

// A click count of 2 turns presses into double-click records, carrying the button bit together
// with the Shift and Command bits. The left double click is handled, so no press follows it. The
// other-button double click is not handled, which gives three records in total.
TEST_F(CocoaViewInput, ButtonsDoubleClicksAndModifiers) {
  Window.Handled = {ZSystemEventParams::LeftDoubleClick};
  Send(Mouse(NSEventTypeLeftMouseDown, 1, 1, NSEventModifierFlagShift | NSEventModifierFlagCommand, 2));
  Send(Mouse(NSEventTypeOtherMouseDown, 1, 1, 0, 2));
  ASSERT_EQ(Window.Events.size(), 3u);
  EXPECT_EQ(Window.Events[0].type, ZSystemEventParams::LeftDoubleClick);
  EXPECT_EQ(Window.Events[0].flags, ZSystemEventParams::ButtonLeft | ZSystemEventParams::ModifierShift |
                                            ZSystemEventParams::ModifierCommand);
  // An unhandled double click is sent again as a press.
  EXPECT_EQ(Window.Events[1].type, ZSystemEventParams::OtherDoubleClick);
  EXPECT_EQ(Window.Events[2].type, ZSystemEventParams::OtherButtonDown);
  EXPECT_EQ(Window.Events[2].flags, ZSystemEventParams::ButtonOther);
}

// Wheel deltas are scaled by 120: 0.005 × 120 = 0.6 is under one step and is dropped, while -1.5 ×
// 120 = -180 is delivered.
TEST_F(CocoaViewInput, WheelStepsBelowOneHundredTwentiethAreNotDelivered) {
  NSEvent e = Mouse(NSEventTypeScrollWheel, 5, 5);
  e.deltaY = 0.005;
  // Called directly so its return value can be checked; the false return means nothing was
  // delivered.
  EXPECT_FALSE(View->processMouseEvent(e, ZSystemEventParams::MouseWheel, -1));
  EXPECT_TRUE(Window.Events.empty());
  e.deltaY = -1.5;
  Send(e);
  ASSERT_EQ(Window.Events.size(), 1u);
  EXPECT_EQ(Window.Events[0].wheelDelta, -180);
}

// Records of type 15 are checked by their character and all others by their key code. A plain key
// down sends the character record first and the key record second. Command-a, Escape, the arrows
// and F3 send only the key record. The case "digit 7" is the only one not passed on to the
// application.
TEST_F(CocoaViewInput, KeysSendTheTranslatedRecords) {
  struct Case {
    const char* Name;
    char16_t Ch;
    unsigned short KeyCode;
    uint64_t Flags;
    std::vector<std::pair<int, int>> Records;  // type, character or key code
    bool PassedOn;
  };
  const Case cases[] = {
      {"a", u'a', 0, 0, {{15, 'a'}, {13, 'A'}}, true},
      {"Command-a", u'a', 0, NSEventModifierFlagCommand, {{13, 'A'}}, true},
      {"keypad 5", u'5', 0x57, 0, {{15, '5'}, {13, 261}}, true},
      {"digit 7", u'7', 0x1A, 0, {{15, '7'}, {13, '7'}}, false},
      {"escape", 27, 0x35, 0, {{13, 27}}, true},
      {"up arrow", NSUpArrowFunctionKey, 0x7E, 0, {{13, 30}}, true},
      {"F3", char16_t(NSF1FunctionKey + 2), 0x63, 0, {{13, 302}}, true},
      {"return", 13, 0x24, 0, {{15, 13}, {13, 13}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Window.Events.clear();
    // Both lists are cleared for each case because their exact sizes are asserted.
    NSApplication::sharedApplication()->keysPassedOn.clear();
    Send(Key(NSEventTypeKeyDown, c.Ch, c.KeyCode, c.Flags));
    ASSERT_EQ(Window.Events.size(), c.Records.size());
    for (size_t i = 0; i < c.Records.size(); ++i) {
      EXPECT_EQ(Window.Events[i].type, c.Records[i].first);
      EXPECT_EQ(c.Records[i].first == 15 ? int(Window.Events[i].character) : Window.Events[i].key,
                c.Records[i].second);
    }
    EXPECT_EQ(NSApplication::sharedApplication()->keysPassedOn.size(), c.PassedOn ? 1u : 0u);
  }
  // Key up sends only the key record; a handled character stops there.
  Window.Events.clear();
  Send(Key(NSEventTypeKeyUp, u'a', 0));
  ASSERT_EQ(Window.Events.size(), 1u);
  EXPECT_EQ(Window.Events[0].type, ZSystemEventParams::KeyUp);
  Window.Events.clear();
  Window.Handled = {ZSystemEventParams::Character};
  Send(Key(NSEventTypeKeyDown, u'b', 0));
  ASSERT_EQ(Window.Events.size(), 1u);
}

// While an owned modal child is open, moves and presses meant for the parent are withheld and a
// press activates the child instead. The child gets HasSystemWindow by hand and is linked to the
// parent with Hold before any event is sent.
TEST_F(CocoaViewInput, ModalChildRules) {
  InputWindow child;
  child.Modal = true;
  System->CreateWindowControl(child, ZStringT<60>("Child"), 0, ZVector2DT<int>(0, 0), child.Size, 0);
  child.HasSystemWindow = true;
  Window.Hold(child);
  Send(Mouse(NSEventTypeMouseMoved, 5, 5));
  EXPECT_TRUE(Window.Events.empty());
  Send(Mouse(NSEventTypeLeftMouseDown, 5, 5));
  EXPECT_TRUE(Window.Events.empty());
  EXPECT_EQ(child.Activations, 1);
  // Releases still arrive; keys do not while the child is open.
  Send(Mouse(NSEventTypeLeftMouseUp, 5, 5));
  ASSERT_EQ(Window.Events.size(), 1u);
  EXPECT_EQ(Window.Events[0].type, ZSystemEventParams::LeftButtonUp);
  Send(Key(NSEventTypeKeyDown, u'a', 0));
  EXPECT_EQ(Window.Events.size(), 1u);
  // A child that closes on outside clicks is cancelled; nothing is sent.
  child.CloseOnDeactivation = true;
  // The right press arrives while CloseOnDeactivation is set, so it ends the child's modal state
  // with ZModalCancel instead of reaching the parent.
  Send(Mouse(NSEventTypeRightMouseDown, 5, 5));
  EXPECT_EQ(child.ModalValue, ZModalCancel);
  EXPECT_EQ(Window.Events.size(), 1u);
  child.HasSystemWindow = false;
  System->DestroyWindowControl(child);
}

// Covers three pasteboard forms. A filename list keeps its UTF-8 bytes, including the two-byte é.
// File promises take their names from PromisedNames and record a destination folder given as a
// file URL. A file URL is turned into a plain path.
TEST_F(CocoaViewInput, DropsOfNamesPromisesAndURLs) {
  {
    NSDraggingInfo drop;
    drop.Pasteboard.setPropertyList(NSFilenamesPboardType, {"/tmp/a.wav", "/tmp/\xC3\xA9.wav"});
    EXPECT_EQ(View->draggingEntered(drop), int(NSDragOperationGeneric));
    EXPECT_TRUE(View->performDragOperation(drop));
    EXPECT_EQ(Window.Files, (std::vector<std::string>{"/tmp/a.wav", "/tmp/\xC3\xA9.wav"}));
  }
  {
    Window.Files.clear();
    NSDraggingInfo drop;
    drop.Pasteboard.setPropertyList(NSFilesPromisePboardType, {"wav"});
    drop.PromisedNames = {"take1.wav"};
    EXPECT_TRUE(View->performDragOperation(drop));
    EXPECT_EQ(Window.Files, std::vector<std::string>{"take1.wav"});
    const std::string suffix = "/Quorvane Dropped Files";
    ASSERT_GE(drop.PromiseFolder.size(), suffix.size());
    // rfind with a start position of 0 can only match at the front, so this is a prefix check.
    EXPECT_EQ(drop.PromiseFolder.rfind("file:///", 0), 0u);
    EXPECT_EQ(drop.PromiseFolder.substr(drop.PromiseFolder.size() - suffix.size()), suffix);
  }
  {
    Window.Files.clear();
    NSDraggingInfo drop;
    drop.Pasteboard.setPropertyList(NSPasteboardTypeFileURL, {"file:///Users/x/b.flac"});
    EXPECT_TRUE(View->performDragOperation(drop));
    EXPECT_EQ(Window.Files, std::vector<std::string>{"/Users/x/b.flac"});
  }
}

// Two failing drops are tried: one with no types at all, and one that declares a type but holds no
// data. Each shows one message through the sink and delivers no files.
TEST_F(CocoaViewInput, ADropWithoutDataShowsThePasteError) {
  Messages.clear();
  ZSetMessageBoxSinkForTesting(&Record);
  for (bool declared : {false, true}) {
    NSDraggingInfo drop;
    if (declared) drop.Pasteboard.declareTypeWithoutData(NSFilenamesPboardType);
    EXPECT_FALSE(View->performDragOperation(drop));
  }
  ASSERT_EQ(Messages.size(), 2u);
  EXPECT_EQ(Messages[0], "Paste Error: Sorry, the drag & drop operation failed.");
  EXPECT_TRUE(Window.Files.empty());
  // A drag offering only the copy operation is refused with NSDragOperationNone.
  NSDraggingInfo refused;
  refused.OperationMask = NSDragOperationCopy;
  EXPECT_EQ(View->draggingEntered(refused), int(NSDragOperationNone));
}

// The view is retained so it stays usable after DestroyWindowControl has detached it. After that,
// mouse processing reports the event as consumed and key processing reports it as not, while the
// window receives nothing.
TEST_F(CocoaViewInput, EventsAfterDestroyGoNowhere) {
  View->retain();
  System->DestroyWindowControl(Window);
  NSEvent down = Mouse(NSEventTypeLeftMouseDown, 1, 1);
  EXPECT_TRUE(View->processMouseEvent(down, 0, -1));
  EXPECT_FALSE(View->processKeyEvent(Key(NSEventTypeKeyDown, u'a', 0), 13));
  EXPECT_TRUE(Window.Events.empty());
  View->release();
  // The window is made again so that TearDown has a window to destroy.
  System->CreateWindowControl(Window, ZStringT<60>("In"), 0, ZVector2DT<int>(0, 0), Window.Size, 0);
}

// A control under a real window: records the kinds its Event sees and
// takes the left press only.
class PressTaker : public ZControl {
public:
  // Only a pointer to the caller's vector is kept, so that vector must outlive the control.
  PressTaker(ZControl& parent, std::vector<int>& kinds) : ZControl(parent, ZStringT<60>("T")), mKinds(&kinds) {}
  // Records mouse kinds other than enter and leave, takes only the left press, and passes
  // everything else to ZControl::Event.
  int Event(const ZSystemEventParams& e) override {
    if (ZSystemEventParams::IsMouseKind(e.type) && e.type != ZSystemEventParams::MouseEnter &&
        e.type != ZSystemEventParams::MouseLeave)
      mKinds->push_back(e.type);
    return e.type == ZSystemEventParams::LeftButtonDown ? 1 : ZControl::Event(e);
  }

private:
  std::vector<int>* mKinds;
};

// Builds a real control tree: a 200×100 window whose content spans (0,0) to (199,99), holding a
// 50×50 taker that covers the clicked pixel (10, 10). The module lives only inside the inner
// braces.
TEST(CocoaViewDispatch, AnUntakenDoubleClickComesBackAsAPressThroughTheTree) {
  NSApplication::sharedApplication()->resetForTesting();
  NSEvent::PressedMouseButtons = 0;
  ZWindows::EnableGPU = false;
  {
    ZWindowsModule module;
    auto* system = static_cast<ZWindowSystemCocoa*>(ZWindows::Get()->WindowSystem);
    std::vector<int> kinds;
    ZControl window(module.GetRootControl(), ZStringT<60>("W"));
    window.Size = ZVector2DT<int>(200, 100);
    window.VisibleRect = window.ContentRect = ZRectT<int>(0, 0, 199, 99);
    auto* taker = new PressTaker(window, kinds);
    taker->Size = ZVector2DT<int>(50, 50);
    taker->VisibleRect = taker->ContentRect = ZRectT<int>(0, 0, 49, 49);
    system->CreateWindowControl(window, ZStringT<60>("W"), 0, ZVector2DT<int>(0, 0), window.Size, 0);
    VandrellView* view = ZWindowSystemCocoa::FindDescriptor(window)->View;
    NSEvent e;
    e.type = NSEventTypeLeftMouseDown;
    e.view = view;
    e.locationInWindow = NSPoint{10, 90};  // (10, 10) from the top-left
    e.clickCount = 2;
    NSApplication::sharedApplication()->sendEvent(e);
    // The double click is declined all the way up, so the press follows.
    EXPECT_EQ(kinds, (std::vector<int>{ZSystemEventParams::LeftDoubleClick, ZSystemEventParams::LeftButtonDown}));
    // The control that took the press also becomes the window's focused control.
    EXPECT_EQ(window.FocusedControl, taker);
    system->DestroyWindowControl(window);
  }
  // Runs after the module's scope has closed, and restores the GPU flag and the application state
  // for later tests.
  ZWindows::EnableGPU = true;
  NSApplication::sharedApplication()->resetForTesting();
}

}  // namespace
}  // namespace ZCocoaViewInputTests

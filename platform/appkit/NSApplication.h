#pragma once
// The application object, its event queue, loops and timers, the screens and
// events, and the Carbon event-loop calls. Nothing is shown: tests set the
// screens, inject events with the platform's values and run the loops,
// whose timers fall due on the Core Foundation clock (a test that fixes
// that clock lets the loops move it to the next due timer instead of
// sleeping). A loop with neither events nor timers left returns rather
// than wait for input that cannot come. Main thread only.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appkit/NSGeometry.h"
#include "mach/sync.h"  // OSStatus, noErr

class NSView;
class NSWindow;

// Reference counting of the platform objects: release at zero runs dealloc
// and deletes. Objects start with one reference.
class NSObject {
public:
  virtual ~NSObject() = default;
  NSObject() = default;
  NSObject(const NSObject&) = delete;
  NSObject& operator=(const NSObject&) = delete;
  void retain() { ++RetainCount; }
  void release() {
    if (--RetainCount == 0) {
      dealloc();
      delete this;
    }
  }
  int retainCount() const { return RetainCount; }
  // Hands one reference to the innermost autorelease pool of this thread,
  // which releases it when drained; without a pool the reference is kept
  // (leaked, as the platform warns).
  NSObject* autorelease();
  // The class the object was made from (generated subclasses included).
  void* isa = nullptr;

protected:
  // Last words before deletion; subclasses call the base's at their end.
  virtual void dealloc() {}

private:
  int RetainCount = 1;
};

// An autorelease pool: releases what was autoreleased while it was the
// innermost pool of its thread when it is destroyed. Pools nest; one thread.
class NSAutoreleasePool {
public:
  NSAutoreleasePool();
  ~NSAutoreleasePool();
  NSAutoreleasePool(const NSAutoreleasePool&) = delete;
  NSAutoreleasePool& operator=(const NSAutoreleasePool&) = delete;
  void add(NSObject* object) { Objects.push_back(object); }

private:
  std::vector<NSObject*> Objects;
  NSAutoreleasePool* Outer = nullptr;
};

enum NSEventType : int {
  NSEventTypeLeftMouseDown = 1,
  NSEventTypeLeftMouseUp = 2,
  NSEventTypeRightMouseDown = 3,
  NSEventTypeRightMouseUp = 4,
  NSEventTypeMouseMoved = 5,
  NSEventTypeLeftMouseDragged = 6,
  NSEventTypeRightMouseDragged = 7,
  NSEventTypeMouseEntered = 8,
  NSEventTypeMouseExited = 9,
  NSEventTypeKeyDown = 10,
  NSEventTypeKeyUp = 11,
  NSEventTypeScrollWheel = 22,
  NSEventTypeOtherMouseDown = 25,
  NSEventTypeOtherMouseUp = 26,
  NSEventTypeOtherMouseDragged = 27
};

// Modifier flags of events.
enum : uint64_t {
  NSEventModifierFlagShift = 1 << 17,
  NSEventModifierFlagControl = 1 << 18,
  NSEventModifierFlagOption = 1 << 19,
  NSEventModifierFlagCommand = 1 << 20
};

// Function-key characters of key events.
enum : char16_t {
  NSUpArrowFunctionKey = 0xF700,
  NSDownArrowFunctionKey = 0xF701,
  NSLeftArrowFunctionKey = 0xF702,
  NSRightArrowFunctionKey = 0xF703,
  NSF1FunctionKey = 0xF704,
  NSF12FunctionKey = 0xF70F,
  NSInsertFunctionKey = 0xF727,
  NSDeleteFunctionKey = 0xF728,
  NSHomeFunctionKey = 0xF729,
  NSBeginFunctionKey = 0xF72A,
  NSEndFunctionKey = 0xF72B,
  NSPageUpFunctionKey = 0xF72C,
  NSPageDownFunctionKey = 0xF72D,
  NSPrintScreenFunctionKey = 0xF72E,
  NSPrintFunctionKey = 0xF738,
  NSHelpFunctionKey = 0xF746
};

// One input event, addressed to a view (the platform hit-tests; tests name
// the view).
struct NSEvent {
  NSEventType type = NSEventTypeMouseMoved;
  NSView* view = nullptr;
  NSPoint locationInWindow;
  uint64_t modifierFlags = 0;
  int clickCount = 1;
  // UTF-16 characters of key events.
  std::u16string characters;
  std::u16string charactersIgnoringModifiers;
  unsigned short keyCode = 0;
  double deltaY = 0;

  // The pointer on the screen (points) and the buttons held (bit 0 left,
  // 1 right, 2 other) and modifier flags now; tests set them.
  static NSPoint mouseLocation() { return MouseLocation; }
  static unsigned pressedMouseButtons() { return PressedMouseButtons; }
  static uint64_t currentModifierFlags() { return CurrentModifierFlags; }
  static NSPoint MouseLocation;
  static unsigned PressedMouseButtons;
  static uint64_t CurrentModifierFlags;
};

// A screen: frame and visible frame in points (origin at the bottom-left of
// the main screen), its backing scale. A screen that does not answer
// backingScaleFactor (an older system) reports 1.
class NSScreen {
public:
  NSRect frame;
  NSRect visibleFrame;
  double backingScaleFactor = 1.0;
  bool answersBackingScaleFactor = true;

  // The first screen, or null without screens. Until a test sets them, one
  // screen of 1920 x 1080 points at the backing scale the environment's
  // VANDRELL_SCREEN_SCALE gives (1 to 4; 1 without it).
  static NSScreen* mainScreen();
  // All screens; null when the list is switched off (a single-screen system).
  static const std::vector<NSScreen*>* screens();
  // Test set-up: replaces the screens (the first is the main screen); with
  // listed false, screens() answers null.
  static void setScreensForTesting(const std::vector<NSScreen>& screens, bool listed = true);
  // Test set-up: back to the one default screen, its scale read again from
  // VANDRELL_SCREEN_SCALE as it stands now.
  static void resetScreensForTesting();
  // The screen holding the point, else null.
  static NSScreen* screenContaining(NSPoint point);
};

enum : long { NSModalResponseStop = -1000, NSModalResponseAbort = -1001 };

class NSApplication {
public:
  static NSApplication* sharedApplication();
  // Forgets queued events, timers, loops and sheets (between tests).
  void resetForTesting();

  // Queues an event (at the end, or the front).
  void postEvent(const NSEvent& event, bool atStart = false);
  size_t pendingEventCount() const { return Queue.size(); }
  // Delivers the event to its view now.
  void sendEvent(const NSEvent& event);
  // The event being delivered, null between events.
  const NSEvent* currentEvent() const { return Current; }
  // The next queued event (pull: taken off the queue); false when none.
  bool nextEvent(NSEvent& out, bool pull);
  // Runs one queued event or due timer; false when there was none.
  bool runOnce();
  // Runs the queued events and due timers, at most limit of them (a busy
  // loop never holds the caller long), without waiting; how many ran.
  int runDue(int limit);

  // The main loop, until terminate.
  void run();
  void terminate(void* sender);
  bool isRunning() const { return Running; }
  // Runs a modal loop for the window until stopModalWithCode; returns the
  // code (NSModalResponseAbort when the loop has nothing left to run).
  long runModalForWindow(NSWindow* window);
  // Ends the innermost modal loop; without one, nothing.
  void stopModalWithCode(long code);
  NSWindow* modalWindow() const { return ModalStack.empty() ? nullptr : ModalStack.back().Window; }
  int modalDepth() const { return int(ModalStack.size()); }
  int stopModalCalls = 0;

  void activateIgnoringOtherApps(bool flag) {
    (void)flag;
    Active = true;
  }
  bool isActive() const { return Active; }
  // Sheets: the window shows attached to modalFor (null: the main window).
  void beginSheet(NSWindow* sheet, NSWindow* modalFor, void* delegate, void* didEndSelector, void* contextInfo);
  void endSheet(NSWindow* sheet);

  // Runs the call once the clock has moved on by delay seconds (from a loop).
  void performAfterDelay(double delay, std::function<void()> call);

  // Keys that views passed on unhandled (the host would get them).
  std::vector<NSEvent> keysPassedOn;

  // Timers on the main loop (Carbon's event-loop timers).
  struct Timer {
    double Due = 0;
    double Interval = 0;  // 0: once
    std::function<void()> Call;
    bool Removed = false;
  };
  Timer* addTimer(double delay, double interval, std::function<void()> call);
  void removeTimer(Timer* timer);
  // The timers installed now (removed ones excluded).
  std::vector<const Timer*> timers() const;

private:
  struct ModalSession {
    NSWindow* Window = nullptr;
    bool Stopped = false;
    long Code = 0;
  };
  // Runs events and timers until done() says so or nothing can happen.
  void loop(const std::function<bool()>& done);
  bool fireDueTimer();
  bool advanceClockToNextTimer();

  std::deque<NSEvent> Queue;
  const NSEvent* Current = nullptr;
  std::vector<std::unique_ptr<Timer>> Timers;
  std::vector<ModalSession> ModalStack;
  bool Running = false;
  bool Active = false;
};

// Carbon's event loop, over the application's queue and timers.
using EventRef = NSEvent*;
using EventTargetRef = void*;
using EventLoopRef = void*;
using EventLoopTimerRef = NSApplication::Timer*;
using EventTimerInterval = double;
using EventLoopTimerProcPtr = void (*)(EventLoopTimerRef timer, void* userData);
using EventLoopTimerUPP = EventLoopTimerProcPtr;
struct EventTypeSpec {
  uint32_t eventClass = 0, eventKind = 0;
};
struct ProcessSerialNumber {
  uint32_t highLongOfPSN = 0, lowLongOfPSN = 0;
};
constexpr OSStatus eventLoopTimedOutErr = -9875;
constexpr double kEventDurationNoWait = 0.0;

// Takes the next queued event (pull: off the queue); eventLoopTimedOutErr
// when none is pending (only a zero timeout is supported).
OSStatus ReceiveNextEvent(uint32_t numTypes, const EventTypeSpec* list, double timeout, bool pull, EventRef* out);
OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target);
EventTargetRef GetEventDispatcherTarget();
void ReleaseEvent(EventRef event);
EventLoopRef GetMainEventLoop();
OSStatus InstallEventLoopTimer(EventLoopRef loop, EventTimerInterval delay, EventTimerInterval interval,
                               EventLoopTimerUPP proc, void* userData, EventLoopTimerRef* out);
OSStatus RemoveEventLoopTimer(EventLoopTimerRef timer);
OSStatus GetCurrentProcess(ProcessSerialNumber* psn);
// Brings the process to the front (recorded: FrontProcessCalls).
OSStatus SetFrontProcess(const ProcessSerialNumber* psn);
extern int FrontProcessCalls;

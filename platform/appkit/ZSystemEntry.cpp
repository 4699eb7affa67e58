// The table a host of the stand-in formats drives a module's system through.
#include "appkit/ZSystemEntry.h"

#include <algorithm>

#include "appkit/NSView.h"
#include "corefoundation/CFDate.h"

void ZRunMainLoopStepped(double seconds) {
  NSApplication* app = NSApplication::sharedApplication();
  // Started from the system clock a short loop would end before its timers
  // fall due, so it runs on from where the last loop left the clock, which
  // is ahead of the system's.
  static double left = 0;
  ZSetAbsoluteTimeForTesting(std::max(CFAbsoluteTimeGetCurrent(), left));
  app->performAfterDelay(seconds, [app] { app->terminate(nullptr); });
  app->run();
  left = CFAbsoluteTimeGetCurrent();
  ZReleaseAbsoluteTimeForTesting();
}

namespace {
void SystemSendEvent(const NSEvent* event, NSPoint screen, unsigned buttons) {
  if (!event) return;
  NSEvent::MouseLocation = screen;
  NSEvent::PressedMouseButtons = buttons;
  NSApplication::sharedApplication()->sendEvent(*event);
}

NSView* SystemNewWindowView(double width, double height) {
  auto* window = new NSWindow;
  window->initWithContentRect(NSRect{{0, 0}, {width, height}}, 0, 2, false);
  auto* view = new NSView;
  view->initWithFrame(NSRect{{0, 0}, {width, height}});
  window->setContentView(view);
  return view;
}

void SystemReleaseWindowView(NSView* view) {
  if (!view) return;
  if (NSWindow* window = view->window()) {
    window->setContentView(nullptr);
    window->release();
  }
  view->release();
}

void SystemDisplayView(NSView* view) {
  if (!view) return;
  view->setNeedsDisplay(true);
  view->displayIfNeeded();
}
void SystemAfterDelay(double seconds, void (*call)(void*), void* context) {
  if (call) NSApplication::sharedApplication()->performAfterDelay(seconds, [call, context] { call(context); });
}

NSView* SystemModalView() {
  // A pop-up shown without a loop of its own is the key window.
  NSWindow* window = NSApplication::sharedApplication()->modalWindow();
  if (!window) window = NSWindow::keyWindow();
  return window ? window->contentView() : nullptr;
}

void SystemStopModal() { NSApplication::sharedApplication()->stopModalWithCode(0); }
}  // namespace

extern "C" const ZSystemCalls* ZSystemEntry() {
  static const ZSystemCalls calls{sizeof(ZSystemCalls), SystemSendEvent,   ZRunMainLoopStepped,
                                  SystemNewWindowView,  SystemReleaseWindowView, SystemDisplayView,
                                  SystemAfterDelay,     SystemModalView,   SystemStopModal,
                                  ZSetMessageBoxSink};
  return &calls;
}

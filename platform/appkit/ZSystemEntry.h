#pragma once
// What a host reaches of the system stand-ins a module carries. On the
// platform the run loop, clock and event state live in one system library
// shared by a host and every module it loads; here each module keeps its
// own copy, so a host of the stand-in formats (Audio Unit views, AAX)
// drives the module's copy through this table, found by name in the
// module (ZSystemEntry), instead of its own. The formats a real host
// drives (VST 2 idle calls, VST 3 run-loop timers) never need it.
// Main thread only; nothing here throws.
#include <cstdint>

#include "appkit/NSApplication.h"
#include "appkit/ZMessageBox.h"

struct ZSystemCalls {
  // sizeof(ZSystemCalls) of the build that filled the table: a host
  // refuses a table of another layout.
  uint32_t Size = sizeof(ZSystemCalls);
  // Delivers the event to its view (NSApplication::sendEvent) while the
  // system reports the pointer at screen (points) and the buttons held.
  void (*SendEvent)(const NSEvent* event, NSPoint screen, unsigned buttons) = nullptr;
  // Runs the main loop for seconds of the stepped clock (ZRunMainLoopStepped).
  void (*RunMainLoop)(double seconds) = nullptr;
  // A host's view for an editor to live in: the content view of a
  // borderless window of this AppKit (one reference each), which views of
  // this copy take as a parent; ReleaseWindowView gives both up.
  NSView* (*NewWindowView)(double width, double height) = nullptr;
  void (*ReleaseWindowView)(NSView* view) = nullptr;
  // Marks the whole view for display and draws it now (the drawing context
  // it draws into is this copy's current one).
  void (*DisplayView)(NSView* view) = nullptr;
  // Calls call(context) from this copy's run loop after seconds (also from
  // within a modal loop); the content view of this copy's innermost modal
  // window, else of its key window (a pop-up without a loop), or null; and
  // the end of that modal loop (none for a pop-up).
  void (*AfterDelay)(double seconds, void (*call)(void*), void* context) = nullptr;
  NSView* (*ModalView)() = nullptr;
  void (*StopModal)() = nullptr;
  // Where this copy's alerts go (ZSetMessageBoxSink): a host that shows a
  // module's alerts itself, as a system shows them over the host.
  void (*SetMessageBoxSink)(ZMessageBoxSink sink) = nullptr;
};

// Runs this copy's main loop (events, timers) for seconds of a fixed clock
// that it moves from one due timer to the next instead of waiting; each
// call goes on from where the last one left the clock. Allocates.
void ZRunMainLoopStepped(double seconds);

// The table of this copy; the module exports it under this name.
extern "C" const ZSystemCalls* ZSystemEntry();

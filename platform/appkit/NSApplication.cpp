// The application's queue, loops and timers, the screens and Carbon's loop.
#include "appkit/NSApplication.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "appkit/NSView.h"
#include "corefoundation/CFDate.h"

NSPoint NSEvent::MouseLocation;
unsigned NSEvent::PressedMouseButtons = 0;
uint64_t NSEvent::CurrentModifierFlags = 0;
int FrontProcessCalls = 0;

namespace {
// The display's backing scale: VANDRELL_SCREEN_SCALE when it holds one from
// 1 to 4, else 1. Read from the environment, as a display setting.
double AppKitDisplayScale() {
  const char* text = std::getenv("VANDRELL_SCREEN_SCALE");
  if (!text) return 1.0;
  char* end = nullptr;
  const double scale = std::strtod(text, &end);
  // The whole text must be a number: "2" gives 2, while "2x" stops strtod early and "5" is out of
  // range, so both give 1.
  return end != text && *end == '\0' && scale >= 1.0 && scale <= 4.0 ? scale : 1.0;
}

std::vector<NSScreen> AppKitDefaultScreens() {
  return {NSScreen{NSMakeRect(0, 0, 1920, 1080), NSMakeRect(0, 0, 1920, 1055), AppKitDisplayScale(), true}};
}

std::vector<NSScreen>& AppKitScreens() {
  static std::vector<NSScreen> screens = AppKitDefaultScreens();
  return screens;
}
// Points into the vector of AppKitScreens, so the two must change together.
std::vector<NSScreen*>& AppKitScreenList() {
  static std::vector<NSScreen*> list{&AppKitScreens()[0]};
  return list;
}
bool AppKitScreensListed = true;
}  // namespace

NSScreen* NSScreen::mainScreen() { return AppKitScreens().empty() ? nullptr : &AppKitScreens()[0]; }

const std::vector<NSScreen*>* NSScreen::screens() { return AppKitScreensListed ? &AppKitScreenList() : nullptr; }

void NSScreen::setScreensForTesting(const std::vector<NSScreen>& screens, bool listed) {
  // Assigning may move or drop the old elements, so the pointer list is rebuilt straight after,
  // and an NSScreen pointer fetched earlier must not be used again.
  AppKitScreens() = screens;
  AppKitScreenList().clear();
  for (NSScreen& s : AppKitScreens()) AppKitScreenList().push_back(&s);
  AppKitScreensListed = listed;
}

void NSScreen::resetScreensForTesting() { setScreensForTesting(AppKitDefaultScreens()); }

NSScreen* NSScreen::screenContaining(NSPoint p) {
  for (NSScreen& s : AppKitScreens()) {
    const NSRect& f = s.frame;
    // The left and bottom edges belong to the screen, the right and top ones don't: with screens
    // side by side, x = 1920 falls to the one that starts there, not to the one that ends there.
    if (p.x >= f.origin.x && p.x < f.origin.x + f.size.width && p.y >= f.origin.y && p.y < f.origin.y + f.size.height)
      return &s;
  }
  return nullptr;
}

NSApplication* NSApplication::sharedApplication() {
  static NSApplication* app = new NSApplication;
  return app;
}

// Destroys the timers at once, so Timer pointers held from before are dead. Screens, the static
// NSEvent values and FrontProcessCalls keep what they hold.
void NSApplication::resetForTesting() {
  Queue.clear();
  Timers.clear();
  ModalStack.clear();
  keysPassedOn.clear();
  Running = false;
  Active = false;
  stopModalCalls = 0;
}

void NSApplication::postEvent(const NSEvent& event, bool atStart) {
  if (atStart)
    Queue.push_front(event);
  else
    Queue.push_back(event);
}

void NSApplication::sendEvent(const NSEvent& event) {
  // A handler may run a nested loop that delivers further events; putting the previous one back
  // lets currentEvent answer the outer event again.
  const NSEvent* previous = Current;
  Current = &event;
  if (event.view) event.view->dispatchEvent(event);
  Current = previous;
}

bool NSApplication::fireDueTimer() {
  const double now = CFAbsoluteTimeGetCurrent();
  Timer* due = nullptr;
  // Picks the earliest due time; among equal ones the timer installed first wins.
  for (auto& t : Timers)
    if (!t->Removed && t->Due <= now && (!due || t->Due < due->Due)) due = t.get();
  if (!due) return false;
  // The timer is moved on or retired before its call, so a loop nested in the call doesn't fire
  // the same due time again. Missed periods are made up one per pass: due at 10.0 with interval
  // 0.5 and the clock at 11.2, it fires for 10.0, 10.5 and 11.0.
  if (due->Interval > 0)
    due->Due += due->Interval;
  else
    due->Removed = true;
  // The call may remove timers or add new ones; keep it alive meanwhile.
  std::function<void()> call = due->Call;
  call();
  return true;
}

bool NSApplication::runOnce() {
  if (!Queue.empty()) {
    // Copied and taken off first, since the handler may post to the queue or run a loop over it.
    // Timers get a turn only when the queue is empty.
    NSEvent event = Queue.front();
    Queue.pop_front();
    sendEvent(event);
    return true;
  }
  return fireDueTimer();
}

int NSApplication::runDue(int limit) {
  int ran = 0;
  while (ran < limit && runOnce()) ++ran;
  // Removed timers are erased here and in loop, after which pointers to them are dead.
  Timers.erase(std::remove_if(Timers.begin(), Timers.end(), [](const auto& t) { return t->Removed; }), Timers.end());
  return ran;
}

bool NSApplication::advanceClockToNextTimer() {
  double next = 0;
  bool any = false;
  for (auto& t : Timers)
    if (!t->Removed && (!any || t->Due < next)) {
      next = t->Due;
      any = true;
    }
  if (!any) return false;
  // A fixed (test) clock moves on; the system clock is waited for.
  const double now = CFAbsoluteTimeGetCurrent();
  // Already due: the next runOnce fires it without any wait.
  if (next <= now) return true;
  ZSetAbsoluteTimeForTesting(next);
  if (CFAbsoluteTimeGetCurrent() == next) return true;
  ZReleaseAbsoluteTimeForTesting();
  std::this_thread::sleep_for(std::chrono::duration<double>(next - now));
  return true;
}

void NSApplication::loop(const std::function<bool()>& done) {
  while (!done()) {
    Timers.erase(std::remove_if(Timers.begin(), Timers.end(), [](const auto& t) { return t->Removed; }), Timers.end());
    if (runOnce()) continue;
    // No event ran and no timer is left, so done() could not change any more.
    if (!advanceClockToNextTimer()) return;
  }
}

void NSApplication::run() {
  Running = true;
  loop([this] { return !Running; });
  // Also clears the flag when the loop ran dry without terminate.
  Running = false;
}

// Only sets the flag: run sees it once the current event or timer call returns, and a modal loop
// doesn't look at it.
void NSApplication::terminate(void*) { Running = false; }

long NSApplication::runModalForWindow(NSWindow* window) {
  ModalStack.push_back(ModalSession{window, false, 0});
  const size_t depth = ModalStack.size();
  // The session is looked up by depth each time, because a nested modal loop may grow the vector
  // and move its elements. A stack shorter than depth means it was reset meanwhile, which ends the
  // loop with NSModalResponseAbort.
  loop([this, depth] { return ModalStack.size() < depth || ModalStack[depth - 1].Stopped; });
  long code = NSModalResponseAbort;
  if (ModalStack.size() >= depth) {
    if (ModalStack[depth - 1].Stopped) code = ModalStack[depth - 1].Code;
    ModalStack.resize(depth - 1);
  }
  return code;
}

void NSApplication::stopModalWithCode(long code) {
  ++stopModalCalls;
  // Skips sessions already stopped but not yet unwound, so two calls inside two nested loops end
  // both, the inner with the first code and the outer with the second.
  for (auto it = ModalStack.rbegin(); it != ModalStack.rend(); ++it)
    if (!it->Stopped) {
      it->Stopped = true;
      it->Code = code;
      return;
    }
}

void NSApplication::beginSheet(NSWindow* sheet, NSWindow* modalFor, void*, void*, void*) {
  if (!sheet) return;
  sheet->isSheet = true;
  sheet->sheetParent = modalFor;
}

void NSApplication::endSheet(NSWindow* sheet) {
  if (!sheet) return;
  sheet->isSheet = false;
  sheet->sheetParent = nullptr;
}

void NSApplication::performAfterDelay(double delay, std::function<void()> call) {
  addTimer(delay, 0, std::move(call));
}

NSApplication::Timer* NSApplication::addTimer(double delay, double interval, std::function<void()> call) {
  // Held by unique_ptr so that the returned pointer stays put while the vector grows.
  Timers.push_back(std::make_unique<Timer>(Timer{CFAbsoluteTimeGetCurrent() + delay, interval, std::move(call), false}));
  return Timers.back().get();
}

void NSApplication::removeTimer(Timer* timer) {
  for (auto& t : Timers)
    if (t.get() == timer) t->Removed = true;
}

std::vector<const NSApplication::Timer*> NSApplication::timers() const {
  std::vector<const Timer*> out;
  for (auto& t : Timers)
    if (!t->Removed) out.push_back(t.get());
  return out;
}

bool NSApplication::nextEvent(NSEvent& out, bool pull) {
  if (Queue.empty()) return false;
  out = Queue.front();
  // Without pull the event stays at the front and the next call answers it again.
  if (pull) Queue.pop_front();
  return true;
}

OSStatus ReceiveNextEvent(uint32_t, const EventTypeSpec*, double, bool pull, EventRef* out) {
  // Checked before the queue is touched, so no event is lost. On success the caller owns a heap
  // copy and hands it to ReleaseEvent.
  if (!out) return eventLoopTimedOutErr;
  *out = nullptr;
  NSEvent event;
  if (!NSApplication::sharedApplication()->nextEvent(event, pull)) return eventLoopTimedOutErr;
  *out = new NSEvent(event);
  return noErr;
}

OSStatus SendEventToEventTarget(EventRef event, EventTargetRef) {
  if (event) NSApplication::sharedApplication()->sendEvent(*event);
  return noErr;
}

EventTargetRef GetEventDispatcherTarget() { return NSApplication::sharedApplication(); }

void ReleaseEvent(EventRef event) { delete event; }

EventLoopRef GetMainEventLoop() { return NSApplication::sharedApplication(); }

OSStatus InstallEventLoopTimer(EventLoopRef, EventTimerInterval delay, EventTimerInterval interval,
                               EventLoopTimerUPP proc, void* userData, EventLoopTimerRef* out) {
  NSApplication::Timer* timer = nullptr;
  // Installed without a call first, because the call has to pass the timer's own pointer to proc.
  timer = NSApplication::sharedApplication()->addTimer(delay, interval, nullptr);
  timer->Call = [timer, proc, userData] {
    if (proc) proc(timer, userData);
  };
  if (out) *out = timer;
  return noErr;
}

OSStatus RemoveEventLoopTimer(EventLoopTimerRef timer) {
  NSApplication::sharedApplication()->removeTimer(timer);
  return noErr;
}

OSStatus GetCurrentProcess(ProcessSerialNumber* psn) {
  if (psn) *psn = ProcessSerialNumber{0, 2};
  return noErr;
}

OSStatus SetFrontProcess(const ProcessSerialNumber*) {
  ++FrontProcessCalls;
  return noErr;
}

namespace {
thread_local NSAutoreleasePool* gNSInnermostPool = nullptr;
}  // namespace

NSAutoreleasePool::NSAutoreleasePool() : Outer(gNSInnermostPool) { gNSInnermostPool = this; }

NSAutoreleasePool::~NSAutoreleasePool() {
  // The outer pool takes over before the releases, so whatever a dealloc autoreleases lands there.
  // Pools must therefore be destroyed in the reverse order of their creation.
  gNSInnermostPool = Outer;
  // Released in order, after the pool stopped taking new objects.
  std::vector<NSObject*> objects;
  objects.swap(Objects);
  for (NSObject* object : objects) object->release();
}

NSObject* NSObject::autorelease() {
  // Adds no reference: the pool will drop one the caller already holds, and an object added twice
  // is released twice.
  if (gNSInnermostPool) gNSInnermostPool->add(this);
  return this;
}

#include "gui/style/ZWindowsModule.h"

#include "gui/ZControl.h"

namespace {
// The module's root control: only the parent argument of new windows.
class ZModuleRootControl final : public ZControl {
public:
  explicit ZModuleRootControl(ZWindowsModule* module) { MakeModuleRoot(module); }
};
}  // namespace

ZControl& ZWindowsModule::GetRootControl() {
  if (!RootControl) {
    DeleteRootControl = [](ZControl* root) { delete root; };
    ShowHelp = [](ZWindowsModule& module, ZHelpReason reason, ZControl* control) {
      module.ComposeAndShowHelp(reason, control);
    };
    RootControl = new ZModuleRootControl(this);
  }
  return *RootControl;
}

void ZWindows::PushThreadSafe(ZControl& control) {
  ZControl* head = ThreadSafeQueue.load(std::memory_order_relaxed);
  do {
    control.ThreadSafeNext.store(head, std::memory_order_relaxed);
  } while (!ThreadSafeQueue.compare_exchange_weak(head, &control, std::memory_order_release,
                                                  std::memory_order_relaxed));
}

void ZWindows::InvalidateThreadSafe(ZControl& control) {
  control.ThreadSafeInvalidateQueued.store(true, std::memory_order_relaxed);
  if (control.ThreadSafeInQueue.exchange(true, std::memory_order_acq_rel)) return;
  PushThreadSafe(control);
}

void ZWindows::NotifyDestroyControl(ZControl& control) {
  if (!control.ThreadSafeInQueue.load(std::memory_order_acquire)) return;
  // Take the whole queue, put back every other control (order does not
  // matter: each is invalidated once).
  ZControl* node = ThreadSafeQueue.exchange(nullptr, std::memory_order_acquire);
  while (node) {
    ZControl* next = node->ThreadSafeNext.load(std::memory_order_relaxed);
    if (node != &control) PushThreadSafe(*node);
    node = next;
  }
  control.ThreadSafeInQueue.store(false, std::memory_order_release);
}

void ZWindows::InvalidateQueuedControls() {
  ZControl* node = ThreadSafeQueue.exchange(nullptr, std::memory_order_acquire);
  while (node) {
    // Read the link before clearing the mark: once clear, another thread may
    // queue the control again and rewrite it.
    ZControl* next = node->ThreadSafeNext.load(std::memory_order_relaxed);
    node->ThreadSafeInQueue.store(false, std::memory_order_release);
    node->Invalidate();
    node = next;
  }
}

// Wherever controls exist (their destructor needs this unit), the tick
// repaints what other threads queued.
[[maybe_unused]] static const bool ZWindowsTickInvalidationInstalled =
    (ZWindows::TickInvalidation = [](ZWindows& windows) { windows.ProcessInvalidations(); }, true);

void ZWindows::ProcessInvalidations() {
  InvalidateQueuedControls();
  for (int i = 0; i < SystemWindows.GetCount(); ++i) SystemWindows[i]->PerformInvalidate();
}

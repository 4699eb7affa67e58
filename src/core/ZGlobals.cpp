#include "core/ZGlobals.h"

std::atomic<uint8> ZGlobalsInitialized{0};
ZGlobals ZGlobalsInstance;

ZGlobals::ZGlobals() = default;

ZGlobals::~ZGlobals() { Destroy(); }

void ZGlobals::Initialize() {
  if (ZGlobalsInitialized.load(std::memory_order_acquire) == 1) return;
  SecondThreadPool.SetSetting(5);
  for (int i = 0; i < SecondThreadPool.GetWorkerCount(); ++i) SecondThreadPool.GetWorker(i).CreateSystemThread();
  ZGlobalsInitialized.store(1, std::memory_order_release);
}

void ZGlobals::Destroy() {
  // The workers stop while the event lock is still in use: tasks that are
  // finishing may raise events.
  for (ZThreadPool* pool : {&ThreadPool, &SecondThreadPool})
    if (pool->GetWorkerCount() > 0) pool->DestroyThreads();
  ZGlobalsInitialized.store(0, std::memory_order_release);
}

#pragma once
// ZGlobals: the process-wide object that owns what all modules and plug-in
// instances share. Exactly one exists, ZGlobalsInstance, constructed at load
// (not initialised), initialised by the first module, torn down by Destroy
// when the last module goes, and destroyed at unload.
//
// ZGlobalsInitialized is 1 between Initialize and Destroy; the event
// machinery locks its event lock only then. Initialize and Destroy take no
// lock of their own: Initialize runs under the module lock, Destroy from the
// last module release or at unload, with no other thread using the
// framework. Neither throws from the members held here.
#include <atomic>

#include "core/ZLock.h"
#include "core/ZThreadPool.h"
#include "core/ZTypes.h"

class ZGlobals {
public:
  ZGlobals();
  ZGlobals(const ZGlobals&) = delete;
  ZGlobals& operator=(const ZGlobals&) = delete;
  // Destroy, then the members in reverse order.
  ~ZGlobals();

  // Does nothing when already initialised. Gives the second pool its
  // setting 5 and creates the system threads of its workers, then sets the
  // initialised flag.
  void Initialize();
  // Stops both pools' workers (their queued tasks come back cancelled and
  // idle), then clears the initialised flag. Safe on globals that were
  // never initialised, and more than once.
  void Destroy();

  // Held by the module registry while it finds or creates a module.
  ZLock ModuleLock;
  // The lock of the event machinery.
  ZLock EventLock;
  // Framework tasks; users start its workers on demand with Initialize(-1).
  ZThreadPool ThreadPool;
  // Nothing adds workers or tasks to it.
  ZThreadPool SecondThreadPool;
};

extern ZGlobals ZGlobalsInstance;
// 0 at load; 1 between ZGlobals::Initialize and ZGlobals::Destroy.
extern std::atomic<uint8> ZGlobalsInitialized;

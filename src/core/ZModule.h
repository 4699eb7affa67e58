#pragma once
// ZModule: the loaded plug-in inside the framework, one per module ID,
// shared by every plug-in instance of that ID; and the registry that finds
// or creates modules (ZDLLEXPORTENTER, ZCreateModule) and counts their users
// (ZModuleAddRef, ZModuleDecRef).
//
// The first module sets up the process: IPP, the framework globals (which
// load the embedded resource library), the denormal modes of the creating
// thread and the font subsystem. When the last module is released the
// globals are destroyed; a later ZCreateModule initialises them again.
//
// Threads: ZCreateModule may be called from any thread; it finds or creates
// under the globals' module lock. ZGetModuleByID and ZModuleDecRef take no
// lock, so a final release must not overlap a creation on another thread.
// The reference count is changed atomically.
#include <atomic>

#include "core/ZEvent.h"
#include "core/ZHashMap.h"
#include "core/ZString.h"
#include "core/ZStringList.h"
#include "data/ZFileStream.h"
#include "data/ZModuleDataFolders.h"

class ZModule : public ZEventTarget, public ZModuleDataFolders {
public:
  // Sets up IPP, the globals (may throw what loading the embedded resource
  // library throws), the thread's denormal modes and the font subsystem (a
  // failure there is swallowed).
  ZModule();
  ZModule(const ZModule&) = delete;
  ZModule& operator=(const ZModule&) = delete;
  // Closes the font subsystem, frees the temporary-buffer caches and empties
  // the encoding caches. Never throws.
  ~ZModule() override;

  virtual void SetModuleID(const ZStringT<60>& id) { ID = id; }
  // Completes the module after registration: finds the path of the main
  // bundle and the name when unset, and, unless the globals' resource
  // library already has content, loads a "zrf" library beside the bundle
  // or inside its Contents/Resources folder. Never throws.
  virtual void Initialize();
  virtual int Main() { return 0; }

  const ZStringT<60>& GetID() const { return ID; }
  const ZStringT<60>& GetPath() const { return Path; }
  const ZStringT<60>& GetName() const { return Name; }
  void SetPath(const ZStringT<60>& path) { Path = path; }
  void SetName(const ZStringT<60>& name) { Name = name; }
  uint32 GetMainThread() const { return MainThread; }
  const ZStringT<60>& GetSoftwareName() const { return SoftwareName; }
  void SetSoftwareName(const ZStringT<60>& name) { SoftwareName = name; }
  int GetReferenceCount() const { return ReferenceCount.load(std::memory_order_acquire); }

  // The module's own data folders, named after the module.
  using ZModuleDataFolders::GetDataPath_File_Global;
  using ZModuleDataFolders::GetDataPath_File_User;
  ZStringT<60> GetDataPath_File_User(ZStringT<60> file, char copyDefault) const {
    return ZModuleDataFolders::GetDataPath_File_User(Name, file, copyDefault);
  }
  ZStringT<60> GetDataPath_File_Global(ZStringT<60> file) const {
    return ZModuleDataFolders::GetDataPath_File_Global(Name, file);
  }

private:
  friend void ZModuleAddRef(ZModule& module);
  friend void ZModuleDecRef(ZModule& module);

  std::atomic<int32> ReferenceCount{0};
  ZStringT<60> ID;
  ZStringT<60> Path;
  ZStringT<60> Name;
  uint32 MainThread = 0;
  ZStringList Arguments;
  ZConsoleStream Console;
  ZStringT<60> SoftwareName;
};

// Module ID (case and diacritics ignored) to owned module.
using ZModuleMap = ZHashMapStringT<ZModule, ZItemType::Owned>;
extern ZModuleMap ModuleInstances;

// Finds or creates the module of the ID; see ZCreateModule.
void ZDLLEXPORTENTER(ZStringT<60> id);
// The module of the ID, created, registered and initialised when missing
// (IPP is initialised first when no module exists yet). Never null. What
// the factory, the module constructor or Initialize throws passes on; a
// module whose construction failed is not registered.
ZModule* ZCreateModule(ZStringT<60> id);
// The registered module of the ID, or null. No lock.
ZModule* ZGetModuleByID(ZStringT<60> id);
void ZModuleAddRef(ZModule& module);
// Deletes the module when its count reaches zero, and with the last module
// destroys the globals. Never throws.
void ZModuleDecRef(ZModule& module);

// Counts a static initialiser of the resource unit; nothing reads it.
extern int32 ZGlobalCounter;
void ZGlobalRemovalProtection();

// The module factory: constructs the product's module object and sets its
// ID. Called by ZCreateModule under the module lock. The product installs
// its own factory at start-up; until then a plain user-interface module is
// made.
ZModule* ZCreateModuleInstance(ZStringT<60> id);
using ZModuleFactory = ZModule* (*)(const ZStringT<60>& id);
// Null restores the default factory. Not locked: set before the first
// module is created.
void ZSetModuleFactory(ZModuleFactory factory);

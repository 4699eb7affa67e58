/*
 * Implements the module object's setup and teardown, its completion after registration, and the
 * process-wide registry that finds, creates and counts modules by ID. ZCreateModule, under the
 * globals' module lock, returns a registered module or builds one through the installed or default
 * factory. It then registers the module and only afterwards calls Initialize. ZModuleDecRef
 * removes a module from the owning map when its count reaches zero, and with the last module
 * destroys the globals.
 */
#include "core/ZModule.h"

#include <pthread.h>

#include <memory>

#include "core/ZEncoding.h"
#include "core/ZException.h"
#include "core/ZGlobals.h"
#include "core/ZTemp.h"
#include "corefoundation/CFBundle.h"
#include "data/ZFile.h"
#include "data/ZPathFormat.h"
#include "graphics/ZFont.h"
#include "gui/style/ZWindowsModule.h"
#include "ipp/ipps.h"
#include "mach/sync.h"

int32 ZGlobalCounter = 0;

void ZGlobalRemovalProtection() { ++ZGlobalCounter; }

// --- Module object ---------------------------------------------------------------

ZModule::ZModule() {
  ippInit();
  SoftwareName = "Diz";
  ZGlobalsInstance.Initialize();
  // The creating thread's id, obtained the same way as ZCurrentThreadID.
  MainThread = uint32(pthread_mach_thread_np(pthread_self()));
  ippSetDenormAreZeros(1);
  ippSetFlushToZero(1, nullptr);
  ZGuard("ZModule::ZModule", [] { ZFont::Init(); });
}

ZModule::~ZModule() {
  ZGuard("ZModule::~ZModule", [] {
    ZFont::Close();
    ZTemp::Close();
    ZEncoding::Clear();
  });
}

namespace {
ZStringT<60> MainBundlePath() {
  CFURLRef url = CFBundleCopyBundleURL(CFBundleGetMainBundle());
  uint8_t buffer[1024];
  const bool found = url && CFURLGetFileSystemRepresentation(url, true, buffer, sizeof buffer);
  if (url) CFRelease(url);
  // Empty when there is no bundle URL or the path does not fit the 1024-byte buffer; the URL is
  // released in both cases.
  if (!found) return ZStringT<60>();
  return ZPrivate::ZDecodeSystemText(reinterpret_cast<const char*>(buffer));
}

// A library counts as loaded as soon as it has one child or one attribute.
bool HasContent(const ZXmlItem& item) {
  return item.GetChildren().GetFirst() != nullptr || item.GetAttributes().GetFirst() != nullptr;
}
}  // namespace

void ZModule::Initialize() {
  ZGuard("ZModule::Initialize", [this] {
    if (Path.IsEmpty()) Path = MainBundlePath();
    if (Name.IsEmpty()) Name = ZPathFormat<0>::ExtractFileNameNoExt(Path);
    ZResourceLibrary& library = ZGlobalsInstance.ResourceLibrary;
    if (HasContent(library)) return;
    // For the path /X/Plug.bundle the library is first looked for as /X/Plug.zrf, then as
    // /X/Plug.bundle/Contents/Resources/Plug.zrf.
    ZStringT<60> candidate = ZPathFormat<0>::ChangeExtension(Path, ZResourceLibrary::FileExt);
    if (!ZFile::Exists(candidate)) {
      const ZStringT<60> resources =
          ZPathFormat<0>::AppendPath(ZPathFormat<0>::AppendPath(Path, "Contents"), "Resources");
      candidate = ZPathFormat<0>::AppendPath(resources, ZPathFormat<0>::ExtractFileName(candidate));
    }
    if (ZFile::Exists(candidate)) library.Load(candidate);
  });
}

// --- Registry --------------------------------------------------------------------

namespace {
ZModuleFactory InstalledFactory = nullptr;
}  // namespace

void ZSetModuleFactory(ZModuleFactory factory) { InstalledFactory = factory; }

ZModule* ZCreateModuleInstance(ZStringT<60> id) {
  // An installed factory sets the ID itself; only the default path sets it here.
  if (InstalledFactory) return InstalledFactory(id);
  ZModule* module = new ZWindowsModule;
  module->SetModuleID(id);
  return module;
}

void ZDLLEXPORTENTER(ZStringT<60> id) { ZCreateModule(id); }

ZModule* ZCreateModule(ZStringT<60> id) {
  // Held across lookup, creation and Initialize, so concurrent creations of one ID yield a single
  // module.
  ZLockerT<1> guard(ZGlobalsInstance.ModuleLock, true, 1);
  if (ZModule* existing = ModuleInstances.Get(id)) return existing;
  // Runs again when the map is empty, as after the last module was released.
  if (ModuleInstances.GetCount() == 0) ippInit();
  // The unique_ptr deletes the module if Add throws; once added, the map owns it.
  std::unique_ptr<ZModule> module(ZCreateModuleInstance(id));
  ModuleInstances.Add(id, module.get());
  ZModule* const added = module.release();
  added->Initialize();
  return added;
}

ZModule* ZGetModuleByID(ZStringT<60> id) { return ModuleInstances.Get(id); }

void ZModuleAddRef(ZModule& module) { module.ReferenceCount.fetch_add(1, std::memory_order_acq_rel); }

void ZModuleDecRef(ZModule& module) {
  // fetch_sub returns the old count: 3 becomes 2 and the function returns, while 1 becomes 0 and
  // the module is removed.
  if (module.ReferenceCount.fetch_sub(1, std::memory_order_acq_rel) - 1 > 0) return;
  ZGuard("ZModuleDecRef", [&module] {
    // Copied, since deleting from the owning map destroys the module.
    const ZStringT<60> id = module.GetID();
    ModuleInstances.Delete(id, 0);
    if (ModuleInstances.GetCount() == 0) ZGlobalsInstance.Destroy();
  });
}

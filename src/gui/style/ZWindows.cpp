// The user-interface object's life, tick and global settings. Built into
// the framework: every module holds a share of it, and the framework makes
// modules without the widget toolkit (which keeps the style registry).
#include "ipp/ipps.h"

#include "core/ZException.h"
#include "data/ZFile.h"
#include "data/ZModuleDataFolders.h"
#include "data/ZPathFormat.h"
#include "gui/style/ZWindowsModule.h"

namespace {

// Share, Release and GetUsers take the same lock as the style registry, so making or deleting the
// shared object never overlaps a registry change.
ZLock& ZWindowsRegistryLock() { return ZGlobalsInstance.StyleRegistryLock; }

// One key of "GPU.xml" in the store's direction: loading takes the
// attribute or the default, saving removes a default value and writes any
// other.
void ZGPUInt(ZXmlItem& item, bool saving, const char* key, int32& value, int32 fallback) {
  const ZStringAndHashT<24> name{ZStringT<60>(key)};
  if (saving) {
    // Saving drops a value equal to its default, so the file lists only changed keys: "Enable" at
    // 1 leaves no attribute, at 2 writes 2.
    if (value == fallback)
      item.DeleteAttribute(name);
    else
      item.SetAttribute(name, ZVariant(int(value)));
  } else {
    value = item.HasAttribute(name) ? item.GetAttribute().GetInt32() : fallback;
  }
}

// A template so that value can be a plain bool or a std::atomic<bool>; bool(value) reads either
// and the assignment stores into either.
template <class B>
void ZGPUBool(ZXmlItem& item, bool saving, const char* key, B& value, bool fallback) {
  const ZStringAndHashT<24> name{ZStringT<60>(key)};
  if (saving) {
    if (bool(value) == fallback)
      item.DeleteAttribute(name);
    else
      item.SetAttribute(name, ZVariant(char(bool(value) ? 1 : 0)));
  } else {
    value = item.HasAttribute(name) ? item.GetAttribute().GetInt8() != 0 : fallback;
  }
}

// Frame rates that would give no tick interval load as the default.
constexpr int32 ZDefaultFPS = 40;

}  // namespace

// --- Life -------------------------------------------------------------------------

ZWindows* ZWindows::Share() {
  // Held across the check and the construction, so two modules made at once on different threads
  // cannot both make an object.
  ZLockerT<1> guard(ZWindowsRegistryLock(), true, 1);
  if (!Instance) Instance = new ZWindows;
  Instance->RefCount.fetch_add(1);
  return Instance;
}

void ZWindows::Release() {
  ZLockerT<1> guard(ZWindowsRegistryLock(), true, 1);
  if (!Instance) return;
  // fetch_sub returns the count before the drop: from 1 the object is deleted, from 3 it stays
  // with 2.
  if (Instance->RefCount.fetch_sub(1) - 1 > 0) return;
  ZWindows* doomed = Instance;
  // Cleared before the delete, so Get returns null while the destructor runs.
  Instance = nullptr;
  delete doomed;
}

int ZWindows::GetUsers() {
  ZLockerT<1> guard(ZWindowsRegistryLock(), true, 1);
  return Instance ? Instance->RefCount.load() : 0;
}

ZWindows::ZWindows() {
  if (SampleRootDefault.IsEmpty()) {
    ZGuard("ZWindows::ZWindows", [] {
      SampleRootDefault =
          ZPathFormat<0>::AppendPath(ZFile::SystemPath::Get(ZFile::SystemPath::Documents), ZStringT<60>("Samples"));
    });
  }
  // A missing, unreadable or empty file keeps the initial values.
  ZGuard("ZWindows::ZWindows", [] {
    const ZStringT<60> path =
        ZModuleDataFolders::GetDataPath_File_User_RootLevel(ZStringT<60>(GPUSettingsFile), 0);
    if (ZFile::GetFileSize(path) <= 0) return;
    ZXmlItem item(ZStringT<60>("GPU"));
    item.Load(path);
    // A store made with 0 rather than ZXmlStore::Saving loads, moving the file's keys into the
    // static settings.
    ZXmlStore store(item, 0);
    StoreGPUSettings(store);
  });
  if (MakeWindowSystem) {
    WindowSystem = MakeWindowSystem();
    OwnedWindowSystem = WindowSystem;
    if (WindowSystem) WindowSystem->Initialize(*this);
  }
  // The period comes from the FPS just loaded: 40 gives 25 ms.
  Start(GetTickInterval());
}

ZWindows::~ZWindows() {
  // The tick stops before anything is deleted, so no OnTimer runs on a half-destroyed object.
  Stop();
  delete WindowSystem;
  WindowSystem = nullptr;
  OwnedWindowSystem = nullptr;
  if (ReleaseGraphicsGlobals) ReleaseGraphicsGlobals();
}

void ZWindows::Initialize(ZWindowSystem* system) {
  if (WindowSystem) return;
  ZWindowSystem* chosen = system ? system : OwnedWindowSystem;
  // A system made here from the factory becomes owned, like the one the constructor makes.
  if (!chosen && MakeWindowSystem) chosen = OwnedWindowSystem = MakeWindowSystem();
  if (!chosen) return;  // headless
  WindowSystem = chosen;
  try {
    chosen->Initialize(*this);
  } catch (const ZException&) {
    // On failure the system is deleted even when the caller passed it; only an owned one clears
    // OwnedWindowSystem.
    if (OwnedWindowSystem == chosen) OwnedWindowSystem = nullptr;
    WindowSystem = nullptr;
    delete chosen;
    throw;
  }
}

// --- Tick -------------------------------------------------------------------------

void ZWindows::OnTimer() {
  if (StopProcessingEvents) return;
  ZLockerT<1> tick(ZGlobalsInstance.TickLock, true, 1);
  ++Ticks;
  ZGuard("ZWindows::OnTimer", [this] {
    // Both IPP calls act on the calling thread, so they are set again on each tick before any
    // processing runs.
    ippSetDenormAreZeros(1);
    ippSetFlushToZero(1, nullptr);
    ZTimer::OnTimer();
    ZEventProcessor::Global.ExecuteEvents();
    if (TickInvalidation) TickInvalidation(*this);
  });
}

// --- Global GUI settings ----------------------------------------------------------

void ZWindows::StoreGPUSettings(ZXmlStore& store) {
  ZXmlItem& item = store.GetItem();
  const bool saving = store.IsSaving();
  ZGPUInt(item, saving, "Enable", EnableGPU, 1);
  ZGPUBool(item, saving, "HDPI", EnableHDPI, true);
  ZGPUInt(item, saving, "FPS", FPS, ZDefaultFPS);
  // An FPS of 0 or below loads as 40 rather than 1, so the tick runs every 25 ms instead of every
  // 1000.
  if (!saving && FPS < 1) FPS = ZDefaultFPS;
  ZGPUBool(item, saving, "EnablePluginKeyboardInput", EnablePluginKeyboardInput, true);
  ZGPUBool(item, saving, "PluginSleepOnSilence", PluginSleepOnSilence, true);
  ZGPUBool(item, saving, "SaturationAntialiasing", SaturationAntialiasing, true);
  ZGPUInt(item, saving, "SamplePreloadingLength", SamplePreloadingLength, 1);
  ZGPUInt(item, saving, "SampleMaxMemory", SampleMaxMemory, 4000);
  ZGPUBool(item, saving, "SampleMinimizeSize", SampleMinimizeSize, true);
  // The switch lives in ZXmlItem as a char; a bool copy goes through ZGPUBool and is written back,
  // so loading changes it and saving leaves it as it was.
  bool disableZBX = ZXmlItem::DisableZBX != 0;
  ZGPUBool(item, saving, "DisableZBX", disableZBX, false);
  ZXmlItem::DisableZBX = char(disableZBX ? 1 : 0);
  ZGPUInt(item, saving, "ParallelLoadingThreads", ParallelLoadingThreads, 4);
  const ZStringAndHashT<24> sampleRoot{ZStringT<60>("SampleRoot")};
  if (saving) {
    if (SampleRoot.Compare(SampleRootDefault) == 0)
      item.DeleteAttribute(sampleRoot);
    else
      item.SetAttribute(sampleRoot, ZVariant(SampleRoot));
  } else {
    SampleRoot = item.HasAttribute(sampleRoot) ? item.GetAttribute().GetString() : SampleRootDefault;
  }
  ZGPUBool(item, saving, "TabletMode", EnableTabletMode, false);

  // Correction runs in both directions, after a save has already written the uncorrected path.
  SampleRoot = ZPathFormat<0>::GetCorrectPath(SampleRoot);
  // Only loading falls back to the default for a folder that does not exist; saving keeps the
  // path.
  if (!saving && !ZFile::IsDirectory(SampleRoot)) SampleRoot = SampleRootDefault;
}

void ZWindows::StoreGPUSettings() {
  const ZStringT<60> path = ZModuleDataFolders::GetDataPath_File_User_RootLevel(ZStringT<60>(GPUSettingsFile), 0);
  ZXmlItem item(ZStringT<60>("GPU"));
  try {
    // The current file is read first so that keys this code does not know survive the rewrite.
    ZXmlItem existing(ZStringT<60>("GPU"));
    existing.Load(path);
    item = existing;
  } catch (const ZException&) {
    // A missing or unreadable file: a new document.
  }
  ZXmlStore store(item, ZXmlStore::Saving);
  StoreGPUSettings(store);
  item.SaveXML(path, 0);
  // Restarting applies a changed FPS at once; a failed write above throws before this, keeping the
  // old period.
  if (Instance) Instance->Start(GetTickInterval());
}

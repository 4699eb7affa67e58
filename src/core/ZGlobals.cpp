/*
 * Builds and tears down the shared state held by ZGlobalsInstance. Initialize fills the resource
 * library, translation stream and documentation map from the module's tables and starts the second
 * pool's worker threads, and only then sets ZGlobalsInitialized. Destroy clears that flag first,
 * then stops both pools before freeing the loader, fonts, textures and data they could still
 * reach. LoadDocumentation expands references by calling itself one level deeper for each one.
 */
#include "core/ZGlobals.h"

#include "core/ZEncoding.h"
#include "core/ZException.h"

std::atomic<uint8> ZGlobalsInitialized{0};
const void* ZModuleTranslationBuffer = nullptr;
int32 ZModuleTranslationBufferSize = 0;
const char* const (*ZModuleDocumentation)[2] = nullptr;

ZGlobals::ZGlobals() = default;

ZGlobals::~ZGlobals() { Destroy(); }

void ZGlobals::Initialize() {
  if (ZGlobalsInitialized.load(std::memory_order_acquire) == 1) return;
  if (ZModuleResourceBuffer && ZModuleResourceBufferSize > 0) {
    // In place: the library refers to the module's bytes, which it never
    // writes.
    ZMemoryStream block;
    block.Attach(const_cast<void*>(ZModuleResourceBuffer), ZModuleResourceBufferSize);
    ResourceLibrary.Load(block);
  }
  if (ZModuleTranslationBuffer && ZModuleTranslationBufferSize > 0)
    TranslationStream.Attach(const_cast<void*>(ZModuleTranslationBuffer), ZModuleTranslationBufferSize);
  if (ZModuleDocumentation)
    for (auto* pair = ZModuleDocumentation; (*pair)[0]; ++pair)
      Documentation.Add(ZStringT<60>((*pair)[0]), ZStringT<60>((*pair)[1]));
  SecondThreadPool.SetSetting(5);
  for (int i = 0; i < SecondThreadPool.GetWorkerCount(); ++i) SecondThreadPool.GetWorker(i).CreateSystemThread();
  // Release store after all setup, so a thread that reads 1 with acquire sees the filled members.
  ZGlobalsInitialized.store(1, std::memory_order_release);
}

void ZGlobals::Destroy() {
  // Cleared before anything is freed, so the event machinery stops taking its lock during
  // teardown.
  ZGlobalsInitialized.store(0, std::memory_order_release);
  // Workers that are finishing may still raise events; the event machinery
  // only needs its lock object, which stays.
  for (ZThreadPool* pool : {&ThreadPool, &SecondThreadPool})
    if (pool->GetWorkerCount() > 0) pool->DestroyThreads();
  DestroyZWindows();
  DestroyZWindowsAfterModules();
  if (ZControlXmlLoader* loader = ControlXmlLoader) {
    // Nulled before the deleter runs, so a repeated Destroy finds nothing to delete.
    ControlXmlLoader = nullptr;
    DeleteControlXmlLoader(loader);
  }
  {
    ZLockerT<1> guard(FontLock, true, 1);
    FontProcessors.Clear(0, 1);
  }
  TextureReleaseList.Clear(0, 1);
  Textures.Clear(0, 1);
  ResourceLibrary.Clear();
  TranslationStream.Clear();
  ZEncoding::Clear();
  Documentation.Clear();
}

void ZGlobals::CreateControlXmlLoader() {
  if (!ControlXmlLoader && MakeControlXmlLoader) ControlXmlLoader = MakeControlXmlLoader();
}

ZStringT<60> ZGlobals::LoadDocumentation(ZStringT<60> key) const { return LoadDocumentation(key, 0); }

ZStringT<60> ZGlobals::LoadDocumentation(const ZStringT<60>& key, int depth) const {
  const ZStringT<60>* stored = Documentation.Get(key);
  // A missing key or a depth past 64 gives the empty text, which is what ends a reference cycle.
  if (!stored || depth > MaxDocumentationDepth) return ZStringT<60>();
  ZStringT<60> result = *stored;
  int position = 0;
  for (;;) {
    const int open = result.SearchT("{{{", position);
    if (open < 0) break;
    const int close = result.SearchT("}}}", open + 3);
    if (close < 0) break;
    const ZStringT<60> reference = result.GetSubString(open + 3, close - open - 3);
    ZStringT<60> expanded = result.GetSubString(0, open);
    expanded << LoadDocumentation(reference, depth + 1);
    expanded << result.GetSubString(close + 3, result.GetLength() - close - 3);
    result = expanded;
    // Resumes at the spliced text: "A {{{b}}} C" with b = "x" becomes "A x C", and the scan
    // restarts at index 2.
    position = open;
  }
  return result;
}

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
// framework. Initialize throws what loading the embedded resource library
// throws (the flag then stays 0); Destroy never throws.
//
// The codec registry lives with the encodings (emptied here through
// ZEncoding::Clear); the buffer pool and the items' and attributes' memory
// blocks belong to their classes (ZBuffer, ZXmlItem).
#include <atomic>

#include "core/ZHashMap.h"
#include "core/ZList.h"
#include "core/ZLock.h"
#include "core/ZThreadPool.h"
#include "core/ZTypes.h"
#include "data/ZMemoryStream.h"
#include "data/ZResourceLibrary.h"
#include "graphics/images/ZBitmapRepository.h"
#include "graphics/ZFont.h"

class ZControlXmlLoader;
class ZOpenGLTexture;

class ZGlobals {
public:
  using DocumentationMap =
      ZHashMapBaseT<ZHashMapItemT<ZStaticListItemC<ZStringT<60>>, ZStaticListItemC<ZStringT<60>>, 0>>;

  ZGlobals();
  ZGlobals(const ZGlobals&) = delete;
  ZGlobals& operator=(const ZGlobals&) = delete;
  // Destroy, then the members in reverse order.
  ~ZGlobals();

  // Does nothing when already initialised. Loads the embedded resource
  // library in place, attaches the translation block, fills the
  // documentation map, gives the second pool its setting 5 and creates the
  // system threads of its workers, then sets the initialised flag.
  void Initialize();
  // Clears the initialised flag, stops both pools' workers (their queued
  // tasks come back cancelled and idle), deletes the GUI-definition loader
  // and the font renderers, and empties the texture lists, the resource
  // library, the translation stream, the codec caches and the documentation
  // map. Safe on globals that were never initialised, and more than once.
  void Destroy();

  // Creates the GUI-definition loader unless it exists (nothing without the
  // factory). User-interface thread, no lock.
  void CreateControlXmlLoader();
  ZControlXmlLoader* GetControlXmlLoader() const { return ControlXmlLoader; }
  // The loader's class belongs to the widget layer, which installs these at
  // start-up; the framework only holds the pointer.
  using ControlXmlLoaderFactory = ZControlXmlLoader* (*)();
  using ControlXmlLoaderDeleter = void (*)(ZControlXmlLoader* loader);
  static inline ControlXmlLoaderFactory MakeControlXmlLoader = nullptr;
  static inline ControlXmlLoaderDeleter DeleteControlXmlLoader = nullptr;

  // The documentation text of key with every "{{{key}}}" reference replaced
  // by its own expanded text (unknown keys give the empty text). Nesting
  // deeper than MaxDocumentationDepth is cut off, which ends a reference
  // cycle. Reads the map without a lock.
  ZStringT<60> LoadDocumentation(ZStringT<60> key) const;
  static constexpr int MaxDocumentationDepth = 64;

  // Hooks of the user-interface layer; nothing to do here.
  static void DestroyZWindows() {}
  static void DestroyZWindowsAfterModules() {}

  // Process-wide images by name; live until unload.
  ZBitmapRepository BitmapRepository;
  // Held by the module registry while it finds or creates a module.
  ZLock ModuleLock;
  // The lock of the event machinery.
  ZLock EventLock;
  // Held for the whole of each user-interface tick.
  ZLock TickLock;
  // Guards the user-interface object's reference count, its style registry
  // and the styles' user counts. Recursive: a registry operation that makes
  // or copies a style configures it while holding the lock.
  ZLock StyleRegistryLock;
  // Framework tasks; users start its workers on demand with Initialize(-1).
  ZThreadPool ThreadPool;
  // Nothing adds workers or tasks to it.
  ZThreadPool SecondThreadPool;
  // Shared font processors (ZFontProcessor), guarded by FontLock. Held
  // through their base, whose destructor is virtual, so that core deletes
  // them without knowing the graphics library's class.
  ZListT<ZFontDescriptor, ZItemType::Owned, 0, 0> FontProcessors;
  ZLock FontLock;
  // Names of destroyed OpenGL textures waiting for deletion on the drawing
  // thread, guarded by TextureLock.
  ZListT<uint32, ZItemType::Value, 1, 0> TextureReleaseList;
  ZLock TextureLock;
  // Every texture object in existence (not owned).
  ZListT<ZOpenGLTexture, ZItemType::Borrowed, 0, 0> Textures;
  // The module's resource library.
  ZResourceLibrary ResourceLibrary;
  // Over the translation block, attached and not owning.
  ZMemoryStream TranslationStream;
  // Key (case ignored) to documentation text.
  DocumentationMap Documentation;

private:
  ZStringT<60> LoadDocumentation(const ZStringT<60>& key, int depth) const;

  ZControlXmlLoader* ControlXmlLoader = nullptr;
};

extern ZGlobals ZGlobalsInstance;
// 0 at load; 1 between ZGlobals::Initialize and ZGlobals::Destroy.
extern std::atomic<uint8> ZGlobalsInitialized;

// A translation block (none in this product).
extern const void* ZModuleTranslationBuffer;
extern int32 ZModuleTranslationBufferSize;
// Pairs of (key, text) ended by a null key; none in this product. The table
// must stay valid while the globals are initialised: the map points into it.
extern const char* const (*ZModuleDocumentation)[2];

#pragma once
// The product's module object, its installation into the framework, and
// the product's embedded images.
//
// ZInstallProduct sets the module and plug-in factories: call it before the
// first module is created (a loadable module does so while it loads). The
// factories run under the framework's module lock or on the host thread
// that creates an instance.
#include "gui/style/ZWindowsModule.h"
#include "plugin/ZPlugin.h"

class ZAudioPluginModule : public ZWindowsModule {
public:
  ZAudioPluginModule() = default;
  ~ZAudioPluginModule() override;

  // The product settings, then the framework's module start-up. Counted for
  // tests (InitializeCount).
  void Initialize() override;
  // The product's names and switches: the software name "VerAduveri",
  // both option bytes 0, ZControl::CloseModalWindowsOnDeactivation on.
  // The argument is not used; returns 0.
  int SoftwareNameInitialization(int unused);

  static inline int InitializeCount = 0;
};

// The module factory of the product: a ZAudioPluginModule with its ID.
ZModule* ZCreateProductModule(const ZStringT<60>& id);
// The plug-in factory of the product: a new ZCustomPlugin.
ZAudioPlugin* ZCreateProductPlugin(const ZPluginCreateParams& params);
// Installs both factories and the modulators' side-chain filter. Not locked:
// before the first module is created.
void ZInstallProduct();

// Registers the sixteen product images in the global bitmap repository under
// their names, once per process (a flag set before the first registration).
// What the repository throws passes on. User-interface thread.
void LoadCustomPluginBitmaps();
// Whether the images were registered (tests).
bool AreCustomPluginBitmapsLoaded();

// One embedded image: its name and its ZIMG container.
struct ZCustomPluginImage {
  const char* Name;
  const unsigned char* Data;
  int Size;
};
// The sixteen images in registration order.
const ZCustomPluginImage* GetCustomPluginImages(int& count);

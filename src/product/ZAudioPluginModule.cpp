/*
 * Connects the product to the plug-in framework and gives out its built-in documents and images.
 * ZInstallProduct registers two factories, which build the module object and the plug-in instances
 * when they are called. The module's Initialize sets the product's name and switches and then runs
 * the framework's start-up. The embedded data comes in as byte arrays with separate size
 * constants; a static table joins them to the image names, and the bitmap registration reads that
 * table once.
 */
#include "product/ZAudioPluginModule.h"

#include <memory>

#include "core/ZGlobals.h"
#include "dsp/equalizer/ZLFOSideChainPreprocessor.h"
#include "gui/ZControl.h"
#include "product/ZCustomPlugin.h"

// The embedded documents and images (generated from src/product/documents
// and src/product/images when the product is built).
#define ZPRODUCT_EMBEDDED(symbol)           \
  extern const unsigned char symbol[];      \
  extern const int symbol##Size;
// Each use declares an array and its length, here ZCustomPluginDefinitionData and
// ZCustomPluginDefinitionDataSize. The array has no bound in this unit, so sizeof cannot give its
// length and the size constant has to be used.
ZPRODUCT_EMBEDDED(ZCustomPluginDefinitionData)
ZPRODUCT_EMBEDDED(ZCustomPluginSettingsData)
ZPRODUCT_EMBEDDED(ZFactoryPresetsData)
ZPRODUCT_EMBEDDED(ZCustomPluginImage_A)
ZPRODUCT_EMBEDDED(ZCustomPluginImage_B)
ZPRODUCT_EMBEDDED(ZCustomPluginImage_Copy)
ZPRODUCT_EMBEDDED(ZCustomPluginImage_Delay)
ZPRODUCT_EMBEDDED(ZCustomPluginImage_Dice)
ZPRODUCT_EMBEDDED(ZCustomPluginImage_Feedback)
ZPRODUCT_EMBEDDED(ZCustomPluginImage_Mode)
ZPRODUCT_EMBEDDED(ZCustomPluginImage_Next)
ZPRODUCT_EMBEDDED(ZCustomPluginImage_Node)
ZPRODUCT_EMBEDDED(ZCustomPluginImage_plugin)
ZPRODUCT_EMBEDDED(ZCustomPluginImage_Power)
ZPRODUCT_EMBEDDED(ZCustomPluginImage_Prev)
ZPRODUCT_EMBEDDED(ZCustomPluginImage_Redo)
ZPRODUCT_EMBEDDED(ZCustomPluginImage_Slider)
ZPRODUCT_EMBEDDED(ZCustomPluginImage_Time)
ZPRODUCT_EMBEDDED(ZCustomPluginImage_Undo)
#undef ZPRODUCT_EMBEDDED

const unsigned char* ZCustomPlugin::GetDefinitionDocument(int& size) {
  // The result points at static data: the caller must not free it and has to take the length from
  // size.
  size = ZCustomPluginDefinitionDataSize;
  return ZCustomPluginDefinitionData;
}

const unsigned char* ZCustomPlugin::GetSettingsDocument(int& size) {
  size = ZCustomPluginSettingsDataSize;
  return ZCustomPluginSettingsData;
}

const unsigned char* ZCustomPlugin::GetFactoryPresetsDocument(int& size) {
  size = ZFactoryPresetsDataSize;
  return ZFactoryPresetsData;
}

namespace {

// The token serves both as the registered name and as the symbol's ending: Delay becomes {"Delay",
// ZCustomPluginImage_Delay, 0}. The 0 holds until GetCustomPluginImages fills in the size.
#define ZPRODUCT_IMAGE(name) {#name, ZCustomPluginImage_##name, 0}
ZCustomPluginImage gZCustomPluginImages[] = {
    ZPRODUCT_IMAGE(A),     ZPRODUCT_IMAGE(B),      ZPRODUCT_IMAGE(Copy),   ZPRODUCT_IMAGE(Delay),
    ZPRODUCT_IMAGE(Dice),  ZPRODUCT_IMAGE(Feedback), ZPRODUCT_IMAGE(Mode), ZPRODUCT_IMAGE(Next),
    ZPRODUCT_IMAGE(Node),  ZPRODUCT_IMAGE(plugin), ZPRODUCT_IMAGE(Power),  ZPRODUCT_IMAGE(Prev),
    ZPRODUCT_IMAGE(Redo),  ZPRODUCT_IMAGE(Slider), ZPRODUCT_IMAGE(Time),   ZPRODUCT_IMAGE(Undo)};
#undef ZPRODUCT_IMAGE
constexpr int ZCustomPluginImageCount = int(sizeof gZCustomPluginImages / sizeof gZCustomPluginImages[0]);

bool gZCustomPluginBitmapsLoaded = false;

}  // namespace

const ZCustomPluginImage* GetCustomPluginImages(int& count) {
  // The sizes are constants of another unit: filled on first use.
  const int sizes[] = {ZCustomPluginImage_ASize,     ZCustomPluginImage_BSize,      ZCustomPluginImage_CopySize,
                       ZCustomPluginImage_DelaySize, ZCustomPluginImage_DiceSize,   ZCustomPluginImage_FeedbackSize,
                       ZCustomPluginImage_ModeSize,  ZCustomPluginImage_NextSize,   ZCustomPluginImage_NodeSize,
                       ZCustomPluginImage_pluginSize, ZCustomPluginImage_PowerSize, ZCustomPluginImage_PrevSize,
                       ZCustomPluginImage_RedoSize,  ZCustomPluginImage_SliderSize, ZCustomPluginImage_TimeSize,
                       ZCustomPluginImage_UndoSize};
  // Sizes are matched to images by position alone, so a new image needs its entry at the same
  // place in both lists. Repeated calls write the same values again.
  for (int i = 0; i < ZCustomPluginImageCount; ++i) gZCustomPluginImages[i].Size = sizes[i];
  count = ZCustomPluginImageCount;
  return gZCustomPluginImages;
}

void LoadCustomPluginBitmaps() {
  if (gZCustomPluginBitmapsLoaded) return;
  // Set before the loop, so a second call returns at once, even when a registration threw
  // part-way.
  gZCustomPluginBitmapsLoaded = true;
  int count = 0;
  const ZCustomPluginImage* images = GetCustomPluginImages(count);
  for (int i = 0; i < count; ++i)
    ZGlobalsInstance.BitmapRepository.LoadBitmapZIMG(ZStringT<60>(images[i].Name), images[i].Data, images[i].Size);
}

bool AreCustomPluginBitmapsLoaded() { return gZCustomPluginBitmapsLoaded; }

// --- The module object -------------------------------------------------------------------

ZAudioPluginModule::~ZAudioPluginModule() = default;

void ZAudioPluginModule::Initialize() {
  ++InitializeCount;
  // Runs before the base start-up, which therefore already finds the software name and the
  // switches set.
  SoftwareNameInitialization(0);
  ZModule::Initialize();
}

int ZAudioPluginModule::SoftwareNameInitialization(int unused) {
  (void)unused;
  SetSoftwareName(ZStringT<60>("VerAduveri"));
  PerModuleSettings = false;
  SaveAfterFailedLoad = false;
  // A static member of ZControl, so this applies to the whole process and not just to this module
  // object.
  ZControl::CloseModalWindowsOnDeactivation = true;
  return 0;
}

ZModule* ZCreateProductModule(const ZStringT<60>& id) {
  // Held by the smart pointer until the ID is set, so an exception there frees the module; release
  // then passes ownership to the caller.
  std::unique_ptr<ZAudioPluginModule> module(new ZAudioPluginModule());
  module->SetModuleID(id);
  return module.release();
}

ZAudioPlugin* ZCreateProductPlugin(const ZPluginCreateParams& params) {
  // The constructor gets a local copy, so the caller's parameters stay untouched. The copy ends
  // with this function, so the plug-in must not keep a reference to it.
  ZPluginCreateParams copy = params;
  return new ZCustomPlugin(copy);
}

void ZInstallProduct() {
  ZSetModuleFactory(&ZCreateProductModule);
  ZSetPluginFactory(&ZCreateProductPlugin);
  ZInstallLFOSideChainPreprocessor();
}

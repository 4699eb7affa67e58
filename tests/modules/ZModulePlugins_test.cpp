#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "modules/ZModulePlugins.h"
#include "modules/ZModuleTest.h"
#include "support/ZAudioPluginTest.h"


namespace ZModulePluginsTests {
namespace {

using Key = ZStringAndHashT<24>;
using Factory = ZAudioPlugin& (*)(ZPluginCreateParams&);

using ZModuleTest::Text;

ZPluginCreateParams Params() { return ZPluginCreateParams(ZStringT<60>("Vandrell"), ZStringT<60>()); }

class ModulePatternTest : public AudioPluginFixture {};

struct Row {
  Factory Make;
  const char* ID;
  const char* Category;
  bool Basic;
  int InputBuses;
  uint64 Options;  // feature settings the constructor makes
  bool (*IsClass)(ZAudioPlugin&);
};

template <class T>
bool Is(ZAudioPlugin& p) {
  return dynamic_cast<T*>(&p) != nullptr;
}

using AP = ZAudioPlugin;
const Row Catalogue[] = {
    {ZLimiterPluginBasicInterface, "Corvath", "Dynamics", true, 1,
     AP::OptionGainReductionReport | AP::OptionLevelDetector, Is<ZLimiterPluginBasic>},
    {ZLimiterMBPluginInterface, "FaldrenMB", "Dynamics", false, 1, 0, Is<ZLimiterMBPlugin>},
    {ZDelayModPluginBasicInterface, "Tervask", "Modulation", true, 2, AP::OptionSincAvailable,
     Is<ZDelayModPluginBasic>},
    {ZSpectralDelayPluginBasicInterface, "Quenlar", "Delay", true, 1, 0, Is<ZSpectralDelayPluginBasic>},
    {ZSpectralDelayPluginInterface, "Quenlar", "Delay", false, 1, 0, Is<ZSpectralDelayPlugin>},
    {ZTransformerPluginBasicInterface, "Brastel", "Pitch Shift", true, 1, 0, Is<ZTransformerPluginBasic>},
    {ZTransformerPluginInterface, "Brastel", "Pitch Shift", false, 1, 0, Is<ZTransformerPlugin>},
    {ZRatioPluginBasicInterface, "Gavrun", "Tools", true, 2, 0, Is<ZRatioPluginBasic>},
    {ZRatioMBPluginInterface, "GavrunMB", "Tools", false, 2, 0, Is<ZRatioMBPlugin>},
    {ZOscillatorPluginBasicInterface, "Pollind", "Tools", true, 1, AP::OptionMIDIInput, Is<ZOscillatorPluginBasic>},
    {ZVolumePanoramaPluginBasicInterface, "Hestrel", "Filter", true, 1, 0, Is<ZVolumePanoramaPluginBasic>},
};

TEST_F(ModulePatternTest, FactoriesMakeTheCataloguesClassesWithTheirIdentityAndFeatures) {
  for (const Row& row : Catalogue) {
    SCOPED_TRACE(row.ID);
    ZPluginCreateParams params = Params();
    std::unique_ptr<ZAudioPlugin> module(&row.Make(params));
    EXPECT_TRUE(row.IsClass(*module));
    EXPECT_EQ(Text(module->GetPluginID()), row.ID);
    EXPECT_EQ(Text(module->GetPluginText()), row.Category);
    EXPECT_EQ(module->HasOption(AP::OptionBasic), row.Basic);
    EXPECT_EQ(module->GetInputBusCount(), row.InputBuses);
    EXPECT_EQ(module->GetOptions() & row.Options, row.Options);
  }
}

// A module whose constructor throws, made through the factories' helper:
// the exception passes and the object's memory is returned.
int LiveBlocks = 0;
struct ThrowingModule : ZAudioPlugin {
  explicit ThrowingModule(const ZPluginCreateParams& params) : ZAudioPlugin(params) {
    throw ZException("ThrowingModule", "Broken.");
  }
  static void* operator new(size_t size) {
    ++LiveBlocks;
    return ::operator new(size);
  }
  static void operator delete(void* p) {
    --LiveBlocks;
    ::operator delete(p);
  }
};

TEST_F(ModulePatternTest, AThrowingConstructorPassesItsExceptionAndLeaksNothing) {
  ZPluginCreateParams params = Params();
  EXPECT_THROW(ZMakeModulePlugin<ThrowingModule>(params, true), ZException);
  EXPECT_EQ(LiveBlocks, 0);
}

TEST_F(ModulePatternTest, ABasicModuleInsideItsHostStoresNoVersionNorSubsystemSections) {
  TestAudioPlugin parent("Parent");
  parent.InitializePlugin();
  ZPluginCreateParams params = Params();
  std::unique_ptr<ZAudioPlugin> module(&ZVolumePanoramaPluginBasicInterface(params));
  parent.PrepareSubPlugin(*module, false);
  ZXmlStoreSave store(ZStringT<60>("Doc"));
  module->PerformStoreAndUpdate(store, false, true);
  const ZXmlItem& document = store.GetItem();
  EXPECT_FALSE(document.HasAttribute(Key("Version")));
  for (const char* section : {"MultiParameters", "LFOs", "Controllers", "NoteControllers", "Arpeggiator"})
    EXPECT_FALSE(document.HasSubItem(ZStringT<60>(section))) << section;
  module->DestroyPlugin();
  parent.DestroyPlugin();
}

TEST_F(ModulePatternTest, ASideChainModuleInsideAHostWithoutSideChainRunsOnOneInputBus) {
  TestAudioPlugin parent("Parent");
  parent.SetOption(AP::OptionSubPluginsKeepInputBuses, false);
  parent.InitializePlugin();
  for (Factory make : {ZDelayModPluginBasicInterface, ZRatioPluginBasicInterface}) {
    ZPluginCreateParams params = Params();
    std::unique_ptr<ZAudioPlugin> module(&make(params));
    ASSERT_EQ(module->GetInputBusCount(), 2);
    parent.PrepareSubPlugin(*module, false);
    EXPECT_EQ(module->GetInputBusCount(), 1) << Text(module->GetPluginID());
    module->DestroyPlugin();
  }
  parent.DestroyPlugin();
}

// The modules' host may be the sibling product; its name says so.
TEST_F(ModulePatternTest, TheSiblingProductIsKnownByItsNameInAnyCase) {
  for (const auto& [name, sibling] :
       {std::pair{"Vandrell", false}, std::pair{"MTambrel", true}, std::pair{"my tambrel 2", true}}) {
    ZPluginCreateParams params{ZStringT<60>(name), ZStringT<60>()};
    std::unique_ptr<ZAudioPlugin> module(&ZVolumePanoramaPluginBasicInterface(params));
    EXPECT_EQ(module->IsTambrel(), sibling) << name;
  }
}

}  // namespace
}  // namespace ZModulePluginsTests

// The VST 3 entry points: the factory, its class and instance creation.
#include <gtest/gtest.h>

#include <cstring>

#include "hosts/vst3/ZVST3Entry.h"
#include "hosts/vst3/ZVST3TestHost.h"
#include "support/ZMessageBoxRecorder.h"
#include "support/ZStringTest.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace ZVST3EntryTests {
namespace {

// This factory throws the message that the failure test expects to see in its message box.
ZAudioPlugin* MakeFailing(const ZPluginCreateParams&) { throw ZException("", "No room for the grid."); }

class VST3EntryTest : public AudioPluginFixture {
protected:
  // The test factory is installed for each test and removed afterwards, so no test inherits
  // another's creation function.
  VST3EntryTest() { ZSetPluginFactory(&ZCreateTestEffect); }
  ~VST3EntryTest() override { ZSetPluginFactory(nullptr); }
};

TEST_F(VST3EntryTest, TheFactoryIsSharedAndDescribesOneClass) {
  EXPECT_TRUE(bundleEntry(nullptr));
  IPluginFactory* first = GetPluginFactory();
  IPluginFactory* second = GetPluginFactory();
  ASSERT_EQ(first, second);
  // Each GetPluginFactory call added a reference, so addRef reports 3. The releases below return
  // the count to zero, and the global factory is then null.
  EXPECT_EQ(first->addRef(), 3u);
  first->release();

  PFactoryInfo info{};
  ASSERT_EQ(first->getFactoryInfo(&info), kResultOk);
  EXPECT_STREQ(info.vendor, "Pellwick");
  EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);
  ASSERT_EQ(first->countClasses(), 1);
  IPluginFactory2* factory2 = nullptr;
  ASSERT_EQ(first->queryInterface(IPluginFactory2::iid.Bytes, reinterpret_cast<void**>(&factory2)), kResultOk);
  PClassInfo2 c{};
  ASSERT_EQ(factory2->getClassInfo2(0, &c), kResultOk);
  const unsigned char expected[16] = {0x50, 0x77, 0x63, 0x6B, 0x70, 0x65, 0x6C, 0x6C,
                                      0x56, 0x6E, 0x64, 0x72, 0x56, 0x6E, 0x64, 0x72};
  EXPECT_EQ(std::memcmp(c.cid, expected, 16), 0);
  EXPECT_STREQ(c.category, "Audio Module Class");
  EXPECT_STREQ(c.subCategories, "Fx");
  EXPECT_STREQ(c.sdkVersion, "VST 3.6.5");
  EXPECT_STREQ(c.name, "Vandrell");
  EXPECT_STREQ(c.version, "1.0.0");
  EXPECT_EQ(c.cardinality, PClassInfo::kManyInstances);
  factory2->release();
  first->release();
  second->release();
  EXPECT_EQ(gPluginFactory, nullptr);
  EXPECT_TRUE(bundleExit());
}

TEST_F(VST3EntryTest, AnInstanceIsProcessorAndControllerAtOnce) {
  IPluginFactory* factory = GetPluginFactory();
  IComponent* component = nullptr;
  ASSERT_EQ(factory->createInstance(ZVST3ClassID, IComponent::iid.Bytes, reinterpret_cast<void**>(&component)),
            kResultOk);
  // A single object answers every listed interface, and each answer holds a reference that is
  // released again.
  for (const FUID* id : {&IAudioProcessor::iid, &IEditController::iid, &IEditController2::iid, &IUnitInfo::iid,
                         &IMidiMapping::iid, &ChannelContext::IInfoListener::iid, &IPluginBase::iid}) {
    void* object = nullptr;
    ASSERT_EQ(component->queryInterface(id->Bytes, &object), kResultOk);
    static_cast<FUnknown*>(object)->release();
  }
  // The out pointer starts non-null, so the test can see it cleared by the refused query.
  void* connection = reinterpret_cast<void*>(1);
  EXPECT_EQ(component->queryInterface(IConnectionPoint::iid.Bytes, &connection), kNoInterface);
  EXPECT_EQ(connection, nullptr);
  TUID controller;
  // The component serves as its own controller, so it names no separate controller class.
  EXPECT_EQ(component->getControllerClassId(controller), kNotImplemented);
  auto* adapter = dynamic_cast<ZAudioPluginVST3Adapter*>(component);
  ASSERT_NE(adapter, nullptr);
  EXPECT_STREQ(adapter->isA(), "ZAudioPluginVST3Adapter");
  for (const char* name : {"ZAudioPluginVST3Adapter", "EditControllerEx1", "EditController", "ComponentBase", "FObject"})
    EXPECT_TRUE(adapter->isTypeOf(name)) << name;
  EXPECT_FALSE(adapter->isTypeOf("CPluginView"));
  EXPECT_EQ(U16(adapter->GetInterfaceName()), u"VST3");
  component->release();
  factory->release();
}

// The throwing factory makes createInstance fail, null the out pointer and show exactly one
// message box with the exception text.
TEST_F(VST3EntryTest, AFailedCreationShowsOneMessageAndLeavesNothing) {
  ZSetPluginFactory(&MakeFailing);
  ZMessageBoxRecorder boxes;
  IPluginFactory* factory = GetPluginFactory();
  void* object = reinterpret_cast<void*>(1);
  EXPECT_NE(factory->createInstance(ZVST3ClassID, IComponent::iid.Bytes, &object), kResultOk);
  EXPECT_EQ(object, nullptr);
  const auto texts = boxes.GetTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "Could not create plugin Vandrell.\n\nError: No room for the grid.");
  factory->release();

  // Without an installed class the same message names the reason.
  ZSetPluginFactory(nullptr);
  boxes.Clear();
  // With no factory installed, the dispatch returns null and still shows one message.
  EXPECT_EQ(ZVST3DispatchCreateInstance(nullptr, "Vandrell", ""), nullptr);
  ASSERT_EQ(boxes.GetCount(), 1u);
}

}  // namespace
}  // namespace ZVST3EntryTests

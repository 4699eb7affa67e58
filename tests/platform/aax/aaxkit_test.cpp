// The AAX kit stand-in on its own: parameters with tapers and displays,
// the manager and packet dispatcher, the kit's parameter chunk, the view
// base's hooks, the registration body and the host half's contexts.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "aax/aaxhost.h"
#include "aax/aaxplugin.h"

namespace aaxkitTests {
namespace {

class Effect : public AAX_CEffectParameters {
public:
  AAX_Result EffectInit() override {
    mParameterManager.AddParameter(new AAX_CParameter<float>("gain", "Gain", 0.25f,
                                                             AAX_CLinearTaperDelegate<float, 0>(0.0f, 2.0f),
                                                             AAX_CNumberDisplayDelegate<float, 3u, 0u>(), true));
    mParameterManager.AddParameter(new AAX_CParameter<bool>(cDefaultMasterBypassID, "Bypass", false,
                                                            AAX_CBinaryTaperDelegate<bool>(),
                                                            AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true));
    mPacketDispatcher.RegisterPacket(cDefaultMasterBypassID, 4, &AAX_CPacketDispatcher::GenerateSingleValuePacket);
    return AAX_SUCCESS;
  }
};

TEST(AAXKit, ParametersMapThroughTheirTapersAndDisplays) {
  Effect effect;
  AAXHost::Controller controller;
  ASSERT_EQ(effect.Initialize(&controller, nullptr), AAX_SUCCESS);
  double value = 0.0;
  effect.GetParameterDefaultNormalizedValue("gain", &value);
  EXPECT_EQ(value, 0.125);
  AAX_CString text;
  effect.GetParameterStringFromValue("gain", 0.5, &text, 32);
  EXPECT_STREQ(text.Get(), "1.000");
  effect.GetParameterStringFromValue("gain", 0.5, &text, 2);
  EXPECT_STREQ(text.Get(), "1.");
  effect.GetParameterStringFromValue(cDefaultMasterBypassID, 1.0, &text, 32);
  EXPECT_STREQ(text.Get(), "on");
  effect.GetParameterStringFromValue(cDefaultMasterBypassID, 0.0, &text, 3);
  EXPECT_STREQ(text.Get(), "byp");
  // Without a delegate values are taken at once; relative changes clamp.
  effect.SetParameterNormalizedValue("gain", 0.75);
  effect.GetParameterNormalizedValue("gain", &value);
  EXPECT_EQ(value, 0.75);
  effect.SetParameterNormalizedRelative("gain", 0.5);
  effect.GetParameterNormalizedValue("gain", &value);
  EXPECT_EQ(value, 1.0);
  EXPECT_EQ(effect.GetParameterNormalizedValue("none", &value), AAX_ERROR_INVALID_PARAMETER_ID);
  int32_t count = 0, steps = 0;
  effect.GetNumberOfParameters(&count);
  EXPECT_EQ(count, 2);
  effect.GetParameterNumberOfSteps("gain", &steps);
  EXPECT_EQ(steps, 128);
  AAX_CString name(4);
  effect.GetParameterNameOfLength("gain", &name, 3);
  EXPECT_STREQ(name.Get(), "Gai");
  // An update posts the bypass packet to its field.
  effect.UpdateParameterNormalizedValue(cDefaultMasterBypassID, 1.0, 0);
  ASSERT_EQ(controller.Packets().size(), 1u);
  EXPECT_EQ(controller.Packets()[0].Field, 4);
  EXPECT_EQ(controller.Packets()[0].Value, 1.0f);
}

TEST(AAXKit, TheDelegateGetsTouchValueAndRelease) {
  Effect effect;
  AAXHost::AutomationDelegate delegate;
  effect.Initialize(nullptr, &delegate);
  effect.SetParameterNormalizedValue("gain", 0.5);
  effect.TouchParameter("gain");
  effect.ReleaseParameter("gain");
  std::string kinds;
  for (const auto& r : delegate.Requests) kinds += r.Kind;
  EXPECT_EQ(kinds, "tvrtr");
  double value = 0.0;
  effect.GetParameterNormalizedValue("gain", &value);
  EXPECT_EQ(value, 0.125);  // the host did not answer
  delegate.Echo = &effect;
  effect.SetParameterNormalizedValue("gain", 0.5);
  effect.GetParameterNormalizedValue("gain", &value);
  EXPECT_EQ(value, 0.5);
}

TEST(AAXKit, TheParameterChunkRoundTripsAndRefusesDamage) {
  Effect effect;
  effect.Initialize(nullptr, nullptr);
  int32_t count = 0;
  effect.GetNumberOfChunks(&count);
  EXPECT_EQ(count, 1);
  AAX_CTypeID id = 0;
  EXPECT_EQ(effect.GetChunkIDFromIndex(0, &id), AAX_SUCCESS);
  EXPECT_EQ(id, AAX_FourCC("elck"));
  EXPECT_EQ(effect.GetChunkIDFromIndex(1, &id), AAX_ERROR_INVALID_CHUNK_INDEX);
  effect.UpdateParameterNormalizedValue("gain", 0.625, 0);
  uint32_t size = 0;
  ASSERT_EQ(effect.GetChunkSize(id, &size), AAX_SUCCESS);
  std::vector<char> memory(sizeof(AAX_SPlugInChunk) + size);
  auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(memory.data());
  chunk->fSize = int32_t(size) - 1;
  EXPECT_EQ(effect.GetChunk(id, chunk), AAX_ERROR_INCORRECT_CHUNK_SIZE);
  chunk->fSize = int32_t(size);
  ASSERT_EQ(effect.GetChunk(id, chunk), AAX_SUCCESS);
  effect.UpdateParameterNormalizedValue("gain", 0.0, 0);
  std::vector<char> damaged(memory);
  reinterpret_cast<AAX_SPlugInChunk*>(damaged.data())->fSize = int32_t(size) - 3;
  EXPECT_EQ(effect.SetChunk(id, reinterpret_cast<AAX_SPlugInChunk*>(damaged.data())), AAX_ERROR_INCORRECT_CHUNK_SIZE);
  double value = -1.0;
  effect.GetParameterNormalizedValue("gain", &value);
  EXPECT_EQ(value, 0.0);
  EXPECT_EQ(effect.SetChunk(id, chunk), AAX_SUCCESS);
  effect.GetParameterNormalizedValue("gain", &value);
  EXPECT_EQ(value, 0.625);
  EXPECT_EQ(effect.SetChunk(AAX_FourCC("abcd"), chunk), AAX_ERROR_INVALID_CHUNK_ID);
}

class View : public AAX_CEffectGUI {
public:
  std::string Log;

protected:
  void CreateViewContents() override { Log += "c"; }
  void CreateViewContainer() override { Log += "o"; }
  void DeleteViewContainer() override { Log += "d"; }
  void UpdateAllParameters() override { Log += "u"; }
};

TEST(AAXKit, TheViewBaseCallsItsHooks) {
  View view;
  AAXHost::ViewContainer container;
  int parent = 0;
  container.Pointer = &parent;
  view.Initialize(nullptr, nullptr);
  view.SetViewContainer(&container);
  EXPECT_EQ(view.GetViewContainerPtr(), &parent);
  EXPECT_EQ(view.GetViewContainerType(), 1);
  view.SetViewContainer(nullptr);
  view.SetViewContainer(&container);
  view.Uninitialize();
  EXPECT_EQ(view.Log, "coudoud");
  EXPECT_EQ(view.GetViewContainerType(), 0);
}

AAX_Result Describe(AAX_ICollection* collection) {
  AAX_IEffectDescriptor* d = collection->NewDescriptor();
  AAX_IComponentDescriptor* c = d->NewComponentDescriptor();
  c->AddAudioIn(0);
  c->AddAudioOut(2);
  c->AddAudioBufferLength(3);
  c->AddPrivateData(7, 8, 0);
  d->AddComponent(c);
  collection->AddEffect("probe", d);
  return AAX_SUCCESS;
}
AAX_Result Throwing(AAX_ICollection*) { throw std::runtime_error("no"); }

TEST(AAXKit, RegistrationAndContexts) {
  AAXHost::Collection collection;
  EXPECT_EQ(AAX_RegisterEffects(&collection, &Describe), AAX_SUCCESS);
  EXPECT_EQ(AAX_RegisterEffects(&collection, &Throwing), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(AAX_RegisterEffects(nullptr, &Describe), AAX_ERROR_NULL_OBJECT);
  ASSERT_EQ(collection.Effects.size(), 1u);
  const AAXHost::Component& component = *collection.Effects[0].Descriptor->Components[0];
  AAXHost::Instance instance(component, 2, 64);
  void** fields = static_cast<void**>(instance.Context());
  EXPECT_EQ(fields[0], instance.InPointers.data());
  EXPECT_EQ(fields[1], nullptr);
  EXPECT_EQ(fields[2], instance.OutPointers.data());
  EXPECT_EQ(*static_cast<int32_t*>(fields[3]), 64);
  ASSERT_NE(fields[7], nullptr);
  Effect effect;
  std::memset(fields[7], 0x7F, 8);
  EXPECT_EQ(instance.Prepare(effect), AAX_SUCCESS);  // the kit clears it
  EXPECT_EQ(static_cast<unsigned char*>(fields[7])[7], 0);

  AAXHost::MIDINode node;
  AAX_CMidiPacket p{};
  p.mTimestamp = 3;
  node.SetIncoming({p, p});
  EXPECT_EQ(node.GetNodeBuffer()->mBufferSize, 2u);
  EXPECT_EQ(node.GetNodeBuffer()->mBuffer[1].mTimestamp, 3u);
  node.PostMIDIPacket(&p);
  EXPECT_EQ(node.Posted().size(), 1u);
}

}  // namespace
}  // namespace aaxkitTests

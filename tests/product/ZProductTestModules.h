#pragma once
// Module plug-ins and hosts for the product tests: a module that counts its
// voice calls and answers the tail and silence questions as the test sets
// them, factories for it (one that throws), and a modular host with a few
// module types.
#include <gtest/gtest.h>

#include "product/ZAudioPluginModular.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZStringTest.h"

namespace ZProductTestSupport {

// Voice data a module lays out in its block: a marker the test can find.
struct TestVoiceData : ZVoiceData {
  static constexpr uint64 Marker = 0x5A5A5A5A12345678ull;
  TestVoiceData() { Word1 = Marker; }
  ~TestVoiceData() override { ++Destroyed; }
  void Release() override { ++Released; }
  char Payload[24] = {};
  static inline int Destroyed = 0;
  static inline int Released = 0;
};

class TestModule : public ZAudioPlugin {
public:
  TestModule() : ZAudioPlugin(TestAudioPlugin::Params("Module")) {}

  // VoiceBytes 0: no voice data; otherwise a TestVoiceData in a block of
  // that many bytes (at least its size).
  int AllocateVoice(ZVoiceData* voice) override {
    if (VoiceBytes == 0) return 0;
    if (voice) new (voice) TestVoiceData();
    return VoiceBytes;
  }
  bool CreateVoice(const ZVoiceInfo&, ZVoiceData*) override {
    ++Created;
    return CreateResult;
  }
  void ReleaseVoice(const ZVoiceInfo&, ZVoiceData*) override { ++ReleaseCalls; }
  void KillVoice(const ZVoiceInfo&, ZVoiceData*) override { ++KillCalls; }
  void ProcessVoicesBefore(int samples) override { BeforeSamples += samples; }
  int GetSilenceDetectionSamples() override { return SilenceSamples; }
  bool IsFinishedReady() override { return FinishedReady; }

  int VoiceBytes = 0;
  bool CreateResult = true;
  int Created = 0;
  int ReleaseCalls = 0;
  int KillCalls = 0;
  int BeforeSamples = 0;
  int SilenceSamples = 0;
  bool FinishedReady = true;
};

inline ZAudioPlugin& MakeTestModule(ZPluginCreateParams&) { return *new TestModule(); }
inline ZAudioPlugin& MakeFailingModule(ZPluginCreateParams&) { throw ZException("Module", "No module here."); }

// A modular host with the catalogue the tests use: one-input, two-input,
// variable-input and two-output module types.
class TestModularHost : public ZAudioPluginModular {
public:
  explicit TestModularHost(int lanes = 6) : ZAudioPluginModular(TestAudioPlugin::Params("Host")) {
    SetLaneCount(lanes);
    SetHostFlag(HostFlagMeters, true);
    AddPluginDescriptor(new ZPluginDescriptor("Mono", "", "", "Tests", MakeTestModule, "", 1, 1, false));
    AddPluginDescriptor(new ZPluginDescriptor("Duo", "", "", "Tests", MakeTestModule, "", 2, 1, false));
    AddPluginDescriptor(new ZPluginDescriptor("Any", "", "", "Tests", MakeTestModule, "", -2, -2, false));
    AddPluginDescriptor(new ZPluginDescriptor("Split", "", "", "Tests", MakeTestModule, "", 1, 2, false));
  }

  // A new slot of the named type in the next free stage of lane 0, the
  // plan rebuilt (the host set up first when it was not).
  ZModularSubPlugin& Put(const char* type) {
    if (GetTempBuffers().IsEmpty()) {
      SetSampleRate(48000.0);
      SetCurrentChannels(2);
      Setup();
    }
    int stage = 0;
    while (GetCell(0, stage)) ++stage;
    ZModularSubPlugin& slot = PutPlugin(ZVector2DT<int>(0, stage), *GetPluginDescriptorByID(type), false);
    ProcessGrid(false);
    return slot;
  }
  ZModularSubPlugin& Slot(int index) { return static_cast<ZModularSubPlugin&>(GetSubPlugin(index)); }
  TestModule& Module(int index) { return static_cast<TestModule&>(GetSubPlugin(index).GetModule()); }
};

}  // namespace ZProductTestSupport

#pragma once
// Plug-ins and a facade for the audio plug-in tests: a plug-in that counts
// its hooks and has a settable latency and tail, and a facade that records
// the latencies it is told. Each test runs with the process-wide
// configuration marked as read, so constructing plug-ins reads no file.
#include <gtest/gtest.h>

#include <vector>

#include "plugin/ZAudioPlugin.h"
#include "plugin/ZAudioPluginInterface.h"
#include "support/ZUiTick.h"

class TestAudioPlugin : public ZAudioPlugin {
public:
  explicit TestAudioPlugin(const char* name = "Test") : ZAudioPlugin(Params(name)) {}

  static ZPluginCreateParams Params(const char* name) {
    ZPluginCreateParams params;
    params.Name = name;
    return params;
  }

  void AfterInitializePlugin() override { ++AfterInitializeCalls; }
  // A test plug-in has an editor unless HasEditor is cleared.
  bool InitializeZWindows() override { return HasEditor; }
  bool HasEditor = true;
  void AnyChangeNotify() override { ++AnyChangeCalls; }
  void DestroyVoices() override { ++DestroyVoicesCalls; }
  void DestroyEditorContents() override { ++DestroyEditorContentsCalls; }
  int GetLatency() override { return Latency; }
  int GetTailSamples() override { return Tail; }

  // Set-up at rate with channels, as the facade does.
  void SetUpAt(double rate, int channels = 2) {
    SetSampleRate(rate);
    SetCurrentChannels(channels);
    Setup();
  }

  int AfterInitializeCalls = 0;
  int AnyChangeCalls = 0;
  int DestroyVoicesCalls = 0;
  int DestroyEditorContentsCalls = 0;
  int Latency = 0;
  int Tail = -1;
};

class TestFacade : public ZAudioPluginInterface {
public:
  void StartAutomation(int) override {}
  void PerformAutomation(int, double) override {}
  void FinishAutomation(int) override {}
  void GenerateMIDIEvent(int, char*) override {}
  void ReportLatency(int samples) override {
    ZAudioPluginInterface::ReportLatency(samples);
    Reports.push_back(samples);
  }

  std::vector<int> Reports;
};

// Keeps the global event queue empty around each test and the process-wide
// settings as they were.
class AudioPluginFixture : public ::testing::Test {
protected:
  AudioPluginFixture() : SavedMode(ZAudioPluginBase::AutomationCompatibilityMode) {
    ZAudioPluginBase::AutomationCompatibilityMode = 0;
  }
  ~AudioPluginFixture() override {
    ZAudioPluginBase::AutomationCompatibilityMode = SavedMode;
    ZAudioPlugin::SurroundActivated = false;
    ZAudioPlugin::AmbisonicsActivated = false;
    ZAudioPlugin::ConfirmationEnabled = true;
  }

  ZTestUiQueueScope Queue;
  int8 SavedMode;
};

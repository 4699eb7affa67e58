// The VST 2 kit stand-in on its own: the record, the opcode table, the host
// calls and the recording host.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "vst2/vst2host.h"
#include "vst2/vst2plugin.h"

using namespace Vst2;

namespace vst2kitTests {
namespace {

class Probe : public AudioEffectX {
public:
  explicit Probe(audioMasterCallback master, bool* deleted = nullptr)
      : AudioEffectX(master, 1, 3), mDeleted(deleted) {}
  ~Probe() override {
    if (mDeleted) *mDeleted = true;
  }
  void setParameter(VstInt32 index, float value) override { Set.push_back({index, value}); }
  void resume() override { ++Resumes; }
  void suspend() override { ++Suspends; }
  void setProgram(VstInt32 program) override { Programs.push_back(program); }
  struct Pair {
    VstInt32 index;
    float value;
  };
  std::vector<Pair> Set;
  std::vector<VstInt32> Programs;
  int Resumes = 0, Suspends = 0;
  using AudioEffectX::callHost;

private:
  bool* mDeleted;
};

class Editor : public AEffEditor {
public:
  explicit Editor(AudioEffect* effect) : AEffEditor(effect) {}
  bool getRect(ERect** rect) override {
    *rect = &Rect;
    return true;
  }
  ERect Rect{0, 0, 30, 40};
};

TEST(Vst2Kit, RecordDefaults) {
  Probe effect(nullptr);
  const AEffect& e = *effect.getAeffect();
  EXPECT_EQ(e.magic, 0x56737450);
  EXPECT_EQ(e.numPrograms, 1);
  EXPECT_EQ(e.numParams, 3);
  EXPECT_EQ(e.numInputs, 1);
  EXPECT_EQ(e.numOutputs, 2);
  EXPECT_EQ(e.flags, 0);
  EXPECT_EQ(e.ioRatio, 1.0f);
  EXPECT_EQ(e.object, &effect);
  EXPECT_EQ(e.user, nullptr);
  EXPECT_EQ(e.version, 1);
  EXPECT_EQ(effect.getSampleRate(), 44100.0f);
  EXPECT_EQ(effect.getBlockSize(), 1024);
  // Without a host the version is 1.
  EXPECT_EQ(effect.getMasterVersion(), 1);
  effect.canProcessReplacing();
  effect.programsAreChunks();
  effect.isSynth();
  EXPECT_EQ(e.flags, 0x130);
  EXPECT_EQ(effect.dispatcher(effGetPlugCategory, 0, 0, nullptr, 0), kPlugCategSynth);
  effect.isSynth(false);
  EXPECT_EQ(effect.dispatcher(effGetPlugCategory, 0, 0, nullptr, 0), kPlugCategUnknown);
}

TEST(Vst2Kit, OpcodesReachTheirOperations) {
  RecordingHost host;
  bool deleted = false;
  host.Attach((new Probe(&RecordingHost::Callback, &deleted))->getAeffect());
  Probe& probe = *static_cast<Probe*>(host.Effect()->object);
  EXPECT_EQ(host.Dispatch(effIdentify), 0x4E764566);
  EXPECT_EQ(host.Dispatch(effGetVstVersion), 2400);
  EXPECT_EQ(host.Dispatch(effCanBeAutomated, 1), 1);
  host.Dispatch(effSetProgram, 0, 0);
  host.Dispatch(effSetProgram, 0, 1);  // out of range
  EXPECT_EQ(probe.Programs, (std::vector<VstInt32>{0}));
  host.Dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
  host.Dispatch(effSetBlockSize, 0, 256);
  EXPECT_EQ(probe.getSampleRate(), 48000.0f);
  EXPECT_EQ(probe.getBlockSize(), 256);
  host.Dispatch(effMainsChanged, 0, 1);
  host.Dispatch(effMainsChanged, 0, 0);
  EXPECT_EQ(probe.Resumes, 1);
  EXPECT_EQ(probe.Suspends, 1);
  host.Effect()->setParameter(host.Effect(), 2, 0.25f);
  ASSERT_EQ(probe.Set.size(), 1u);
  EXPECT_EQ(probe.Set[0].index, 2);
  // Editor opcodes need an editor.
  ERect* rect = nullptr;
  EXPECT_EQ(host.Dispatch(effEditGetRect, 0, 0, &rect), 0);
  probe.setEditor(new Editor(&probe));
  EXPECT_EQ(host.Effect()->flags & effFlagsHasEditor, effFlagsHasEditor);
  EXPECT_EQ(host.Dispatch(effEditGetRect, 0, 0, &rect), 1);
  EXPECT_EQ(rect->right, 40);
  EXPECT_EQ(host.Dispatch(effEditKeyDown, 'a'), 0);
  VstSpeakerArrangement dummy{};
  VstSpeakerArrangement* in = &dummy;
  VstSpeakerArrangement* out = &dummy;
  EXPECT_EQ(host.Dispatch(effGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out), 0);
  EXPECT_EQ(in, nullptr);
  EXPECT_EQ(out, nullptr);
  // The old accumulating process leaves the output alone.
  float sample = 0.5f;
  float* outs[2] = {&sample, &sample};
  host.Effect()->process(host.Effect(), outs, outs, 1);
  EXPECT_EQ(sample, 0.5f);
  host.Close();
  EXPECT_TRUE(deleted);
}

TEST(Vst2Kit, HostCallsGoThroughTheCallback) {
  RecordingHost host;
  host.Product = std::string(100, 'x');
  host.Version = 2300;
  host.Attach((new Probe(&RecordingHost::Callback))->getAeffect());
  Probe& probe = *static_cast<Probe*>(host.Effect()->object);
  EXPECT_EQ(probe.getMasterVersion(), 2300);
  char product[256];
  std::memset(product, 'y', sizeof(product));
  EXPECT_TRUE(probe.getHostProductString(product));
  EXPECT_EQ(std::strlen(product), 63u);  // the host's buffer of 64
  EXPECT_EQ(probe.getTimeInfo(0x3EC7), nullptr);
  EXPECT_EQ(host.LastTimeMask(), 0x3EC7);
  host.HasTime = true;
  host.Time.tempo = 133.0;
  EXPECT_EQ(probe.getTimeInfo(1)->tempo, 133.0);
  host.ProcessLevel = kVstProcessLevelOffline;
  EXPECT_EQ(probe.getCurrentProcessLevel(), 4);
  // setParameterAutomated: setParameter first, then the host's automate.
  std::vector<size_t> setBefore;
  host.OnCall = [&](const HostCall& c) {
    if (c.Opcode == audioMasterAutomate) setBefore.push_back(probe.Set.size());
  };
  probe.setParameterAutomated(1, 0.75f);
  EXPECT_EQ(setBefore, (std::vector<size_t>{1}));
  const HostCall last = host.Calls().back();
  EXPECT_EQ(last.Opcode, audioMasterAutomate);
  EXPECT_EQ(last.Index, 1);
  EXPECT_EQ(last.Opt, 0.75f);
  host.OnCall = nullptr;

  VstMidiEvent notes[2] = {};
  notes[0].type = kVstMidiType;
  notes[0].midiData[0] = char(0x90);
  notes[1].type = kVstMidiType;
  notes[1].deltaFrames = 9;
  VstEvent sysex{};
  sysex.type = kVstSysExType;
  struct {
    VstInt32 numEvents;
    VstIntPtr reserved;
    VstEvent* events[3];
  } block{3, 0, {reinterpret_cast<VstEvent*>(&notes[0]), &sysex, reinterpret_cast<VstEvent*>(&notes[1])}};
  EXPECT_TRUE(probe.sendVstEventsToHost(reinterpret_cast<VstEvents*>(&block)));
  EXPECT_EQ(host.ReceivedBlocks(), (std::vector<int>{3}));
  ASSERT_EQ(host.ReceivedEvents().size(), 2u);
  EXPECT_EQ(host.ReceivedEvents()[1].deltaFrames, 9);
}

TEST(Vst2Kit, CreationCallsReachTheScopedHost) {
  static RecordingHost* seen = nullptr;
  RecordingHost host;
  host.Version = 2200;
  struct Entry {
    static AEffect* Main(audioMasterCallback master) {
      if (master(nullptr, audioMasterVersion, 0, 0, nullptr, 0) != 2200) return nullptr;
      Probe* p = new Probe(master);
      seen = static_cast<RecordingHost*>(p->getAeffect()->user);
      return p->getAeffect();
    }
  };
  AEffect* effect = host.Load(&Entry::Main);
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(seen, nullptr);  // not attached while being made
  EXPECT_EQ(effect->user, &host);
  EXPECT_EQ(host.CountOf(audioMasterVersion), 1u);
}

TEST(Vst2Kit, TextCopiesStopAtTheBuffer) {
  char text[8];
  vst_strncpy(text, "abcdefghijk", sizeof(text));
  EXPECT_STREQ(text, "abcdefg");
  vst_strncpy(text, nullptr, sizeof(text));
  EXPECT_STREQ(text, "");
  vst_strncpy(text, "ab", 1);
  EXPECT_STREQ(text, "");
}

}  // namespace
}  // namespace vst2kitTests

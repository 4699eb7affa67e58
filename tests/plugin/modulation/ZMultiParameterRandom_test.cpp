// The randomizing trigger under host automation: its draws follow the
// instance's seed and the timeline, not the order of draws in the process.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "core/ZRand.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "plugin/ZMultiParameter.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZRecordingHost.h"

namespace ZMultiParameterRandomTests {
namespace {

using Percent = ZParameterDoubleT<ZValuePercents, double>;
using Binding = ZAudioPlugin::ZMultiParameterItem;
using Multi = ZAudioPlugin::ZMultiParameter;

// A randomizing trigger bound to the percent targets "A" and "B".
class RandomPlugin : public TestAudioPlugin {
public:
  RandomPlugin() {
    A.SetD(this, "A", "", "");
    B.SetD(this, "B", "", "");
    CreateMultiParameters(1);
    InitializeParameters(1);
    Multi& m = Macro();
    m.Mode = Multi::ModeTrigger;
    m.Randomizer = true;
    for (const char* id : {"A", "B"}) {
      auto* binding = new Binding(*this);
      binding->TargetID = ZStringT<60>(id);
      binding->UpdateParameterAssociation();
      ZLockerT<1> lock(m.Lock, true, 1);
      m.Bindings.Add(binding);
      m.PrepareParameters();
    }
    m.SetValueAndEdited(0);
  }
  Multi& Macro() { return *GetMultiParameters()[0]; }
  int MacroIndex() {
    for (int i = 0; i < GetParameterCount(); ++i)
      if (GetParameter(i) == &Macro().ValueParameter) return i;
    return -1;
  }
  Percent A, B;
};

using Values = std::vector<std::pair<double, double>>;

constexpr int Block = 256;

// One instance in a host: blocks of Block samples from a timeline start;
// before the blocks listed, the host presses the trigger at an offset.
struct Instance {
  Instance() : Plugin(Host.Open(std::make_unique<RandomPlugin>(), 48000.0, 2, 2)), In(1, 2, Block), Out(1, 2, Block) {}

  // Plays block number k (from start) with a press at offset when asked;
  // the targets' values after it.
  std::pair<double, double> Play(int64 start, int k, int pressOffset, bool playing = true) {
    for (int i = 0; i < Block; ++i) In.Channel(0, 0)[i] = In.Channel(0, 1)[i] = float(i % 17) / 17.0f - 0.5f;
    if (pressOffset >= 0) Host.QueueAutomation(pressOffset, Plugin.MacroIndex(), 1.0);
    ZMIDIState& t = Host.Transport;
    t.Tempo = 120.0;
    t.SamplePosition = playing ? start + int64(k) * Block : start;
    t.SongPosition = double(t.SamplePosition) / 24000.0;
    t.Flags = playing ? ZMIDIState::Playing : 0u;
    Host.ProcessBlock(In.Get(), Out.Get(), Block);
    return {Plugin.A.GetParameterEdited(), Plugin.B.GetParameterEdited()};
  }
  // Presses before each block in presses (the trigger starts at the next
  // block), playing blocks blocks from start; the values after each
  // press's next block.
  Values Render(int64 start, const std::vector<int>& presses, int blocks, bool playing = true) {
    Values values;
    bool pressed = false;
    for (int k = 0; k < blocks; ++k) {
      bool press = false;
      for (int p : presses) press = press || p == k;
      const auto v = Play(start, k, press ? 17 : -1, playing);
      if (pressed) values.push_back(v);
      pressed = press;
    }
    return values;
  }
  // Samples samples from the timeline's start in blocks of size (at most
  // Block), with presses at the samples listed; the targets' values at each
  // multiple of Block * 8.
  Values RenderInBlocks(int size, const std::vector<int64>& presses, int64 samples) {
    Values values;
    for (int64 at = 0; at < samples; at += size) {
      for (int64 p : presses)
        if (p >= at && p < at + size) Host.QueueAutomation(int(p - at), Plugin.MacroIndex(), 1.0);
      ZMIDIState& t = Host.Transport;
      t.Tempo = 120.0;
      t.SamplePosition = at;
      t.SongPosition = double(at) / 24000.0;
      t.Flags = ZMIDIState::Playing;
      Host.ProcessBlock(In.Get(), Out.Get(), size);
      if ((at + size) % (Block * 8) == 0)
        values.push_back({Plugin.A.GetParameterEdited(), Plugin.B.GetParameterEdited()});
    }
    return values;
  }
  ZRecordingHost Host;
  RandomPlugin& Plugin;
  ZHostBuffers In, Out;
};

class MultiParameterRandomTest : public AudioPluginFixture {};

TEST_F(MultiParameterRandomTest, TwoInstancesDrawAlikeWhateverRunsFirstAndWhateverElseDraws) {
  Instance first, second;
  ASSERT_GE(first.Plugin.MacroIndex(), 0);
  const std::vector<int> presses = {2, 5, 9};
  Values a, b;
  for (int k = 0; k < 12; ++k) {
    const bool press = k == 2 || k == 5 || k == 9;
    const bool drawn = k == 3 || k == 6 || k == 10;
    // The order of the instances changes, and other users of the global
    // generator draw in between.
    Instance& early = k % 2 ? first : second;
    Instance& late = k % 2 ? second : first;
    const auto e = early.Play(4800, k, press ? 17 : -1);
    for (int i = 0; i < 3 + k; ++i) (void)ZRandT<ZRandBase, uint32>::Next();
    const auto l = late.Play(4800, k, press ? 17 : -1);
    if (!drawn) continue;
    (&early == &first ? a : b).push_back(e);
    (&late == &first ? a : b).push_back(l);
  }
  ASSERT_EQ(a.size(), presses.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].first, b[i].first) << i;
    EXPECT_EQ(a[i].second, b[i].second) << i;
    EXPECT_NE(a[i].first, a[i].second) << i;  // each binding its own draw
    if (i) {
      EXPECT_NE(a[i].first, a[i - 1].first) << i;
    }
  }
  EXPECT_NE(a[0].first, 0.0);
}

TEST_F(MultiParameterRandomTest, TheSameRenderAfterASetUpDrawsTheSameValues) {
  Instance run;
  const std::vector<int> presses = {2, 5, 8};
  const Values once = run.Render(0, presses, 10);
  ASSERT_EQ(once.size(), 3u);
  (void)ZRandT<ZRandBase, uint32>::Next();
  run.Host.Setup(false);
  EXPECT_EQ(run.Render(0, presses, 10), once);
  // Played from a later start, the same timeline positions draw alike.
  run.Host.Setup(false);
  EXPECT_EQ(run.Render(Block, {1, 4, 7}, 9), once);
}

TEST_F(MultiParameterRandomTest, TheHostsBlockSizeDoesNotMatterOnlyWhereItPressed) {
  const std::vector<int64> presses = {700, 5000, 9100};
  Instance small, large, odd;
  const Values bySmall = small.RenderInBlocks(Block / 2, presses, Block * 48);
  ASSERT_EQ(bySmall.size(), 6u);
  EXPECT_EQ(large.RenderInBlocks(Block, presses, Block * 48), bySmall);
  // A block of 64 ends on every multiple of Block * 8 too.
  EXPECT_EQ(odd.RenderInBlocks(64, presses, Block * 48), bySmall);
  EXPECT_NE(bySmall[0], bySmall[2]);
  EXPECT_NE(bySmall[2], bySmall[4]);
}

TEST_F(MultiParameterRandomTest, ADifferentPositionOrSeedDrawsOtherValues) {
  Instance run;
  const Values base = run.Render(0, {2}, 4);
  run.Host.Setup(false);
  const Values moved = run.Render(7, {2}, 4);
  ASSERT_EQ(base.size(), 1u);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_NE(moved[0].first, base[0].first);
  EXPECT_NE(moved[0].second, base[0].second);
  run.Host.Setup(false);
  run.Plugin.Macro().RandomSeed.store(12345);
  const Values seeded = run.Render(0, {2}, 4);
  ASSERT_EQ(seeded.size(), 1u);
  EXPECT_NE(seeded[0].first, base[0].first);
  // Every value in range, and spread over it.
  run.Host.Setup(false);
  run.Plugin.Macro().RandomSeed.store(Multi::DefaultRandomSeed);
  std::vector<int> all;
  for (int k = 1; k <= 64; ++k) all.push_back(3 * k);
  double low = 1, high = 0;
  const Values many = run.Render(0, all, 3 * 64 + 2);
  EXPECT_EQ(many.size(), all.size());
  for (const auto& v : many) {
    for (double x : {v.first, v.second}) {
      EXPECT_GE(x, 0.0);
      EXPECT_LT(x, 1.0);
      low = std::min(low, x);
      high = std::max(high, x);
    }
  }
  EXPECT_LT(low, 0.1);
  EXPECT_GT(high, 0.9);
}

TEST_F(MultiParameterRandomTest, PressesOnAStandingTransportStillDifferButRepeatAfterASetUp) {
  Instance run;
  const Values stopped = run.Render(9600, {1, 4, 7}, 9, false);
  ASSERT_EQ(stopped.size(), 3u);
  EXPECT_NE(stopped[0].first, stopped[1].first);
  EXPECT_NE(stopped[1].first, stopped[2].first);
  run.Host.Setup(false);
  EXPECT_EQ(run.Render(9600, {1, 4, 7}, 9, false), stopped);
}

TEST_F(MultiParameterRandomTest, TheSeedIsKeptWithTheSettingsAndOldSettingsLoadTheDefault) {
  RandomPlugin plugin;
  Multi& m = plugin.Macro();
  EXPECT_EQ(m.RandomSeed.load(), Multi::DefaultRandomSeed);
  const ZStringAndHashT<24> key("RandomSeed");
  struct Case {
    uint64 Seed;
    bool Written;
  } cases[] = {{Multi::DefaultRandomSeed, false}, {12345, true}, {0xFEDCBA9876543210ull, true}, {0, true}};
  for (const Case& c : cases) {
    m.RandomSeed.store(c.Seed);
    ZXmlItem item(ZStringT<60>("MultiParameter0"));
    ZXmlStore save(item, ZXmlStore::Saving);
    m.StoreSettings(save);
    EXPECT_EQ(item.HasAttribute(key), c.Written) << c.Seed;
    m.RandomSeed.store(777);
    ZXmlStore load(item, 0);
    m.StoreSettings(load);
    EXPECT_EQ(m.RandomSeed.load(), c.Seed);
  }
  // Saved before the seed was: the default.
  ZXmlItem old(ZStringT<60>("MultiParameter0"));
  old.SetAttribute(ZStringAndHashT<24>("Mode"), ZVariant(ZStringT<60>("Trigger")));
  old.SetAttribute(ZStringAndHashT<24>("Randomizer"), ZVariant(char(1)));
  m.RandomSeed.store(777);
  ZXmlStore load(old, 0);
  m.StoreSettings(load);
  EXPECT_TRUE(m.Randomizer);
  EXPECT_EQ(m.RandomSeed.load(), Multi::DefaultRandomSeed);
}

}  // namespace
}  // namespace ZMultiParameterRandomTests

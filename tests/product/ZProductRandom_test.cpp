// The product's "Random" (a randomizing trigger that moves FREQ and HYPE)
// automated by the host: instances rendering the same input with the same
// presses draw the same values and sound bit for bit alike, whatever runs
// first and whatever else draws from the global generator; a reloaded state
// keeps the seed, an old one loads the default.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/ZRand.h"
#include "data/ZBuffer.h"
#include "data/ZMemoryStream.h"
#include "plugin/ZMultiParameter.h"
#include "product/ZAudioPluginModule.h"
#include "product/ZCustomPlugin.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZRecordingHost.h"
#include "support/ZScopedHome.h"

namespace {

using Multi = ZAudioPlugin::ZMultiParameter;

constexpr int Block = 512;
constexpr int Blocks = 24;
// The host presses "Random" before these blocks.
constexpr int Presses[] = {3, 11, 17};

struct Product {
  Product() {
    ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
    Plugin = &Host.Open(std::make_unique<ZCustomPlugin>(params), 48000.0, 2, 2);
    for (Multi* multi : Plugin->GetMultiParameters())
      if (multi->Name.Compare(ZStringT<60>("Random")) == 0) Random = multi;
    for (int i = 0; Random && i < Plugin->GetParameterCount(); ++i)
      if (Plugin->GetParameter(i) == &Random->ValueParameter) RandomIndex = i;
  }
  // FREQ and HYPE, the macro controls "Random" moves.
  double Freq() { return Plugin->GetMultiParameters()[1]->GetEditedValue(); }
  double Hype() { return Plugin->GetMultiParameters()[2]->GetEditedValue(); }

  // Block b of a tone, played from the timeline's start, with a press when
  // it is listed; the output kept.
  void Play(int b) {
    // The host's curve: down the block before, up at the press.
    for (int p : Presses) {
      if (p == b + 1) Host.QueueAutomation(0, RandomIndex, 0.0);
      if (p == b) Host.QueueAutomation(100, RandomIndex, 1.0);
    }
    for (int i = 0; i < Block; ++i) {
      const double t = double(b * Block + i) / 48000.0;
      const float v = float(0.4 * std::sin(6.283185307179586 * 440.0 * t) +
                            0.2 * std::exp(-t) * std::sin(6.283185307179586 * 1237.0 * t));
      In.Channel(0, 0)[i] = v;
      In.Channel(0, 1)[i] = 0.8f * v;
    }
    ZMIDIState& t = Host.Transport;
    t.Tempo = 120.0;
    t.SamplePosition = int64(b) * Block;
    t.SongPosition = double(t.SamplePosition) / 24000.0;
    t.Flags = ZMIDIState::Playing;
    Host.ProcessBlock(In.Get(), Out.Get(), Block);
    for (int c = 0; c < 2; ++c) Output.insert(Output.end(), Out.Channel(0, c), Out.Channel(0, c) + Block);
    Values.push_back(Freq());
    Values.push_back(Hype());
  }
  ZBuffer Save() {
    ZMemoryStream stream;
    Host.SaveSettings(stream);
    return stream.GetZBufferAndDetach();
  }

  ZRecordingHost Host;
  ZCustomPlugin* Plugin = nullptr;
  Multi* Random = nullptr;
  int RandomIndex = -1;
  ZHostBuffers In{1, 2, Block}, Out{1, 2, Block};
  std::vector<float> Output;
  std::vector<double> Values;
};

class ProductRandomTest : public AudioPluginFixture {
protected:
  ProductRandomTest() { ZInstallProduct(); }
  ZScopedHome Home{"zrandom"};
};

TEST_F(ProductRandomTest, TwoInstancesDrawAndSoundAlikeWhateverRunsFirstAndWhateverElseDraws) {
  Product one, two;
  ASSERT_NE(one.Random, nullptr);
  ASSERT_GE(one.RandomIndex, 0);
  const double freq = one.Freq(), hype = one.Hype();
  for (int b = 0; b < Blocks; ++b) {
    Product& early = b % 3 ? one : two;
    Product& late = b % 3 ? two : one;
    early.Play(b);
    for (int i = 0; i <= b; ++i) (void)ZRandT<ZRandBase, uint32>::Next();
    late.Play(b);
  }
  EXPECT_EQ(one.Values, two.Values);
  EXPECT_TRUE(one.Output == two.Output) << "the outputs differ";
  // It randomised, and each press moved both again.
  EXPECT_NE(one.Freq(), freq);
  EXPECT_NE(one.Hype(), hype);
  EXPECT_NE(one.Freq(), one.Hype());
  const size_t second = 2 * size_t(Presses[1] + 2), third = 2 * size_t(Presses[2] + 2);
  EXPECT_NE(one.Values[second], one.Values[third]);
  EXPECT_NE(one.Values[second + 1], one.Values[third + 1]);
}

TEST_F(ProductRandomTest, AReloadedStateKeepsTheSeedAndAnOldOneLoadsTheDefault) {
  Product saved;
  ASSERT_NE(saved.Random, nullptr);
  EXPECT_EQ(saved.Random->RandomSeed.load(), Multi::DefaultRandomSeed);
  // Saved with the default seed, the state has no seed: as every state
  // saved before there was one.
  ZBuffer old = saved.Save();
  saved.Random->RandomSeed.store(0x0123456789ABCDEFull);
  ZBuffer seeded = saved.Save();

  Product loaded;
  ASSERT_TRUE(loaded.Host.LoadSettings(seeded));
  EXPECT_EQ(loaded.Random->RandomSeed.load(), 0x0123456789ABCDEFull);
  ASSERT_TRUE(loaded.Host.LoadSettings(old));
  EXPECT_EQ(loaded.Random->RandomSeed.load(), Multi::DefaultRandomSeed);

  // The seed is heard: the same presses with another seed draw otherwise.
  Product plain, other;
  other.Random->RandomSeed.store(0x0123456789ABCDEFull);
  for (int b = 0; b < Blocks; ++b) {
    plain.Play(b);
    other.Play(b);
  }
  EXPECT_NE(plain.Values.back(), other.Values.back());
}

}  // namespace

// The product's "Delay Enable" (macro control 7, which switches "SpectralDelay
// 1" on and "Transformer 1" off) changed by the editor, an undo, a preset
// recall or a state load on the host's thread, with no user-interface tick:
// the next block already plays it, exactly as the same state loaded into a
// new instance does, and a tick halfway through the render changes nothing;
// switched while it sounds, it crossfades without a gap.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/ZBuffer.h"
#include "data/ZMemoryStream.h"
#include "plugin/ZMultiParameter.h"
#include "product/ZAudioPluginModule.h"
#include "product/ZCustomPlugin.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZRecordingHost.h"
#include "support/ZScopedHome.h"
#include "support/ZTestClock.h"
#include "support/ZUiTick.h"

namespace {

constexpr int DelayEnable = 7;
constexpr int Block = 512;
constexpr int Blocks = 40;

class ProductSwitchesTest : public AudioPluginFixture {
protected:
  ProductSwitchesTest() { ZInstallProduct(); }

  static ZCustomPlugin& Open(ZRecordingHost& host) {
    ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
    return host.Open(std::make_unique<ZCustomPlugin>(params), 48000.0, 2, 2);
  }
  // As the editor sets a macro control: edited, then notified.
  static void Edit(ZCustomPlugin& plugin, int index, double value) {
    ZParameter& parameter = plugin.GetMultiParameters()[index]->ValueParameter;
    parameter.SetParameterEdited(value);
    parameter.NotifyChanged(true, false, true);
  }
  static ZBuffer Save(ZRecordingHost& host) {
    ZMemoryStream stream;
    host.SaveSettings(stream);
    return stream.GetZBufferAndDetach();
  }
  // Blocks of a tone with a decaying overtone, from the host's thread;
  // with idle, the facade's timer and the user-interface tick run halfway
  // through (they must not change the sound); before runs ahead of each
  // block with its number.
  static std::vector<float> Render(ZRecordingHost& host, bool idle = false,
                                   const std::function<void(int)>& before = {}, int blocks = Blocks) {
    ZHostBuffers in(1, 2, Block), out(1, 2, Block);
    std::vector<float> rendered;
    for (int b = 0; b < blocks; ++b) {
      if (before) before(b);
      if (idle && b == Blocks / 2) {
        host.Tick();
        ZTestDrainUi();
      }
      for (int i = 0; i < Block; ++i) {
        const double t = double(b * Block + i) / 48000.0;
        const float v = float(0.4 * std::sin(6.283185307179586 * 440.0 * t) +
                              0.2 * std::exp(-t) * std::sin(6.283185307179586 * 1237.0 * t));
        in.Channel(0, 0)[i] = v;
        in.Channel(0, 1)[i] = 0.8f * v;
      }
      host.ProcessBlock(in.Get(), out.Get(), Block);
      for (int c = 0; c < 2; ++c) rendered.insert(rendered.end(), out.Channel(0, c), out.Channel(0, c) + Block);
    }
    return rendered;
  }
  // The render after change, against the render of the state it left
  // loaded into a new instance, and against the defaults' render.
  void ExpectSoundsAsItsStateLoaded(const std::function<void(ZCustomPlugin&, ZRecordingHost&)>& change) {
    ZRecordingHost host;
    ZCustomPlugin& plugin = Open(host);
    change(plugin, host);
    ASSERT_NEAR(plugin.GetMultiParameters()[DelayEnable]->GetEditedValue(), 1.0, 1e-12);
    const std::vector<float> changed = Render(host, true);
    ZBuffer state = Save(host);

    ZRecordingHost loaded;
    Open(loaded);
    ASSERT_TRUE(loaded.LoadSettings(state));
    const std::vector<float> reference = Render(loaded);

    ZRecordingHost fresh;
    Open(fresh);
    const std::vector<float> defaults = Render(fresh);

    ExpectSameWithTheSwitchHeard(changed, reference, defaults, "the state loaded");
  }
  // rendered equals expected sample for sample and differs from defaults.
  static void ExpectSameWithTheSwitchHeard(const std::vector<float>& rendered, const std::vector<float>& expected,
                                           const std::vector<float>& defaults, const char* what) {
    ASSERT_EQ(rendered.size(), expected.size());
    size_t first = rendered.size();
    for (size_t i = 0; i < rendered.size() && first == rendered.size(); ++i)
      if (rendered[i] != expected[i]) first = i;
    EXPECT_EQ(first, rendered.size()) << "departs from " << what << " at " << first % (Blocks * Block);
    EXPECT_NE(rendered, defaults) << "the switch is not heard";
  }

  // The preset recall's folder.
  ZScopedHome Home{"zswitches"};
  ZTestClock Clock;
};

TEST_F(ProductSwitchesTest, AnEditorChangeSoundsFromTheNextBlock) {
  ExpectSoundsAsItsStateLoaded([](ZCustomPlugin& plugin, ZRecordingHost&) { Edit(plugin, DelayEnable, 1.0); });
}

TEST_F(ProductSwitchesTest, UndoAndRedoSoundFromTheNextBlock) {
  // Undone: back to on. Redone: on again after an undo to off.
  ExpectSoundsAsItsStateLoaded([this](ZCustomPlugin& plugin, ZRecordingHost&) {
    Edit(plugin, DelayEnable, 1.0);
    Clock.AdvanceSeconds(3);
    Edit(plugin, DelayEnable, 0.0);
    plugin.Undo();
  });
  ExpectSoundsAsItsStateLoaded([this](ZCustomPlugin& plugin, ZRecordingHost&) {
    Edit(plugin, DelayEnable, 1.0);
    Clock.AdvanceSeconds(3);
    plugin.Undo();
    plugin.Redo();
  });
}

TEST_F(ProductSwitchesTest, APresetRecallSoundsFromTheNextBlock) {
  {
    ZRecordingHost host;
    ZCustomPlugin& plugin = Open(host);
    plugin.GetMultiParameters()[DelayEnable]->SetValueAndEdited(1.0);
    plugin.CustomSavePreset(ZStringT<60>(), ZStringT<60>("Echo"), ZStringT<60>());
  }
  ExpectSoundsAsItsStateLoaded([](ZCustomPlugin& plugin, ZRecordingHost&) {
    plugin.GetCustomPresetName(ZStringT<60>()) = ZStringT<60>("Echo");
    plugin.CustomLoadPreset(ZStringT<60>());
  });
}

// A host's state of values alone after blocks of the defaults: the plug-in
// shows it at once and sounds it from the next block as a host's point to
// the same value on that block's first sample does, the sound of the
// blocks before going on (no set-up).
TEST_F(ProductSwitchesTest, AStateLoadSoundsFromTheNextBlock) {
  ZBuffer on;
  {
    ZRecordingHost host;
    ZCustomPlugin& plugin = Open(host);
    Edit(plugin, DelayEnable, 1.0);
    Render(host);
    on = Save(host);
  }
  ZRecordingHost host;
  ZCustomPlugin& plugin = Open(host);
  const std::vector<float> defaults = Render(host);
  ZBuffer copy = on;
  ASSERT_TRUE(host.LoadSettings(copy));
  EXPECT_NEAR(plugin.GetMultiParameters()[DelayEnable]->GetEditedValue(), 1.0, 1e-12);
  const std::vector<float> loaded = Render(host, true);

  ZRecordingHost edited;
  ZCustomPlugin& reference = Open(edited);
  Render(edited);
  const int index = reference.GetParameterIndex(reference.GetMultiParameters()[DelayEnable]->ValueParameter);
  edited.QueueAutomation(0, index, 1.0);
  const std::vector<float> expected = Render(edited);
  ExpectSameWithTheSwitchHeard(loaded, expected, defaults, "the host's point");
}

// The spectral delay follows the host's tempo: a tempo that falls halfway
// asks for a longer delay, met at the next block whether or not the
// user-interface tick runs (an offline export runs none), and heard.
TEST_F(ProductSwitchesTest, AFallingHostTempoSoundsTheSameWithOrWithoutTheTick) {
  const auto render = [](bool tick, bool falls) {
    ZRecordingHost host;
    ZCustomPlugin& plugin = Open(host);
    Edit(plugin, DelayEnable, 1.0);
    host.Transport.Tempo = 120;
    ZHostBuffers in(1, 2, Block), out(1, 2, Block);
    std::vector<float> rendered;
    for (int b = 0; b < 4 * Blocks; ++b) {
      if (falls && b == Blocks) host.Transport.Tempo = 40;
      for (int i = 0; i < Block; ++i) {
        const double t = double(b * Block + i) / 48000.0;
        in.Channel(0, 0)[i] = in.Channel(0, 1)[i] = float(0.4 * std::sin(6.283185307179586 * 440.0 * t) * std::exp(-4.0 * std::fmod(t, 0.75)));
      }
      host.ProcessBlock(in.Get(), out.Get(), Block);
      if (tick) {
        host.Tick();
        ZTestDrainUi();
      }
      rendered.insert(rendered.end(), out.Channel(0, 0), out.Channel(0, 0) + Block);
    }
    return rendered;
  };
  const std::vector<float> ticked = render(true, true), unticked = render(false, true);
  ASSERT_EQ(ticked.size(), unticked.size());
  size_t first = ticked.size();
  for (size_t i = 0; i < ticked.size() && first == ticked.size(); ++i)
    if (ticked[i] != unticked[i]) first = i;
  EXPECT_EQ(first, ticked.size()) << "the render without the tick departs at " << first;
  EXPECT_NE(unticked, render(false, false)) << "the tempo's fall is not heard";
}

// Switched while it plays, the delay fades over 50 ms rather than leaving a
// gap: at Mix 0 % (the dry signal alone) the output is the one that never
// switched (to 1e-6: the Mix's glide from its default leaves a trace of the
// wet signal in the last bit); at full Mix no block of the switch falls far
// below the quieter of the two settings' steady renders (the old fade-out,
// wait for the latency and fade-in fell silent for about 150 ms) nor rises
// past the louder, and the switch is heard.
TEST_F(ProductSwitchesTest, ASwitchDuringPlaybackFadesWithoutAGap) {
  // Long enough for the delay's first repeat (half a second) to sound.
  constexpr int Mix = 0, Long = 3 * Blocks, At = 2 * Blocks;
  const auto level = [](const std::vector<float>& x, int b) {
    double sum = 0;
    for (int i = 0; i < Block; ++i) sum += double(x[size_t(2 * b * Block + i)]) * x[size_t(2 * b * Block + i)];
    return std::sqrt(sum / Block);
  };
  for (const double mix : {0.0, 1.0}) {
    SCOPED_TRACE(mix);
    const auto render = [&](double from, double to) {
      ZRecordingHost host;
      ZCustomPlugin& plugin = Open(host);
      Edit(plugin, Mix, mix);
      Edit(plugin, DelayEnable, from);
      return Render(
          host, false, [&](int b) {
            if (b == At) Edit(plugin, DelayEnable, to);
          },
          Long);
    };
    const std::vector<float> steady[2] = {render(0.0, 0.0), render(1.0, 1.0)};
    for (const int to : {0, 1}) {
      SCOPED_TRACE(to);
      const std::vector<float> switched = render(1.0 - to, to);
      const std::vector<float>& before = steady[1 - to];
      const std::vector<float>& after = steady[to];
      ASSERT_EQ(switched.size(), before.size());
      if (mix == 0.0) {
        double most = 0;
        for (size_t i = 0; i < switched.size(); ++i) most = std::max(most, double(std::fabs(switched[i] - before[i])));
        EXPECT_LT(most, 1e-6) << "the dry signal departs at the switch";
        continue;
      }
      EXPECT_NE(switched, before) << "the switch is not heard";
      for (int b = At; b < At + 8; ++b) {
        const double low = std::min(level(before, b), level(after, b));
        const double high = std::max(level(before, b), level(after, b));
        EXPECT_GT(level(switched, b), 0.3 * low) << "block " << b << " dips";
        EXPECT_LT(level(switched, b), 1.1 * high) << "block " << b << " swells";
      }
    }
  }
}

}  // namespace

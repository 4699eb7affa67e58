// Voice processing: the guarded voice entry and the per-voice parameter
// operations with block values.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gui/values/ZValueScale.h"
#include "gui/values/ZValueUnits.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameterDouble.h"
#include "plugin/ZParameterGain.h"
#include "plugin/ZVoice.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZRecordingHost.h"

// Own namespace: the file shares a unity batch with other tests.
namespace ZAudioPluginVoiceTests {

namespace {

// Parameters whose processing value a test sets.
template <class P>
class Settable : public P {
public:
  using P::P;
  // The value is written as both the previous and the current processing value, so a block sees
  // the same value at both ends. Returning *this lets a call be set inline as an argument.
  Settable& Set(double value) {
    this->Previous = value;
    *this->Processing = value;
    return *this;
  }
};

// Writes 0.25 into every processed output channel of the voice.
class VoicePlugin : public TestAudioPlugin {
public:
  // Inputs are ignored. Returning 7 lets tests tell a real run apart from the 0 of a refused call.
  int ProcessVoice(const ZVoiceInfo&, ZVoiceData*, float**, float** outputs, int samples, bool) override {
    for (int c = 0; c < GetProcessingChannels(); ++c)
      for (int i = 0; i < samples; ++i) outputs[c][i] = 0.25f;
    return 7;
  }
};

class AudioPluginVoiceTest : public AudioPluginFixture {
protected:
  AudioPluginVoiceTest() {
    // L rises from 0.5 in steps of 0.01 and R from -0.25 in steps of 0.02, so every sample of both
    // channels differs.
    Plugin.SetUpAt(48000.0);
    for (int i = 0; i < N; ++i) {
      L[i] = 0.5f + i * 0.01f;
      R[i] = -0.25f + i * 0.02f;
    }
  }
  static constexpr int N = 16;
  VoicePlugin Plugin;
  ZVoiceInfo Voice;
  float L[N], R[N], OutL[N] = {}, OutR[N] = {};
  float* In[2] = {L, R};
  float* Out[2] = {OutL, OutR};
};

TEST_F(AudioPluginVoiceTest, ABusyLockGivesZeroAndSilence) {
  // Unlocked, the voice runs, writes 0.25 and returns 7, and the state lock reader count falls
  // back to 0.
  EXPECT_EQ(Plugin.Full_ProcessVoice(Voice, nullptr, In, Out, N, true), 7);
  EXPECT_EQ(OutL[3], 0.25f);
  EXPECT_EQ(Plugin.GetStateLockReaders().load(), 0);
  for (ZSynchronizer* lock : {&Plugin.GetProcessingLock(), &Plugin.GetStateLock()}) {
    // With either lock held, the call returns 0 and zeroes outputs that were prefilled with 3.0.
    // It leaves no reader registered.
    ZBusyLock busy(*lock);
    for (float& x : OutL) x = 3.0f;
    for (float& x : OutR) x = 3.0f;
    EXPECT_EQ(Plugin.Full_ProcessVoice(Voice, nullptr, In, Out, N, true), 0);
    for (int i = 0; i < N; ++i) {
      ASSERT_EQ(OutL[i], 0.0f);
      ASSERT_EQ(OutR[i], 0.0f);
    }
    EXPECT_EQ(Plugin.GetStateLockReaders().load(), 0);
  }
}

TEST_F(AudioPluginVoiceTest, WideningMinusOneGivesTheLouderMidOnBothChannels) {
  Settable<ZParameterDoubleT<ZValueWidening, double>> widening;
  widening.Set(-1.0);
  float* channels[2] = {OutL, OutR};
  for (int i = 0; i < N; ++i) {
    OutL[i] = L[i];
    OutR[i] = R[i];
  }
  // At -1 both outputs become the mid (L + R) / 2, scaled by the same constant.
  Plugin.ProcessVoiceWidening(Voice, widening, channels, N);
  for (int i = 0; i < N; ++i) {
    const float mid = (L[i] + R[i]) * 0.5f;
    EXPECT_NEAR(OutL[i], mid * 1.3031668f, 1e-6) << i;
    EXPECT_NEAR(OutR[i], mid * 1.3031668f, 1e-6) << i;
  }
  // No widening leaves the voice untouched.
  widening.Set(0.0);
  // The buffers still hold the mid from the -1 pass, so the expected value is that result,
  // unchanged.
  Plugin.ProcessVoiceWidening(Voice, widening, channels, N);
  EXPECT_NEAR(OutL[2], (L[2] + R[2]) * 0.5f * 1.3031668f, 1e-6);
}

TEST_F(AudioPluginVoiceTest, GainVolumePanoramaAndDryWetOfABlock) {
  Settable<ZParameterGainT<ZValueGainCO>> gain, law;
  Settable<ZParameterVolumeSqrT<ZValueVolumeSqr>> volume;
  Settable<ZParameterDoubleT<ZValuePanorama, double>> pan;
  Settable<ZParameterDoubleT<ZValuePercents, double>> mix;

  // -6 dB scales by 10^(-6/20) ≈ 0.501187, and 0 dB copies the input.
  Plugin.ProcessVoiceGain(Voice, gain.Set(-6.0), In, Out, N, 1.0f, 2);
  for (int i = 0; i < N; ++i) EXPECT_NEAR(OutL[i], L[i] * 0.501187f, 1e-6) << i;
  Plugin.ProcessVoiceGain(Voice, gain.Set(0.0), In, Out, N, 1.0f, 2);
  EXPECT_EQ(OutR[5], R[5]);

  // With the last flag false, volume 0.5 acts squared as 0.25. With true it acts linearly as 0.5.
  Plugin.ProcessVoiceVolume(Voice, volume.Set(0.5), In, Out, N, false);
  EXPECT_FLOAT_EQ(OutL[4], L[4] * 0.25f);
  Plugin.ProcessVoiceVolume(Voice, volume.Set(0.5), In, Out, N, true);
  EXPECT_FLOAT_EQ(OutL[4], L[4] * 0.5f);

  // At full right pan the left output is silent. The right gets (L + R) times 10^(-3/20) ≈
  // 0.7079458 under the 3 dB law.
  Plugin.ProcessVoicePanorama(Voice, pan.Set(1.0), law.Set(3.0), In, Out, N, false);
  for (int i = 0; i < N; ++i) {
    EXPECT_EQ(OutL[i], 0.0f);
    EXPECT_NEAR(OutR[i], 0.7079458f * (L[i] + R[i]), 1e-6) << i;
  }
  Plugin.ProcessVoiceVolumePanorama(Voice, volume.Set(1.0), pan.Set(0.0), In, Out, N, false);
  EXPECT_EQ(OutL[7], L[7]);

  float dryL[N], dryR[N];
  for (int i = 0; i < N; ++i) {
    dryL[i] = 1.0f;
    dryR[i] = -1.0f;
    OutL[i] = OutR[i] = 0.5f;
  }
  float* dry[2] = {dryL, dryR};
  // At half mix both dry and wet are weighted by sqrt(0.5) ≈ 0.70710677. The full-mix call then
  // leaves the earlier 1.5 * 0.70710677 in place.
  Plugin.ProcessVoiceDryWet(Voice, mix.Set(0.5), dry, Out, N, true);
  EXPECT_NEAR(OutL[0], 0.70710677f * 1.0f + 0.70710677f * 0.5f, 1e-6);
  EXPECT_NEAR(OutR[0], 0.70710677f * -1.0f + 0.70710677f * 0.5f, 1e-6);
  Plugin.ProcessVoiceDryWet(Voice, mix.Set(1.0), dry, Out, N, true);  // fully wet: unchanged
  EXPECT_NEAR(OutL[0], 0.70710677f * 1.5f, 1e-6);
}

}  // namespace

}  // namespace ZAudioPluginVoiceTests

// The factory presets the module carries: written into the user's
// "Factory" folder on first use (and again when that folder is gone), each
// loaded by name and rendered: it sounds, stays within full scale and
// sounds unlike every other one. The VST 2 program name follows the
// loaded preset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "data/ZFile.h"
#include "hosts/vst2/ZAudioPluginVSTAdapter.h"
#include "hosts/vst2/ZVST2Entry.h"
#include "plugin/ZCustomPluginData.h"
#include "product/ZAudioPluginModule.h"
#include "product/ZCustomPlugin.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZRecordingHost.h"
#include "support/ZScopedHome.h"
#include "support/ZSingleThreadedTest.h"
#include "vst2/vst2host.h"

namespace ZFactoryPresetsTests {
namespace {

namespace fs = std::filesystem;

constexpr double RenderRate = 48000.0;
constexpr int RenderBlock = 512;
// Long enough for a half-note echo at the default 120 BPM to come back.
constexpr int RenderBlocks = int(1.6 * RenderRate / RenderBlock);

std::vector<std::string> FactoryFiles(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".preset") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A plucked chord with a noise burst at each pluck: tones, transients and
// silence between them, stereo.
float Input(long long n, int channel) {
  const double t = double(n) / RenderRate;
  const double phase = std::fmod(t, 0.4);
  const double envelope = std::exp(-phase * 9.0);
  double sum = 0.0;
  for (double f : {110.0, 164.8, 220.0, 277.2}) sum += std::sin(2.0 * M_PI * f * (1.0 + 0.002 * channel) * t);
  const unsigned hash = unsigned(n) * 2654435761u;
  const double noise = phase < 0.01 ? (double(hash >> 8) / double(1u << 24) - 0.5) : 0.0;
  return float(0.5 * envelope * (0.25 * sum + noise));
}

class FactoryPresetsTest : public AudioPluginFixture {
protected:
  std::string Folder() const { return Home.Path + "/Documents/Pellwick/Vandrell/Factory"; }
  ZScopedHome Home{"zfactory"};
};

TEST_F(FactoryPresetsTest, WrittenOnFirstUseAndAgainOnlyWhenTheFolderIsGone) {
  ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
  auto plugin = std::make_unique<ZCustomPlugin>(params);
  plugin->InitializePlugin();
  EXPECT_FALSE(fs::exists(Folder()));
  plugin->GetCustomPresetsPath(ZStringT<60>(), 0);
  const std::vector<std::string> names = FactoryFiles(Folder());
  EXPECT_GE(names.size(), 16u);
  // Plain text in the product's preset form: the macro controls by number,
  // the trigger left out.
  std::ifstream in(Folder() + "/" + names.front() + ".preset");
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text.rfind("<?xml", 0), 0u) << text;
  EXPECT_NE(text.find("<preset 1=\""), std::string::npos) << text;
  EXPECT_EQ(text.find(" 12=\""), std::string::npos) << text;
  EXPECT_EQ(text.find("name="), std::string::npos) << text;
  // A preset the user removed stays removed; a removed folder comes back.
  fs::remove(Folder() + "/" + names.front() + ".preset");
  plugin->GetCustomPresetsPath(ZStringT<60>(), 0);
  EXPECT_EQ(FactoryFiles(Folder()).size(), names.size() - 1);
  fs::remove_all(Folder());
  plugin->GetCustomPresetsPath(ZStringT<60>(), 0);
  EXPECT_EQ(FactoryFiles(Folder()), names);
}

TEST_F(FactoryPresetsTest, EachSoundsWithinFullScaleAndUnlikeTheOthers) {
  ZSKIP_SINGLE_THREADED_UNDER_TSAN();
  std::vector<std::string> names;
  std::vector<std::vector<float>> renders;
  for (size_t p = 0;; ++p) {
    ZRecordingHost host;
    ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
    ZCustomPlugin& plugin = host.Open(std::make_unique<ZCustomPlugin>(params), RenderRate, 2, 2);
    plugin.GetCustomPresetsPath(ZStringT<60>(), 0);
    if (names.empty()) names = FactoryFiles(Folder());
    if (p == names.size()) break;
    SCOPED_TRACE(names[p]);
    plugin.GetCustomPresetFolder(ZStringT<60>()) = ZStringT<60>(ZCustomPlugin::FactoryPresetFolder);
    plugin.GetCustomPresetName(ZStringT<60>()) = ZStringT<60>(names[p].c_str());
    ASSERT_NO_THROW(plugin.CustomLoadPreset(ZStringT<60>()));
    const ZBuffer current = plugin.GetCurrentPresetName().GetUTF8(0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(current.GetData()), size_t(current.GetSize())),
              "Factory~" + names[p]);

    ZHostBuffers in(1, 2, RenderBlock), out(1, 2, RenderBlock);
    std::vector<float> render;
    render.reserve(size_t(RenderBlocks * RenderBlock * 2));
    long long n = 0;
    for (int b = 0; b < RenderBlocks; ++b) {
      for (int i = 0; i < RenderBlock; ++i, ++n)
        for (int c = 0; c < 2; ++c) in.Channel(0, c)[i] = Input(n, c);
      host.ProcessBlock(in.Get(), out.Get(), RenderBlock);
      for (int i = 0; i < RenderBlock; ++i)
        for (int c = 0; c < 2; ++c) render.push_back(out.Channel(0, c)[i]);
    }
    double energy = 0.0;
    float peak = 0.0f;
    for (float v : render) {
      ASSERT_TRUE(std::isfinite(v));
      energy += double(v) * v;
      peak = std::max(peak, std::fabs(v));
    }
    const double rms = std::sqrt(energy / double(render.size()));
    EXPECT_GT(20.0 * std::log10(rms), -40.0) << "RMS " << rms;
    EXPECT_LE(peak, 1.0f);
    renders.push_back(std::move(render));
  }
  ASSERT_GE(names.size(), 16u);
  // Unlike: the difference of two renders is at least a tenth of the
  // louder one's level (-20 dB), no pair a near copy of another.
  auto level = [](const std::vector<float>& a, const std::vector<float>* b) {
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
      const double d = double(a[i]) - (b ? double((*b)[i]) : 0.0);
      sum += d * d;
    }
    return std::sqrt(sum / double(a.size()));
  };
  for (size_t a = 0; a < renders.size(); ++a)
    for (size_t b = a + 1; b < renders.size(); ++b) {
      const double louder = std::max(level(renders[a], nullptr), level(renders[b], nullptr));
      EXPECT_GT(level(renders[a], &renders[b]), 0.1 * louder) << names[a] << " and " << names[b];
    }
}

// A VST 2 host has one program (the product declares no more), named after
// the preset loaded in the editor.
TEST_F(FactoryPresetsTest, TheVST2ProgramIsNamedAfterTheLoadedPreset) {
  ZInstallProduct();
  ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
  auto& plugin = static_cast<ZCustomPlugin&>(ZAudioPlugin::CreatePlugin(params));
  Vst2::RecordingHost host;
  Vst2::ZAudioPluginVSTAdapter* adapter = nullptr;
  {
    Vst2::RecordingHost::CreationScope scope(host);
    adapter = new Vst2::ZAudioPluginVSTAdapter(&Vst2::RecordingHost::Callback, plugin, ZVST2UniqueID);
  }
  host.Attach(adapter->getAeffect());
  char name[Vst2::kVstMaxProgNameLen + 1] = {};
  host.Dispatch(Vst2::effGetProgramName, 0, 0, name);
  EXPECT_STREQ(name, "INIT");
  plugin.GetCustomPresetsPath(ZStringT<60>(), 0);
  plugin.GetCustomPresetFolder(ZStringT<60>()) = ZStringT<60>(ZCustomPlugin::FactoryPresetFolder);
  plugin.GetCustomPresetName(ZStringT<60>()) = ZStringT<60>("Spectral Freeze");
  plugin.CustomLoadPreset(ZStringT<60>());
  host.Dispatch(Vst2::effGetProgramName, 0, 0, name);
  EXPECT_STREQ(name, "Spectral Freeze");
  EXPECT_EQ(host.Effect()->numPrograms, 1);
  host.Close();
}

}  // namespace
}  // namespace ZFactoryPresetsTests

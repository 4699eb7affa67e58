// The product's render of a generated chord with the demo state at 1x and 2x
// against the committed reference (tools/demo/demo_reference.inc, written by
// vandrell-demo --reference): per block of 512 samples each channel's RMS
// and peak. The other render tests compare two paths through the same code;
// this one fails when what both compute changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../tools/demo/ZDemoReference.h"
#include "product/ZAudioPluginModule.h"

namespace {

constexpr double Reference[ZDemoReference::Factors][ZDemoReference::Blocks * ZDemoReference::PerBlock] = {
#include "../../tools/demo/demo_reference.inc"
};

// Kernel builds (portable, AVX2, AVX-512), compilers and optimisation move
// a sample of this render by a few 1e-7; a level or a peak moves by no more
// than the largest sample difference. A change of 0.1 % in what the product
// computes (-60 dB against the signal) moves the loud blocks' values by
// 1e-4 and more.
constexpr double Tolerance = 2e-5;

TEST(ZDemoReference, TheDemoStateRendersTheCommittedLevelsAt1xAnd2x) {
  ZInstallProduct();
  std::ifstream file(std::string(VANDRELL_SOURCE_DIR) + "/tools/demo/demo_state.xml", std::ios::binary);
  ASSERT_TRUE(file);
  const std::string state((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  for (int f = 0; f < ZDemoReference::Factors; ++f) {
    const std::vector<double> got = ZDemoReference::Render(state, f);
    ASSERT_EQ(got.size(), size_t(ZDemoReference::Blocks * ZDemoReference::PerBlock)) << "the demo state did not load";
    double largest = 0, loudest = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      ASSERT_TRUE(std::isfinite(got[i])) << "factor " << f << " value " << i;
      largest = std::max(largest, std::fabs(got[i] - Reference[f][i]));
      loudest = std::max(loudest, Reference[f][i]);
      EXPECT_NEAR(got[i], Reference[f][i], Tolerance)
          << (f == 0 ? "1x" : "2x") << " block " << i / ZDemoReference::PerBlock << (i % 4 < 2 ? " left" : " right")
          << (i % 2 ? " peak" : " RMS");
    }
    std::printf("%s: largest difference from the reference %.3g (loudest value %.3g)\n", f == 0 ? "1x" : "2x",
                largest, loudest);
    EXPECT_GT(loudest, 0.1) << "the delay's repeats are heard";
  }
}

}  // namespace

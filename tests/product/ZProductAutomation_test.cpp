// The product's host automation in each format, driven through the
// format's own calls over the demo state: a switch ("Delay Enable"), a
// fader and the macro controls whose targets glide, set by the host, land
// on their sample, so that a render is the same bit for bit at every host
// block size (odd ones too) and in every format that carries the same
// points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "aax/aaxhost.h"
#include "audiotoolbox/AudioToolbox.h"
#include "hosts/aax/ZAAXEntry.h"
#include "hosts/aax/ZAudioPluginAAXAdapter.h"
#include "hosts/au/ZAUEntry.h"
#include "hosts/au/ZAudioPluginAUAdapter.h"
#include "hosts/vst2/ZAudioPluginVSTAdapter.h"
#include "hosts/vst2/ZVST2Entry.h"
#include "hosts/vst3/ZAudioPluginVST3Adapter.h"
#include "plugin/ZAudioPlugin.h"
#include "product/ZAudioPluginModule.h"
#include "product/ZProductAutomationHosts.h"
#include "support/ZSingleThreadedTest.h"
#include "vst2/vst2host.h"
#include "vst3/vst3host.h"

namespace ZProductAutomationTests {
namespace {

using namespace ZProductAutomationHosts;

constexpr int Length = 6 * 8192;
constexpr int BlockSizes[] = {32, 64, 256, 1024, 4096, 8192};

// The switch turns the echo off and on again, the fader steps; values a
// float holds exactly, as VST 2 carries a float. Shared: on the boundaries
// every block size shares (VST 2 and AAX give no offset). Anywhere: on
// samples no block size starts a block at.
const Point Shared[] = {{0, Switch, 1.0},     {0, Fader, 0.5},       {8192, Switch, 0.0},  {16384, Fader, 0.125},
                        {24576, Switch, 1.0}, {32768, Fader, 0.875}, {40960, Switch, 0.0}};
const Point Anywhere[] = {{0, Switch, 1.0},     {0, Fader, 0.5},       {3001, Switch, 0.0},  {7777, Fader, 0.125},
                          {11111, Switch, 1.0}, {19001, Fader, 0.875}, {20013, Fader, 0.25}, {30007, Switch, 0.0},
                          {38009, Fader, 1.0},  {45001, Switch, 1.0}};

std::vector<Point> Points(const Point* begin, const Point* end) { return std::vector<Point>(begin, end); }

// Where two renders first differ (-1: equal to the bit), and how much.
struct Difference {
  long First = -1;
  double Largest = 0.0;
};
Difference Compare(const std::vector<float>& a, const std::vector<float>& b) {
  Difference d;
  if (a.size() != b.size()) return {0, INFINITY};
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::memcmp(&a[i], &b[i], sizeof(float)) == 0) continue;
    if (d.First < 0) d.First = long(i / 2);
    d.Largest = std::max(d.Largest, double(std::fabs(a[i] - b[i])));
  }
  return d;
}

// Equal to the bit (no tolerance given): the modules' glides run by their
// own sample count, so where the host's blocks cut them changes nothing.
::testing::AssertionResult Alike(const std::vector<float>& a, const std::vector<float>& b, double tolerance = 0) {
  const Difference d = Compare(a, b);
  if (d.First < 0 || d.Largest <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "first differs at sample " << d.First << ", by up to " << d.Largest;
}

// The renders of one format at every block size, the first as the others'
// reference.
std::vector<float> RenderAtEveryBlockSize(Format format, const std::vector<Point>& points, double tolerance = 0,
                                          long length = Length) {
  SCOPED_TRACE(FormatName(format));
  const std::vector<float> reference = Render(format, BlockSizes[0], points, length);
  for (size_t i = 1; i < std::size(BlockSizes); ++i) {
    SCOPED_TRACE(::testing::Message() << "block " << BlockSizes[i]);
    EXPECT_TRUE(Alike(Render(format, BlockSizes[i], points, length), reference, tolerance));
  }
  return reference;
}

TEST(ZProductAutomation, PointsOnSharedBoundariesRenderAlikeAtEveryBlockSizeAndInEveryFormat) {
  const std::vector<Point> points = Points(std::begin(Shared), std::end(Shared));
  const std::vector<float> vst2 = RenderAtEveryBlockSize(Format::VST2, points);
  // The automation is heard: without it the render differs.
  const std::vector<Point> none(points.begin(), points.begin() + 2);
  EXPECT_GE(Compare(Render(Format::VST2, 1024, none, Length), vst2).Largest, 1e-2);
  for (Format format : {Format::VST3, Format::AU, Format::AAX}) {
    SCOPED_TRACE(FormatName(format));
    EXPECT_TRUE(Alike(RenderAtEveryBlockSize(format, points), vst2));
  }
}

// Macro controls whose targets glide, each stepped inside blocks: "Mix"
// (the ratio module's blend of dry and wet), "HYPE" (banks over the
// modulation's depth and the formant shifts), "In" and "Out" (the gains).
// Every block size and a pattern of odd blocks give the same bits, and both
// formats that carry offsets agree.
TEST(ZProductAutomation, MacroControlsRenderAlikeAtEveryBlockSizeAndInOddBlocks) {
  struct Macro {
    const char* Name;
    // The demo state's value first (VST 3's line starts from it, so the
    // points are steps), then the points' values.
    double Values[5];
  };
  const Macro macros[] = {{"Mix (Fire)", {1.0, 0.25, 1.0, 0.0, 0.625}},
                          {"HYPE (Fire)", {0.6, 0.125, 0.875, 0.375, 1.0}},
                          {"In", {0.5, 0.75, 0.25, 0.625, 0.5}},
                          {"Out", {0.5, 0.25, 0.75, 0.5, 0.375}}};
  constexpr long At[] = {0, 3001, 7777, 19001, 30007}, Short = 4 * 8192;
  const std::vector<int> odd = {1, 7, 333, 1000};
  for (const Macro& m : macros) {
    SCOPED_TRACE(m.Name);
    std::vector<Point> points;
    for (int i = 0; i < 5; ++i) points.push_back({At[i], m.Name, m.Values[i]});
    std::vector<float> first;
    for (Format format : {Format::VST3, Format::AU}) {
      SCOPED_TRACE(FormatName(format));
      ASSERT_GE(HostIndex(Open(format, 32)->Plugin(), m.Name), 0);
      const std::vector<float> reference = RenderAtEveryBlockSize(format, points, 0, Short);
      EXPECT_TRUE(Alike(Render(format, odd, points, Short), reference)) << "odd blocks";
      if (first.empty()) {
        first = reference;
        // The points are heard.
        EXPECT_GE(Compare(Render(format, 1024, {points[0]}, Short), reference).Largest, 1e-3);
      } else {
        EXPECT_TRUE(Alike(reference, first));
      }
    }
  }
}

// Formats that carry a sample offset: a point anywhere in a block takes
// effect on its sample.
TEST(ZProductAutomation, PointsAnywhereLandOnTheirSampleAtEveryBlockSize) {
  const std::vector<Point> points = Points(std::begin(Anywhere), std::end(Anywhere));
  const std::vector<float> vst3 = RenderAtEveryBlockSize(Format::VST3, points);
  EXPECT_TRUE(Alike(RenderAtEveryBlockSize(Format::AU, points), vst3));
}

// The switch alone, inside a block of each size: the render departs from
// one without it where the point's sample gives (the echo's modules act on
// their own frames), never before the point and never by where the host's
// blocks begin.
TEST(ZProductAutomation, ASwitchActsByItsSampleNotByTheHostsBlocks) {
  constexpr long At = 3001, Short = 8192;
  const std::vector<Point> none = {{0, Switch, 1.0}, {0, Fader, 0.5}};
  std::vector<Point> one = none;
  one.push_back({At, Switch, 0.0});
  for (Format format : {Format::VST3, Format::AU}) {
    SCOPED_TRACE(FormatName(format));
    long departs = -1;
    for (int block : BlockSizes) {
      SCOPED_TRACE(::testing::Message() << "block " << block);
      const Difference d = Compare(Render(format, block, one, Short), Render(format, block, none, Short));
      EXPECT_GE(d.First, At);
      if (departs < 0) departs = d.First;
      EXPECT_EQ(d.First, departs);
    }
  }
}

// Host points sent from the thread that processes while the host's main
// thread saves the state every millisecond and loads it back every other:
// none is lost. Each reads back within two blocks once no save or load
// runs (a call that holds the plug-in busy keeps the value for the block
// after it); one that a load begun after it replaces (the load is newer) is
// not counted. Send suppression, which a save raises, dropped such points
// before.
TEST(ZProductAutomation, PointsDuringSavesAndLoadsAreNeverLost) {
#ifdef ZTEST_UNDER_TSAN
  // Its saves and loads take so long there that the plug-in is hardly ever
  // free for two blocks: minutes for a few points. The sanitizer pass runs
  // it; the four-format host tests give ThreadSanitizer saves and reads.
  GTEST_SKIP() << "too slow under ThreadSanitizer";
#endif
  // Points until this many were checked (a newer load passes over the
  // rest) and one of them was sent during a call, at most the second count.
  constexpr int Wanted = 30, MostPoints = 4000, Block = 256;
  for (Format format : Formats) {
    SCOPED_TRACE(FormatName(format));
    std::unique_ptr<Host> host = Open(format, Block);
    const int index = HostIndex(host->Plugin(), Fader);
    ASSERT_GE(index, 0);
    std::atomic<bool> done{false};
    // Loads begun, calls (saves and loads) under way, and points checked.
    std::atomic<int> loads{0}, running{0}, checks{0};
    // A point waits for a call: the calls then follow each other at once.
    std::atomic<bool> wanted{false};
    std::thread main([&] {
      for (int k = 0; !done.load(std::memory_order_acquire); ++k) {
        running.fetch_add(1, std::memory_order_acq_rel);
        host->Save();
        running.fetch_sub(1, std::memory_order_acq_rel);
        if (k % 2) {
          const int seen = checks.load(std::memory_order_acquire);
          loads.fetch_add(1, std::memory_order_acq_rel);
          running.fetch_add(1, std::memory_order_acq_rel);
          host->Load();
          running.fetch_sub(1, std::memory_order_acq_rel);
          // The next load waits for a point checked after this one (saves
          // go on meanwhile): loads back to back would pass over every
          // point where blocks are slow (a sanitizer's build).
          for (int w = 0; w < 2000 && checks.load(std::memory_order_acquire) == seen &&
                          !done.load(std::memory_order_acquire);
               ++w) {
            running.fetch_add(1, std::memory_order_acq_rel);
            host->Save();
            running.fetch_sub(1, std::memory_order_acq_rel);
            if (!wanted.load(std::memory_order_acquire)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }
        if (!wanted.load(std::memory_order_acquire)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    long sample = 0;
    auto run = [&] {
      for (int c = 0; c < 2; ++c)
        for (int k = 0; k < Block; ++k) host->In[c][size_t(k)] = InputSample(c, sample + k);
      host->Run(Block);
      sample += Block;
    };
    int checked = 0, held = 0;
    std::vector<std::string> lost;
    int sent = 0;
    for (int i = 0; i < MostPoints && (checked < Wanted || held == 0); ++i, ++sent) {
      // Values a float holds, each apart from the one before.
      const double value = double(i % 31 + 1) / 32.0;
      // Every fourth point waits for a call to be under way (a bounded
      // wait in short sleeps, while the calls follow each other at once, so
      // that a wake-up lands inside one on one processor too): else the two
      // may never meet.
      if (i % 4 == 0) {
        wanted.store(true, std::memory_order_release);
        for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
             running.load(std::memory_order_acquire) == 0 && std::chrono::steady_clock::now() < until;)
          std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
      const int before = loads.load(std::memory_order_acquire);
      const bool busy = running.load(std::memory_order_acquire) > 0;
      host->Automate(index, 0, value);
      wanted.store(false, std::memory_order_release);
      // Two blocks that begin with no call under way.
      for (int b = 0, free = 0; b < 100000 && free < 2; ++b) {
        const bool idle = running.load(std::memory_order_acquire) == 0;
        run();
        free += idle;
      }
      const double read = host->Value(index);
      if (loads.load(std::memory_order_acquire) != before) continue;  // a newer load
      ++checked;
      checks.fetch_add(1, std::memory_order_acq_rel);
      held += busy;
      if (read != value) lost.push_back(std::to_string(i) + ": " + std::to_string(read) + " for " + std::to_string(value));
    }
    done.store(true, std::memory_order_release);
    main.join();
    EXPECT_TRUE(lost.empty()) << lost.size() << " of " << checked << " lost, first " << lost.front();
    // Enough points came through, some of them while a call held the
    // plug-in (points go on until one did: on a loaded machine the calls
    // may keep missing them), for the count to mean something.
    EXPECT_GE(checked, Wanted) << "of " << sent << " sent";
    EXPECT_GT(held, 0);
  }
}

// VST 3's flush: a process of 0 samples (what hosts send while stopped)
// applies its parameter changes. A bypass set so reads back 1 at once, a
// value too, and both are in force from the next block: the render is the
// one of the same points given with that block.
TEST(ZProductAutomation, VST3FlushAppliesTheChangesForTheNextBlock) {
  using namespace Steinberg::Vst;
  auto render = [](bool flush) {
    VST3Host host(512);
    const int fader = HostIndex(host.Plugin(), Fader);
    std::vector<float> out;
    for (int i = 0; i < 40; ++i) {
      if (i == 4) {
        host.Changes.AddPoint(ZAudioPluginVST3Adapter::BypassID, 0, 1.0);
        host.Changes.AddPoint(ParamID(fader), 0, 0.25);
        if (flush) {
          EXPECT_EQ(host.Adapter->getParamNormalized(ZAudioPluginVST3Adapter::BypassID), 0.0);
          host.Run(0);
          EXPECT_EQ(host.Adapter->getParamNormalized(ZAudioPluginVST3Adapter::BypassID), 1.0);
          EXPECT_EQ(host.Adapter->getParamNormalized(ParamID(fader)), 0.25);
          EXPECT_EQ(host.Value(fader), 0.25);
        }
      }
      for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 512; ++k) host.In[c][size_t(k)] = InputSample(c, i * 512 + k);
      host.Run(512);
      for (int k = 0; k < 512; ++k) out.push_back(host.Out[0][size_t(k)]);
    }
    EXPECT_EQ(host.Adapter->getParamNormalized(ZAudioPluginVST3Adapter::BypassID), 1.0);
    return out;
  };
  const std::vector<float> flushed = render(true), given = render(false);
  ASSERT_EQ(flushed.size(), given.size());
  EXPECT_EQ(std::memcmp(flushed.data(), given.data(), flushed.size() * sizeof(float)), 0);
}

}  // namespace
}  // namespace ZProductAutomationTests

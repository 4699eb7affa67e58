// The oscillator's document form, damaged documents, and the audio thread's
// side of rendering.
#include <gtest/gtest.h>
#include <FLAC/stream_encoder.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "audiofiles/ZAudioBuffer.h"
#include "core/ZNoWaitScope.h"
#include "data/ZMemoryStream.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "dsp/ZOscillator.h"
#include "support/ZAllocationCount.h"
#include "support/ZStreamTest.h"

namespace ZOscillatorStoreTests {
namespace {

constexpr int N = ZOscillator::TableSize;

void Save(ZOscillator& o, ZXmlItem& item) {
  ZXmlStore store(item, ZXmlStore::Saving);
  o.Store(store);
}
void Load(ZOscillator& o, ZXmlItem& item) {
  ZXmlStore store(item, 0);
  o.Store(store);
}

std::vector<std::string> AttributeNames(ZXmlItem& item) {
  std::vector<std::string> names;
  for (const ZAttribute* a = item.GetAttributes().GetFirst(); a; a = a->GetNext())
    names.push_back(Narrow(a->Name.GetString()));
  return names;
}

bool Finite(const ZOscillator& o) {
  for (int i = -1; i < N + 2; ++i)
    if (!std::isfinite(o.Interpolator.Table[i])) return false;
  return true;
}

TEST(ZOscillatorStore, DefaultsLeaveOnlyTheStepMark) {
  ZOscillator o;
  ZXmlItem item(ZStringT<60>("Oscillator"));
  Save(o, item);
  EXPECT_EQ(AttributeNames(item), std::vector<std::string>{"STEPPRESET"});
  EXPECT_EQ(item.GetExistingAttribute(ZStringAndHashT<24>("STEPPRESET")).GetInt32(), 0);
  EXPECT_TRUE(item.GetChildren().IsEmpty());

  ZOscillator h;
  h.Mode = ZOscillatorMode::Harmonics;
  ZXmlItem harmonics(ZStringT<60>("Oscillator"));
  Save(h, harmonics);
  EXPECT_EQ(Narrow(harmonics.GetExistingAttribute(ZStringAndHashT<24>("Mode")).GetString()), "Harmonics");
  ZXmlItem* sub = harmonics.GetExistingSubItem(ZStringT<60>("Harmonics"));
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->GetExistingAttribute(ZStringAndHashT<24>("Count")).GetInt32(), 32);
  for (const char* name : {"Magnitudes", "Phases"}) {
    float values[32];
    ZXmlItem* array = sub->GetExistingSubItem(ZStringT<60>(name));
    ASSERT_NE(array, nullptr) << name;
    EXPECT_EQ(array->GetValue(values, int(sizeof values), 1, 0), 128) << name;
  }
  const std::vector<std::string> expected = {"Count", "Harmonicity", "Slope", "Fullness", "FundamentalMinimum",
                                             "SampleRatio", "Seed", "SamplePosition", "SampleFilePath"};
  EXPECT_EQ(AttributeNames(*sub), expected);
}

TEST(ZOscillatorStore, RoundTripOfBothForms) {
  ZOscillator a;
  ZOscillator::ParameterSetNormal& s = a.EditedNormal;
  s.Value = 7.25;
  s.Smoothness = 0.1;
  s.Phase = -0.3;
  s.Harmonic[2] = 0.4;
  s.HarmonicPhase[2] = 0.7;
  s.Item[3] = 0.5;
  a.Normal.StepItemCount = 5;
  a.Normal.Types[1] = 12;
  a.Normal.TransformEnable = true;
  a.Normalize = false;
  ZXmlItem item(ZStringT<60>("Oscillator"));
  Save(a, item);
  ZOscillator b;
  Load(b, item);
  EXPECT_EQ(b.EditedNormal.Value, 7.25);
  EXPECT_EQ(b.ProcessingNormal.Smoothness, 0.1);
  EXPECT_EQ(b.EditedNormal.Phase, -0.3);
  EXPECT_EQ(b.EditedNormal.Harmonic[2], 0.4);
  EXPECT_EQ(b.EditedNormal.HarmonicPhase[2], 0.7);
  EXPECT_EQ(b.EditedNormal.Item[3], 0.5);
  EXPECT_EQ(b.Normal.StepItemCount, 5);
  EXPECT_EQ(b.Normal.Types[1], 12);
  EXPECT_TRUE(b.Normal.TransformEnable);
  EXPECT_FALSE(b.Normalize);
  a.InitializeByEdited();
  a.Initialize();
  for (int i = 0; i < N; ++i) ASSERT_EQ(b.Interpolator.Table[i], a.Interpolator.Table[i]) << i;

  ZOscillator h;
  h.Mode = ZOscillatorMode::Harmonics;
  h.Count = 40;
  h.EditedHarmonics.Magnitudes[39] = 0.3f;
  h.EditedHarmonics.Phases[2] = 0.6f;
  h.EditedHarmonics.Noise = 0.2;
  h.DetectionMode = ZOscillator::ZHarmonicDetectionMode::Quick;
  ZXmlItem hi(ZStringT<60>("Oscillator"));
  Save(h, hi);
  ZOscillator g;
  g.EditedNormal.Value = 3;
  Load(g, hi);
  EXPECT_EQ(g.Mode, ZOscillatorMode::Harmonics);
  EXPECT_EQ(g.Count, 40);
  EXPECT_EQ(g.ProcessingHarmonics.Magnitudes[39], 0.3f);
  EXPECT_EQ(g.EditedHarmonics.Phases[2], 0.6f);
  EXPECT_EQ(g.EditedHarmonics.Noise, 0.2);
  EXPECT_EQ(g.Seed, h.Seed);
  EXPECT_EQ(g.DetectionMode, ZOscillator::ZHarmonicDetectionMode::Quick);
  // The other form's settings stay.
  EXPECT_EQ(g.EditedNormal.Value, 3.0);
}

TEST(ZOscillatorStore, LoadedValuesAndTheirLimits) {
  struct Case {
    const char* what;
    void (*prepare)(ZXmlItem&);
    void (*check)(ZOscillator&);
  };
  const Case cases[] = {
      {"Smoothness above",
       [](ZXmlItem& i) { i.SetAttribute(ZStringAndHashT<24>("Smoothness"), ZVariant(1.5)); },
       [](ZOscillator& o) { EXPECT_EQ(o.EditedNormal.Smoothness, 1.0); }},
      {"Smoothness below",
       [](ZXmlItem& i) { i.SetAttribute(ZStringAndHashT<24>("Smoothness"), ZVariant(-0.2)); },
       [](ZOscillator& o) { EXPECT_EQ(o.EditedNormal.Smoothness, 0.0); }},
      {"Types as text",
       [](ZXmlItem& i) {
         ZXmlItem& step = i.GetSubItem(ZStringT<60>("Step"));
         step.SetAttribute(ZStringAndHashT<24>("Types0"), ZVariant(ZStringT<60>("7x")));
         step.SetAttribute(ZStringAndHashT<24>("Types1"), ZVariant(ZStringT<60>("x")));
       },
       [](ZOscillator& o) {
         EXPECT_EQ(o.Normal.Types[0], 7);
         EXPECT_EQ(o.Normal.Types[1], 0);
       }},
      {"STEPPRESET wins over items",
       [](ZXmlItem& i) {
         i.SetAttribute(ZStringAndHashT<24>("STEPPRESET"), ZVariant(0));
         i.GetSubItem(ZStringT<60>("Step")).SetAttribute(ZStringAndHashT<24>("Item3"), ZVariant(0.5));
       },
       [](ZOscillator& o) { EXPECT_EQ(o.EditedNormal.Item[3], -1.0); }},
      {"older harmonic elements",
       [](ZXmlItem& i) {
         i.SetAttribute(ZStringAndHashT<24>("Mode"), ZVariant(ZStringT<60>("harmonics")));
         i.GetSubItem(ZStringT<60>("Harmonics")).SetAttribute(ZStringAndHashT<24>("X0"), ZVariant(0.5));
       },
       [](ZOscillator& o) {
         EXPECT_EQ(o.Mode, ZOscillatorMode::Harmonics);
         EXPECT_EQ(o.EditedHarmonics.Magnitudes[0], 0.5f);
         EXPECT_EQ(o.EditedHarmonics.Magnitudes[1], 0.0f);
       }},
      {"unknown mode and detection mode",
       [](ZXmlItem& i) {
         i.SetAttribute(ZStringAndHashT<24>("Mode"), ZVariant(ZStringT<60>("Spectral")));
         i.GetSubItem(ZStringT<60>("Harmonics"))
             .SetAttribute(ZStringAndHashT<24>("DetectionMode"), ZVariant(ZStringT<60>("Fast")));
       },
       [](ZOscillator& o) { EXPECT_EQ(o.Mode, ZOscillatorMode::Normal); }},
      {"damaged magnitudes",
       [](ZXmlItem& i) {
         i.SetAttribute(ZStringAndHashT<24>("Mode"), ZVariant(ZStringT<60>("Harmonics")));
         ZXmlItem& h = i.GetSubItem(ZStringT<60>("Harmonics"));
         h.SetAttribute(ZStringAndHashT<24>("Count"), ZVariant(1000));
         // A number where a buffer belongs.
         h.GetSubItem(ZStringT<60>("Magnitudes")).Value = ZVariant(5.0);
         const float nan[2] = {std::numeric_limits<float>::quiet_NaN(), 1.0f};
         h.GetSubItem(ZStringT<60>("Phases")).SetValue(nan, sizeof nan, 1);
       },
       [](ZOscillator& o) {
         EXPECT_EQ(o.Count, 256);
         EXPECT_EQ(o.EditedHarmonics.Magnitudes[0], 0.0f);
         EXPECT_EQ(o.EditedHarmonics.Phases[0], 0.0f);
         EXPECT_EQ(o.EditedHarmonics.Phases[1], 1.0f);
       }},
      {"ranges the renderer relies on",
       [](ZXmlItem& i) {
         i.SetAttribute(ZStringAndHashT<24>("value"), ZVariant(std::nan("")));
         ZXmlItem& step = i.GetSubItem(ZStringT<60>("Step"));
         step.SetAttribute(ZStringAndHashT<24>("StepItemCount"), ZVariant(0));
         step.SetAttribute(ZStringAndHashT<24>("StepDepth"), ZVariant(0.5));
         step.SetAttribute(ZStringAndHashT<24>("Types3"), ZVariant(99));
         ZXmlItem& op = i.GetSubItem(ZStringT<60>("Operations"));
         op.SetAttribute(ZStringAndHashT<24>("Halve"), ZVariant(2.0));
         op.SetAttribute(ZStringAndHashT<24>("Skew"), ZVariant(3.0));
         op.SetAttribute(ZStringAndHashT<24>("Phase"), ZVariant(-7.0));
         op.SetAttribute(ZStringAndHashT<24>("Harmonic2"), ZVariant(0.5));
         op.SetAttribute(ZStringAndHashT<24>("HarmonicPhase2"), ZVariant(-0.4));
       },
       [](ZOscillator& o) {
         EXPECT_EQ(o.EditedNormal.Value, 5.0);
         EXPECT_EQ(o.Normal.StepItemCount, 1);
         EXPECT_EQ(o.Normal.Types[3], 0);
         EXPECT_EQ(o.EditedNormal.Halve, 1.0);
         EXPECT_EQ(o.EditedNormal.Skew, 1.0);
         EXPECT_EQ(o.EditedNormal.Phase, -1.0);
         EXPECT_EQ(o.EditedNormal.HarmonicPhase[0], 0.0);
         EXPECT_TRUE(Finite(o));
       }},
      {"gains inside the ranges of their editors",
       [](ZXmlItem& i) {
         ZXmlItem& op = i.GetSubItem(ZStringT<60>("Operations"));
         op.SetAttribute(ZStringAndHashT<24>("PostScale"), ZVariant(1e300));
         op.SetAttribute(ZStringAndHashT<24>("PostAdd"), ZVariant(-4.0));
         op.SetAttribute(ZStringAndHashT<24>("Fundamental"), ZVariant(9.0));
         op.SetAttribute(ZStringAndHashT<24>("Harmonic3"), ZVariant(-2.5));
         op.SetAttribute(ZStringAndHashT<24>("Harmonic8"), ZVariant(0.25));
       },
       [](ZOscillator& o) {
         EXPECT_EQ(o.EditedNormal.PostScale, 10.0);
         EXPECT_EQ(o.EditedNormal.PostAdd, -1.0);
         EXPECT_EQ(o.Normal.Fundamental, 1.0);
         EXPECT_EQ(o.EditedNormal.Harmonic[1], -1.0);
         EXPECT_EQ(o.EditedNormal.Harmonic[6], 0.25);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZXmlItem item(ZStringT<60>("Oscillator"));
    c.prepare(item);
    ZOscillator o;
    Load(o, item);
    c.check(o);
  }
}

TEST(ZOscillatorStore, DefaultsAfterLoadingFollowTheAudioRateFlag) {
  ZOscillator o;
  o.HFO = true;
  ZXmlItem item(ZStringT<60>("Oscillator"));
  Load(o, item);
  EXPECT_FALSE(o.InterpolateShapeChanges);
  EXPECT_TRUE(o.Normalize);
  Save(o, item);
  EXPECT_FALSE(item.HasAttribute(ZStringAndHashT<24>("InterpolateShapeChanges")));
}

TEST(ZOscillatorStore, CustomSampleThroughFLAC) {
  ZOscillator a;
  ZAudioBuffer b;
  b.Create(1, 48000, N, 0);
  for (int i = 0; i < N; ++i) b.GetChannel(0)[i] = float(0.9 * std::sin(6.283185307179586 * 3 * i / N));
  a.LoadCustomSample(b);
  a.EditedNormal.CustomSampleDepth = 0.75;
  ZXmlItem item(ZStringT<60>("Oscillator"));
  Save(a, item);
  ZXmlItem* sample = item.GetExistingSubItem(ZStringT<60>("CustomSample"));
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(sample->GetExistingAttribute(ZStringAndHashT<24>("flac")).GetInt8(), 1);

  ZOscillator c;
  Load(c, item);
  EXPECT_TRUE(c.Normal.CustomSampleAvailable);
  EXPECT_EQ(c.EditedNormal.CustomSampleDepth, 0.75);
  // 24-bit steps, written with the scale 8388605 and read back over 2^23.
  for (int i = 0; i < N; ++i) ASSERT_NEAR(c.Normal.CustomSample[i], a.Normal.CustomSample[i], 5.0 / 8388608) << i;

  // The older raw form: a short value stops the load.
  ZXmlItem raw(ZStringT<60>("Oscillator"));
  const float few[10] = {};
  raw.GetSubItem(ZStringT<60>("CustomSample")).SetValue(few, sizeof few, 0);
  ZOscillator d;
  EXPECT_EQ(CatchZ([&] { Load(d, raw); }).Message, "Value doesn't have correct format.");

  // Undecodable FLAC data stops the load with the reader's message.
  ZXmlItem damaged(ZStringT<60>("Oscillator"));
  ZXmlItem& bad = damaged.GetSubItem(ZStringT<60>("CustomSample"));
  bad.SetValue(few, sizeof few, 0);
  bad.SetAttribute(ZStringAndHashT<24>("flac"), ZVariant(char(1)));
  EXPECT_EQ(CatchZ([&] { Load(d, damaged); }).Message, "Could not load FLAC file.");
}

// A FLAC stream of count silent frames, written in the largest blocks.
void WriteSilence(ZMemoryStream& out, long long count) {
  FLAC__StreamEncoder* e = FLAC__stream_encoder_new();
  FLAC__stream_encoder_set_channels(e, 1);
  FLAC__stream_encoder_set_bits_per_sample(e, 16);
  FLAC__stream_encoder_set_sample_rate(e, 48000);
  FLAC__stream_encoder_set_compression_level(e, 0);
  FLAC__stream_encoder_set_streamable_subset(e, false);
  FLAC__stream_encoder_set_blocksize(e, 65535);
  FLAC__stream_encoder_set_total_samples_estimate(e, FLAC__uint64(count));
  auto write = [](const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes, uint32_t, uint32_t,
                  void* data) {
    static_cast<ZMemoryStream*>(data)->Write(buffer, int64(bytes));
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
  };
  ASSERT_EQ(FLAC__stream_encoder_init_stream(e, write, nullptr, nullptr, nullptr, &out),
            FLAC__STREAM_ENCODER_INIT_STATUS_OK);
  std::vector<FLAC__int32> zeros(65535, 0);
  const FLAC__int32* channels[1] = {zeros.data()};
  for (long long done = 0; done < count;) {
    const long long n = std::min<long long>(65535, count - done);
    ASSERT_TRUE(FLAC__stream_encoder_process(e, channels, uint32_t(n)));
    done += n;
  }
  FLAC__stream_encoder_finish(e);
  FLAC__stream_encoder_delete(e);
}

long MaxResidentKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(ZOscillatorStore, AHugeSilentFLACSampleLoadsAsSilenceInBoundedMemory) {
  ZMemoryStream flac;
  WriteSilence(flac, 100000000);
  ZXmlItem item(ZStringT<60>("Oscillator"));
  ZXmlItem& sample = item.GetSubItem(ZStringT<60>("CustomSample"));
  sample.SetValue(flac.GetData(), flac.GetSize(), 0);
  sample.SetAttribute(ZStringAndHashT<24>("flac"), ZVariant(char(1)));
  ZOscillator o;
  std::fill(std::begin(o.Normal.CustomSample), std::end(o.Normal.CustomSample), 0.5f);
  const long before = MaxResidentKilobytes();
  Load(o, item);
  EXPECT_LT(MaxResidentKilobytes() - before, 64 * 1024);
  EXPECT_TRUE(o.Normal.CustomSampleAvailable);
  for (float v : o.Normal.CustomSample) ASSERT_EQ(v, 0.0f);
}

// --- The audio thread's side ----------------------------------------------------------

struct Counter : ZEventTarget {
  void OnRendered(ZOnNotifyParams&) { ++Count; }
  int Count = 0;
};

TEST(ZOscillatorRealTime, RendersAndBuildsWithoutAllocatingOrWaiting) {
  ZOscillator o;
  o.ActivateBandLimited();
  o.HFO = true;
  Counter counter;
  o.OnRendered.Add(&counter, &Counter::OnRendered);
  long long allocations = -1, waits = -1;
  int built = 0;
  std::thread audio([&] {
    ZNoWaitScope scope;
    o.Initialize();  // warms the event queue's record
    const long long allocationsBefore = ZTestThreadAllocations();
    const long long waitsBefore = ZLockWaitCount();
    for (int mode : {ZOscillatorMode::Normal, ZOscillatorMode::Harmonics}) {
      o.Mode = mode;
      for (int step = 0; step <= 10; ++step) {
        o.ProcessingNormal.Value = step * 1.5;
        o.ProcessingNormal.Smoothness = step / 10.0;
        o.ProcessingNormal.Skew = 0.1 * step - 0.5;
        o.ProcessingHarmonics.Magnitudes[step] = 0.5f;
        o.GeneratorPending = step % 2 == 1;
        o.Initialize();
        for (int k = 0; k < ZOscillator::BandLimitedCount; ++k) built += o.GetBandLimited(k) != nullptr;
      }
    }
    allocations = ZTestThreadAllocations() - allocationsBefore;
    waits = ZLockWaitCount() - waitsBefore;
  });
  audio.join();
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(waits, 0);
  EXPECT_EQ(built, 2 * 11 * ZOscillator::BandLimitedCount);
  EXPECT_TRUE(Finite(o));
}

TEST(ZOscillatorRealTime, ConcurrentReadersBuildEachEntryOnce) {
  ZOscillator o;
  o.ActivateBandLimited();
  o.HFO = true;
  o.ProcessingNormal.Value = 12.5;
  o.Initialize();
  std::vector<const float*> seen[2];
  std::thread readers[2];
  for (int r = 0; r < 2; ++r)
    readers[r] = std::thread([&, r] {
      for (int k = 0; k < ZOscillator::BandLimitedCount; ++k) seen[r].push_back(o.GetBandLimited(k)->Table);
    });
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(seen[0], seen[1]);
  ZOscillator fresh;
  fresh.ActivateBandLimited();
  fresh.HFO = true;
  fresh.ProcessingNormal.Value = 12.5;
  fresh.Initialize();
  for (int k = 0; k < ZOscillator::BandLimitedCount; ++k) {
    const float* a = o.GetBandLimited(k)->Table;
    const float* b = fresh.GetBandLimited(k)->Table;
    for (int i = -1; i < N + 2; ++i) ASSERT_EQ(a[i], b[i]) << k << " " << i;
  }
}

TEST(ZOscillatorRealTime, BusyLocksKeepTheOldTable) {
  ZOscillator o;
  o.ActivateBandLimited();
  o.HFO = true;
  std::vector<float> before(o.Interpolator.Table, o.Interpolator.Table + N);
  o.ProcessingNormal.Value = ZOscillator::Saw;
  o.Initialize();
  ASSERT_NE(o.GetBandLimited(3), nullptr);
  o.ProcessingNormal.Value = ZOscillator::Sine;

  const auto runAudio = [&](auto body) {
    std::thread audio([&] {
      ZNoWaitScope scope;
      body();
    });
    audio.join();
  };
  // The oscillator's lock held elsewhere: nothing changes, the render stays asked for.
  {
    ZLockerT<1> held(o.RWLock, true, 1);
    runAudio([&] {
      o.RenderPending = false;
      o.Initialize();
    });
  }
  EXPECT_TRUE(o.RenderPending);
  EXPECT_EQ(o.Interpolator.Table[2048], ZOscillator::Essentials[13][2048]);

  // The smoother busy: the same.
  o.ProcessingNormal.Smoothness = 0.5;
  {
    ZLockerT<1> held(o.SmootherLock, true, 1);
    runAudio([&] {
      o.RenderPending = false;
      o.Initialize();
    });
  }
  EXPECT_TRUE(o.RenderPending);
  EXPECT_EQ(o.Interpolator.Table[2048], ZOscillator::Essentials[13][2048]);

  // An entry being built elsewhere reads as the full table for now.
  o.Initialize();
  {
    ZLockerT<1> held(o.BandLimited[5]->Lock, true, 1);
    runAudio([&] { EXPECT_EQ(o.GetBandLimited(5), nullptr); });
  }
  EXPECT_NE(o.GetBandLimited(5), nullptr);
  (void)before;
}

}  // namespace
}  // namespace ZOscillatorStoreTests

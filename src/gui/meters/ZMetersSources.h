#pragma once
// Meter sources: the objects a processor feeds on the audio thread and the
// meter panel reads on the GUI tick. A source cuts the stream into blocks of
// the panel's block size, one time-graph pixel each, reduces each block to
// a value per channel with meter ballistics (release, peak hold, maximum)
// and keeps the history a time graph draws.
//
// Threads: ProcessSamples and ProcessChannels run on the audio thread; they
// allocate nothing for blocks up to the panel's MaxBlockSize and only try
// the panel lock (a busy panel skips the block). Initialize, Reset,
// SyncTimeGraphCounter, PrepareTimeGraphs and GetTimeBuffer run on the GUI
// side under the panel lock (the panel takes it for the first three; the
// time graph for the last two). The getters read plain doubles without a
// lock and may see a value one block old.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "gui/meters/ZMeters.h"

// One channel's ballistics and its history, a circular buffer of one entry
// per time-graph pixel.
class ZMeters::ZChannel {
public:
  virtual ~ZChannel() = default;

  // Sizes the history for a time graph length pixels wide. restart (a static
  // graph) keeps entries in place; otherwise the newest entries stay at the
  // end, growing puts fill values before the oldest, shrinking drops the
  // oldest.
  void PrepareBuffers(int length, bool restart, float fill) {
    if (length < 0) length = 0;
    const int count = int(History.size());
    if (count == length) return;
    if (restart) {
      if (WritePosition >= length) WritePosition = 0;
      History.resize(std::size_t(length), fill);
      return;
    }
    if (WritePosition > 0 && WritePosition < count)
      std::rotate(History.begin(), History.begin() + WritePosition, History.end());
    WritePosition = 0;
    std::reverse(History.begin(), History.end());
    History.resize(std::size_t(length), fill);
    std::reverse(History.begin(), History.end());
  }
  // Drops the history (count and position 0) unless its position is 0.
  void DiscardHistoryIfWritten() {
    if (WritePosition > 0) {
      std::vector<float>().swap(History);
      WritePosition = 0;
    }
  }
  // Maximum to the idle value; level, top and hold count to 0.
  void ResetLevels(float idle) {
    Maximum = idle;
    ValueSquared = 0;
    TopValue = 0;
    HoldCount = 0;
  }
  void ResetHistory(float idle) {
    std::fill(History.begin(), History.end(), idle);
    WritePosition = 0;
  }
  void SyncHistory(int position) {
    const int c = int(History.size());
    if (c > 0) {
      if (position < c) {
        const int left = ((c - position + WritePosition) % c + c) % c;
        std::rotate(History.begin(), History.begin() + left, History.end());
      } else {
        std::vector<float>().swap(History);
      }
    }
    WritePosition = position;
  }
  void Write(float value) {
    const int c = int(History.size());
    if (c == 0) return;
    if (WritePosition >= c || WritePosition < 0) WritePosition = 0;
    History[std::size_t(WritePosition)] = value;
    WritePosition = (WritePosition + 1) % c;
  }

  double ValueSquared = 0;
  double ReleaseFactor = 0.9961013694701175;  // exp(-1/256)
  double TopValue = 0;
  int32 HoldCount = 0;
  int32 HoldLength = 256;
  double Maximum = 0;
  std::vector<float> History;
  int32 WritePosition = 0;
};

// One overall value with its ballistics and history; its owner feeds it
// through UpdateValue (ProcessBlock does nothing here).
class ZMeters::ZSourceSingleValue : public ZMeters::ZSource {
public:
  void Initialize(int channelCount, double sampleRate) override {
    ChannelCount = std::max(channelCount, 0);
    SampleRate = sampleRate;
    Release = std::abs(0.1 * sampleRate) >= 1e-10 ? std::exp(-10 / sampleRate) : 0.0;
    const double hold = 2 * sampleRate;
    HoldSamples = hold >= 0 && hold < 2e9 ? int32(hold) : 0;
    Overall.ReleaseFactor = Release;
    Overall.HoldLength = HoldSamples;
    Overall.DiscardHistoryIfWritten();
    BlockFill = 0;
    const std::size_t n = std::size_t(ChannelCount);
    const std::size_t room = std::size_t(std::max(Panel ? Panel->MaxBlockSize : 0, 0));
    ChannelPointers.assign(n, nullptr);
    SampleCopies.resize(n);
    BlockPointers.assign(n, nullptr);
    BlockBuffers.resize(n);
    for (auto& b : SampleCopies) b.reserve(room);
    for (auto& b : BlockBuffers) b.reserve(std::size_t(std::max(Panel ? Panel->BlockSize : 1, 1)));
  }
  void Reset() override { Overall.ResetLevels(IdleValue); }
  void ResetTimeGraph() override { Overall.ResetHistory(IdleValue); }
  void SyncTimeGraphCounter(int position) override {
    BlockFill = 0;
    if (position < 0) return;
    Overall.SyncHistory(position);
  }

  void ProcessSamples(int channel, float* samples, int count) override {
    if (channel < 0 || channel >= ChannelCount || count < 0) return;
    std::vector<float>& copy = SampleCopies[std::size_t(channel)];
    copy.resize(std::size_t(count));
    if (samples) std::memcpy(copy.data(), samples, sizeof(float) * std::size_t(count));
    ChannelPointers[std::size_t(channel)] = copy.data();
    LastHadSamples = samples != nullptr;
    if (channel == ChannelCount - 1)
      ProcessChannels(LastHadSamples ? ChannelPointers.data() : nullptr, count, ChannelCount);
  }

  void ProcessChannels(float** channels, int count, int channelCount) override {
    ZTryLocker locker(Panel ? &Panel->Lock : nullptr, 1);
    if (!locker.IsHeld()) return;
    const int n = std::max(0, std::min(channelCount, ChannelCount));
    if (Overall.History.empty()) {
      ProcessBlock(channels, count, n);
      return;
    }
    const int B = Panel ? std::max(Panel->BlockSize, 1) : 1;
    for (int c = 0; c < n; ++c) {
      BlockBuffers[std::size_t(c)].resize(std::size_t(B));
      ChannelPointers[std::size_t(c)] = channels ? channels[c] : nullptr;
    }
    while (count > 0) {
      const int m = std::max(1, std::min(count, B - BlockFill));
      float** blocks;
      if (m == B && BlockFill == 0) {
        blocks = channels ? ChannelPointers.data() : nullptr;
      } else {
        for (int c = 0; c < n; ++c) {
          float* dst = BlockBuffers[std::size_t(c)].data() + BlockFill;
          const float* src = ChannelPointers[std::size_t(c)];
          if (channels && src)
            std::memcpy(dst, src, sizeof(float) * std::size_t(m));
          else
            std::fill(dst, dst + m, IdleValue);
          BlockPointers[std::size_t(c)] = BlockBuffers[std::size_t(c)].data();
        }
        blocks = BlockPointers.data();
      }
      BlockFill += m;
      if (BlockFill >= B) {
        ProcessBlock(blocks, B, n);
        UpdateBlock();
        BlockFill = 0;
      }
      if (channels)
        for (int c = 0; c < n; ++c)
          if (ChannelPointers[std::size_t(c)]) ChannelPointers[std::size_t(c)] += m;
      count -= m;
    }
  }

  void PrepareTimeGraphs(int length) override {
    Overall.PrepareBuffers(length, Panel ? Panel->TimeGraphStatic : true, IdleValue);
  }
  void GetTimeBuffer(std::vector<float>& out, int& start) override {
    out.assign(Overall.History.begin(), Overall.History.end());
    if (Panel && Panel->TimeGraphStatic) {
      Panel->TimeGraphPosition = Overall.WritePosition;
      start = 0;
    } else {
      start = Overall.WritePosition;
    }
  }

  double GetValue() override { return std::sqrt(Overall.ValueSquared); }
  double GetTopValue() override { return Overall.TopValue; }
  double GetMaxValue() override { return Overall.Maximum; }

  virtual void UpdateValue(double value, int count) {
    (void)count;
    Overall.ValueSquared = value * value;
    Overall.Maximum = std::max(Overall.Maximum, value);
  }
  virtual void ProcessBlock(float** channels, int count, int channelCount) {
    (void)channels;
    (void)count;
    (void)channelCount;
  }
  // One time-graph pixel: the converted value into the history.
  virtual void UpdateBlock() { Overall.Write(float(ConvertTimeGraphValue(GetValue()))); }

  int32 ChannelCount = 0;
  double SampleRate = 0;
  ZChannel Overall;
  int32 BlockFill = 0;

protected:
  double Release = 0;
  int32 HoldSamples = 0;
  std::vector<float*> ChannelPointers;
  std::vector<std::vector<float>> SampleCopies;
  std::vector<float*> BlockPointers;
  std::vector<std::vector<float>> BlockBuffers;
  bool LastHadSamples = true;
};

// A record per channel; the overall value is the loudest channel.
class ZMeters::ZSourceSingleValueMultiChannel : public ZMeters::ZSourceSingleValue {
public:
  void Initialize(int channelCount, double sampleRate) override {
    ZSourceSingleValue::Initialize(channelCount, sampleRate);
    Channels.resize(std::size_t(ChannelCount));
    for (ZChannel& c : Channels) {
      c.ReleaseFactor = Release;
      c.HoldLength = HoldSamples;
      c.DiscardHistoryIfWritten();
    }
  }
  void Reset() override {
    ZSourceSingleValue::Reset();
    for (ZChannel& c : Channels) c.ResetLevels(IdleValue);
  }
  void ResetTimeGraph() override {
    ZSourceSingleValue::ResetTimeGraph();
    for (int i = 0; i < ChannelCount && i < int(Channels.size()); ++i) Channels[std::size_t(i)].ResetHistory(IdleValue);
  }
  void SyncTimeGraphCounter(int position) override {
    ZSourceSingleValue::SyncTimeGraphCounter(position);
    if (position < 0) return;
    for (ZChannel& c : Channels) c.SyncHistory(position);
  }
  void ProcessBlock(float** channels, int count, int channelCount) override {
    double best = 0;
    bool any = false;
    for (int i = 0; i < channelCount && i < int(Channels.size()); ++i) {
      const double v = GetBlockValue(i, channels ? channels[i] : nullptr, count);
      UpdateChannelValue(i, v, count);
      best = !any ? v : Combine(best, v);
      any = true;
    }
    if (any) UpdateValue(best, count);
  }
  double GetTopValue() override {
    double top = 0;
    for (int i = 0; i < int(Channels.size()); ++i) top = std::max(top, GetChannelTopValue(i));
    return top;
  }
  double GetChannelValue(int channel) override {
    return Valid(channel) ? std::sqrt(Channels[std::size_t(channel)].ValueSquared) : -1.0;
  }
  double GetChannelTopValue(int channel) override {
    return Valid(channel) ? Channels[std::size_t(channel)].TopValue : -1.0;
  }
  double GetChannelMaxValue(int channel) override {
    return Valid(channel) ? Channels[std::size_t(channel)].Maximum : -1.0;
  }

  // The block's largest magnitude; the idle value without samples.
  virtual float GetBlockValue(int channel, const float* samples, int count) {
    (void)channel;
    if (!samples) return IdleValue;
    if (count <= 0) return 0;
    float m = 0;
    for (int i = 0; i < count; ++i) m = std::max(m, std::fabs(samples[i]));
    return m;
  }
  virtual void UpdateChannelValue(int channel, double value, int count) {
    (void)count;
    Channels[std::size_t(channel)].ValueSquared = value * value;
    Overall.Maximum = std::max(Overall.Maximum, value);
  }

  std::vector<ZChannel> Channels;

protected:
  virtual double Combine(double a, double b) const { return std::max(a, b); }
  bool Valid(int channel) const { return channel >= 0 && channel < int(Channels.size()); }
};

// Works on gains: the overall value is the smallest gain. Values are kept as
// reciprocals (1 / gain) so the same ballistics apply; the getters give
// gains of 1 or less.
class ZMeters::ZSourceSingleValueMultiChannelMinimize : public ZMeters::ZSourceSingleValueMultiChannel {
public:
  static double Clamp(double x) { return std::min(std::max(x, 1.0), 1e10); }

  float GetBlockValue(int channel, const float* samples, int count) override {
    (void)channel;
    if (!samples || count <= 0) return IdleValue;
    float m = samples[0];
    for (int i = 1; i < count; ++i) m = std::min(m, samples[i]);
    return m;
  }
  void UpdateValue(double x, int count) override {
    (void)count;
    const double u = 1 / std::max(std::min(x, 1.0), 1e-5);
    Overall.ValueSquared = u * u;
    Overall.Maximum = std::max(Overall.Maximum, u);
  }
  double GetValue() override { return 1 / Clamp(std::sqrt(Overall.ValueSquared)); }
  double GetTopValue() override {
    double top = 0;
    for (const ZChannel& c : Channels) top = std::max(top, c.TopValue);
    return 1 / Clamp(top);
  }
  double GetMaxValue() override { return 1 / Clamp(Overall.Maximum); }
  double GetChannelValue(int channel) override {
    return Valid(channel) ? 1 / Clamp(std::sqrt(Channels[std::size_t(channel)].ValueSquared)) : -1.0;
  }
  double GetChannelTopValue(int channel) override {
    return Valid(channel) ? 1 / Clamp(Channels[std::size_t(channel)].TopValue) : -1.0;
  }
  double GetChannelMaxValue(int channel) override {
    return Valid(channel) ? 1 / Clamp(Channels[std::size_t(channel)].Maximum) : -1.0;
  }

protected:
  double Combine(double a, double b) const override { return std::min(a, b); }
};

// Gain reduction per channel: the reduction falls by about 43.4 dB a
// second (at most 40 dB of it is released), the top holds two seconds.
class ZMeters::ZSourceGainReduction : public ZMeters::ZSourceSingleValueMultiChannelMinimize {
public:
  ZSourceGainReduction() {
    ValueKind = 2;
    IdleValue = 1.0f;
  }
  void UpdateChannelValue(int channel, double x, int count) override {
    ZChannel& c = Channels[std::size_t(channel)];
    if (x > 0.99999) x = 1;
    x = std::min(x, 1.0);
    const double u = 1 / std::max(x, 1e-5);
    const double released = std::min(u, 100.0);
    c.ValueSquared = std::max(c.ValueSquared * std::pow(c.ReleaseFactor, count), released * released);
    c.HoldCount += count;
    if (u > c.TopValue || c.HoldCount >= c.HoldLength) {
      c.TopValue = u;
      c.HoldCount = 0;
    }
    c.Maximum = std::max(c.Maximum, u);
  }
};

// Meter transform: 1 + log10(x), so unity is 1 and -20 dB is 0.
template <class T>
class ZMeters::ZSourceTransformMLog3 : public T {
public:
  double ConvertMeterValue(double x) override { return 1 + std::log10(std::max(x, 1e-20)); }
};

// Time-graph transform over the panel's meter range R (dB, negative):
// (R - 20 log10 x) / R, so 0 dB is 1 and |R| dB of reduction is 0.
template <class T>
class ZMeters::ZSourceTransformTLogByMeter : public T {
public:
  double ConvertTimeGraphValue(double x) override {
    const double r = this->Panel ? double(this->Panel->MeterRange) : -40.0;
    if (r == 0) return 0;
    return (r - 20 * std::log10(std::max(x, 1e-20))) / r;
  }
};

// Levels per channel that never fall faster than the release factor per
// sample, with a top value held for the hold length.
class ZMeters::ZSourceSingleValueMultiChannelMaximize : public ZMeters::ZSourceSingleValueMultiChannel {
public:
  void UpdateChannelValue(int channel, double x, int count) override {
    ZChannel& c = Channels[std::size_t(channel)];
    c.Maximum = std::max(c.Maximum, x);
    c.ValueSquared = std::max(c.ValueSquared * std::pow(c.ReleaseFactor, count), x * x);
    c.HoldCount += count;
    if (x > c.TopValue || c.HoldCount >= c.HoldLength) {
      c.TopValue = x;
      c.HoldCount = 0;
    }
  }
};

// Meter transform: 1 + dB / 80, so unity is 1 and -80 dB is 0 (not clamped:
// silence gives -4).
template <class T>
class ZMeters::ZSourceTransformMLog1 : public T {
public:
  double ConvertMeterValue(double x) override { return std::log(std::max(x, 1e-20)) * 0.10857362047581297 + 1; }
};

// A lower and an upper value with a history each (the base record is the
// lower one).
class ZMeters::ZSourceSingleValueInterval : public ZMeters::ZSourceSingleValue {
public:
  void Initialize(int channelCount, double sampleRate) override {
    ZSourceSingleValue::Initialize(channelCount, sampleRate);
    Upper.ReleaseFactor = Release;
    Upper.HoldLength = HoldSamples;
    Upper.DiscardHistoryIfWritten();
  }
  void Reset() override {
    ZSourceSingleValue::Reset();
    Upper.ResetLevels(IdleValue);
  }
  void ResetTimeGraph() override {
    ZSourceSingleValue::ResetTimeGraph();
    Upper.ResetHistory(IdleValue);
  }
  void SyncTimeGraphCounter(int position) override {
    ZSourceSingleValue::SyncTimeGraphCounter(position);
    if (position >= 0) Upper.SyncHistory(position);
  }
  void PrepareTimeGraphs(int length) override {
    ZSourceSingleValue::PrepareTimeGraphs(length);
    Upper.PrepareBuffers(length, Panel ? Panel->TimeGraphStatic : true, IdleValue);
  }
  double GetTopValue() override { return std::sqrt(Upper.ValueSquared); }
  // Channel 0: the lower history, 1: the upper one.
  void GetChannelTimeBuffer(int channel, std::vector<float>& out, int& start) override {
    if (channel == 0) {
      GetTimeBuffer(out, start);
      return;
    }
    out.assign(Upper.History.begin(), Upper.History.end());
    start = Panel && Panel->TimeGraphStatic ? 0 : Upper.WritePosition;
  }
  void UpdateValue(double lower, int count) override {
    (void)count;
    Overall.ValueSquared = lower * lower;
  }
  virtual void UpdateTopValue(double upper, int count) {
    (void)count;
    Upper.ValueSquared = upper * upper;
  }
  virtual void UpdateMaxValue(double value, int count) {
    (void)count;
    Overall.Maximum = value;
  }
  void UpdateBlock() override {
    Overall.Write(float(ConvertTimeGraphValue(GetValue())));
    Upper.Write(float(ConvertTimeGraphValue(GetTopValue())));
  }

  ZChannel Upper;
};

// The range of magnitudes a block of samples reaches.
class ZMeters::ZSourceWaveformAbs : public ZMeters::ZSourceSingleValueInterval {
public:
  void ProcessBlock(float** channels, int count, int channelCount) override {
    float lo = 0, hi = 0;
    if (channels && count > 0) {
      bool first = true;
      for (int c = 0; c < channelCount; ++c) {
        const float* x = channels[c];
        if (!x) continue;
        for (int i = 0; i < count; ++i) {
          if (first) {
            lo = hi = x[i];
            first = false;
          }
          lo = std::min(lo, x[i]);
          hi = std::max(hi, x[i]);
        }
      }
    }
    ProcessWaveformLimits(lo, hi, count);
  }
  virtual void ProcessWaveformLimits(double lo, double hi, int count) {
    double lower, upper;
    if (hi >= 0) {
      lower = std::max(0.0, lo);
      upper = std::max(hi, -lo);
    } else {
      lower = -hi;
      upper = -lo;
    }
    UpdateValue(lower, count);
    UpdateTopValue(upper, count);
  }
};

// The module grid on the audio thread: the plan's steps, the per-stage
// latency compensation, the mix into the host outputs and the feedback
// sends. Nothing here allocates, waits or lets an exception out.
#include <algorithm>

#include "accelerate/vDSP.h"
#include "dsp/kernels/ZArrayGain.h"
#include "ipp/ipps.h"
#include "product/ZAudioPluginModular.h"

namespace {

void GridCopy(const float* source, float* destination, int n) {
  if (source != destination && n > 0) ippsCopy_32f(source, destination, n);
}
void GridClear(float* destination, int n) {
  if (destination && n > 0) vDSP_vclr(destination, 1, vDSP_Length(n));
}

}  // namespace

void ZAudioPluginModular::ProcessBasicPlugin(float** inputs, float** outputs, int samples) {
  // The plan's buffers hold GetLength() samples; longer blocks go in pieces.
  const int length = mTempBuffers.GetLength();
  if (length <= 0 || samples <= length) {
    ProcessChunk(inputs, outputs, samples);
    return;
  }
  const int slots = (std::max(GetInputBusCount(), GetOutputBusCount()) + 1) * std::max(2, GetBusStride());
  constexpr int MaxPointers = 256;
  if (slots > MaxPointers) return;
  float* in[MaxPointers] = {};
  float* out[MaxPointers] = {};
  for (int done = 0; done < samples; done += length) {
    const int n = std::min(length, samples - done);
    for (int i = 0; i < GetInputBusCount() * std::max(2, GetBusStride()); ++i)
      in[i] = inputs && inputs[i] ? inputs[i] + done : nullptr;
    for (int i = 0; i < GetOutputBusCount() * std::max(2, GetBusStride()); ++i)
      out[i] = outputs && outputs[i] ? outputs[i] + done : nullptr;
    ProcessChunk(in, out, n);
  }
}

void ZAudioPluginModular::ProcessChunk(float** inputs, float** outputs, int n) {
  if (!outputs || n <= 0) return;
  FollowSwitches();
  ProcessPlan(inputs, outputs, n);
  // The top grid's oversampled dry share learns where the piece ends.
  if (!GetParentPlugin() && GetTopDryShare().IsOpen()) GetTopDryShare().EndPiece(n);
  // Until the grid's output first sounds (its latency's silence, the
  // sub-blocks a host point cuts there), a switch has nothing to fade.
  if (!mSwitchSounded) [[unlikely]] {
    const int outSlots = GetOutputBusCount() * std::max(2, GetBusStride());
    for (int i = 0; i < outSlots && !mSwitchSounded; ++i)
      if (const float* o = outputs[i])
        for (int j = 0; j < n; ++j)
          if (o[j] != 0.0f) {
            mSwitchSounded = true;
            break;
          }
  }
}

void ZAudioPluginModular::ProcessPlan(float** inputs, float** outputs, int n) {
  const int C = GetChannelCount();
  const int B = std::max(2, GetBusStride());
  const int I = inputs ? GetInputBusCount() : 0;
  const int O = GetOutputBusCount();
  auto copyBus = [&](int from, int to) {
    for (int c = 0; c < C; ++c) GridCopy(inputs[from * B + c], outputs[to * B + c], n);
  };
  auto clearBus = [&](int b) {
    for (int c = 0; c < C; ++c) GridClear(outputs[b * B + c], n);
  };
  if (GetSubPluginCount() == 0 || mTempBuffers.IsEmpty()) {
    for (int b = 0; b < std::max(1, O); ++b) {
      if (b < I)
        copyBus(b, b);
      else
        clearBus(b);
    }
    return;
  }
  if (!mLanePassThrough.IsEmpty() && mLanePassThrough[0] && I > 0) {
    copyBus(0, 0);
  } else if (mSteps.IsEmpty()) {
    for (int b = 0; b < O; ++b) clearBus(b);
    return;
  }
  const ProcessingParams params{this, inputs, outputs, n, C, B, &mTempBuffers};
  for (Processor* step : mSteps) step->Process(params);
  Mix(params);
}

void ZAudioPluginModular::Mix(const ProcessingParams& params) {
  const int O = GetOutputBusCount();
  const int B = params.ChannelsPerBus;
  for (int b = 0; b < mClearBuses.GetCount() && b < O; ++b)
    if (mClearBuses[b] || mClearBeforeMix)
      for (int c = 0; c < params.Channels; ++c) GridClear(params.Outputs[b * B + c], params.Samples);
  for (const MixEntry& entry : mMix) {
    const int bus = entry.Lane % std::max(1, O);
    for (int c = 0; c < params.Channels; ++c)
      if (float* destination = params.Outputs[bus * B + c])
        vDSP_vadd(destination, 1, params.Buffers->Get(entry.Slot + c, entry.Selector), 1, destination, 1,
                  vDSP_Length(params.Samples));
  }
}

void ZAudioPluginModular::Processor::Process(const ProcessingParams& params) {
  const int n = params.Samples;
  const int C = params.Channels;
  const int B = params.ChannelsPerBus;
  ZAudioPlugin& module = Slot.GetModule();
  const ZParameterBool* bypassParameter = module.GetBypassParameter();
  const bool bypassed = bypassParameter && bypassParameter->IsOn();

  for (int k = 0; k < InputCount; ++k) {
    float** p = InputPointers.GetData() + k * B;
    const int32* host = InputHost.GetData() + k * B;
    if (host[0] >= 0) {
      for (int c = 0; c < C && c < B; ++c) p[c] = params.Inputs[host[c]];
      if (C == 1) p[1] = p[0];
    } else if (C == 1) {
      p[1] = p[0];
    }
  }
  float* scratch = Host.mScratch.GetData();
  for (int j = 0; j < OutputCount; ++j) {
    float** p = OutputPointers.GetData() + j * B;
    const int32* host = OutputHost.GetData() + j * B;
    if (host[0] >= 0) {
      for (int c = 0; c < C && c < B; ++c) p[c] = params.Outputs[host[c]];
      if (C == 1) p[1] = scratch;
    } else if (C == 1) {
      p[1] = p[0];
    }
  }
  auto clearOutputs = [&] {
    for (int j = 0; j < OutputCount; ++j)
      for (int c = 0; c < C; ++c) GridClear(OutputPointers[j * B + c], n);
  };
  // Read once: the main thread may move it meanwhile.
  const bool switched = Switched && n <= SwitchBlock;
  const bool on = switched && Slot.Enabled.IsOn();
  if (switched) KeepSwitchInputs(n, C, B);

  if (Slot.DWB && bypassed) {
    // Skipped: its lanes carry its inputs on, never an old block.
    for (int j = 0; j < OutputCount; ++j)
      for (int c = 0; c < C; ++c) {
        if (j < InputCount)
          GridCopy(InputPointers[j * B + c], OutputPointers[j * B + c], n);
        else
          GridClear(OutputPointers[j * B + c], n);
      }
    if (switched) FadeSwitch(n, C, B, on);
  } else {
    float** inputs = InputCount > 0 ? InputPointers.GetData() : nullptr;
    float** outputs = OutputPointers.GetData();
    const bool ok = ZGuard("ZAudioPluginModular::Processor::Process plugin", [&] {
      if (!bypassed && inputs) Slot.ProcessMetersSrc(inputs, n, C);
      module.Full_Process(inputs, outputs, n, Host.GetMIDIState());
      if (Slot.Mute) clearOutputs();
      if (!bypassed) Slot.ProcessMetersDst(outputs, n, C);
    });
    if (!ok) clearOutputs();
    if (switched) FadeSwitch(n, C, B, on);

    ZPluginFeedbackState* feedback = Host.GetShared().Feedback.get();
    const int f = Slot.FeedbackLane;
    if (feedback && f >= 0 && f < ZPluginFeedbackState::ChannelCount && OutputCount > 0) {
      ZPluginFeedbackState::Channel& channel = feedback->Channels[f];
      const float gain = float(Slot.FeedbackGain);
      const int channels = std::min(C, int(ZPluginFeedbackState::MaxAudioChannels));
      if (channel.Initialize(n, channels)) {
        for (int c = 0; c < channels; ++c)
          vDSP_vsmul(OutputPointers[c], 1, &gain, channel.Buffers[c].GetData(), 1, vDSP_Length(n));
      } else {
        for (int c = 0; c < channels; ++c) ZArray_MultiplyAdd_FloatPtr(channel.Buffers[c].GetData(), OutputPointers[c], n, gain);
      }
    }
  }
  if (Compensation) Compensation->Process(params);
}

void ZAudioPluginModular::Processor::KeepSwitchInputs(int n, int C, int B) {
  // Where the module reads a switched step straight, it takes the signal of
  // the pattern it sounds in and keeps the other one to fade to.
  constexpr int MaxPointers = 256;
  const float* other[MaxPointers];
  if (InputCount * B > MaxPointers) return;
  for (int k = 0; k < InputCount; ++k) {
    Processor* source = SwitchSource[k];
    const int j = SwitchSourceOutput[k];
    for (int c = 0; c < C; ++c) {
      float*& in = InputPointers[k * B + c];
      other[k * B + c] = in;
      if (!source || j >= source->OutputCount || !in) continue;
      float* given = source->SwitchOutputs.GetData() + (j * C + c) * source->SwitchBlock;
      float* passed = source->SwitchInputs.GetData() + (j * C + c) * source->SwitchBlock;
      in = SwitchAgree[k] ? given : passed;
      other[k * B + c] = SwitchAgree[k] ? passed : given;
    }
    if (C == 1) InputPointers[k * B + 1] = InputPointers[k * B];
  }
  for (int j = 0; j < OutputCount; ++j) {
    const int k = SwitchFrom[j];
    for (int c = 0; c < C; ++c) {
      float* kept = SwitchInputs.GetData() + (j * C + c) * SwitchBlock;
      const float* in = k >= 0 && k < InputCount ? other[k * B + c] : nullptr;
      if (in)
        GridCopy(in, kept, n);
      else
        GridClear(kept, n);
    }
  }
}

void ZAudioPluginModular::Processor::FadeSwitch(int n, int C, int B, bool on) {
  // The lines run on block after block, so the inputs they give are in
  // step with the module's output whenever a fade starts.
  const int length = Host.mSwitchLength;
  if (!Host.mSwitchSounded) SwitchPosition = on ? length : 0;
  const int from = SwitchPosition;
  const int step = on ? 1 : -1;
  const float scale = 1.0f / float(length);
  for (int j = 0; j < OutputCount; ++j)
    for (int c = 0; c < C; ++c) {
      float* kept = SwitchInputs.GetData() + (j * C + c) * SwitchBlock;
      // An earlier alternative's inputs and output go on to the later one
      // as they came; its lane is heard nowhere.
      if (!AlternativeSource) SwitchLines[j * C + c]->ProcessSamples(kept, n);
      float* out = OutputPointers[j * B + c];
      if (!out) {
        GridClear(SwitchOutputs.GetData() + (j * C + c) * SwitchBlock, n);
        continue;
      }
      if (!OwnLines.IsEmpty()) OwnLines[j * C + c]->ProcessSamples(out, n);
      GridCopy(out, SwitchOutputs.GetData() + (j * C + c) * SwitchBlock, n);
      if (AlternativeSource) continue;
      if (on && from == length) continue;
      if (!on && from == 0) {
        GridCopy(kept, out, n);
        continue;
      }
      // Linear, counted in samples: the same bits at every block size.
      for (int i = 0, p = from; i < n; ++i) {
        const float g = float(p) * scale;
        out[i] = out[i] * g + kept[i] * (1.0f - g);
        p = std::clamp(p + step, 0, length);
      }
    }
  SwitchPosition = std::clamp(from + step * n, 0, length);
}

void ZAudioPluginModular::LatencyCompensation::Process(const ProcessingParams& params) {
  const int C = params.Channels;
  const int B = params.ChannelsPerBus;
  const int n = params.Samples;
  int next = FirstLine;
  for (Lane* lane : Lanes) {
    const int first = next;
    next += lane->Lines.GetCount();
    if (lane->Buffers.IsEmpty() || lane->Delay <= 0) continue;
    const int channels = std::min({C, lane->Buffers.GetCount(), lane->Lines.GetCount()});
    for (int c = 0; c < channels; ++c) {
      float* buffer = lane->Buffers[c];
      ZDelay<float>* line = lane->Lines[c];
      if (params.Lines) {
        if (first + c >= params.Lines->GetCount()) return;
        buffer = params.Buffers->Get(lane->Slot + c, lane->Selector);
        line = (*params.Lines)[first + c];
      }
      if (lane->HostBus >= 0 && params.Inputs) GridCopy(params.Inputs[lane->HostBus * B + c], buffer, n);
      line->ProcessSamples(buffer, n);
    }
  }
}

int ZAudioPluginModular::LatencyCompensation::GetLineCount() const {
  int count = 0;
  for (const Lane* lane : Lanes) count += lane->Lines.GetCount();
  return count;
}

// --- Voices ----------------------------------------------------------------------------------

int ZAudioPluginModular::AllocateVoice(ZVoiceData* voice) {
  const int size = ModularAllocateVoice<ZModularVoice>(voice);
  if (voice) {
    auto& modular = *static_cast<ZModularVoice*>(voice);
    modular.Buffers = std::make_unique<ZTempBuffers>();
    modular.Buffers->Allocate(mLaneCount, std::max(2, GetChannelCount()), std::max(2, GetBusStride()),
                              std::max(1024, GetMaxBlockSize()));
    for (const Processor* step : mSteps) {
      if (!step->Compensation) continue;
      for (const LatencyCompensation::Lane* lane : step->Compensation->Lanes)
        for (int c = 0; c < lane->Lines.GetCount(); ++c) {
          ZDelay<float>* line = modular.Lines.Add(new ZDelay<float>());
          line->SetCountNoInterpolation(lane->Delay);
          line->Clear();
        }
    }
  }
  return size;
}

int ZAudioPluginModular::ProcessVoice(const ZVoiceInfo& info, ZVoiceData* voice, float** inputs, float** outputs,
                                      int samples, bool perVoice) {
  auto* modular = static_cast<ZModularVoice*>(voice);
  if (!modular || modular->GetGeneration() != GetPlanGeneration()) return 3;
  const int C = GetChannelCount();
  const int B = std::max(2, GetBusStride());
  const int I = inputs ? GetInputBusCount() : 0;
  const int O = GetOutputBusCount();
  ZTempBuffers* buffers = &mTempBuffers;
  if (perVoice) {
    // Sized with the plan's buffers; a set-up since then rebuilt the plan,
    // so such a voice is stale before it gets here.
    buffers = modular->Buffers.get();
    if (!buffers || buffers->GetStride() != mTempBuffers.GetStride() || buffers->GetLength() < samples) return 3;
    if (modular->Lines.GetCount() != mVoiceLineCount) return 3;
  }
  if (!outputs || samples > mTempBuffers.GetLength()) return 3;
  auto copyBus = [&](int b) {
    for (int c = 0; c < C; ++c) GridCopy(inputs[b * B + c], outputs[b * B + c], samples);
  };
  if (mSteps.IsEmpty()) {
    for (int b = 0; b < O; ++b) {
      if (b < I)
        copyBus(b);
      else
        for (int c = 0; c < C; ++c) GridClear(outputs[b * B + c], samples);
    }
    return 0;
  }
  if (I > 0 && !mLanePassThrough.IsEmpty() && mLanePassThrough[0] && C > 0) copyBus(0);
  const ProcessingParams params{this, inputs, outputs, samples, C, B, buffers, perVoice ? &modular->Lines : nullptr};
  for (int k = 0; k < mSteps.GetCount() && k < modular->GetBlockCount(); ++k)
    if (mSteps[k]->ProcessVoice(info, modular->GetBlock(k), params, perVoice) == 3) return 3;
  Mix(params);
  return 0;
}

int ZAudioPluginModular::Processor::ProcessVoice(const ZVoiceInfo& info, ZVoiceData* block,
                                                 const ProcessingParams& params, bool perVoice) {
  const int n = params.Samples;
  const int C = params.Channels;
  const int B = params.ChannelsPerBus;
  constexpr int MaxPointers = 256;
  if (InputCount * B > MaxPointers || OutputCount * B > MaxPointers) return 3;
  float* in[MaxPointers];
  float* out[MaxPointers];
  // Stack copies: the plan's pointers stay the host buffers' for blocks.
  auto bind = [&](float** p, const ZStaticList<float*, 12>& plan, const ZStaticList<int32, 12>& host,
                  const ZStaticList<int32, 6>& slots, const ZStaticList<int32, 6>& selectors, int count,
                  float** hostChannels, bool output) {
    for (int k = 0; k < count; ++k) {
      float** q = p + k * B;
      for (int c = 0; c < B; ++c) q[c] = plan[k * B + c];
      if (host[k * B] >= 0) {
        for (int c = 0; c < C && c < B; ++c) q[c] = hostChannels[host[k * B + c]];
        if (C == 1) q[1] = output ? Host.mScratch.GetData() : q[0];
      } else {
        if (perVoice && slots[k] >= 0)
          for (int c = 0; c < C && c < B; ++c) q[c] = params.Buffers->Get(slots[k] + c, selectors[k]);
        if (C == 1) q[1] = q[0];
      }
    }
  };
  bind(in, InputPointers, InputHost, InputSlots, InputSelectors, InputCount, params.Inputs, false);
  bind(out, OutputPointers, OutputHost, OutputSlots, OutputSelectors, OutputCount, params.Outputs, true);
  auto clearOutputs = [&] {
    for (int j = 0; j < OutputCount; ++j)
      for (int c = 0; c < C; ++c) GridClear(out[j * B + c], n);
  };
  auto passInputs = [&] {
    for (int j = 0; j < OutputCount; ++j)
      for (int c = 0; c < C; ++c) {
        if (j < InputCount)
          GridCopy(in[j * B + c], out[j * B + c], n);
        else
          GridClear(out[j * B + c], n);
      }
  };
  ZAudioPlugin& module = Slot.GetModule();
  const ZParameterBool* bypassParameter = module.GetBypassParameter();
  const bool bypassed = bypassParameter && bypassParameter->IsOn();
  int result = 0;
  if (Slot.DWB && bypassed) {
    // Skipped: the voice's lanes carry its inputs on, never an old block.
    passInputs();
    result = 1;
  } else if (block && block->Active && !bypassed) {
    const bool ok = ZGuard("ZAudioPluginModular::Processor::Process plugin", [&] {
      module.Full_Process_MIDIState(Host.GetMIDIState());
      result = module.Full_ProcessVoice(info, block, InputCount > 0 ? in : nullptr, out, n, false);
      if (Slot.Mute) clearOutputs();
    });
    if (!ok) return 3;
  } else if (Slot.Mute || InputCount == 0) {
    clearOutputs();
  } else {
    passInputs();
  }
  if (Compensation) Compensation->Process(params);
  return result;
}

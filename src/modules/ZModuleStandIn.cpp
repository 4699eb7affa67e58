/*
 * Implements a pass-through module. The constructor sets the identity and the input bus count, and
 * each block copies every channel's input to its output, or writes silence where there is no
 * input.
 */
#include "modules/ZModuleStandIn.h"

#include <cstring>

ZModulePluginStandIn::ZModulePluginStandIn(const ZPluginCreateParams& params, const char* id, const char* category,
                                           int inputBuses)
    : ZAudioPlugin(params) {
  InitializePluginID(ZStringT<60>(id), ZStringT<60>(category));
  SetInputBusCount(inputBuses);
}

void ZModulePluginStandIn::ProcessBasicPlugin(float** inputs, float** outputs, int samples) {
  if (!outputs || samples <= 0) return;
  const int channels = GetChannelCount();
  for (int c = 0; c < channels; ++c) {
    float* out = outputs[c];
    if (!out) continue;
    const float* in = inputs ? inputs[c] : nullptr;
    // No input buffer gives silence and the same buffer needs nothing. Otherwise memmove copies,
    // which also allows overlapping buffers.
    if (!in)
      std::memset(out, 0, sizeof(float) * size_t(samples));
    else if (in != out)
      std::memmove(out, in, sizeof(float) * size_t(samples));
  }
}

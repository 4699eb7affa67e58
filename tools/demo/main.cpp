// The main job, for now: exercises what the framework has so far. It grows
// into the plug-in's own run as the layers above arrive.
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/ZException.h"
#include "core/ZLocale.h"
#include "core/ZString.h"
#include "core/ZStringFormatter.h"
#include "core/ZStringList.h"
#include "core/ZSystemInformation.h"
#include "data/ZBuffer.h"
#include "dsp/kernels/ZArrayCypher.h"
#include "dsp/kernels/ZArrayGain.h"
#include "dsp/kernels/ZArrayPanorama.h"

namespace {

void Print(const ZStringT<60>& text) {
  const ZBuffer utf8 = text.GetUTF8(0);
  std::fwrite(utf8.GetData(), 1, static_cast<size_t>(utf8.GetSize()), stdout);
  std::fputc('\n', stdout);
}

} // namespace

int main() {
  const int level = ZSystemInformationBase::GetInstructionSet();
  const char* build = level > 8 ? "AVX-512" : level == 8 ? "AVX2" : "portable";
  Print(ZStringT<60>::Format("Vandrell framework demo: processor level {0} ({1} kernels), {2} hardware threads")
            .arg(level)
            .arg(ZStringT<60>(build))
            .arg(ZSystemInformation::GetCPUCount()));

  // Value texts as the controls will show them.
  Print(ZStringT<60>::Format("gain 0.5 = {0}, 440 Hz = {1} = {2}, pan -0.25 = {3}")
            .arg(ZVOLUMETOSTRING(0.5))
            .arg(ZFREQUENCYTOSTRING(440.0))
            .arg(ZFREQUENCYTOSTRINGASNOTEWITHCENTS(440.0))
            .arg(ZPANTOSTRING(-0.25)));

  // Preset names in natural order.
  ZStringList presets;
  for (const char* name : {"Preset 10", "Preset 9", "Preset 1", "Ambience", "preset 2"})
    presets.Add(ZStringT<60>(name));
  presets.SortAlphaNum();
  ZStringT<60> order;
  for (int i = 0; i < presets.GetCount(); ++i) order << (i ? ZStringT<60>(", ") : ZStringT<60>()) << presets[i];
  Print(ZStringT<60>::Format("presets: {0}").arg(order));

  // One block through the kernels: a sine, a gain ramp and a pan.
  const int n = 4096;
  std::vector<float> mono(n), left(n), right(n);
  for (int i = 0; i < n; ++i) mono[i] = static_cast<float>(std::sin(2.0 * M_PI * 440.0 * i / 48000.0));
  ZArray_MultiplyIncreasing_FloatPtr(mono.data(), mono.data(), n, 0.0f, 1.0f / n);
  ZArray_Panorama_FloatPtr(left.data(), right.data(), mono.data(), mono.data(), n, 1.0f, 0.75f, 0, nullptr);
  float peakL = 0, peakR = 0;
  for (int i = 0; i < n; ++i) {
    peakL = std::fmax(peakL, std::fabs(left[i]));
    peakR = std::fmax(peakR, std::fabs(right[i]));
  }
  Print(ZStringT<60>::Format("faded-in 440 Hz on both channels, panned 75% right: peaks L {0} / R {1}")
            .arg(ZVOLUMETOSTRING(peakL))
            .arg(ZVOLUMETOSTRING(peakR)));

  unsigned char text[] = "scrambled and restored";
  unsigned char key = 0x21;
  ZArray_ZCypherPtr(text, sizeof text - 1, key);
  key = 0x21;
  ZArray_ZCypherPtr(text, sizeof text - 1, key);
  std::printf("cypher round trip: %s\n", text);
  return 0;
}

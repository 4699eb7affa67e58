// The main job, for now: exercises what the framework has so far.
#include <cstdio>

#include "core/ZSystemInformation.h"
#include "dsp/kernels/ZArrayCypher.h"

int main() {
  const int level = ZSystemInformationBase::GetInstructionSet();
  const char* build = level > 8 ? "AVX-512" : level == 8 ? "AVX2" : "portable";
  std::printf("Vandrell framework demo\n");
  std::printf("processor level %d: %s kernels, %d hardware threads\n", level, build,
              ZSystemInformation::GetCPUCount());

  unsigned char text[] = "scrambled and restored";
  unsigned char key = 0x21;
  ZArray_ZCypherPtr(text, sizeof text - 1, key);
  key = 0x21;
  ZArray_ZCypherPtr(text, sizeof text - 1, key);
  std::printf("cypher round trip: %s\n", text);
  return 0;
}

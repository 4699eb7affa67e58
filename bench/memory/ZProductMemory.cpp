// Resident memory of the product with the demo state (tools/demo/
// demo_state.xml), stereo: one and 16 instances at 44.1 kHz 1x and at
// 96 kHz 2x, each after two seconds of blocks of 512 samples, and one and
// 16 set up at 96 kHz 2x, run, then set up again at 44.1 kHz 1x and run;
// then the minor page faults of two seconds more.
// Every case runs in a process of its own, forked from one that installed
// the product only, so one case's peak never counts in another's; the
// figures are the child's peak (VmHWM) and current (VmRSS) resident sets,
// and per instance their rise over the installed product, in MB.
//
//   build/release/bench/measure_memory
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/ZModule.h"
#include "data/ZBuffer.h"
#include "plugin/ZAudioPluginInterface.h"
#include "product/ZAudioPluginModule.h"
#include "product/ZCustomPlugin.h"
#include "../../tools/demo/ZDemoReference.h"

namespace {

// A line of /proc/self/status in MB (kB there); -1 when absent.
double StatusMB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t length = std::strlen(key);
  while (std::getline(status, line))
    if (line.compare(0, length, key) == 0 && line.size() > length && line[length] == ':')
      return std::atof(line.c_str() + length + 1) / 1024.0;
  return -1.0;
}

// Two seconds of a chord at rate through every host, block by block.
void Run(std::vector<std::unique_ptr<ZDemoReference::Host>>& hosts, double rate) {
  constexpr int Block = 512;
  ZDemoReference::Buffers buffers(Block);
  const int blocks = int(2 * rate) / Block;
  for (int b = 0; b < blocks; ++b) {
    for (int i = 0; i < Block; ++i) {
      const double t = double(b * Block + i) / rate;
      const float v = float(0.3 * std::sin(6.283185307179586 * 220.0 * t) + 0.15 * std::sin(6.283185307179586 * 331.0 * t));
      buffers.In[0][size_t(i)] = v;
      buffers.In[1][size_t(i)] = 0.9f * v;
    }
    for (auto& host : hosts) host->ProcessAudio(buffers.Inputs, buffers.Outputs, Block);
  }
}

struct Case {
  const char* name;
  double rate;
  int factor;
  // Then set up again at 44.1 kHz 1x and run.
  bool back;
};

// Minor page faults of this process so far.
long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// One case in this process: 0 when it ran.
int Measure(const std::string& state, const Case& c, int count, double installed) {
  std::vector<std::unique_ptr<ZDemoReference::Host>> hosts;
  for (int i = 0; i < count; ++i) {
    hosts.push_back(ZDemoReference::Open(state, c.factor, c.rate));
    if (!hosts.back()) {
      std::fprintf(stderr, "measure_memory: the demo state did not load\n");
      return 1;
    }
  }
  Run(hosts, c.rate);
  if (c.back) {
    const std::vector<char> bytes = ZDemoReference::WithOversampling(state, 0);
    for (auto& host : hosts) {
      std::vector<char> copy = bytes;
      ZBuffer settings;
      settings.Attach(copy.data(), (long long)copy.size());
      host->SetSampleRate(44100.0);
      host->Setup(false);
      if (!host->LoadSettings(settings)) return 1;
    }
    Run(hosts, 44100.0);
  }
  // Two seconds more: the page faults of blocks whose memory is all in
  // place (the ring's frames the set-up made resident among it).
  const long faults = MinorFaults();
  Run(hosts, c.back ? 44100.0 : c.rate);
  const long steady = MinorFaults() - faults;
  const double peak = StatusMB("VmHWM"), now = StatusMB("VmRSS");
  std::printf("%-28s %2d  peak %8.1f  now %8.1f  per instance: peak %7.1f  now %7.1f  faults in 2 s more: %ld\n",
              c.name, count, peak, now, (peak - installed) / count, (now - installed) / count, steady);
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main() {
  ZInstallProduct();
  std::ifstream file(std::string(VANDRELL_SOURCE_DIR) + "/tools/demo/demo_state.xml", std::ios::binary);
  const std::string state((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (state.empty()) {
    std::fprintf(stderr, "measure_memory: no demo state\n");
    return 1;
  }
  const double installed = StatusMB("VmRSS");
  double load[1] = {0};
  getloadavg(load, 1);
  std::printf("MB; the installed product %.1f; load %.2f\n", installed, load[0]);
  const Case cases[] = {{"44.1 kHz 1x", 44100.0, 0, false},
                        {"96 kHz 2x", 96000.0, 1, false},
                        {"96 kHz 2x, then 44.1 kHz 1x", 96000.0, 1, true}};
  int failed = 0;
  for (const Case& c : cases)
    for (int count : {1, 16}) {
      std::fflush(stdout);
      const pid_t child = fork();
      if (child == 0) _exit(Measure(state, c, count, installed));
      int status = 0;
      if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
    }
  return failed == 0 ? 0 : 1;
}

// The host's main loop between blocks. A module keeps its own copy of the
// system stand-ins, so this loop runs the host's timers only; the formats'
// own calls run the module's (VST 2 idle, VST 3 run-loop timers). Views of
// the platform's Cocoa road (and the AU and AAX stand-in formats, made for
// that platform) share one system with their host there: the host drives
// the module's copy through the table it exports.
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>

#include "ZHostFormat.h"

namespace vhost {

namespace {
const ZSystemCalls* gModuleSystem = nullptr;

// The module's alerts: written out as the stand-in writes them, or kept
// while a caller collects them.
std::mutex gAlertsLock;
bool gCollectingAlerts = false;
std::vector<std::string> gAlerts;

void ShowModuleAlert(const char* utf8, size_t size) {
  const std::lock_guard<std::mutex> lock(gAlertsLock);
  if (gCollectingAlerts) {
    gAlerts.emplace_back(utf8, size);
    return;
  }
  std::fwrite(utf8, 1, size, stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}
}  // namespace

void CollectModuleAlerts() {
  const std::lock_guard<std::mutex> lock(gAlertsLock);
  gCollectingAlerts = true;
  gAlerts.clear();
}

std::vector<std::string> TakeModuleAlerts() {
  const std::lock_guard<std::mutex> lock(gAlertsLock);
  gCollectingAlerts = false;
  return std::exchange(gAlerts, {});
}

void RunMainLoop(double seconds) { ZRunMainLoopStepped(seconds); }

void UseModuleSystem(void* library) {
  auto entry = library ? reinterpret_cast<const ZSystemCalls* (*)()>(dlsym(library, "ZSystemEntry")) : nullptr;
  const ZSystemCalls* calls = entry ? entry() : nullptr;
  // A table of another layout is not ours to call.
  if (calls && calls->Size == sizeof(ZSystemCalls) && calls->SendEvent && calls->RunMainLoop &&
      calls->NewWindowView && calls->ReleaseWindowView && calls->DisplayView && calls->AfterDelay &&
      calls->ModalView && calls->StopModal && calls->SetMessageBoxSink) {
    gModuleSystem = calls;
    calls->SetMessageBoxSink(ShowModuleAlert);
  }
}

const ZSystemCalls& ModuleSystem() { return gModuleSystem ? *gModuleSystem : *ZSystemEntry(); }

void RunSharedLoop(double seconds) {
  RunMainLoop(seconds);
  const ZSystemCalls& module = ModuleSystem();
  if (&module != ZSystemEntry()) module.RunMainLoop(seconds);
}

void IdleFor(double seconds, const std::function<void()>& idle) {
  // As a host's loop: idle calls at a steady rate for the time given.
  constexpr double step = 0.01;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  do {
    RunMainLoop(step);
    if (idle) idle();
    std::this_thread::sleep_for(std::chrono::duration<double>(step));
  } while (std::chrono::steady_clock::now() < end);
  if (idle) idle();
}

}  // namespace vhost

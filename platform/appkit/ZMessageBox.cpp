#include "appkit/ZMessageBox.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<ZMessageBoxSink> Sink{nullptr};
}

void ZSetMessageBoxSink(ZMessageBoxSink sink) { Sink.store(sink); }

void ZSetMessageBoxSinkForTesting(ZMessageBoxSink sink) { ZSetMessageBoxSink(sink); }

void ZPlatformShowMessageBox(const char* utf8, std::size_t size) {
  if (ZMessageBoxSink sink = Sink.load()) {
    sink(utf8, size);
    return;
  }
  std::fwrite(utf8, 1, size, stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

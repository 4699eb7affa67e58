#include "core/ZException.h"

#include <atomic>

#include "core/ZMessageBox.h"
#include "core/ZStringFormatter.h"

ZException::~ZException() = default;

namespace {
std::atomic<ZFatalExceptionHook> FatalExceptionHook{nullptr};
}

void ZSetFatalExceptionHookForTesting(ZFatalExceptionHook hook) { FatalExceptionHook.store(hook); }

void ZFATALEXCEPTION(ZStringT<60> const& text) {
  // The program keeps no log: the report is discarded unless a test listens.
  if (ZFatalExceptionHook hook = FatalExceptionHook.load()) {
    try {
      hook(text);
    } catch (...) {
    }
  }
}

void ZShowFatalError(ZStringT<60> const& text) { ZShowMessageBox(text); }

void ZReportSystemException(char const* where) noexcept {
  try {
    // The one place the report text is built.
    ZFATALEXCEPTION(ZStringFormatter("SYSTEM EXCEPTION! {0}").arg(ZStringT<60>(where)));
  } catch (...) {
    // Out of memory while reporting: nothing more can be done.
  }
}

#include "core/ZException.h"

#include <atomic>

#include "core/ZMessageBox.h"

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
    // The one place the report text is built; it becomes a formatter
    // pattern "SYSTEM EXCEPTION! {0}" filled with where once the formatter exists.
    ZStringT<60> report("SYSTEM EXCEPTION! ");
    report << ZStringT<60>(where);
    ZFATALEXCEPTION(report);
  } catch (...) {
    // Out of memory while reporting: nothing more can be done.
  }
}

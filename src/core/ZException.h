#pragma once
// ZException: the framework's only exception type, thrown by value and caught
// by reference; plus the guard convention for functions that must let no
// exception out, and the two sinks for errors that cannot be returned.
#include <utility>

#include "core/ZString.h"

class ZException {
public:
  // Codes used by the framework's throwers.
  enum : int {
    CodeGeneral = 0,
    CodeNotSupported = 1,     // a service the object does not offer
    CodeInvalidArgument = 2,  // e.g. an invalid seek origin
    CodeReadWrite = 256,      // read, write, seek, parse or corrupt data
    CodeOpen = 257,           // a file could not be opened, a compressor not set up
    CodeNotInitialized = 258  // used before opening
  };

  // Throwers leave the title empty; the message is a sentence ending with a
  // full stop. The texts are shared, not copied; only an allocation failure
  // can make this throw.
  ZException(ZStringT<60> const& title, ZStringT<60> const& message, int code = CodeGeneral)
      : Title(title), Message(message), Code(code) {}
  virtual ~ZException();

  // No catcher relies on the title. The definition loader puts the path of
  // the failing element there while the exception passes through it.
  ZStringT<60> const& GetTitle() const { return Title; }
  void SetTitle(ZStringT<60> const& title) { Title = title; }
  ZStringT<60> const& GetMessage() const { return Message; }
  int GetCode() const { return Code; }

private:
  ZStringT<60> Title;
  ZStringT<60> Message;
  int32 Code;
};

// Sink for reports of unexpected exceptions. Does nothing with the text beyond
// handing it to the test hook when one is set; never throws. Any thread.
void ZFATALEXCEPTION(ZStringT<60> const& text);

// Tests observe the fatal-exception sink through this hook (null: none). The
// hook runs on the reporting thread; whatever it throws is swallowed.
using ZFatalExceptionHook = void (*)(ZStringT<60> const& text);
void ZSetFatalExceptionHookForTesting(ZFatalExceptionHook hook);

// Shows the text to the user in a modal alert (ZShowMessageBox) and returns
// when it is dismissed: blocks the calling thread.
void ZShowFatalError(ZStringT<60> const& text);

// Reports an exception that is not a ZException, caught by the function named
// where: "SYSTEM EXCEPTION! <where>" goes to ZFATALEXCEPTION. Never throws.
void ZReportSystemException(char const* where) noexcept;

// The catch-all guard. Runs body(); a ZException is swallowed; any other
// exception is reported with ZReportSystemException(where) and swallowed.
// Returns true when body returned normally, false when an exception was
// caught, so the caller can return its fallback:
//   int result = -1;
//   ZGuard("ZThread::ThreadEntry", [&] { result = Run(); });
//   return result;
template <class Body>
[[gnu::always_inline]] inline bool ZGuardInline(char const* where, Body&& body) noexcept;
template <class Body>
bool ZGuard(char const* where, Body&& body) noexcept {
  return ZGuardInline(where, std::forward<Body>(body));
}
// ZGuard always inline, for a guard on a path where the call itself counts
// (the audio thread's quiet block).
template <class Body>
[[gnu::always_inline]] inline bool ZGuardInline(char const* where, Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
    return true;
  } catch (ZException const&) {
  } catch (...) {
    ZReportSystemException(where);
  }
  return false;
}

// The same, with onException(ZException const&) run for a ZException in place
// of swallowing it (show it, record it, or rethrow it with `throw;`; only
// such a rethrow leaves the guard).
template <class Body, class OnException>
bool ZGuard(char const* where, Body&& body, OnException&& onException) {
  try {
    std::forward<Body>(body)();
    return true;
  } catch (ZException const& e) {
    std::forward<OnException>(onException)(e);
  } catch (...) {
    ZReportSystemException(where);
  }
  return false;
}

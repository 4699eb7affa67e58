/*
 * Tests ZException's fields and copying, how ZGuard handles thrown exceptions, the fatal-exception
 * sink, and the UTF-8 text sent to the message box. Before each test the fixture installs hooks
 * that push fatal reports and message-box texts into two static vectors. After each test it
 * removes them, and the tests check those vectors. ZGuard is expected to return true only when the
 * guarded call finishes. It should swallow a ZException or pass it to an optional handler, and
 * report any other exception as "SYSTEM EXCEPTION! " followed by the location text.
 */
#include "core/ZException.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "appkit/ZMessageBox.h"
#include "core/ZMessageBox.h"
#include "support/ZStringTest.h"

namespace {

using S = ZStringT<60>;

// Records what reaches the fatal-exception sink and the message box.
class ZExceptionTest : public testing::Test {
protected:
  // A function-local static lets the lambdas installed in SetUp reach the storage without
  // capturing anything.
  static std::vector<std::u16string>& Reports() {
    static std::vector<std::u16string> reports;
    return reports;
  }
  static std::vector<std::string>& Boxes() {
    static std::vector<std::string> boxes;
    return boxes;
  }
  void SetUp() override {
    // The storage is static, so it is cleared first; otherwise entries from the previous test
    // would remain.
    Reports().clear();
    Boxes().clear();
    ZSetFatalExceptionHookForTesting([](const S& text) { Reports().push_back(U16(text)); });
    ZSetMessageBoxSinkForTesting([](const char* utf8, std::size_t size) { Boxes().emplace_back(utf8, size); });
  }
  void TearDown() override {
    // Both hooks are cleared so that later tests cannot write into these vectors.
    ZSetFatalExceptionHookForTesting(nullptr);
    ZSetMessageBoxSinkForTesting(nullptr);
  }
};

TEST_F(ZExceptionTest, FieldsAndSharedTexts) {
  const ZException plain("", "Index out of range.");
  EXPECT_TRUE(plain.GetTitle().IsEmpty());
  EXPECT_EQ(U16(plain.GetMessage()), u"Index out of range.");
  EXPECT_EQ(plain.GetCode(), 0);

  std::string longText(120, 'm');
  longText += '.';
  const S message(longText.c_str());
  // 120 'm's plus a period is more than 60 units, so the message needs a heap block that HeapCount
  // can inspect.
  const ZException e("", message, 257);
  const ZException copy = e;
  EXPECT_EQ(copy.GetCode(), 257);
  EXPECT_EQ(copy.GetMessage().GetUnits(), message.GetUnits());  // shared, not copied
  // Three holders share the one block: message, e and copy.
  EXPECT_EQ(HeapCount(message), 3);
}

TEST_F(ZExceptionTest, GuardSwallowsZException) {
  int afterThrow = 0;
  // The statement after the throw must never run, so afterThrow stays 0, and the ZException must
  // not reach the fatal sink.
  const bool completed = ZGuard("Guarded", [&] {
    throw ZException("", "Could not acquire lock.");
    afterThrow = 1;
  });
  EXPECT_FALSE(completed);
  EXPECT_EQ(afterThrow, 0);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(ZExceptionTest, GuardReportsOtherExceptions) {
  struct Case {
    const char* where;
    void (*thrower)();
  };
  const Case cases[] = {
      {"ZModuleDecRef", [] { throw std::runtime_error("boom"); }},
      {"ZModule::Initialize", [] { throw 42; }},
      {"ZEvent::ExecuteImmediately", [] { throw std::bad_alloc(); }},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so every iteration checks that its own thrower produced exactly one
    // report.
    Reports().clear();
    EXPECT_FALSE(ZGuard(c.where, c.thrower));
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0], u"SYSTEM EXCEPTION! " + U16(S(c.where)));
  }
}

TEST_F(ZExceptionTest, GuardReturnsNormallyWithoutException) {
  int result = -1;
  EXPECT_TRUE(ZGuard("ZThread::Run", [&] { result = 7; }));
  EXPECT_EQ(result, 7);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(ZExceptionTest, GuardHandlerMayRecordOrRethrow) {
  std::u16string recorded;
  // The handler receives the ZException. ZGuard still returns false because the guarded call did
  // not finish.
  EXPECT_FALSE(ZGuard(
      "ZThreadPool::Task", [] { throw ZException("", "Task failed.", 256); },
      [&](const ZException& e) { recorded = U16(e.GetMessage()); }));
  EXPECT_EQ(recorded, u"Task failed.");

  try {
    // The bare throw in the handler rethrows the original ZException out of ZGuard, so the catch
    // below must see "No memory.".
    ZGuard(
        "ZAudioPlugin::CreatePlugin", [] { throw ZException("", "No memory.", 0); },
        [](const ZException& e) {
          ZShowFatalError(e.GetMessage());
          throw;
        });
    ADD_FAILURE() << "not rethrown";
  } catch (const ZException& e) {
    EXPECT_EQ(U16(e.GetMessage()), u"No memory.");
  }
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "No memory.");

  // Other exceptions are still reported, not handed to the handler.
  bool handled = false;
  // A double is not a ZException, so the handler is skipped and the fatal sink records one report.
  ZGuard(
      "Guarded", [] { throw 1.5; }, [&](const ZException&) { handled = true; });
  EXPECT_FALSE(handled);
  EXPECT_EQ(Reports().size(), 1u);
}

TEST_F(ZExceptionTest, FatalSinkNeverThrows) {
  // This hook throws. ZFATALEXCEPTION and ZReportSystemException must both contain it, so ZGuard
  // returns true because nothing escapes the guarded call.
  ZSetFatalExceptionHookForTesting([](const S&) { throw std::runtime_error("hook"); });
  EXPECT_NO_THROW(ZFATALEXCEPTION(S("text")));
  EXPECT_TRUE(ZGuard("Guarded", [] { ZReportSystemException("X"); }));
  ZSetFatalExceptionHookForTesting(nullptr);
  EXPECT_NO_THROW(ZFATALEXCEPTION(S("text")));
}

TEST_F(ZExceptionTest, ShowFatalErrorSendsUtf8) {
  // Plain ASCII reaches the box byte for byte.
  ZShowFatalError("Could not create plugin.");
  ZShowFatalError(Z16(u"Caf\u00E9 \u20AC \xD83D\xDE00 \xDE00\xD83Dx"));
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[0], "Could not create plugin.");
  // Surrogate pair joined; a lone low surrogate and a high one not followed by
  // a low one are dropped.
  EXPECT_EQ(Boxes()[1], "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 ");
}

}  // namespace

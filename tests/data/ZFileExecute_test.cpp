/*
 * Drives ZFile's launch functions through a recording launcher, so each test checks the argument
 * vector, working folder and wait flag a call would hand to the system instead of starting a
 * process. The fixture installs Record in SetUp and removes it in TearDown. Record's outcome is
 * steered by function-local statics for the result code and the kind of exception to throw, which
 * tests set before each call. Failures are compared by their ZException text via MessageOf. A
 * final test outside the fixture runs real programs and uses waitpid to check that no child is
 * left behind.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "core/ZException.h"
#include "core/ZStringList.h"
#include "data/ZBuffer.h"
#include "data/ZFile.h"
#include "data/ZPathFormat.h"
#include "support/ZTempFolder.h"

namespace {

using S = ZStringT<60>;

S Z(const std::string& utf8) { return ZPrivate::ZDecodeSystemText(utf8.c_str()); }

// Turns a ZStringT<60> back into UTF-8 bytes, taking the length from the buffer's size.
std::string Utf8(const S& text) {
  const ZBuffer bytes = text.GetUTF8(0);
  return std::string(reinterpret_cast<const char*>(bytes.GetData()), size_t(bytes.GetSize()));
}

struct Launch {
  std::vector<std::string> Arguments;
  std::string Folder;
  bool Wait;
};

// Records every launch instead of starting anything; answers Result, or
// throws when Throw is set (1: a ZException, 2: anything else).
class ZFileExecute : public ::testing::Test {
protected:
  void SetUp() override {
    Launches().clear();
    Result() = 0;
    Throw() = 0;
    ZFile::SetLauncherForTesting(&Record);
  }
  void TearDown() override { ZFile::SetLauncherForTesting(nullptr); }

  // Record is static, so it reaches its state only through these statics; SetUp resets all three
  // before each test.
  static std::vector<Launch>& Launches() {
    static std::vector<Launch> launches;
    return launches;
  }
  static int& Result() {
    static int result = 0;
    return result;
  }
  static int& Throw() {
    static int kind = 0;
    return kind;
  }

  // The one opener call there must have been.
  static std::string Opened(bool wait) {
    EXPECT_EQ(Launches().size(), 1u);
    if (Launches().size() != 1) return std::string();
    const Launch& launch = Launches()[0];
    EXPECT_EQ(launch.Wait, wait);
    EXPECT_EQ(launch.Folder, "");
    EXPECT_EQ(launch.Arguments.size(), 2u);
    if (launch.Arguments.size() != 2) return std::string();
    EXPECT_EQ(launch.Arguments[0], "xdg-open");
    return launch.Arguments[1];
  }

private:
  // The launch is recorded before any throw, so failing launches still appear in Launches.
  static int Record(const std::vector<std::string>& arguments, const std::string& folder, bool wait) {
    Launches().push_back({arguments, folder, wait});
    if (Throw() == 1) throw ZException("", "launcher failed");
    if (Throw() == 2) throw std::runtime_error("launcher failed");
    return Result();
  }
};

std::string MessageOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const ZException& e) {
    return Utf8(e.GetMessage());
  }
  return "<no exception>";
}

TEST_F(ZFileExecute, FolderIsOpenedAndReturnsAtOnceWhateverTheArguments) {
  ZTempFolder folder;
  ZStringList arguments;
  arguments.Add(S("ignored"));
  // An existing folder with a trailing slash goes to the opener without the slash and without
  // waiting, although wait was 1 and arguments and a folder were given.
  EXPECT_EQ(ZFile::ExecuteFile(Z(folder.Path + "/"), &arguments, S("/tmp"), 1, 0), 0);
  EXPECT_EQ(Opened(false), folder.Path);

  // The system refusing to open it is reported.
  Launches().clear();
  // A result of -1 means no child was created; the call then throws even without waiting.
  Result() = -1;
  EXPECT_EQ(MessageOf([&] { ZFile::ExecuteFile(Z(folder.Path), nullptr, S(), 0, 0); }),
            "Could not execute file \"" + folder.Path + "\".");
}

TEST_F(ZFileExecute, ProgramGetsPathAsGivenThenArgumentsInUtf8) {
  ZStringList arguments;
  arguments.Add(S("-l"));
  // Shell-special text stays one unchanged argument, since the launcher takes a vector rather than
  // a command line.
  arguments.Add(Z("caf\xC3\xA9 & $(x)"));
  EXPECT_EQ(ZFile::ExecuteFile(S("ls"), &arguments, Z("/tmp/w\xC3\xB6rk"), 0, 0), 0);
  ASSERT_EQ(Launches().size(), 1u);
  EXPECT_EQ(Launches()[0].Arguments, (std::vector<std::string>{"ls", "-l", "caf\xC3\xA9 & $(x)"}));
  EXPECT_EQ(Launches()[0].Folder, "/tmp/w\xC3\xB6rk");
  EXPECT_FALSE(Launches()[0].Wait);

  // The path is not corrected, and is one byte per character without
  // diacritics; no list means no further arguments.
  Launches().clear();
  // The tilde is passed on unexpanded.
  ZFile::ExecuteFile(Z("~/pr\xC3\xB6g"), nullptr, S(), 0, 0);
  ASSERT_EQ(Launches().size(), 1u);
  EXPECT_EQ(Launches()[0].Arguments, (std::vector<std::string>{"~/prog"}));
  EXPECT_EQ(Launches()[0].Folder, "");
}

TEST_F(ZFileExecute, WaitingReturnsStatusAndReportsProgramThatCannotStart) {
  // 3 << 8 is a wait status with exit code 3 in its second byte, where WEXITSTATUS reads it; the
  // status is returned unchanged.
  Result() = 3 << 8;
  EXPECT_EQ(ZFile::ExecuteFile(S("tool"), nullptr, S(), 1, 0), 3 << 8);
  EXPECT_TRUE(Launches()[0].Wait);

  // ExecuteFailureCode as the exit code marks a child that could not start the program; only a
  // waiting call sees it and throws.
  Result() = ZFile::ExecuteFailureCode << 8;
  EXPECT_EQ(MessageOf([] { ZFile::ExecuteFile(S("missing tool"), nullptr, S(), 1, 0); }),
            "Could not execute file \"missing tool\".");
  // Without waiting the outcome is not known.
  EXPECT_EQ(ZFile::ExecuteFile(S("missing tool"), nullptr, S(), 0, 0), 0);

  // No child at all is reported either way.
  Result() = -1;
  EXPECT_EQ(MessageOf([] { ZFile::ExecuteFile(S("tool"), nullptr, S(), 0, 0); }),
            "Could not execute file \"tool\".");
}

TEST_F(ZFileExecute, AddressesReachOpenerAsOneArgument) {
  const struct {
    std::string Address;
    std::string Expected;
  } cases[] = {
      {"https://example.org/a?b=1&c=$(rm -rf x)", "https://example.org/a?b=1&c=$(rm -rf x)"},
      {"/tmp/a \"b\".pdf", "file:///tmp/a \"b\".pdf"},
      {"http://caf\xC3\xA9.org", "http://cafe.org"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Address);
    Launches().clear();
    ZFile::ExecuteWWW(Z(c.Address));
    EXPECT_EQ(Opened(false), c.Expected);
  }
}

TEST_F(ZFileExecute, EmptyAddressAndOptionLikeTextsOpenNothing) {
  // Empty texts and texts starting with '-' are refused before any launch, so the opener never
  // reads them as options.
  ZFile::ExecuteWWW(S());
  ZFile::ExecuteWWW(S("--help"));
  ZFile::ExecuteBrowser(S("-x"));
  ZFile::ExecuteBrowser(S());
  EXPECT_TRUE(Launches().empty());
}

TEST_F(ZFileExecute, MailLinkHasEncodedSubjectOnlyWhenGiven) {
  ZFile::ExecuteMail(S("support@example.org"), S());
  EXPECT_EQ(Opened(false), "mailto: support@example.org");

  Launches().clear();
  ZFile::ExecuteMail(S("support@example.org"), Z("Hi & bye=caf\xC3\xA9?#+~"));
  // The subject is percent-encoded from UTF-8: space, '&', '=', '?', '#' and '+' are encoded,
  // while '~' stays.
  EXPECT_EQ(Opened(false), "mailto: support@example.org?subject=Hi%20%26%20bye%3Dcaf%C3%A9%3F%23%2B~");
}

std::vector<std::string>& Reports() {
  static std::vector<std::string> reports;
  return reports;
}

TEST_F(ZFileExecute, MailSwallowsEveryFailure) {
  Reports().clear();
  ZSetFatalExceptionHookForTesting([](const S& text) { Reports().push_back(Utf8(text)); });
  Throw() = 1;
  // A ZException from the launcher is dropped silently; any other exception reaches the
  // fatal-exception hook once, naming the function, and neither escapes.
  EXPECT_NO_THROW(ZFile::ExecuteMail(S("a@b.c"), S("x")));
  EXPECT_TRUE(Reports().empty());
  Throw() = 2;
  EXPECT_NO_THROW(ZFile::ExecuteMail(S("a@b.c"), S("x")));
  ZSetFatalExceptionHookForTesting(nullptr);
  EXPECT_EQ(Reports(), (std::vector<std::string>{"SYSTEM EXCEPTION! ZFile::ExecuteMail"}));
}

TEST_F(ZFileExecute, BrowserWaitsForOpenerWithPathAsGiven) {
  const std::string path = "~/f\xC3\xB6lder \"q\" $HOME `id`";
  // Spaces, quotes, '$' and backquotes reach the opener byte for byte, and this call waits for it.
  ZFile::ExecuteBrowser(Z(path));
  EXPECT_EQ(Opened(true), path);
}

// True unless waitpid fails with ECHILD; WNOHANG keeps it from blocking, a running child counts,
// and a finished one is reaped by this call.
bool HasChildren() {
  int status = 0;
  return !(::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD);
}

TEST(ZFileExecuteSystem, ChildrenAreReapedAndStartFailuresReported) {
  // With no launcher installed, /bin/true really runs in "/" and the raw wait status comes back.
  const int status = ZFile::ExecuteFile(S("/bin/true"), nullptr, S("/"), 1, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(HasChildren());

  // Not waited for: returns at once, and nothing is left to reap.
  EXPECT_EQ(ZFile::ExecuteFile(S("/bin/true"), nullptr, S(), 0, 0), 0);
  // Even a child that was not waited for must be gone by the time the call returns, or it would
  // show up here.
  EXPECT_FALSE(HasChildren());

  // A missing program is reported only because this call waits for the outcome.
  EXPECT_EQ(MessageOf([] { ZFile::ExecuteFile(S("/nonexistent/zprogram"), nullptr, S(), 1, 0); }),
            "Could not execute file \"/nonexistent/zprogram\".");
  EXPECT_FALSE(HasChildren());
}

}  // namespace

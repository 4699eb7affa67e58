// Handing folders, programs, addresses and mail over to other programs.
// Nothing runs through a shell, so no text from a caller can become a
// command; the desktop's opener "xdg-open" gets each address as one argument.
#include <atomic>
#include <cerrno>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/ZException.h"
#include "core/ZStringFormatter.h"
#include "data/ZBuffer.h"
#include "data/ZFile.h"

namespace {

using Path = ZStringT<60>;

const char* const Opener = "xdg-open";
const char* const ExecuteMessage = "Could not execute file \"{0}\".";

std::string BytesOf(const ZBuffer& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.GetData()), size_t(bytes.GetSize()));
}

int WaitFor(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

// Only async-signal-safe calls run in the children: the host may be
// multi-threaded, and its exit handlers must not run in a copy of it.
[[noreturn]] void RunChild(char* const* vector, const char* folder) {
  // A folder that cannot be entered leaves the child where it is.
  if (folder && ::chdir(folder) != 0) {
  }
  ::execvp(vector[0], vector);
  ::_exit(ZFile::ExecuteFailureCode);
}

int SystemLaunch(const std::vector<std::string>& arguments, const std::string& workingFolder, bool wait) {
  if (arguments.empty()) return -1;
  // Everything the child needs is built before it exists.
  std::vector<char*> vector;
  vector.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) vector.push_back(const_cast<char*>(argument.c_str()));
  vector.push_back(nullptr);
  const char* folder = workingFolder.empty() ? nullptr : workingFolder.c_str();

  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (wait) RunChild(vector.data(), folder);
    // Not waited for: a grandchild runs the program and is adopted by the
    // system when this child ends at once, so no zombie is left behind.
    const pid_t grandchild = ::fork();
    if (grandchild == 0) RunChild(vector.data(), folder);
    ::_exit(grandchild < 0 ? ZFile::ExecuteFailureCode : 0);
  }
  const int status = WaitFor(child);
  if (wait) return status;
  return status == 0 ? 0 : -1;
}

std::atomic<ZFile::Launcher> CurrentLauncher{nullptr};

int Launch(const std::vector<std::string>& arguments, const std::string& workingFolder, bool wait) {
  const ZFile::Launcher launcher = CurrentLauncher.load();
  return (launcher ? launcher : SystemLaunch)(arguments, workingFolder, wait);
}

// Hands one address or path to the opener; one beginning with "-" would be
// taken for an option and is refused.
int Open(const std::string& target, bool wait) {
  if (target.empty() || target[0] == '-') return 0;
  return Launch({Opener, target}, std::string(), wait);
}

// Percent-encoding of the UTF-8 form: only unreserved characters stay.
std::string PercentEncoded(const Path& text) {
  static const char Hex[] = "0123456789ABCDEF";
  std::string result;
  for (const char c : BytesOf(text.GetUTF8(0))) {
    const unsigned char byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                       byte == '-' || byte == '.' || byte == '_' || byte == '~';
    if (plain) {
      result += char(byte);
    } else {
      result += '%';
      result += Hex[byte >> 4];
      result += Hex[byte & 15];
    }
  }
  return result;
}

}  // namespace

void ZFile::SetLauncherForTesting(Launcher launcher) { CurrentLauncher.store(launcher); }

int ZFile::ExecuteFile(ZStringT<60> path, const ZStringList* arguments, const ZStringT<60>& workingFolder, char wait,
                       char) {
  if (IsDirectory(path)) {
    const std::string folder = ZPrivate::ZSystemPathText(path);
    const int result = folder.empty() || folder[0] == '-' ? 0 : Launch({Opener, folder}, std::string(), false);
    if (result < 0) throw ZException("", ZStringFormatter(ExecuteMessage).arg(path));
    return 0;
  }

  std::vector<std::string> vector;
  vector.push_back(BytesOf(path.GetASCII(0)));
  if (arguments) {
    for (int i = 0; i < arguments->GetCount(); ++i) vector.push_back(BytesOf((*arguments)[i].GetUTF8(0)));
  }
  const std::string folder = workingFolder.IsEmpty() ? std::string() : BytesOf(workingFolder.GetUTF8(0));
  const int status = Launch(vector, folder, wait != 0);
  if (status < 0 || (wait && WIFEXITED(status) && WEXITSTATUS(status) == ExecuteFailureCode)) {
    throw ZException("", ZStringFormatter(ExecuteMessage).arg(path));
  }
  return wait ? status : 0;
}

void ZFile::ExecuteWWW(const ZStringT<60>& address) {
  if (address.IsEmpty()) return;
  std::string text = BytesOf(address.GetASCII(0));
  if (text[0] == '/') text.insert(0, "file://");
  Open(text, false);
}

void ZFile::ExecuteMail(const ZStringT<60>& mailAddress, const ZStringT<60>& subject) {
  ZGuard("ZFile::ExecuteMail", [&] {
    Path text("mailto: ");
    text << mailAddress;
    if (!subject.IsEmpty()) {
      const std::string encoded = "?subject=" + PercentEncoded(subject);
      text << Path(encoded.c_str());
    }
    ExecuteWWW(text);
  });
}

void ZFile::ExecuteBrowser(const ZStringT<60>& path) { Open(BytesOf(path.GetUTF8(0)), true); }

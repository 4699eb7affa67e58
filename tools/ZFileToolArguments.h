#pragma once
// The command line the file tools (zaudio, zimage) share: one FILE and
// options that each take a value, a bad line named in one line with status
// 2, and a ZException's message for the status-1 report. Main thread;
// allocates.
#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>

#include "core/ZException.h"
#include "data/ZBuffer.h"

struct ZFileToolArguments {
  const char* File = nullptr;
  // Each option given, by its name ("--png"), to its value.
  std::map<std::string, const char*> Values;

  const char* Value(const std::string& option) const {
    const auto found = Values.find(option);
    return found == Values.end() ? nullptr : found->second;
  }
};

// Names what was wrong on standard error; the status for main to return.
inline int ZFileToolBad(const char* tool, const std::string& what) {
  std::fprintf(stderr, "%s: %s (see %s --help)\n", tool, what.c_str(), tool);
  return 2;
}

inline std::string ZFileToolMessage(const ZException& e) {
  const ZBuffer text = e.GetMessage().GetUTF8(0);
  return std::string(reinterpret_cast<const char*>(text.GetData()), size_t(text.GetSize()));
}

// -1 with the arguments read; 0 after printing the usage for --help or -h;
// 2 after naming a bad line (an unknown option, an option without its
// value, a second FILE, no FILE).
inline int ZReadFileToolArguments(const char* tool, const char* usage, int argc, char** argv,
                                  std::initializer_list<const char*> valued, ZFileToolArguments& out) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(usage, stdout);
      return 0;
    }
    bool takesValue = false;
    for (const char* option : valued) takesValue = takesValue || a == option;
    if (takesValue) {
      if (i + 1 >= argc) return ZFileToolBad(tool, a + " needs a value");
      out.Values[a] = argv[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      return ZFileToolBad(tool, "unknown option " + a);
    } else if (out.File) {
      return ZFileToolBad(tool, "one FILE only (\"" + a + "\" is a second)");
    } else {
      out.File = argv[i];
    }
  }
  if (!out.File) return ZFileToolBad(tool, "no FILE given");
  return -1;
}

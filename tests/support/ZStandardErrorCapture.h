#pragma once
// What the process writes to standard error from the object's making to
// Text() (or its end), kept from the terminal. One at a time per process;
// test thread only.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

class ZStandardErrorCapture {
public:
  ZStandardErrorCapture() {
    File = mkstemp(Path);
    Saved = dup(2);
    if (File >= 0) dup2(File, 2);
  }
  ~ZStandardErrorCapture() { Text(); }
  ZStandardErrorCapture(const ZStandardErrorCapture&) = delete;
  ZStandardErrorCapture& operator=(const ZStandardErrorCapture&) = delete;
  std::string Text() {
    if (File < 0) return Said;
    fflush(stderr);
    dup2(Saved, 2);
    close(Saved);
    std::ifstream in(Path);
    std::stringstream text;
    text << in.rdbuf();
    close(File);
    unlink(Path);
    File = -1;
    Said = text.str();
    return Said;
  }

private:
  char Path[32] = "/tmp/zstderrXXXXXX";
  int File = -1, Saved = -1;
  std::string Said;
};

#pragma once
// A private temporary folder made once per fuzz process (removed at exit)
// that becomes the home and user data folder, so that state and settings
// files the targets write never reach the real ones.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

// pattern: a mkdtemp pattern such as "/tmp/zfuzzXXXXXX".
inline std::string ZFuzzTempHome(const char* pattern) {
  std::string made = pattern;
  if (!mkdtemp(made.data())) std::abort();
  static std::string removed;
  removed = made;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(removed, ignored);
  });
  setenv("HOME", (made + "/home").c_str(), 1);
  setenv("XDG_DATA_HOME", (made + "/data").c_str(), 1);
  return made;
}

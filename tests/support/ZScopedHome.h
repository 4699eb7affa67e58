#pragma once
// A temporary folder as HOME (and the shared data folder under it) for the
// life of the object, the file system's cached paths reset on both ends,
// so that preset folders and user files land in it; removed at the end.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "data/ZFile.h"
#include "support/ZScopedEnvironment.h"

class ZScopedHome {
public:
  explicit ZScopedHome(const char* prefix = "zhome") {
    std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
    Path = mkdtemp(pattern.data());
    Environment.Set("HOME", Path);
    Environment.Set("XDG_DATA_DIRS", Path + "/global");
    Environment.Unset("XDG_DATA_HOME");
    ZFile::SystemPath::ResetForTesting();
  }
  ~ZScopedHome() {
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
    ZFile::SystemPath::ResetForTesting();
  }
  ZScopedHome(const ZScopedHome&) = delete;
  ZScopedHome& operator=(const ZScopedHome&) = delete;

  std::string Path;

private:
  ZScopedEnvironment Environment;
};

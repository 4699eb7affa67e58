#pragma once
// A fresh temporary folder (mkdtemp under /tmp) for tests that touch the
// file system, removed with everything in it when the object goes. Its path
// is resolved (no symbolic links), as the working folder reads back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class ZTempFolder {
public:
  ZTempFolder() {
    char pattern[] = "/tmp/ztestXXXXXX";
    if (!mkdtemp(pattern)) {
      ADD_FAILURE() << "mkdtemp failed";
      return;
    }
    char* resolved = realpath(pattern, nullptr);
    Path = resolved ? resolved : pattern;
    std::free(resolved);
  }
  ~ZTempFolder() {
    if (Path.empty()) return;
    const std::string command = "rm -rf '" + Path + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
  ZTempFolder(const ZTempFolder&) = delete;
  ZTempFolder& operator=(const ZTempFolder&) = delete;

  // The path of a name inside the folder.
  std::string operator/(const std::string& name) const { return Path + "/" + name; }

  // Whole files as bytes.
  static void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The names in the folder, sorted ("." and ".." left out): a save that
  // was refused must leave no temporary behind.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    if (DIR* listing = opendir(Path.c_str())) {
      while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
      }
      closedir(listing);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string Path;
};

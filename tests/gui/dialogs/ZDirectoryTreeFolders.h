#pragma once
// Real folder trees for the directory tree's tests, and a probe that counts
// what the file layer opens in watched folders (inotify), so tests can tell
// a folder listed or a settings file read from one left alone.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/ZTempFolder.h"

// Makes every folder of a "/"-separated relative path below base.
inline void ZMakeFolders(const std::string& base, const std::string& relative) {
  std::string path = base;
  size_t start = 0;
  while (start <= relative.size()) {
    const size_t end = std::min(relative.find('/', start), relative.size());
    path += "/" + relative.substr(start, end - start);
    ::mkdir(path.c_str(), 0755);
    start = end + 1;
  }
}

class ZOpenProbe {
public:
  ZOpenProbe() : mFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) { EXPECT_GE(mFd, 0); }
  ~ZOpenProbe() {
    if (mFd >= 0) ::close(mFd);
  }
  ZOpenProbe(const ZOpenProbe&) = delete;
  ZOpenProbe& operator=(const ZOpenProbe&) = delete;

  void Watch(const std::string& folder) {
    const int wd = inotify_add_watch(mFd, folder.c_str(), IN_OPEN);
    EXPECT_GE(wd, 0) << folder;
    mFolders[wd] = folder;
  }
  // The opens since the last call: "<folder>/<name>", or "<folder>" for
  // the folder itself (a listing).
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
      const ssize_t n = ::read(mFd, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        const std::string name = e->len ? std::string(e->name) : std::string();
        out.push_back(mFolders[e->wd] + (name.empty() ? "" : "/" + name));
        at += ssize_t(sizeof(inotify_event) + e->len);
      }
    }
    return out;
  }
  // How many of the opens since the last call were of path.
  int Count(const std::string& path) {
    const std::vector<std::string> opens = Take();
    return int(std::count(opens.begin(), opens.end(), path));
  }

private:
  int mFd;
  std::map<int, std::string> mFolders;
};

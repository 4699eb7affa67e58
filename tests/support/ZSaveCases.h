#pragma once
// The cases a save must keep of the file it replaces, run over one writer:
// a new file gets 0666 less the umask; an old one keeps its mode and owner;
// a read-only one is refused and left as it was; a symbolic link (also a
// chain of relative ones, also a dangling one) stays a link and its target
// is replaced; a hard-linked name gets a new file while the other name keeps
// the old contents; files named like temporaries ("x.part", "x.<pid>-0.tmp")
// are never touched; nothing is left beside the target.
// save(path) writes the writer's contents to path and answers whether it
// did: false or an exception means refused. name is the saved file's name
// (writers that add an extension are given one that has it).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/ZTempFolder.h"

inline void ExpectSavesKeepTheFile(const std::function<bool(const std::string&)>& save,
                                   const std::string& name = "out.file") {
  const std::string old = "the user's old contents";
  const mode_t mask = ::umask(022);
  ::umask(mask);
  auto saved = [&](const std::string& path) {
    try {
      return save(path);
    } catch (...) {
      return false;
    }
  };
  auto mode = [](const std::string& path) {
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : mode_t(-1);
  };
  auto isLink = [](const std::string& path) {
    struct stat info{};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
  };
  enum Kind { New, Mode, Owner, ReadOnly, Link, Chain, Dangling, HardLink, Lookalikes };
  const struct {
    const char* Name;
    Kind What;
    mode_t Mode;
  } cases[] = {
      {"a new file", New, 0},
      {"a private file", Mode, 0600},
      {"a group-writable file", Mode, 0664},
      {"another owner's file", Owner, 0640},
      {"a read-only file", ReadOnly, 0444},
      {"a symbolic link", Link, 0640},
      {"a chain of relative links", Chain, 0600},
      {"a dangling link", Dangling, 0},
      {"a hard link", HardLink, 0644},
      {"files named like temporaries", Lookalikes, 0644},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ZTempFolder folder;
    const std::string path = folder / name, real = folder / ("sub/real" + name);
    std::vector<std::string> names{name};
    std::string written = path;  // where the new contents go
    if (c.What != New && c.What != Dangling && c.What != Link && c.What != Chain) {
      ZTempFolder::Put(path, old);
      ASSERT_EQ(::chmod(path.c_str(), c.Mode), 0);
    }
    if (c.What == Owner && ::geteuid() == 0) {
      ASSERT_EQ(::chown(path.c_str(), 1234, 4321), 0);
    }
    if (c.What == Link || c.What == Chain || c.What == Dangling) {
      ASSERT_EQ(::mkdir((folder / "sub").c_str(), 0755), 0);
      names.push_back("sub");
      written = real;
      if (c.What != Dangling) {
        ZTempFolder::Put(real, old);
        ASSERT_EQ(::chmod(real.c_str(), c.Mode), 0);
      }
      if (c.What == Chain) {
        ASSERT_EQ(::symlink(("sub/real" + name).c_str(), (folder / "middle").c_str()), 0);
        ASSERT_EQ(::symlink("middle", path.c_str()), 0);
        names.push_back("middle");
      } else {
        ASSERT_EQ(::symlink(real.c_str(), path.c_str()), 0);
      }
    }
    if (c.What == HardLink) {
      ASSERT_EQ(::link(path.c_str(), (folder / "other.file").c_str()), 0);
      names.push_back("other.file");
    }
    if (c.What == Lookalikes) {
      for (const std::string& lookalike : {name + ".part", name + "." + std::to_string(::getpid()) + "-0.tmp"}) {
        ZTempFolder::Put(folder / lookalike, "a user's file");
        names.push_back(lookalike);
      }
    }
    struct stat before{};
    ::stat(written.c_str(), &before);

    const bool done = saved(path);

    std::sort(names.begin(), names.end());
    EXPECT_EQ(folder.Names(), names);
    if (c.What == ReadOnly) {
      EXPECT_FALSE(done);
      EXPECT_EQ(ZTempFolder::Get(path), old);
      EXPECT_EQ(mode(path), c.Mode);
      continue;
    }
    ASSERT_TRUE(done);
    const std::string now = ZTempFolder::Get(written);
    EXPECT_FALSE(now.empty());
    EXPECT_NE(now, old);
    EXPECT_EQ(mode(written), c.What == New || c.What == Dangling ? (0666 & ~mask) : c.Mode);
    if (c.What == Link || c.What == Chain || c.What == Dangling) {
      EXPECT_TRUE(isLink(path));
      EXPECT_EQ(ZTempFolder::Get(path), now);
    }
    struct stat after{};
    ASSERT_EQ(::stat(written.c_str(), &after), 0);
    if (c.What == Owner || c.What == Mode) {
      EXPECT_EQ(after.st_uid, before.st_uid);
      EXPECT_EQ(after.st_gid, before.st_gid);
    }
    if (c.What == HardLink) {
      // A save makes a new file: the other name keeps the old contents.
      EXPECT_EQ(after.st_nlink, 1u);
      EXPECT_EQ(ZTempFolder::Get(folder / "other.file"), old);
    }
    if (c.What == Lookalikes)
      for (const std::string& other : names)
        if (other != name) {
          EXPECT_EQ(ZTempFolder::Get(folder / other), "a user's file");
        }
  }
}

#pragma once
// Gives every test of a run a fresh HOME of its own (and no XDG data or
// configuration folders), so files the code under test keeps in the user's
// folders (window state files, settings) never come from an earlier test or
// run and never go to the real home. Include this header in one source of a
// test executable.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "data/ZFile.h"
#include "support/ZScopedEnvironment.h"

class ZTestHomeListener : public ::testing::EmptyTestEventListener {
public:
  void OnTestStart(const ::testing::TestInfo&) override {
    char pattern[] = "/tmp/zhomeXXXXXX";
    if (!mkdtemp(pattern)) return;
    Folder = pattern;
    Env = std::make_unique<ZScopedEnvironment>();
    Env->Set("HOME", Folder);
    Env->Unset("XDG_DATA_HOME");
    Env->Unset("XDG_CONFIG_HOME");
    ZFile::SystemPath::ResetForTesting();
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    Env.reset();
    if (!Folder.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(Folder, ignored);
      Folder.clear();
    }
    ZFile::SystemPath::ResetForTesting();
  }

private:
  std::string Folder;
  std::unique_ptr<ZScopedEnvironment> Env;
};

inline const bool ZTestHomeRegistered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ZTestHomeListener);
  return true;
}();

// Loading and unloading the framework as a shared library runs its static
// set-up and teardown cleanly (the sanitizers watch for leaks and bad
// accesses), and a second load starts again from scratch.
#include <dlfcn.h>

#include <gtest/gtest.h>

namespace {

TEST(ZModuleLoad, LoadRunUnloadTwice) {
  for (int round = 0; round < 2; ++round) {
    void* library = dlopen(ZMODULE_PROBE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto run = reinterpret_cast<int (*)()>(dlsym(library, "ZModuleProbeRun"));
    ASSERT_NE(run, nullptr) << dlerror();
    EXPECT_EQ(run(), 0) << "round " << round;
    EXPECT_EQ(dlclose(library), 0) << dlerror();
  }
}

} // namespace

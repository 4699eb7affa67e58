#include <gtest/gtest.h>

#include <pthread.h>
#include <xmmintrin.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "core/ZEncoding.h"
#include "core/ZEvent.h"
#include "core/ZGlobals.h"
#include "core/ZModule.h"
#include "core/ZRand.h"
#include "graphics/ZFont.h"
#include "gui/style/ZWindowsModule.h"
#include "mach/sync.h"
#include "support/ZStreamTest.h"
#include "support/ZTempFolder.h"
#include "support/ZTestClock.h"

namespace {

constexpr unsigned DenormalBits = 0x8040;  // flush-to-zero and denormals-are-zero

// Leaves no module registered, the default factory and the caller's
// floating-point modes behind.
class ZModuleTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(ModuleInstances.GetCount(), 0);
    mCsr = _mm_getcsr();
  }
  void TearDown() override {
    for (const char* id : {"Vandrell", "Second", "Failing"})
      if (ZModule* module = ZGetModuleByID(id)) {
        ZModuleAddRef(*module);
        ZModuleDecRef(*module);
      }
    ZSetModuleFactory(nullptr);
    _mm_setcsr(mCsr);
    EXPECT_EQ(ModuleInstances.GetCount(), 0);
    EXPECT_EQ(ZGlobalsInitialized.load(), 0);
  }

  unsigned mCsr = 0;
};

TEST_F(ZModuleTest, EntriesInAnyLetterCaseShareOneModule) {
  ZDLLEXPORTENTER("Vandrell");
  ZModule* module = ZGetModuleByID("Vandrell");
  ASSERT_NE(module, nullptr);
  ZDLLEXPORTENTER("vANDRELL");
  EXPECT_EQ(ModuleInstances.GetCount(), 1);
  EXPECT_EQ(ZCreateModule("VANDRELL"), module);
  EXPECT_EQ(ZGetModuleByID("Other"), nullptr);
  EXPECT_EQ(Narrow(module->GetID()), "Vandrell");
  EXPECT_EQ(module->GetReferenceCount(), 0);
}

TEST_F(ZModuleTest, LastReleaseDestroysModuleAndGlobalsAndCreationStartsAgain) {
  ZModule* module = ZCreateModule("Vandrell");
  EXPECT_EQ(ZGlobalsInitialized.load(), 1);
  EXPECT_TRUE(ZGlobalsInstance.ResourceLibrary.Exists("zstyle"));

  ZModuleAddRef(*module);
  ZModuleAddRef(*module);
  ZModuleDecRef(*module);
  EXPECT_EQ(ZGetModuleByID("Vandrell"), module);
  EXPECT_EQ(ZGlobalsInitialized.load(), 1);

  ZModuleDecRef(*module);
  EXPECT_EQ(ZGetModuleByID("Vandrell"), nullptr);
  EXPECT_EQ(ZGlobalsInitialized.load(), 0);
  EXPECT_FALSE(ZGlobalsInstance.ResourceLibrary.Exists("zstyle"));

  ZModule* again = ZCreateModule("Vandrell");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(ZGlobalsInitialized.load(), 1);
  EXPECT_TRUE(ZGlobalsInstance.ResourceLibrary.Exists("zstyle"));
  // The codec name map was emptied with the globals and is built again.
  EXPECT_NE(ZEncoding::GetCodec("iso-8859-2"), nullptr);
}

TEST_F(ZModuleTest, SecondIDMakesSecondModuleWithoutReinitialisingGlobals) {
  ZModule* first = ZCreateModule("Vandrell");
  ZResourceLibrary::Item* style = &ZGlobalsInstance.ResourceLibrary.Get("zstyle");
  ZModule* second = ZCreateModule("Second");
  EXPECT_NE(first, second);
  EXPECT_EQ(ModuleInstances.GetCount(), 2);
  EXPECT_EQ(&ZGlobalsInstance.ResourceLibrary.Get("zstyle"), style);  // not loaded again

  // Releasing one of two modules keeps the globals.
  ZModuleAddRef(*second);
  ZModuleDecRef(*second);
  EXPECT_EQ(ZGlobalsInitialized.load(), 1);
  EXPECT_EQ(ZGetModuleByID("Vandrell"), first);
}

TEST_F(ZModuleTest, ConstructionSetsUpTheProcessAndTheCreatingThread) {
  _mm_setcsr(mCsr & ~DenormalBits);
  const int fontUsers = ZFont::GetUseCount();
  const int windowsUsers = ZWindows::GetUsers();
  ZModule* module = ZCreateModule("Vandrell");
  EXPECT_EQ(_mm_getcsr() & DenormalBits, DenormalBits);
  EXPECT_EQ(ZFont::GetUseCount(), fontUsers + 1);
  EXPECT_EQ(ZWindows::GetUsers(), windowsUsers + 1);
  EXPECT_NE(dynamic_cast<ZWindowsModule*>(module), nullptr);
  EXPECT_EQ(module->GetMainThread(), uint32(pthread_mach_thread_np(pthread_self())));
  EXPECT_EQ(Narrow(module->GetSoftwareName()), "Diz");
  EXPECT_EQ(module->Main(), 0);

  // The main bundle here is the running executable.
  char exe[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  EXPECT_EQ(Narrow(module->GetPath()), exe);
  EXPECT_EQ(Narrow(module->GetName()), "zframework_tests");

  // The installed-face list goes with the last font user (the processors
  // too: the graphics tests show it).
  ZFont::SystemFonts.Add(new ZFontDescriptor);
  ZFont::SystemFontsScanned = 1;
  ZModuleAddRef(*module);
  ZModuleDecRef(*module);
  EXPECT_EQ(ZFont::GetUseCount(), fontUsers);
  EXPECT_EQ(ZWindows::GetUsers(), windowsUsers);
  EXPECT_EQ(ZFont::SystemFonts.GetCount(), 0);
  EXPECT_EQ(ZFont::SystemFontsScanned, 0);
  EXPECT_EQ(ZGlobalsInstance.FontProcessors.GetCount(), 0);
}

// A module whose start can be made to fail.
struct ZTestModule : ZModule {
  static inline bool FailInitialize = false;
  static inline int Destroyed = 0;
  ~ZTestModule() override { ++Destroyed; }
  void Initialize() override {
    if (FailInitialize) throw ZException("", "Initialize failed.");
    ZModule::Initialize();
  }
};

TEST_F(ZModuleTest, FailuresOfCreation) {
  ZSetModuleFactory([](const ZStringT<60>&) -> ZModule* { throw ZException("", "No module."); });
  EXPECT_EQ(CatchZ([] { ZDLLEXPORTENTER("Failing"); }).Message, "No module.");
  EXPECT_EQ(ZGetModuleByID("Failing"), nullptr);

  // The lock was left: another thread can create a module.
  ZSetModuleFactory([](const ZStringT<60>& id) -> ZModule* {
    ZModule* module = new ZTestModule;
    module->SetModuleID(id);
    return module;
  });
  ZTestModule::FailInitialize = true;
  std::thread other([] { EXPECT_EQ(CatchZ([] { ZCreateModule("Failing"); }).Message, "Initialize failed."); });
  other.join();
  ZTestModule::FailInitialize = false;
  // A module whose Initialize threw stays registered.
  EXPECT_NE(ZGetModuleByID("Failing"), nullptr);
  const int destroyed = ZTestModule::Destroyed;
  ZModule* module = ZGetModuleByID("Failing");
  ZModuleAddRef(*module);
  ZModuleDecRef(*module);
  EXPECT_EQ(ZTestModule::Destroyed, destroyed + 1);
}

// Initialize with a path and name already set, and the resource file
// beside the bundle or inside it.
TEST_F(ZModuleTest, InitializeFindsTheResourceFile) {
  ZTempFolder folder;
  ZTestModule* module = nullptr;
  {
    ZSetModuleFactory([](const ZStringT<60>& id) -> ZModule* {
      ZModule* m = new ZTestModule;
      m->SetModuleID(id);
      m->SetPath("/nowhere/Host.app");
      m->SetName("Kept");
      return m;
    });
    module = static_cast<ZTestModule*>(ZCreateModule("Vandrell"));
  }
  EXPECT_EQ(Narrow(module->GetPath()), "/nowhere/Host.app");
  EXPECT_EQ(Narrow(module->GetName()), "Kept");

  // A library with one resource "found", in a file.
  ZResourceLibrary source;
  source.GetSubItem("resources").GetSubItem("resource", "id", ZStringT<60>("found"));
  ZXmlItem& entry = *source.GetSubItem("resources").GetExistingSubItem("resource");
  entry.SetAttribute("offset", 0);
  entry.SetAttribute("size", 0);
  ZMemoryStream saved;
  source.Save(saved);
  const std::string libraryBytes = Contents(saved);

  ZResourceLibrary& library = ZGlobalsInstance.ResourceLibrary;
  const std::string bundle = folder / "Host.app";
  module->SetPath(bundle.c_str());

  // With the embedded library loaded, no file is looked for.
  ZTempFolder::Put(folder / "Host.zrf", libraryBytes);
  module->Initialize();
  EXPECT_FALSE(library.Exists("found"));

  // Beside the bundle.
  library.Clear();
  module->Initialize();
  EXPECT_TRUE(library.Exists("found"));

  // Inside the bundle's Contents/Resources.
  library.Clear();
  ASSERT_EQ(std::system(("rm " + (folder / "Host.zrf") + " && mkdir -p " + bundle + "/Contents/Resources").c_str()),
            0);
  ZTempFolder::Put(bundle + "/Contents/Resources/Host.zrf", libraryBytes);
  module->Initialize();
  EXPECT_TRUE(library.Exists("found"));

  // Neither present: nothing loaded, no failure. A damaged file ends
  // Initialize quietly.
  library.Clear();
  ZTempFolder::Put(bundle + "/Contents/Resources/Host.zrf", "damaged");
  module->Initialize();
  EXPECT_EQ(library.GetItemCount(), 0);
  library.Clear();
  ASSERT_EQ(std::system(("rm -r " + bundle).c_str()), 0);
  module->Initialize();
  EXPECT_EQ(library.GetItemCount(), 0);
}

// --- Globals -----------------------------------------------------------------

class ZGlobalsTest : public ::testing::Test {
protected:
  void TearDown() override {
    ZGlobalsInstance.Destroy();
    ZModuleDocumentation = nullptr;
  }
};

TEST_F(ZGlobalsTest, InitializeOnceDestroyAnyTime) {
  ZGlobalsInstance.Destroy();  // never initialised: nothing to do
  EXPECT_EQ(ZGlobalsInitialized.load(), 0);
  ZGlobalsInstance.Initialize();
  ZResourceLibrary::Item* style = &ZGlobalsInstance.ResourceLibrary.Get("zstyle");
  ZGlobalsInstance.Initialize();
  EXPECT_EQ(&ZGlobalsInstance.ResourceLibrary.Get("zstyle"), style);

  // The widget layer is not linked here: no factory, no loader. A stand-in
  // factory shows that the loader is made once and deleted by Destroy.
  ZGlobalsInstance.CreateControlXmlLoader();
  EXPECT_EQ(ZGlobalsInstance.GetControlXmlLoader(), nullptr);
  static int made = 0, deleted = 0;
  static char token;
  ZGlobals::MakeControlXmlLoader = [] {
    ++made;
    return reinterpret_cast<ZControlXmlLoader*>(&token);
  };
  ZGlobals::DeleteControlXmlLoader = [](ZControlXmlLoader* loader) {
    EXPECT_EQ(ZGlobalsInstance.GetControlXmlLoader(), nullptr);  // cleared first
    deleted += loader == reinterpret_cast<ZControlXmlLoader*>(&token);
  };
  ZGlobalsInstance.CreateControlXmlLoader();
  ZControlXmlLoader* loader = ZGlobalsInstance.GetControlXmlLoader();
  ASSERT_NE(loader, nullptr);
  ZGlobalsInstance.CreateControlXmlLoader();
  EXPECT_EQ(ZGlobalsInstance.GetControlXmlLoader(), loader);
  EXPECT_EQ(made, 1);
  ZGlobalsInstance.TextureReleaseList.Add(7u);

  ZGlobalsInstance.Destroy();
  ZGlobals::MakeControlXmlLoader = nullptr;
  ZGlobals::DeleteControlXmlLoader = nullptr;
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(ZGlobalsInitialized.load(), 0);
  EXPECT_EQ(ZGlobalsInstance.GetControlXmlLoader(), nullptr);
  EXPECT_EQ(ZGlobalsInstance.TextureReleaseList.GetCount(), 0);
  EXPECT_EQ(ZGlobalsInstance.ResourceLibrary.GetItemCount(), 0);
  EXPECT_TRUE(ZGlobalsInstance.LoadDocumentation("anything").IsEmpty());
}

const char* const Documentation[][2] = {
    {"Top", "A{{{x}}}B"}, {"x", "1{{{y}}}2"}, {"y", "3"},       {"Missing", "A{{{nothing}}}B"},
    {"Open", "A{{{x"},    {"Self", "<{{{Self}}}>"}, {"Empty", "a{{{}}}b"}, {nullptr, nullptr},
};

TEST_F(ZGlobalsTest, DocumentationReferencesExpand) {
  EXPECT_TRUE(ZGlobalsInstance.LoadDocumentation("P_PanLaw").IsEmpty());  // no table in this product
  ZModuleDocumentation = Documentation;
  ZGlobalsInstance.Initialize();
  const struct {
    const char* Key;
    std::string Text;
  } cases[] = {
      {"Top", "A132B"}, {"TOP", "A132B"}, {"Missing", "AB"}, {"Open", "A{{{x"}, {"Empty", "ab"}, {"unknown", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Narrow(ZGlobalsInstance.LoadDocumentation(c.Key)), c.Text) << c.Key;
  // A reference cycle is cut off instead of exhausting the stack.
  const std::string self = Narrow(ZGlobalsInstance.LoadDocumentation("Self"));
  EXPECT_EQ(self, std::string(ZGlobals::MaxDocumentationDepth + 1, '<') +
                      std::string(ZGlobals::MaxDocumentationDepth + 1, '>'));
  ZGlobalsInstance.Destroy();
  EXPECT_EQ(ZGlobalsInstance.Documentation.GetCount(), 0);
  EXPECT_TRUE(ZGlobalsInstance.LoadDocumentation("Top").IsEmpty());
}

}  // namespace

namespace {

// The global generator's seed: milliseconds of the platform clock since
// 2001, cut to their low 32 bits.
using ZGlobalRand = ZRandT<ZRandBase, unsigned int>;

TEST(ZStaticInitialization, RandomSeedFromThePlatformClock) {
  ZTestClock clock(5000000.0001);  // 5000000000.1 ms: beyond 32 bits
  EXPECT_EQ(ZGlobalRand::InitialSeed(), uint64(5000000000ull & 0xFFFFFFFFull));
  clock.Set(1.5);
  EXPECT_EQ(ZGlobalRand::InitialSeed(), 1500u);
}

// Modules still registered at unload go before the globals and the global
// event processor.
struct ZUnloadedModule : ZModule {
  ~ZUnloadedModule() override {
    ZEventProcessor::Global.ExecuteEvents();
    std::fprintf(stderr, "module deleted, globals initialised %d\n", int(ZGlobalsInitialized.load()));
  }
};

TEST(ZStaticInitializationDeathTest, UnloadDeletesRemainingModulesFirst) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ZSetModuleFactory([](const ZStringT<60>& id) -> ZModule* {
          ZModule* module = new ZUnloadedModule;
          module->SetModuleID(id);
          return module;
        });
        ZCreateModule("Unload");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "module deleted, globals initialised 1");
}

}  // namespace

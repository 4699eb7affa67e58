#include "appkit/ZClassRegistry.h"

#include <gtest/gtest.h>

#include <string>

#include "appkit/NSApplication.h"

namespace ZClassRegistryTests {

TEST(ClassRegistry, PairsBecomeVisibleOnlyOnceRegistered) {
  Class base = objc_getRootClass("RegistryTestBase");
  EXPECT_EQ(base, objc_getRootClass("RegistryTestBase"));
  EXPECT_EQ(base, objc_lookUpClass("RegistryTestBase"));

  Class sub = objc_allocateClassPair(base, "RegistryTestBase_1", 0);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(objc_lookUpClass("RegistryTestBase_1"), nullptr);
  // The name is taken while the pair is pending.
  EXPECT_EQ(objc_allocateClassPair(base, "RegistryTestBase_1", 0), nullptr);
  objc_registerClassPair(sub);
  EXPECT_EQ(objc_lookUpClass("RegistryTestBase_1"), sub);
  EXPECT_EQ(std::string(class_getName(sub)), "RegistryTestBase_1");
  EXPECT_EQ(class_getSuperclass(sub), base);
  EXPECT_TRUE(class_isKindOf(sub, base));
  EXPECT_FALSE(class_isKindOf(base, sub));
  EXPECT_EQ(objc_lookUpClass("NoSuchRegistryClass"), nullptr);
}


// An object that counts its deallocations.
class Counted : public NSObject {
public:
  static inline int Deallocated = 0;

protected:
  void dealloc() override { ++Deallocated; }
};
NSObject* MakeCounted() { return new Counted; }

TEST(ClassRegistry, ClassesMakeObjectsThroughTheirMakerOrTheirSuperclasses) {
  Class root = objc_getRootClass("ZClassRegistryTestsMade");
  EXPECT_EQ(class_createInstance(root, 0), nullptr);
  class_setMaker(root, &MakeCounted);
  Class sub = objc_allocateClassPair(root, "ZClassRegistryTestsMade_1", 0);
  objc_registerClassPair(sub);
  for (Class cls : {root, sub}) {
    NSObject* object = class_createInstance(cls, 0);
    ASSERT_NE(dynamic_cast<Counted*>(object), nullptr);
    EXPECT_EQ(object->isa, cls);
    EXPECT_EQ(object->retainCount(), 1);
    object->release();
  }
}

TEST(ClassRegistry, PoolsReleaseWhatWasAutoreleasedInThemInnermostFirst) {
  Counted::Deallocated = 0;
  auto* kept = new Counted;
  auto* outer = new Counted;
  {
    NSAutoreleasePool pool;
    outer->autorelease();
    {
      NSAutoreleasePool inner;
      kept->retain();
      kept->autorelease();
      auto* gone = new Counted;
      gone->autorelease();
    }
    EXPECT_EQ(Counted::Deallocated, 1);
    EXPECT_EQ(kept->retainCount(), 1);
  }
  EXPECT_EQ(Counted::Deallocated, 2);
  kept->release();
  EXPECT_EQ(Counted::Deallocated, 3);
}

}  // namespace ZClassRegistryTests

#include "appkit/ZClassRegistry.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace ZClassRegistryTests

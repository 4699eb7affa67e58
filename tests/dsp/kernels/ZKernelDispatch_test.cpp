/*
 * Checks how a cypher kernel is chosen. ZKernelSelect maps an instruction-set level to one of
 * three members. The dispatch entry, on its first call through ZArray_ZCypherPtr, stores its pick
 * in that pointer and gives the same bytes and key as a later call through it.
 */
#include "dsp/kernels/ZArrayCypher.h"

#include <gtest/gtest.h>

namespace {

using CypherFn = void (*)(unsigned char*, int, unsigned char&);

TEST(ZKernelDispatch, LevelPicksMember) {
  const CypherFn d = &ZArray_ZCypher_Default, a2 = &ZArray_ZCypher_AVX2, a5 = &ZArray_ZCypher_AVX512;
  struct Case { int level; CypherFn expected; };
  for (const Case& c : {Case{0, d}, Case{3, d}, Case{7, d}, Case{8, a2}, Case{9, a5}})
    EXPECT_EQ(ZKernelSelect(c.level, d, a2, a5), c.expected) << "level " << c.level;
}

TEST(ZKernelDispatch, FirstCallStoresMemberAndGivesSameResult) {
  const int real = ZSystemInformationBase::GetInstructionSet();
  for (int level : {7, 8, 9}) {
    if (level >= 8 && real < 8) continue;  // cannot run AVX2 code here
    ZSystemInformationBase::SetInstructionSetForTesting(level);
    ZArray_ZCypherPtr = &ZArray_ZCypher_Dispatch;
    unsigned char a[5] = {1, 2, 3, 4, 5}, b[5] = {1, 2, 3, 4, 5};
    unsigned char ka = 9, kb = 9;
    ZArray_ZCypherPtr(a, 5, ka);
    // The first call has replaced the dispatch entry in the pointer, so reading it now yields the
    // member it picked.
    const CypherFn chosen = ZArray_ZCypherPtr;
    EXPECT_EQ(chosen, ZKernelSelect<CypherFn>(level, &ZArray_ZCypher_Default, &ZArray_ZCypher_AVX2,
                                             &ZArray_ZCypher_AVX512));
    ZArray_ZCypherPtr(b, 5, kb);
    EXPECT_EQ(0, memcmp(a, b, 5));
    EXPECT_EQ(ka, kb);
  }
  // Setting -1 and pointing back at the dispatch entry keeps later tests from inheriting a forced
  // level or a bound member.
  ZSystemInformationBase::SetInstructionSetForTesting(-1);
  ZArray_ZCypherPtr = &ZArray_ZCypher_Dispatch;
}

} // namespace

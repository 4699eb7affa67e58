#include "core/ZSystemInformation.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A described processor: leaf values the level computation reads.
struct FakeCpu {
  uint32_t maxLeaf = 13;
  uint32_t edx1 = 0, ecx1 = 0, ebx7 = 0, eax13 = 0;
  uint64_t xcr0 = 0;
  bool xgetbvCalled = false;
  uint32_t eax1 = 0;  // the signature, for the family
};

ZCpuidResult FakeCpuid(uint32_t leaf, uint32_t, void* ctx) {
  auto* c = static_cast<FakeCpu*>(ctx);
  switch (leaf) {
    case 0: return {c->maxLeaf, 0, 0, 0};
    case 1: return {c->eax1, 0, c->ecx1, c->edx1};
    case 7: return {0, c->ebx7, 0, 0};
    case 13: return {c->eax13, 0, 0, 0};
  }
  return {0, 0, 0, 0};
}

uint64_t FakeXgetbv(uint32_t, void* ctx) {
  auto* c = static_cast<FakeCpu*>(ctx);
  c->xgetbvCalled = true;
  return c->xcr0;
}

constexpr uint32_t kBasicEdx = (1u << 0) | (1u << 15) | (1u << 23) | (1u << 24) | (1u << 25);
constexpr uint32_t kSse2 = 1u << 26;
constexpr uint32_t kSse3 = 1u << 0, kSsse3 = 1u << 9, kSse41 = 1u << 19, kSse42 = 1u << 20,
                   kPopcnt = 1u << 23, kOsxsave = 1u << 27, kAvx = 1u << 28;
constexpr uint32_t kAllEcx = kSse3 | kSsse3 | kSse41 | kSse42 | kPopcnt | kOsxsave | kAvx;

int Level(FakeCpu c) { return ZSystemInformationBase::ComputeInstructionSet(FakeCpuid, FakeXgetbv, &c); }

TEST(ZSystemInformation, InstructionSetLevels) {
  struct Case {
    const char* what;
    uint32_t maxLeaf, edx1, ecx1, ebx7, eax13;
    uint64_t xcr0;
    int level;
  };
  const Case cases[] = {
      {"no leaf 1", 0, kBasicEdx | kSse2, kAllEcx, 1u << 5, 0x60, 6, 0},
      {"basic feature missing", 13, kBasicEdx & ~(1u << 15), kAllEcx, 0, 0, 6, 0},
      {"basic", 13, kBasicEdx, 0, 0, 0, 0, 1},
      {"sse2", 13, kBasicEdx | kSse2, 0, 0, 0, 0, 2},
      {"sse3", 13, kBasicEdx | kSse2, kSse3, 0, 0, 0, 3},
      {"ssse3", 13, kBasicEdx | kSse2, kSse3 | kSsse3, 0, 0, 0, 4},
      {"sse4.1", 13, kBasicEdx | kSse2, kSse3 | kSsse3 | kSse41, 0, 0, 0, 5},
      {"sse4.2 without popcnt", 13, kBasicEdx | kSse2, kSse3 | kSsse3 | kSse41 | kSse42, 0, 0, 0, 5},
      {"sse4.2", 13, kBasicEdx | kSse2, kSse3 | kSsse3 | kSse41 | kSse42 | kPopcnt, 0, 0, 0, 6},
      {"avx, os does not save ymm", 13, kBasicEdx | kSse2, kAllEcx, 1u << 5, 0, 2, 6},
      {"avx", 13, kBasicEdx | kSse2, kAllEcx, 0, 0, 6, 7},
      {"avx2", 13, kBasicEdx | kSse2, kAllEcx, 1u << 5, 0, 6, 8},
      {"avx2, one avx-512 state bit", 13, kBasicEdx | kSse2, kAllEcx, 1u << 5, 1u << 5, 6, 8},
      {"avx-512 state", 13, kBasicEdx | kSse2, kAllEcx, 1u << 5, 0x60, 6, 9},
      {"avx-512 state without avx2", 13, kBasicEdx | kSse2, kAllEcx, 0, 0x60, 6, 7},
  };
  for (const Case& c : cases) {
    FakeCpu cpu{c.maxLeaf, c.edx1, c.ecx1, c.ebx7, c.eax13, c.xcr0};
    EXPECT_EQ(Level(cpu), c.level) << c.what;
  }
}

TEST(ZSystemInformation, XgetbvOnlyAfterOsxsave) {
  FakeCpu cpu{13, kBasicEdx | kSse2, kAllEcx & ~kOsxsave, 1u << 5, 0x60, 6};
  EXPECT_EQ(ZSystemInformationBase::ComputeInstructionSet(FakeCpuid, FakeXgetbv, &cpu), 6);
  EXPECT_FALSE(cpu.xgetbvCalled);
}

TEST(ZSystemInformation, RealProcessorIsCachedAndCountsThreads) {
  const int level = ZSystemInformationBase::GetInstructionSet();
  EXPECT_GE(level, 2);  // every x86-64 processor has SSE2
  EXPECT_LE(level, 9);
  EXPECT_EQ(ZSystemInformationBase::GetInstructionSet(), level);
  EXPECT_GE(ZSystemInformation::GetCPUCount(), 0);
}

// Leaf 0's vendor bytes, in CPUID's order of EBX, EDX, ECX.
ZCpuidResult VendorCpuid(uint32_t leaf, uint32_t, void* ctx) {
  if (leaf != 0) return {0, 0, 0, 0};
  const char* v = static_cast<const char*>(ctx);
  ZCpuidResult r{13, 0, 0, 0};
  std::memcpy(&r.ebx, v, 4);
  std::memcpy(&r.edx, v + 4, 4);
  std::memcpy(&r.ecx, v + 8, 4);
  return r;
}

TEST(ZSystemInformation, VendorIsAMDOnlyForItsExactName) {
  const struct {
    const char* vendor;
    bool amd;
  } cases[] = {{"AuthenticAMD", true}, {"GenuineIntel", false}, {"AuthenticAMd", false},
               {"HygonGenuine", false}, {"", false}};
  for (const auto& c : cases) {
    char bytes[13] = {};
    std::memcpy(bytes, c.vendor, std::strlen(c.vendor));
    EXPECT_EQ(ZSystemInformationBase::ComputeIsAMD(VendorCpuid, bytes), c.amd) << c.vendor;
  }
  // Cached, and the hook replaces and forgets the answer.
  const bool real = ZSystemInformationBase::IsAMD();
  ZSystemInformationBase::SetAMDForTesting(!real);
  EXPECT_EQ(ZSystemInformationBase::IsAMD(), !real);
  ZSystemInformationBase::SetAMDForTesting(-1);
  EXPECT_EQ(ZSystemInformationBase::IsAMD(), real);
}

// Leaf 1's signature in EAX: stepping 3:0, model 7:4, family 11:8,
// extended model 19:16, extended family 27:20.
TEST(ZSystemInformation, FamilyAddsTheExtendedFamilyOnlyToBase15) {
  const struct {
    uint32_t maxLeaf, eax1;
    int family;
  } cases[] = {
      {16, 0x00A20F10u, 25},  // Zen 3
      {16, 0x00A60F12u, 25},  // Zen 4
      {16, 0x00B40F40u, 26},  // Zen 5
      {13, 0x00800F82u, 23},  // Zen 2
      {22, 0x000806ECu, 6},   // Intel's, extended family bits ignored below 15
      {22, 0x0FF006ECu, 6},
      {13, 0x00000F29u, 15},  // base 15, no extension
      {0, 0x00A20F10u, 0},    // no leaf 1
  };
  for (const auto& c : cases) {
    FakeCpu cpu;
    cpu.maxLeaf = c.maxLeaf;
    cpu.eax1 = c.eax1;
    EXPECT_EQ(ZSystemInformationBase::ComputeFamily(FakeCpuid, &cpu), c.family) << std::hex << c.eax1;
  }
  // Cached, and the hook replaces and forgets the answer.
  const int real = ZSystemInformationBase::GetFamily();
  ZSystemInformationBase::SetFamilyForTesting(real + 1);
  EXPECT_EQ(ZSystemInformationBase::GetFamily(), real + 1);
  ZSystemInformationBase::SetFamilyForTesting(-1);
  EXPECT_EQ(ZSystemInformationBase::GetFamily(), real);
}

TEST(ZVirtualMemory, ReserveAllocFree) {
  EXPECT_EQ(ZVirtualReserve(0), nullptr);
  EXPECT_EQ(ZVirtualReserve(-5), nullptr);
  ZVirtualFree(nullptr, 100);  // no effect

  const long long page = ZVirtualPageSize();
  auto* one = static_cast<unsigned char*>(ZVirtualReserve(1));
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(one) % page, 0u);
  one[0] = 1;
  one[page - 1] = 2;  // the whole page is ours
  ZVirtualFree(one, 1);

  auto* three = static_cast<unsigned char*>(ZVirtualReserve(3 * page));
  ASSERT_NE(three, nullptr);
  for (long long i = 0; i < 3 * page; ++i) three[i] = 7;
  ZVirtualAlloc(three, 0, 3 * page);  // A <= B: nothing happens
  EXPECT_EQ(three[2 * page], 7);
  ZVirtualAlloc(three, 3 * page, page);  // pages two and three are dropped
  EXPECT_EQ(three[0], 7);
  EXPECT_EQ(three[page], 0);  // private anonymous pages come back zero-filled
  EXPECT_EQ(three[2 * page], 0);
  ZVirtualFree(three, 3 * page);
}

} // namespace

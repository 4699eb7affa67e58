#pragma once
// Processor level, hardware thread count and page-granular virtual memory.
// Every function may be called from any thread; none of them throws.
#include <cstdint>

struct ZCpuidResult {
  uint32_t eax, ebx, ecx, edx;
};

class ZSystemInformationBase {
public:
  // Instruction-set level 0..9 (8 = AVX2 with OS-saved AVX state, 9 = level 8
  // plus OS-saved AVX-512 opmask and upper-ZMM state). Computed on the first
  // call and cached; concurrent first calls compute the same value.
  static int GetInstructionSet();

  // Level for a processor described by the given CPUID/XGETBV readers; the
  // pure part of GetInstructionSet, so tests can describe any processor.
  using CpuidFn = ZCpuidResult (*)(uint32_t leaf, uint32_t subleaf, void* ctx);
  using XgetbvFn = uint64_t (*)(uint32_t reg, void* ctx);
  static int ComputeInstructionSet(CpuidFn cpuid, XgetbvFn xgetbv, void* ctx);

  // Test hook: replaces the cached level (-1 forgets it, so the next call
  // reads the processor again). Kernels select their build from this value.
  static void SetInstructionSetForTesting(int level);

  // Whether the processor is AMD's (CPUID leaf 0 names "AuthenticAMD").
  // Read at static initialisation (or on the first call before it) and
  // cached in sAMD; kernels tune a few long loops by it.
  static bool IsAMD();
  static bool ComputeIsAMD(CpuidFn cpuid, void* ctx);
  // Test hook: 0 or 1 replaces the cached answer, -1 reads the processor
  // again.
  static void SetAMDForTesting(int amd);
  // IsAMD's answer, -1 while unknown. Kernels read it with a relaxed
  // __atomic_load_n (no call in their short paths) and take -1 as no.
  static int sAMD;

  // The processor's family from CPUID leaf 1: the base family, plus the
  // extended family where the base is 15 (AMD's Zen 3 and Zen 4 are 25, Zen
  // 5 26); 0 where leaf 1 is missing. Read and cached like IsAMD's answer
  // (sFamily, -1 while unknown); kernels pick a few loop forms by it.
  static int GetFamily();
  static int ComputeFamily(CpuidFn cpuid, void* ctx);
  // Test hook: a family replaces the cached one, -1 reads the processor
  // again.
  static void SetFamilyForTesting(int family);
  static int sFamily;
};

class ZSystemInformation : public ZSystemInformationBase {
public:
  // Hardware threads the system reports; 0 when unknown.
  static int GetCPUCount();
};

// Page size of the host, asked once and cached.
long long ZVirtualPageSize();

// Reserves size bytes rounded up to whole pages; null for size <= 0 or on
// failure. Pages become resident on first access.
void* ZVirtualReserve(long long size);

// When rounded a exceeds rounded b, tells the kernel the pages between
// base + b and base + a are not needed; otherwise does nothing.
void ZVirtualAlloc(void* base, long long a, long long b);

// Releases a reservation by base and size; null does nothing.
void ZVirtualFree(void* base, long long size);

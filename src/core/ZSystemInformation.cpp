#include "core/ZSystemInformation.h"

#include <atomic>
#include <thread>

#include <sys/mman.h>

#include "mach/vm.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

std::atomic<int> g_instructionSet{-1};
std::atomic<long long> g_pageSize{0};

#if defined(__x86_64__) || defined(__i386__)
ZCpuidResult NativeCpuid(uint32_t leaf, uint32_t subleaf, void*) {
  ZCpuidResult r{0, 0, 0, 0};
  __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
  return r;
}

uint64_t NativeXgetbv(uint32_t reg, void*) {
  uint32_t lo, hi;
  // Only reached after OSXSAVE was found, so the instruction exists.
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(reg));
  return (uint64_t(hi) << 32) | lo;
}
#else
ZCpuidResult NativeCpuid(uint32_t, uint32_t, void*) { return {0, 0, 0, 0}; }
uint64_t NativeXgetbv(uint32_t, void*) { return 0; }
#endif

constexpr bool Bit(uint32_t v, int n) { return (v >> n) & 1u; }

long long RoundToPages(long long v) {
  const long long page = ZVirtualPageSize();
  return (v + page - 1) & ~(page - 1);
}

} // namespace

int ZSystemInformationBase::ComputeInstructionSet(CpuidFn cpuid, XgetbvFn xgetbv, void* ctx) {
  const ZCpuidResult leaf0 = cpuid(0, 0, ctx);
  const uint32_t maxLeaf = leaf0.eax;
  if (maxLeaf == 0) return 0;
  const ZCpuidResult l1 = cpuid(1, 0, ctx);
  int level = 0;
  if (!(Bit(l1.edx, 0) && Bit(l1.edx, 15) && Bit(l1.edx, 23) && Bit(l1.edx, 24) && Bit(l1.edx, 25)))
    return level;
  level = 1;
  if (!Bit(l1.edx, 26)) return level;
  level = 2;
  if (!Bit(l1.ecx, 0)) return level;
  level = 3;
  if (!Bit(l1.ecx, 9)) return level;
  level = 4;
  if (!Bit(l1.ecx, 19)) return level;
  level = 5;
  if (!(Bit(l1.ecx, 20) && Bit(l1.ecx, 23))) return level;
  level = 6;
  if (!Bit(l1.ecx, 27)) return level;
  const uint64_t xcr0 = xgetbv(0, ctx);
  if (!((xcr0 & 6u) == 6u && Bit(l1.ecx, 28))) return level;
  level = 7;
  if (maxLeaf < 7) return level;
  const ZCpuidResult l7 = cpuid(7, 0, ctx);
  if (!Bit(l7.ebx, 5)) return level;
  level = 8;
  if (maxLeaf < 13) return level;
  const ZCpuidResult l13 = cpuid(13, 0, ctx);
  if (Bit(l13.eax, 5) && Bit(l13.eax, 6)) level = 9;
  return level;
}

int ZSystemInformationBase::GetInstructionSet() {
  int level = g_instructionSet.load(std::memory_order_relaxed);
  if (level >= 0) return level;
  level = ComputeInstructionSet(NativeCpuid, NativeXgetbv, nullptr);
  g_instructionSet.store(level, std::memory_order_relaxed);
  return level;
}

void ZSystemInformationBase::SetInstructionSetForTesting(int level) {
  g_instructionSet.store(level, std::memory_order_relaxed);
}

bool ZSystemInformationBase::ComputeIsAMD(CpuidFn cpuid, void* ctx) {
  // The vendor's twelve bytes come in EBX, EDX, ECX.
  const ZCpuidResult leaf0 = cpuid(0, 0, ctx);
  return leaf0.ebx == 0x68747541u && leaf0.edx == 0x69746e65u && leaf0.ecx == 0x444d4163u;
}

int ZSystemInformationBase::sAMD = -1;

bool ZSystemInformationBase::IsAMD() {
  int amd = __atomic_load_n(&sAMD, __ATOMIC_RELAXED);
  if (amd < 0) {
    amd = ComputeIsAMD(NativeCpuid, nullptr) ? 1 : 0;
    __atomic_store_n(&sAMD, amd, __ATOMIC_RELAXED);
  }
  return amd != 0;
}

void ZSystemInformationBase::SetAMDForTesting(int amd) {
  if (amd < 0) amd = ComputeIsAMD(NativeCpuid, nullptr) ? 1 : 0;
  __atomic_store_n(&sAMD, int(amd != 0), __ATOMIC_RELAXED);
}

int ZSystemInformationBase::ComputeFamily(CpuidFn cpuid, void* ctx) {
  if (cpuid(0, 0, ctx).eax < 1) return 0;
  const uint32_t eax = cpuid(1, 0, ctx).eax;
  const int base = int((eax >> 8) & 0xFu);
  return base == 15 ? base + int((eax >> 20) & 0xFFu) : base;
}

int ZSystemInformationBase::sFamily = -1;

int ZSystemInformationBase::GetFamily() {
  int family = __atomic_load_n(&sFamily, __ATOMIC_RELAXED);
  if (family < 0) {
    family = ComputeFamily(NativeCpuid, nullptr);
    __atomic_store_n(&sFamily, family, __ATOMIC_RELAXED);
  }
  return family;
}

void ZSystemInformationBase::SetFamilyForTesting(int family) {
  if (family < 0) family = ComputeFamily(NativeCpuid, nullptr);
  __atomic_store_n(&sFamily, family, __ATOMIC_RELAXED);
}

namespace {
// Known before the kernels' first long calls; one made earlier only goes
// without the hints and takes the forms of processors unknown.
[[maybe_unused]] const bool kAMDRead = ZSystemInformationBase::IsAMD();
[[maybe_unused]] const int kFamilyRead = ZSystemInformationBase::GetFamily();
}  // namespace

int ZSystemInformation::GetCPUCount() {
  return static_cast<int>(std::thread::hardware_concurrency());
}

long long ZVirtualPageSize() {
  long long page = g_pageSize.load(std::memory_order_relaxed);
  if (page == 0) {
    vm_size_t size = 0;
    host_page_size(mach_host_self(), &size);
    page = size ? static_cast<long long>(size) : 4096;
    g_pageSize.store(page, std::memory_order_relaxed);
  }
  return page;
}

void* ZVirtualReserve(long long size) {
  if (size <= 0) return nullptr;
  vm_address_t address = 0;
  if (vm_allocate(mach_task_self(), &address, static_cast<vm_size_t>(RoundToPages(size)), VM_FLAGS_ANYWHERE) != KERN_SUCCESS)
    return nullptr;
  return reinterpret_cast<void*>(address);
}

void ZVirtualAlloc(void* base, long long a, long long b) {
  const long long ra = RoundToPages(a);
  const long long rb = RoundToPages(b);
  if (base == nullptr || ra <= rb) return;
  madvise(static_cast<char*>(base) + rb, static_cast<size_t>(ra - rb), MADV_DONTNEED);
}

void ZVirtualFree(void* base, long long size) {
  if (base == nullptr) return;
  vm_deallocate(mach_task_self(), reinterpret_cast<vm_address_t>(base), static_cast<vm_size_t>(RoundToPages(size)));
}

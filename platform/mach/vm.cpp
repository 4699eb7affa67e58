#include "mach/vm.h"

#include <sys/mman.h>
#include <unistd.h>

vm_map_t mach_task_self() { return 1; }
host_t mach_host_self() { return 1; }

kern_return_t host_page_size(host_t, vm_size_t* size) {
  const long page = sysconf(_SC_PAGESIZE);
  *size = page > 0 ? static_cast<vm_size_t>(page) : 4096;
  return KERN_SUCCESS;
}

kern_return_t vm_allocate(vm_map_t, vm_address_t* address, vm_size_t size, int flags) {
  if (size == 0 || !(flags & VM_FLAGS_ANYWHERE)) return KERN_INVALID_ARGUMENT;
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return KERN_NO_SPACE;
  *address = reinterpret_cast<vm_address_t>(p);
  return KERN_SUCCESS;
}

kern_return_t vm_deallocate(vm_map_t, vm_address_t address, vm_size_t size) {
  if (size == 0) return KERN_SUCCESS;
  return munmap(reinterpret_cast<void*>(address), size) == 0 ? KERN_SUCCESS : KERN_INVALID_ARGUMENT;
}

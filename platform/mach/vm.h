#pragma once
// Stand-in for the few Mach virtual-memory calls the framework makes,
// implemented over POSIX mmap/munmap.
#include <cstddef>
#include <cstdint>

using kern_return_t = int;
using vm_map_t = unsigned int;
using host_t = unsigned int;
using vm_address_t = std::uintptr_t;
using vm_size_t = std::uintptr_t;

constexpr kern_return_t KERN_SUCCESS = 0;
constexpr kern_return_t KERN_NO_SPACE = 3;
constexpr kern_return_t KERN_INVALID_ARGUMENT = 4;
constexpr int VM_FLAGS_ANYWHERE = 1;

vm_map_t mach_task_self();
host_t mach_host_self();
kern_return_t host_page_size(host_t host, vm_size_t* size);
// Reserves zero-filled, page-aligned memory; pages become resident on use.
kern_return_t vm_allocate(vm_map_t task, vm_address_t* address, vm_size_t size, int flags);
kern_return_t vm_deallocate(vm_map_t task, vm_address_t address, vm_size_t size);

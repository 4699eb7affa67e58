#pragma once
// Blocks the lists' storage (ZPrivate::ListRealloc) obtained so far on the
// calling thread. List storage bypasses operator new, so tests that prove a
// path allocation-free read this as well.
namespace ZPrivate {
long long ListThreadAllocations();
}

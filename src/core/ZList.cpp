#include "core/ZList.h"

#include "core/ZException.h"

namespace ZPrivate {

void ThrowIndexOutOfRange() { throw ZException("", "Index out of range.", 0); }

void* ListRealloc(void* block, std::size_t bytes) {
  if (bytes == 0) {
    std::free(block);
    return nullptr;
  }
  void* grown = std::realloc(block, bytes);
  if (!grown) throw std::bad_alloc();
  return grown;
}

}  // namespace ZPrivate

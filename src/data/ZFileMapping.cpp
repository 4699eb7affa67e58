// Read-only file mapping.
#include "data/ZFileMapping.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/ZException.h"
#include "core/ZStringFormatter.h"
#include "data/ZBuffer.h"

ZFileMapping::~ZFileMapping() { Clear(); }

void ZFileMapping::Open(const ZStringT<60>& path) {
  Clear();
  Path = path;
  auto fail = [this](const char* message) {
    const ZStringT<60> text = ZStringFormatter(message).arg(Path);
    Clear();
    throw ZException("", text, ZException::CodeGeneral);
  };
  const ZBuffer name = Path.GetUTF8(1);
  do {
    Descriptor = ::open(reinterpret_cast<const char*>(name.GetData()), O_RDONLY | O_CLOEXEC);
  } while (Descriptor < 0 && errno == EINTR);
  if (Descriptor < 0) fail("Could not open file {0} for mapping.");
  struct stat info;
  if (::fstat(Descriptor, &info) != 0) fail("Could not retrieve size of file {0} for mapping.");
  void* address = ::mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE, Descriptor, 0);
  if (address == MAP_FAILED) fail("Could not map file {0} to memory.");
  Address = static_cast<const uint8*>(address);
  Size = int64(info.st_size);
}

void ZFileMapping::Clear() {
  if (Address) ::munmap(const_cast<uint8*>(Address), size_t(Size));
  if (Descriptor >= 0) ::close(Descriptor);
  Address = nullptr;
  Descriptor = -1;
  Size = 0;
  Path = ZStringT<60>();
}

int64 ZFileMapping::Read(void* data, int64 count) {
  if (count < 0) throw ZException("", "Trying to read a block of negative size.", ZException::CodeGeneral);
  int64 n = Size - Position;
  if (n > count) n = count;
  if (n <= 0) return 0;
  std::memcpy(data, Address + Position, size_t(n));
  Position += n;
  return n;
}

void ZFileMapping::Seek(int64 offset, SeekOrigin origin) {
  Position = ClampedSeekTarget(offset, origin, Position, Size);
}

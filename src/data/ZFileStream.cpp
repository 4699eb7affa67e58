// File streams over POSIX descriptors and over the C standard I/O library,
// and the console stream.
#include "data/ZFileStream.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core/ZException.h"
#include "core/ZStringFormatter.h"
#include "data/ZBuffer.h"
#include "data/ZPathFormat.h"

namespace {

// Largest piece handed to one system call.
constexpr int64 MaxPiece = int64(1) << 30;

// The path as the 0-terminated UTF-8 bytes the system takes.
ZBuffer SystemPath(const ZStringT<60>& path) { return path.GetUTF8(1); }

const char* Bytes(const ZBuffer& buffer) { return reinterpret_cast<const char*>(buffer.GetData()); }

const char* const OpenMessage = "File \"{0}\" could not be opened. Make sure that it exists.";
const char* const CreateMessage =
    "File \"{0}\" could not be created. Make sure there is no write-protected file already existing.";
const char* const NoReaderMessage = "Nothing was written to the pipe \"{0}\": nobody reads it.";

[[noreturn]] void ThrowNotInitialized() {
  throw ZException("", "File stream is not initialized.", ZException::CodeNotInitialized);
}

// strerror_r comes in two forms; each overload takes one's result.
[[maybe_unused]] const char* ErrorText(int result, const char* buffer) {
  return result == 0 ? buffer : "Unknown error";
}
[[maybe_unused]] const char* ErrorText(const char* result, const char*) { return result; }

}  // namespace

// --- ZFileStream -----------------------------------------------------------

ZFileStream::ZFileStream(const ZStringT<60>& path, ZSet<unsigned char> modes) { Open(path, modes); }

ZFileStream::~ZFileStream() { Close(); }

void ZFileStream::Open(const ZStringT<60>& path, ZSet<unsigned char> modes) {
  Close();
  if (!path.IsEmpty()) Path = ZPathFormat<0>::GetCorrectPath(path);
  const bool create = modes.Contains(ModeCreate);
  if (!Path.IsEmpty()) {
    const ZBuffer name = SystemPath(Path);
    int flags = O_CLOEXEC;
    if (modes.Contains(ModeRead | ModeWrite))
      flags |= O_RDWR;
    else if (modes.Contains(ModeWrite))
      flags |= O_WRONLY;
    else
      flags |= O_RDONLY;
    if (create) {
      // A new file replaces the old one; a file that cannot be deleted
      // makes the exclusive creation fail below.
      ::unlink(Bytes(name));
      flags |= O_CREAT | O_EXCL;
    }
    int fd;
    do {
      fd = ::open(Bytes(name), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      struct stat info;
      if (::fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode)) {
        Descriptor = fd;
        Opened = true;
        SizeAtOpen = GetSize();
        return;
      }
      ::close(fd);
    }
  }
  Descriptor = -1;
  throw ZException("", ZStringFormatter(create ? CreateMessage : OpenMessage).arg(Path), ZException::CodeOpen);
}

void ZFileStream::CheckOpen() const {
  if (!Opened) ThrowNotInitialized();
}

void ZFileStream::ThrowReadError() const {
  throw ZException("", ZStringFormatter("Error reading from file \"{0}\".").arg(Path), ZException::CodeReadWrite);
}

void ZFileStream::ThrowWriteError() const {
  throw ZException("", ZStringFormatter("Error writing to file \"{0}\". Probably the disk is full.").arg(Path),
                   ZException::CodeReadWrite);
}

int64 ZFileStream::Read(void* data, int64 count) {
  CheckOpen();
  if (count < 0) ThrowReadError();
  int64 total = 0;
  while (total < count) {
    const int64 piece = count - total < MaxPiece ? count - total : MaxPiece;
    const ssize_t got = ::read(Descriptor, static_cast<char*>(data) + total, size_t(piece));
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowReadError();
    }
    if (got == 0) break;  // end of the file
    total += got;
  }
  return total;
}

int ZFileStream::ReadLineToBuffer(char* buffer, int64 capacity) {
  CheckOpen();
  const off_t start = ::lseek(Descriptor, 0, SEEK_CUR);
  // Streams that cannot seek back over what a piece read too far.
  if (capacity < 2 || start < 0) return ZStream::ReadLineToBuffer(buffer, capacity);
  int result = LineNone;
  char* out = buffer;
  int64 room = capacity;
  off_t at = start;
  char piece[512];
  for (;;) {
    const ssize_t got = ::pread(Descriptor, piece, sizeof piece, at);
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowReadError();
    }
    if (got == 0) break;  // end of the file
    ssize_t i = 0;
    for (; i < got && room > 1; ++i) {
      const char byte = piece[i];
      if (byte == 13) continue;
      if (byte == 10 || byte == 0) {
        *out = 0;
        if (::lseek(Descriptor, at + i + 1, SEEK_SET) < 0) ThrowReadError();
        return LineEnded;
      }
      *out++ = byte;
      --room;
      result = LineEnded;
    }
    at += i;
    if (room <= 1) {
      result = LineContinues;
      break;
    }
  }
  *out = 0;
  if (::lseek(Descriptor, at, SEEK_SET) < 0) ThrowReadError();
  return result;
}

void ZFileStream::Write(const void* data, int64 count) {
  CheckOpen();
  if (count < 0) ThrowWriteError();
  int64 total = 0;
  while (total < count) {
    const int64 piece = count - total < MaxPiece ? count - total : MaxPiece;
    const long put = ZFileReplacement::WriteNoSignal(Descriptor, static_cast<const char*>(data) + total, size_t(piece));
    if (put < 0 && errno == EINTR) continue;
    // A pipe whose reader went away is no full disk.
    if (put < 0 && errno == EPIPE)
      throw ZException("", ZStringFormatter("Error writing to the pipe \"{0}\": its reader closed it.").arg(Path),
                       ZException::CodeReadWrite);
    if (put <= 0) ThrowWriteError();
    total += put;
  }
}

void ZFileStream::Seek(int64 offset, SeekOrigin origin) {
  CheckOpen();
  const int whence = origin == Current ? SEEK_CUR : (origin == End ? SEEK_END : SEEK_SET);
  if (::lseek(Descriptor, off_t(offset), whence) < 0)
    throw ZException("", "Could not perform file seek.", ZException::CodeReadWrite);
}

int64 ZFileStream::GetPosition() const {
  CheckOpen();
  return int64(::lseek(Descriptor, 0, SEEK_CUR));
}

int64 ZFileStream::GetSize() const {
  CheckOpen();
  struct stat info;
  return ::fstat(Descriptor, &info) == 0 ? int64(info.st_size) : 0;
}

void ZFileStream::Flush() {
  CheckOpen();
  // Files on devices without storage to sync (EINVAL, EROFS) have nothing
  // to lose; other failures mean written bytes may not have reached the
  // disk.
  if (::fsync(Descriptor) != 0 && errno != EINVAL && errno != EROFS && errno != EINTR) ThrowWriteError();
}

bool ZFileStream::Eof() const { return GetPosition() >= SizeAtOpen; }

void ZFileStream::Truncate() {
  CheckOpen();
  if (::ftruncate(Descriptor, off_t(GetPosition())) != 0) ThrowWriteError();
}

void ZFileStream::Close() {
  if (!Opened) return;
  Opened = false;
  ::close(Descriptor);
  Descriptor = -1;
}

// --- ZReplacingFileStream ------------------------------------------------------

void ZFileStream::Adopt(int descriptor, const ZStringT<60>& path) {
  ZFileStream::Close();
  Path = path;
  Descriptor = descriptor;
  Opened = true;
  SizeAtOpen = 0;
}

void ZFileStream::Release() {
  Opened = false;
  Descriptor = -1;
}

ZReplacingFileStream::ZReplacingFileStream(const ZStringT<60>& path) {
  Target = ZPathFormat<0>::GetCorrectPath(path);
  const ZBuffer name = SystemPath(Target);
  const ZFileReplacement::Result begun = Replacement.Begin(Bytes(name));
  if (begun != ZFileReplacement::Done)
    throw ZException("", ZStringFormatter(begun == ZFileReplacement::NoReader ? NoReaderMessage : CreateMessage).arg(Target),
                     ZException::CodeOpen);
  const std::string& temporary = Replacement.GetTemporary();
  Temporary = ZPrivate::ZDecodeSystemText(temporary.c_str());
  Adopt(Replacement.GetDescriptor(), Temporary);
}

ZReplacingFileStream::~ZReplacingFileStream() { ZReplacingFileStream::Close(); }

void ZReplacingFileStream::Close() {
  // The replacement owns the descriptor.
  Release();
  Replacement.Abandon();
}

void ZReplacingFileStream::Commit() {
  if (!IsOpen()) ThrowNotInitialized();
  try {
    Flush();
  } catch (...) {
    Close();
    throw;
  }
  Release();
  const ZFileReplacement::Result result = Replacement.Finish();
  if (result == ZFileReplacement::NotRenamed)
    throw ZException("", ZStringFormatter("Could not rename file \"{0}\" to \"{1}\".").arg(Temporary).arg(Target).GetString(),
                     ZException::CodeReadWrite);
  if (result != ZFileReplacement::Done)
    throw ZException("", ZStringFormatter("Error writing to file \"{0}\". Probably the disk is full.").arg(Temporary),
                     ZException::CodeReadWrite);
}

// --- ZStdFileStream --------------------------------------------------------

ZStdFileStream::~ZStdFileStream() { ZStdFileStream::Close(); }

ZStringT<60> ZStdFileStream::GeterrnoMessage() {
  const int error = errno;
  char buffer[256];
  buffer[0] = 0;
  return ZPrivate::ZDecodeSystemText(ErrorText(strerror_r(error, buffer, sizeof buffer), buffer));
}

void ZStdFileStream::Open(const ZStringT<60>& path, ZSet<unsigned char> modes) {
  Close();
  if (!path.IsEmpty()) Path = path;
  if (Path.IsEmpty()) {
    ReadSide = WriteSide = nullptr;
    throw ZException("", "Empty filename cannot be created. This is an internal error.", ZException::CodeGeneral);
  }
  const bool create = modes.Contains(ZFileStream::ModeCreate);
  const ZBuffer name = SystemPath(Path);
  const char* mode = nullptr;
  if (modes.Contains(ZFileStream::ModeWrite)) {
    if (create) std::remove(Bytes(name));  // a missing file is no error
    mode = create ? "w+b" : "r+b";
  } else if (modes.Contains(ZFileStream::ModeRead)) {
    mode = "rb";
  }
  std::FILE* file = nullptr;
  if (mode)
    file = std::fopen(Bytes(name), mode);
  else
    errno = EINVAL;  // neither read nor write: nothing to open for
  if (!file) {
    const ZStringT<60> error = GeterrnoMessage();
    ZStringT<60> pattern(create ? CreateMessage : OpenMessage);
    pattern << "\nError: \"{1}\".";
    throw ZException("", ZStringFormatter(pattern).arg(Path).arg(error), ZException::CodeOpen);
  }
  ReadSide = WriteSide = file;
  LastWasWrite = false;
  SizeAtOpen = GetSize();
}

void ZStdFileStream::CheckOpen() const {
  if (!ReadSide && !WriteSide) ThrowNotInitialized();
}

void ZStdFileStream::ThrowWriteError() const {
  const ZStringT<60> error = GeterrnoMessage();
  throw ZException("", ZStringFormatter("Error writing to file \"{0}\", error \"{1}\".").arg(Path).arg(error),
                   ZException::CodeReadWrite);
}

void ZStdFileStream::PrepareDirection(bool writing) {
  if (ReadSide == WriteSide && LastWasWrite != writing) std::fseek(ReadSide, 0, SEEK_CUR);
  LastWasWrite = writing;
}

int64 ZStdFileStream::Read(void* data, int64 count) {
  CheckOpen();
  if (count <= 0) {
    if (count == 0) return 0;
    errno = EINVAL;
  } else {
    PrepareDirection(false);
    const size_t got = std::fread(data, 1, size_t(count), ReadSide);
    if (got == size_t(count) || !std::ferror(ReadSide)) return int64(got);
  }
  const ZStringT<60> error = GeterrnoMessage();
  std::clearerr(ReadSide);
  throw ZException("", ZStringFormatter("Error reading from file \"{0}\", error \"{1}\".").arg(Path).arg(error),
                   ZException::CodeReadWrite);
}

void ZStdFileStream::Write(const void* data, int64 count) {
  CheckOpen();
  if (count < 0) {
    errno = EINVAL;
    ThrowWriteError();
  }
  PrepareDirection(true);
  int64 total = 0;
  while (total < count) {
    const size_t put = std::fwrite(static_cast<const char*>(data) + total, 1, size_t(count - total), WriteSide);
    if (put == 0) {
      std::clearerr(WriteSide);
      ThrowWriteError();
    }
    total += int64(put);
  }
}

void ZStdFileStream::Seek(int64 offset, SeekOrigin origin) {
  CheckOpen();
  LastWasWrite = false;
  if (::fseeko(ReadSide, off_t(offset), int(origin)) != 0) {
    const ZStringT<60> error = GeterrnoMessage();
    throw ZException("", ZStringFormatter("Error performing seek \"{0}\", error \"{1}\".").arg(Path).arg(error),
                     ZException::CodeReadWrite);
  }
}

int64 ZStdFileStream::GetPosition() const {
  CheckOpen();
  return int64(::ftello(ReadSide));
}

int64 ZStdFileStream::GetSize() const {
  CheckOpen();
  const off_t position = ::ftello(ReadSide);
  ::fseeko(ReadSide, 0, SEEK_END);
  const off_t size = ::ftello(ReadSide);
  ::fseeko(ReadSide, position, SEEK_SET);
  return int64(size);
}

void ZStdFileStream::Flush() {
  CheckOpen();
  if (std::fflush(WriteSide) != 0) ThrowWriteError();
}

bool ZStdFileStream::Eof() const { return GetPosition() >= SizeAtOpen; }

void ZStdFileStream::Truncate() {
  CheckOpen();
  const int64 position = GetPosition();
  Close();
  const ZBuffer name = SystemPath(Path);
  const bool cut = ::truncate(Bytes(name), off_t(position)) == 0;
  const int error = errno;
  Open(ZStringT<60>(), ZFileStream::ModeRead);
  Seek(position, Begin);
  if (!cut) {
    errno = error;
    ThrowWriteError();
  }
}

void ZStdFileStream::Close() {
  if (ReadSide) std::fclose(ReadSide);
  if (WriteSide && WriteSide != ReadSide) std::fclose(WriteSide);
  ReadSide = WriteSide = nullptr;
}

// --- ZConsoleStream --------------------------------------------------------

ZConsoleStream::ZConsoleStream() {
  ReadSide = stdin;
  WriteSide = stdout;
}

ZConsoleStream::~ZConsoleStream() { ZConsoleStream::Close(); }

void ZConsoleStream::Close() { ReadSide = WriteSide = nullptr; }

void ZConsoleStream::Truncate() { ZStream::Truncate(); }

void ZConsoleStream::Write(const void* data, int64 count) {
  CheckOpen();
  const uint8* bytes = static_cast<const uint8*>(data);
  for (int64 i = 0; i < count; ++i)
    if (std::putchar(bytes[i]) == EOF) ThrowWriteError();
}

int64 ZConsoleStream::Read(void* data, int64 count) {
  CheckOpen();
  uint8* bytes = static_cast<uint8*>(data);
  int64 n = 0;
  while (n < count) {
    const int c = std::getchar();
    if (c == EOF) break;
    bytes[n++] = uint8(c);
  }
  return n;
}

int ZConsoleStream::ReadLineToBuffer(char* buffer, int64 capacity) {
  CheckOpen();
  if (capacity < 2) {
    if (capacity == 1) buffer[0] = 0;
    return LineContinues;
  }
  if (!std::fgets(buffer, capacity > INT_MAX ? INT_MAX : int(capacity), stdin)) {
    buffer[0] = 0;  // line readers take the buffer's text whatever the result
    return LineNone;
  }
  if (char* cr = std::strrchr(buffer, '\r')) *cr = 0;
  if (char* lf = std::strrchr(buffer, '\n')) *lf = 0;
  return LineEnded;
}

void ZConsoleStream::WriteText(const ZStringT<60>& text) {
  CheckOpen();
  const ZBuffer bytes = text.CreateASCII(1);
  if (std::fputs(Bytes(bytes), stdout) == EOF) ThrowWriteError();
}

void ZConsoleStream::WriteLine(const ZStringT<60>& text) {
  WriteText(text);
  if (std::fputs("\n", stdout) == EOF) ThrowWriteError();
}

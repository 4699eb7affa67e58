#pragma once
// ZFileReplacement: replacing a file whole, as every save of the program
// does. It depends on nothing but the C library, so the tools that do not
// link the framework (the offline host) compile it in.
//
// What a save keeps of the file it replaces:
//  - a symbolic link stays a link: its final target is the file replaced
//    (also a dangling link, whose target is created);
//  - the old file's permission bits, and its owner and group where the
//    process may set them; a new file gets 0666 less the umask;
//  - a read-only file (no write bit, or not writable by this user) is
//    refused before anything is written;
//  - hard links: a save makes a new file, as most editors do: the saved
//    name has the new contents, the file's other names keep the old ones;
//  - a character device or FIFO is written through, never replaced (no
//    temporary; a FIFO without a reader is refused with NoReader rather
//    than waited on, and a write its reader closed fails with ReaderGone);
//    any other node that is not a regular file (a block device, a folder,
//    a socket) is refused with NotRegular.
// The temporary sits beside the target as "<name>.<pid>-<n>.tmp" with an
// unpredictable n (the name cut to fit 255 bytes), created exclusively: a
// file that already has the name is never touched. Without Finish, Abandon removes it and the old file stays.
//
// One object per save, used by one thread; the functions do not throw.
#include <string>

class ZFileReplacement {
public:
  enum Result { Done, ReadOnly, NotCreated, NotWritten, NotRenamed, NotRegular, NoReader, ReaderGone };

  ZFileReplacement() = default;
  ~ZFileReplacement() { Abandon(); }
  ZFileReplacement(const ZFileReplacement&) = delete;
  ZFileReplacement& operator=(const ZFileReplacement&) = delete;

  // Finds the file to replace and opens its temporary for writing.
  Result Begin(const std::string& path);
  // The descriptor of the temporary (-1 when none); the caller writes to it
  // but neither closes nor renames it.
  int GetDescriptor() const { return Descriptor; }
  // Syncs and closes the temporary and renames it over the target; on
  // failure the temporary is removed. Then removes the temporaries of the
  // same target that killed processes left behind.
  Result Finish();
  // Closes and removes the temporary unless finished.
  void Abandon();
  // One write(2) that reports a reader gone (EPIPE) rather than raising
  // SIGPIPE, which would end the whole process (the host, when a plug-in
  // saves into a FIFO whose reader quits). Any thread; errno as write's.
  static long WriteNoSignal(int descriptor, const void* data, size_t size);

  // Writes bytes whole to a new or replaced path (Begin, write, Finish).
  static Result WriteWhole(const std::string& path, const void* data, size_t size);

  // The file replaced (links followed) and the temporary written (the
  // target itself when written through).
  const std::string& GetTarget() const { return Target; }
  const std::string& GetTemporary() const { return Temporary; }

private:
  Result BeginThrough();

  std::string Target, Temporary;
  int Descriptor = -1;
  // Writing into the target itself (a device or FIFO), not a temporary.
  bool Through = false;
};

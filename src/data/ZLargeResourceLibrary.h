#pragma once
// ZLargeResourceLibrary: an archive of many files, each stored whole or
// compressed, followed by its definition document and a 28-byte tail:
//   [stored files][definition block, L bytes][MD5 (16)][L (int64)][flags (int32)]
// all little-endian. The MD5 is taken over the definition in its compressed
// ZBX form, before any second compression of the block. The definition's
// "file" items carry "path" (optional "srcpath" to read the content from
// another place while compiling), and after compiling "filestart" (offset of
// the stored bytes from the start of the archive) and "filesize" (length
// before compression); "dir" items mark folders and store nothing.
//
// Threads: one library object per thread. Compile runs on the calling thread
// and waits for the compile tasks it hands to the framework's first thread
// pool. Loaders over a library loaded from a stream share that stream's
// position: read one at a time.
//
// Failures are ZExceptions with an empty title:
//   "Could not read the required data from stream." (256)    Load: tail short
//   "Invalid large resource library format (incorrect definition size {0})."
//                                                            Load: L out of range;
//       WriteTail (and Compile) when the block grows longer than a reader
//       accepts: the tail is not written then
//   "Resource library file is corrupt."                      Load: digest mismatch,
//       definition block short or inflating to more than the cap
//   "Invalid large resource library format (file \"{0}\" lies outside the
//       library)."                                           GetFile
// plus the messages of the streams, the document loader, the file mapping
// and GetExistingAttribute that pass through. A ZException thrown while a
// compile task stores its file is rethrown by Compile after every task has
// finished; no definition or tail is written then.
#include <memory>
#include <optional>

#include "core/ZException.h"
#include "core/ZLock.h"
#include "core/ZString.h"
#include "core/ZStringList.h"
#include "core/ZThreadPool.h"
#include "core/ZTypes.h"
#include "data/ZFileMapping.h"
#include "data/ZMemoryStream.h"
#include "data/ZSizeStream.h"
#include "data/ZStream.h"
#include "data/ZXmlItem.h"
#include "data/ZZLibStream.h"

class ZLargeResourceLibrary {
public:
  static constexpr char FileItemName[] = "file";
  static constexpr char DirItemName[] = "dir";
  static constexpr char AttributePath[] = "path";
  static constexpr char AttributeSourcePath[] = "srcpath";
  static constexpr char AttributeFileStart[] = "filestart";
  static constexpr char AttributeFileSize[] = "filesize";

  enum : int {
    FlagCompressFiles = 1,
    FlagCompressDefinition = 2,
    FlagBZip = 4,
    FlagSequential = 8,
    FlagScramble = 16
  };

  static constexpr int TailSize = 28;
  static constexpr int64 MaxDefinitionSize = 0x200000;
  // A definition block compressed a second time may not inflate beyond this.
  static constexpr int64 MaxInflatedDefinitionSize = 64 * MaxDefinitionSize;
  // Tasks created before the walk waits for them.
  static constexpr int TaskBatch = 64;

  // Finds the content of a definition item while compiling.
  class ZItemResolver {
  public:
    virtual ~ZItemResolver() = default;
    // A new stream over the item's content (the caller owns it), or null
    // when the item is no stored file. The default opens basePath joined
    // with the item's "srcpath" (or "path") for reading; the open's
    // ZException passes through.
    virtual ZStream* IsFile(const ZStringT<60>& basePath, ZXmlItem& item);
  };

  // Reads one stored file: its bytes come from GetWindow(). The loader's own
  // memory stream is the in-place view of the stored bytes when the library
  // is mapped.
  class ZLoader : public ZMemoryStream {
  public:
    enum : int { TypeStored = 0, TypeZLib = 1, TypeBZip = 2 };

    ZLoader() = default;
    ~ZLoader() override;
    // Binds the loader to one stored file of size bytes at start. With a
    // mapped base the view covers mappedBase + start ... end; without one the
    // source is sought to start and read directly. Decompressors throw on
    // damaged data while reading.
    void Initialize(uint8* mappedBase, ZStream& source, int64 start, int64 size, int64 end, int type, bool scramble);
    // The file's bytes (size bytes, not seekable).
    ZSizeStream& GetWindow() { return Window; }

  private:
    void Unbind() noexcept;

    ZBZIPStream BZip;
    ZZLibStream ZLib;
    ZSizeStream Window;
    ZStream* Source = nullptr;
    int64 Start = 0;
    int64 Size = 0;
    int64 StartAgain = 0;
  };

  ZLargeResourceLibrary() = default;
  ZLargeResourceLibrary(const ZLargeResourceLibrary&) = delete;
  ZLargeResourceLibrary& operator=(const ZLargeResourceLibrary&) = delete;

  // Maps the file at path and loads from the mapping.
  void Load(const ZStringT<60>& path);
  // Reads and verifies the tail and the definition. The source must outlive
  // every use of the library and its loaders.
  void Load(ZStream& source);
  // A new loader (the caller deletes it) over a "file" item of the loaded
  // definition. The second argument is not used.
  ZLoader* GetFile(ZXmlItem& item, char flag);

  // AddToDefinition for every path, in order.
  static void CreateDefinitionFromPath(const ZStringList& paths, ZXmlItem& definition);
  // Appends a "dir" item for a folder, else a "file" item, with "path".
  static void AddToDefinition(ZStringT<60> path, ZXmlItem& definition);
  // Writes the stored files of the definition's items (as the resolver
  // finds them) from the output's position, sets "filestart" and "filesize"
  // on them, then writes the definition block and the tail. Parallel on the
  // first pool of the globals when flag 1 is set and flag 8 clear.
  static void Compile(const ZStringT<60>& basePath, ZXmlItem& definition, ZStream& output, ZItemResolver& resolver,
                      int flags);
  // Writes the definition block and the tail at the output's position.
  static void WriteTail(ZXmlItem& definition, ZStream& output, int flags);

  ZXmlItem& GetDefinition() { return Definition; }
  int32 GetFlags() const { return Flags; }

private:
  ZXmlItem Definition;
  ZFileMapping File;
  ZStream* Source = nullptr;
  int32 Flags = 0;
};

// Stores one file of a library being compiled, on a pool thread.
class ZLargeResourceLibraryCompileTask : public ZThreadPool::Task {
public:
  ZLargeResourceLibraryCompileTask(ZXmlItem& item, ZStream* content, int flags, ZStream& output, ZLock& lock,
                                   int64 origin);
  ~ZLargeResourceLibraryCompileTask() override;

  // Compresses the content into memory, then appends it to the output under
  // the shared lock and sets the item's attributes. A ZException is kept for
  // the compiling thread (GetFailure).
  void ProcessTask() override;
  ZStringT<60> GetTaskName() const override;

  const std::optional<ZException>& GetFailure() const { return Failure; }

private:
  void Store();

  ZXmlItem& Item;
  std::unique_ptr<ZStream> Content;
  ZMemoryStream Compressed;
  int Flags;
  ZStream& Output;
  ZLock& Lock;
  int64 Origin;
  std::optional<ZException> Failure;
};

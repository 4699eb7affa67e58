/*
 * Builds and reads resource archives. Compile walks the definition tree and appends each resolved
 * file's bytes to the output. In parallel mode, pool tasks compress into memory and then append
 * under one shared lock. Each file item gets its offset from the output's starting position and
 * its uncompressed length, and WriteTail then adds the definition block and the 28-byte tail. Load
 * reads that tail from the end of the stream, bounds and inflates the block, checks its MD5 and
 * parses the definition. GetFile validates an item's recorded place and returns a ZLoader that
 * stacks an optional decompressor and a size window over either the mapped bytes or the shared
 * source stream.
 */
#include "data/ZLargeResourceLibrary.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "core/ZException.h"
#include "core/ZGlobals.h"
#include "core/ZList.h"
#include "core/ZStringFormatter.h"
#include "data/ZFile.h"
#include "data/ZFileStream.h"
#include "data/ZHashStream.h"
#include "data/ZPathFormat.h"

namespace {

// Passed to every compressor's Reset, on the writing and the reading side alike.
constexpr int Quality = 100;

[[noreturn]] void ThrowCorrupt() { throw ZException("", "Resource library file is corrupt."); }

// Writes everything of source into target: unchanged, or as one complete
// compressed stream (bzip2 with FlagBZip, else zlib, scrambled with
// FlagScramble). Returns the number of source bytes.
int64 StoreBlock(ZStream& source, ZStream& target, bool compress, int flags) {
  if (!compress) return source.CopyTo(target, std::numeric_limits<int64>::max());
  std::unique_ptr<ZPrivate::ZCompressionStream> compressor;
  if (flags & ZLargeResourceLibrary::FlagBZip) {
    compressor = std::make_unique<ZBZIPStream>();
  } else {
    auto zlib = std::make_unique<ZZLibStream>();
    zlib->SetScramble((flags & ZLargeResourceLibrary::FlagScramble) != 0);
    compressor = std::move(zlib);
  }
  // Finalize before Close ends the compressed stream in target. The returned count is source
  // bytes, so "filesize" is always the length before compression.
  compressor->Reset(&target, true, Quality);
  const int64 count = source.CopyTo(*compressor, std::numeric_limits<int64>::max());
  compressor->Finalize();
  compressor->Close();
  return count;
}

[[noreturn]] void ThrowDefinitionSize(int64 size) {
  throw ZException("",
                   ZStringFormatter("Invalid large resource library format (incorrect definition size {0}).").arg(size));
}

// Least significant byte first: value 0x0102 with bytes 2 gives {0x02, 0x01}.
void PutLittleEndian(uint8* out, uint64 value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = uint8(value >> (8 * i));
}

uint64 GetLittleEndian(const uint8* in, int bytes) {
  uint64 value = 0;
  for (int i = 0; i < bytes; ++i) value |= uint64(in[i]) << (8 * i);
  return value;
}

void SetStoredPlace(ZXmlItem& item, int64 start, int64 size) {
  item.SetAttribute(ZLargeResourceLibrary::AttributeFileStart, ZVariant((long long)start));
  item.SetAttribute(ZLargeResourceLibrary::AttributeFileSize, ZVariant((long long)size));
}

}  // namespace

// ---------------------------------------------------------------------------
// Resolver

ZStream* ZLargeResourceLibrary::ZItemResolver::IsFile(const ZStringT<60>& basePath, ZXmlItem& item) {
  // The definition root has no parent, so it is never stored, even when it is named "file".
  if (!item.GetParent()) return nullptr;
  if (item.Name.Compare(ZStringT<60>(FileItemName)) != 0) return nullptr;
  // "srcpath" wins over "path". An item with neither makes GetExistingAttribute throw.
  const ZStringT<60> source = item.HasAttribute(AttributeSourcePath)
                                  ? item.GetExistingAttribute(AttributeSourcePath).GetString()
                                  : item.GetExistingAttribute(AttributePath).GetString();
  // Held by unique_ptr until Open succeeds, so a throwing Open frees the stream.
  auto stream = std::make_unique<ZFileStream>();
  stream->Open(ZPathFormat<0>::AppendPath(basePath, source), {ZFileStream::ModeRead});
  return stream.release();
}

// ---------------------------------------------------------------------------
// Loader

ZLargeResourceLibrary::ZLoader::~ZLoader() { Unbind(); }

// The decompressors and the window read through this object's memory view, so they are closed
// before Clear drops it.
void ZLargeResourceLibrary::ZLoader::Unbind() noexcept {
  ZLib.Close();
  BZip.Close();
  Window.Close();
  Clear();
}

void ZLargeResourceLibrary::ZLoader::Initialize(uint8* mappedBase, ZStream& source, int64 start, int64 size,
                                                 int64 end, int type, bool scramble) {
  // Re-initialising drops any earlier binding first.
  Unbind();
  Source = &source;
  Start = start;
  Size = size;
  StartAgain = start;

  ZStream* data = &source;
  if (mappedBase) {
    // The view runs to end, not start + size: for compressed files size is the inflated length, so
    // the stored length is unknown here.
    Attach(mappedBase + start, end - start);
    data = this;
  } else {
    // Without a mapping, the source is positioned once here; any other reader of the same stream
    // moves it.
    source.Seek(start, Begin);
  }

  ZStream* parent = data;
  if (type == TypeZLib) {
    ZLib.SetScramble(scramble);
    ZLib.Reset(data, false, Quality);
    parent = &ZLib;
  } else if (type == TypeBZip) {
    BZip.Reset(data, false, Quality);
    parent = &BZip;
  } else if (type != TypeStored) {
    return;
  }
  // The window cuts the (decompressed) bytes to the item's size.
  Window.Open(parent, size, false, false);
}

// ---------------------------------------------------------------------------
// Reading

void ZLargeResourceLibrary::Load(const ZStringT<60>& path) {
  // Loading the mapping itself makes Source == &File, which lets GetFile read mapped bytes
  // directly.
  File.Open(path);
  Load(File);
}

void ZLargeResourceLibrary::Load(ZStream& source) {
  Source = &source;
  // The tail is 16 digest bytes, an 8-byte block length and 4 flag bytes.
  source.Seek(-TailSize, ZStream::End);
  uint8 digest[ZMD5Stream::HashSize] = {};
  uint8 length[8];
  uint8 flags[4];
  source.Read(digest, sizeof digest);
  if (source.Read(length, sizeof length) != int64(sizeof length)) ZStream::ThrowOperatorError();
  if (source.Read(flags, sizeof flags) != int64(sizeof flags)) ZStream::ThrowOperatorError();
  Flags = int32(uint32(GetLittleEndian(flags, 4)));
  const int64 blockSize = int64(GetLittleEndian(length, 8));
  // The unsigned compare also rejects negative lengths: -1 becomes the largest uint64.
  if (uint64(blockSize) > uint64(MaxDefinitionSize)) ThrowDefinitionSize(blockSize);

  // A block that reaches before the start of the stream cannot be whole.
  if (blockSize + TailSize > source.GetSize()) ThrowCorrupt();
  // With a 1000-byte stream and a 100-byte block, reading starts at 1000 - 100 - 28 = 872.
  source.Seek(-blockSize - TailSize, ZStream::End);
  ZMemoryStream block;
  block.SetSize(blockSize);
  block.Seek(0, ZStream::Begin);
  // An empty block reads nothing and stays empty.
  if (blockSize > 0 && source.Read(block.GetData(), blockSize) != blockSize) ThrowCorrupt();

  ZMemoryStream inflated;
  ZMemoryStream* text = &block;
  if (Flags & FlagCompressDefinition) {
    std::unique_ptr<ZPrivate::ZCompressionStream> decompressor;
    if (Flags & FlagBZip) {
      decompressor = std::make_unique<ZBZIPStream>();
    } else {
      auto zlib = std::make_unique<ZZLibStream>();
      zlib->SetScramble((Flags & FlagScramble) != 0);
      decompressor = std::move(zlib);
    }
    decompressor->Reset(&block, false, Quality);
    // Bounded: a damaged block must not inflate without limit.
    const int64 copied = decompressor->CopyTo(inflated, MaxInflatedDefinitionSize + 1);
    // Copying one byte past the cap lets an exact-cap definition pass while a larger one is
    // caught.
    if (copied > MaxInflatedDefinitionSize) ThrowCorrupt();
    inflated.Seek(0, ZStream::Begin);
    text = &inflated;
  }

  ZMD5Stream md5;
  // The digest covers the uncompressed text, as WriteTail hashes the document before storing it.
  md5.Write(text->GetData(), text->GetSize());
  md5.Finalize();
  uint8 computed[ZMD5Stream::HashSize];
  md5.GetHash(computed);
  if (std::memcmp(computed, digest, sizeof digest) != 0) ThrowCorrupt();

  text->Seek(0, ZStream::Begin);
  Definition.Clear();
  Definition.Load(*text);
}

ZLargeResourceLibrary::ZLoader* ZLargeResourceLibrary::GetFile(ZXmlItem& item, char /*flag*/) {
  if (!Source) throw ZException("", "Large resource library has not been loaded.");
  // A missing "filestart" or "filesize" throws from GetExistingAttribute.
  const int64 start = item.GetExistingAttribute(AttributeFileStart).GetInt64();
  const int64 size = item.GetExistingAttribute(AttributeFileSize).GetInt64();
  // The storage type comes from the library's flags, not from the item; FlagBZip picks bzip2 over
  // zlib.
  const int type = !(Flags & FlagCompressFiles) ? ZLoader::TypeStored
                   : (Flags & FlagBZip)          ? ZLoader::TypeBZip
                                                 : ZLoader::TypeZLib;
  // A damaged definition must not send a loader outside the archive. The
  // size of a compressed file is its size before compression.
  const int64 fileSize = Source->GetSize();
  // Only stored sizes can be checked against the file: start 900, size 200 in a 1000-byte file
  // gives 200 > 100, so it is outside.
  const bool outside = start < 0 || size < 0 || start > fileSize ||
                       (type == ZLoader::TypeStored && size > fileSize - start);
  if (outside)
    throw ZException("", ZStringFormatter("Invalid large resource library format (file \"{0}\" lies outside the "
                                          "library).")
                             .arg(item.GetAttribute(AttributePath, "")),
                     ZException::CodeReadWrite);

  // Over a mapped file each loader reads the mapped bytes directly, so
  // loaders are independent of each other; over another stream they share
  // its position, one at a time.
  uint8* base = nullptr;
  int64 end = std::numeric_limits<int64>::max();
  // A library loaded from another stream, or a mapping without data, leaves base null and reads
  // through Source.
  if (Source == &File && File.GetData()) {
    base = const_cast<uint8*>(File.GetData());  // only ever read
    end = File.GetSize();
  }
  auto loader = std::make_unique<ZLoader>();
  loader->Initialize(base, *Source, start, size, end, type, (Flags & FlagScramble) != 0);
  return loader.release();
}

// ---------------------------------------------------------------------------
// Writing

void ZLargeResourceLibrary::CreateDefinitionFromPath(const ZStringList& paths, ZXmlItem& definition) {
  // Items are appended in the order of paths.
  for (int i = 0; i < paths.GetCount(); ++i) AddToDefinition(paths.Get(i), definition);
}

void ZLargeResourceLibrary::AddToDefinition(ZStringT<60> path, ZXmlItem& definition) {
  // The path itself is tested, not joined with any base.
  auto* item = new ZXmlItem(ZFile::IsDirectory(path) ? ZStringT<60>(DirItemName) : ZStringT<60>(FileItemName));
  definition.AddChild(item);
  item->SetAttribute(AttributePath, ZVariant(path));
}

namespace {

// Waits for every task before the list deletes them, also when the walk
// throws: a task must be idle when it is destroyed.
struct ZCompileTasks {
  ZList<ZLargeResourceLibraryCompileTask, 0> Tasks;
  ~ZCompileTasks() {
    // Waiting here covers the throwing paths of Compile.
    for (int i = 0; i < Tasks.GetCount(); ++i) Tasks[i]->TaskWait(false);
  }
};

void QueueAndWait(ZThreadPool& pool, ZCompileTasks& list, int from) {
  for (int i = from; i < list.Tasks.GetCount(); ++i) {
    auto& task = *list.Tasks[i];
    // A pool without workers queues nothing: store the file here instead.
    if (!pool.AddTask(task, 2, 1)) task.ProcessTask();
  }
  // Waiting per batch caps how many created tasks still hold open content streams, at about
  // TaskBatch + 1.
  for (int i = from; i < list.Tasks.GetCount(); ++i) list.Tasks[i]->TaskWait(false);
}

}  // namespace

void ZLargeResourceLibrary::Compile(const ZStringT<60>& basePath, ZXmlItem& definition, ZStream& output,
                                    ZItemResolver& resolver, int flags) {
  // Offsets are recorded from here, so an archive may start mid-stream.
  const int64 origin = output.GetPosition();
  ZXmlItem::IteratorRecursive walk;
  walk.Reset(definition);

  // Uncompressed files, or FlagSequential, are stored on this thread in walk order.
  if ((flags & FlagCompressFiles) && !(flags & FlagSequential)) {
    ZThreadPool& pool = ZGlobalsInstance.ThreadPool;
    pool.Initialize(-1);
    // Shared by all tasks: it serialises their appends to output and their attribute writes.
    ZLock lock;
    ZCompileTasks list;
    int queued = 0;
    while (++walk) {
      ZXmlItem& item = *walk;
      ZStream* content = resolver.IsFile(basePath, item);
      if (!content) continue;
      list.Tasks.Add(new ZLargeResourceLibraryCompileTask(item, content, flags, output, lock, origin));
      // Queues once more than TaskBatch tasks wait: with queued 0, the 65th task triggers it.
      if (list.Tasks.GetCount() - queued > TaskBatch) {
        QueueAndWait(pool, list, queued);
        queued = list.Tasks.GetCount();
      }
    }
    QueueAndWait(pool, list, queued);
    // The first failure in walk order is rethrown, and WriteTail is never reached. In parallel
    // mode files land in completion order; each item keeps its own offset.
    for (int i = 0; i < list.Tasks.GetCount(); ++i)
      if (const auto& failure = list.Tasks[i]->GetFailure()) throw *failure;
  } else {
    while (++walk) {
      ZXmlItem& item = *walk;
      std::unique_ptr<ZStream> content(resolver.IsFile(basePath, item));
      if (!content) continue;
      const int64 start = output.GetPosition();
      const int64 size = StoreBlock(*content, output, (flags & FlagCompressFiles) != 0, flags);
      SetStoredPlace(item, start - origin, size);
    }
  }
  // Runs after every file is stored, so the saved definition carries the offsets.
  WriteTail(definition, output, flags);
}

void ZLargeResourceLibrary::WriteTail(ZXmlItem& definition, ZStream& output, int flags) {
  ZMemoryStream document;
  definition.SaveZBX(document, 1);
  document.Seek(0, ZStream::Begin);

  const int64 blockStart = output.GetPosition();
  StoreBlock(document, output, (flags & FlagCompressDefinition) != 0, flags);
  // L is the stored, possibly compressed, length measured from output positions.
  const int64 blockEnd = output.GetPosition();
  // Readers refuse a longer block: write no tail rather than a library that
  // cannot be loaded.
  if (blockEnd - blockStart > MaxDefinitionSize) ThrowDefinitionSize(blockEnd - blockStart);

  ZMD5Stream md5;
  document.Seek(0, ZStream::Begin);
  document.CopyTo(md5, std::numeric_limits<int64>::max());
  md5.Finalize();
  uint8 tail[TailSize];
  uint8 digest[ZMD5Stream::HashSize];
  md5.GetHash(digest);
  std::memcpy(tail, digest, sizeof digest);
  // Offset 16 follows the digest; offset 24 follows the 8-byte length.
  PutLittleEndian(tail + 16, uint64(blockEnd - blockStart), 8);
  PutLittleEndian(tail + 24, uint32(flags), 4);
  output.Write(tail, sizeof tail);
}

// ---------------------------------------------------------------------------
// Compile task

ZLargeResourceLibraryCompileTask::ZLargeResourceLibraryCompileTask(ZXmlItem& item, ZStream* content, int flags,
                                                                   ZStream& output, ZLock& lock, int64 origin)
    : Item(item), Content(content), Flags(flags), Output(output), Lock(lock), Origin(origin) {}

ZLargeResourceLibraryCompileTask::~ZLargeResourceLibraryCompileTask() = default;

// Runs on a pool thread, or on the compiling thread when the pool took nothing.
void ZLargeResourceLibraryCompileTask::ProcessTask() {
  // Kept here rather than in the pool's error text, so that the compiling
  // thread can raise it.
  try {
    Store();
  } catch (const ZException& failure) {
    // Only the first exception is kept.
    if (!Failure) Failure.emplace(failure);
  }
  // The list keeps finished tasks alive until Compile ends, so their stream and buffer are freed
  // now.
  Content.reset();
  Compressed.Clear();
}

void ZLargeResourceLibraryCompileTask::Store() {
  // Compression happens outside the lock, so tasks compress in parallel and only the copy is
  // serialised.
  const int64 size = StoreBlock(*Content, Compressed, (Flags & ZLargeResourceLibrary::FlagCompressFiles) != 0, Flags);
  ZLockerT<1> guard(Lock, true, 1);
  // Read under the lock, so start matches the bytes this task appends.
  const int64 start = Output.GetPosition();
  Compressed.Seek(0, ZStream::Begin);
  Compressed.CopyTo(Output, std::numeric_limits<int64>::max());
  // Still under the guard, since all tasks write into one shared item tree.
  SetStoredPlace(Item, start - Origin, size);
}

ZStringT<60> ZLargeResourceLibraryCompileTask::GetTaskName() const {
  return ZStringFormatter("Large resource library: {0}").arg(Item.GetAttribute(ZLargeResourceLibrary::AttributePath, ""));
}

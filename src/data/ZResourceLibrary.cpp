/*
 * Loads a resource library from a stream into its definition document and its blob, then builds
 * one Item per described resource, with the item's memory stream attached to its range of the
 * blob. A general stream is copied in bounded pieces, while a memory stream is used in place, so
 * the definition and the blob point into its memory. Each load clears the library, reads the
 * header, loads the definition and takes the blob. Only then does it run DetectResources, which
 * needs both. Get and Exists search the items by id, and Save writes the same layout back.
 */
#include "data/ZResourceLibrary.h"

#include "core/ZException.h"
#include "core/ZStringFormatter.h"
#include "data/ZFileStream.h"

#include <memory>

namespace {

constexpr int HeaderFieldSize = 4;

// Every truncated stream and every impossible size raises this, so damaged data and a short stream
// give the same message.
[[noreturn]] void ThrowShortRead() {
  throw ZException("", "Could not read the required data from stream.", ZException::CodeReadWrite);
}

// Reads exactly count bytes or throws the short-read message.
void ReadExactly(ZStream& stream, void* data, int64 count) {
  // Loops because a stream may return fewer bytes than asked. A read of 0 or less before count is
  // reached throws, so a partly filled buffer never goes unreported.
  uint8* target = static_cast<uint8*>(data);
  while (count > 0) {
    const int64 got = stream.Read(target, count);
    if (got <= 0) ThrowShortRead();
    target += got;
    count -= got;
  }
}

// Reads exactly count bytes into a new memory stream, in pieces, so that a
// size announced by damaged data allocates no more than the source holds.
void ReadBlock(ZStream& stream, int64 count, ZMemoryStream& target) {
  // A size of 40000 is read as 16384, 16384 and 7232 bytes. The rewind at the end lets the caller
  // load from the first byte.
  constexpr int64 Piece = 16384;
  uint8 piece[Piece];
  while (count > 0) {
    const int64 want = count < Piece ? count : Piece;
    ReadExactly(stream, piece, want);
    target.Write(piece, want);
    count -= want;
  }
  target.Seek(0, ZStream::Begin);
}

int32 ReadInt32(ZStream& stream) {
  uint8 bytes[HeaderFieldSize];
  ReadExactly(stream, bytes, HeaderFieldSize);
  // Little-endian, so bytes 01 00 00 00 give 1. The top byte lands in the sign bit, so 00 00 00 80
  // gives a negative value, which ReadHeader refuses.
  return int32(uint32(bytes[0]) | uint32(bytes[1]) << 8 | uint32(bytes[2]) << 16 | uint32(bytes[3]) << 24);
}

void WriteInt32(ZStream& stream, int64 value) {
  // Only the low 32 bits of value are kept, lowest byte first, matching ReadInt32.
  const uint32 v = uint32(int32(value));
  const uint8 bytes[HeaderFieldSize] = {uint8(v), uint8(v >> 8), uint8(v >> 16), uint8(v >> 24)};
  stream.Write(bytes, HeaderFieldSize);
}

}  // namespace

// --- Items -------------------------------------------------------------------

ZStream& ZResourceLibrary::Item::GetStream() {
  // Rewound on every call, so each caller starts at the resource's first byte.
  MemoryStream.Seek(0, ZStream::Begin);
  if (!Compressed) return MemoryStream;
  // The inflating stream is closed and rebound to the rewound memory stream, so every call
  // restarts decompression. This also restarts a stream handed out earlier by the same item.
  ZLibStream.Close();
  ZLibStream.Reset(&MemoryStream, false, 100);
  return ZLibStream;
}

ZMemoryStream& ZResourceLibrary::Item::GetMemoryStream() {
  if (Compressed) throw ZException("", "Attempt to attach compressed resource using memory-stream.");
  MemoryStream.Seek(0, ZStream::Begin);
  return MemoryStream;
}

// --- Library -------------------------------------------------------------------

ZResourceLibrary::~ZResourceLibrary() { Clear(); }

void ZResourceLibrary::Clear() {
  // Items go first because each one points into the definition and the blob that are cleared after
  // it.
  Items.Clear(0, 1);
  ZXmlItem::Clear();
  Blob.Clear();
}

void ZResourceLibrary::ReadHeader(ZStream& stream, int32& definitionSize, int32& blobSize) {
  ReadInt32(stream);  // reserved
  definitionSize = ReadInt32(stream);
  blobSize = ReadInt32(stream);
  // A negative size (top bit set) cannot be a length, so it is treated as a truncated stream.
  if (definitionSize < 0 || blobSize < 0) ThrowShortRead();
}

void ZResourceLibrary::Load(ZStream& stream) {
  // Cleared first, so no old item survives to point into data replaced by this load.
  Clear();
  int32 definitionSize = 0, blobSize = 0;
  ReadHeader(stream, definitionSize, blobSize);
  ZMemoryStream definition;
  ReadBlock(stream, definitionSize, definition);
  ZXmlItem::Load(definition);

  ZMemoryStream blob;
  ReadBlock(stream, blobSize, blob);
  // The blob takes over the memory stream's buffer instead of copying it again.
  Blob = blob.GetZBufferAndDetach();
  DetectResources();
}

void ZResourceLibrary::Load(ZMemoryStream& stream) {
  Clear();
  int32 definitionSize = 0, blobSize = 0;
  ReadHeader(stream, definitionSize, blobSize);
  const int64 position = stream.GetPosition();
  // The sum is taken in 64 bits, so two sizes near the 32-bit limit cannot wrap. For example, D =
  // 100 and N = 50 need 150 bytes left after the 12-byte header.
  if (int64(definitionSize) + blobSize > stream.GetSize() - position) ThrowShortRead();

  ZMemoryStream definition;
  definition.Attach(stream.GetData() + position, definitionSize);
  ZXmlItem::Load(definition);

  // Steps over the definition. The stream stays at the blob's start, because attaching the blob
  // does not move it.
  stream.Seek(definitionSize, ZStream::Current);
  Blob.Attach(stream.GetData() + stream.GetPosition(), blobSize);
  DetectResources();
}

void ZResourceLibrary::Load(const ZStringT<60>& path) {
  ZFileStream file(path, ZFileStream::ModeRead);
  // The cast selects the copying overload for the file stream.
  Load(static_cast<ZStream&>(file));
}

void ZResourceLibrary::Save(ZStream& stream) const {
  ZMemoryStream definition;
  // The definition is serialised first so that its size is known for the header.
  SaveZBX(definition, 1);
  WriteInt32(stream, 0);
  WriteInt32(stream, definition.GetSize());
  WriteInt32(stream, Blob.GetSize());
  stream.Write(definition.GetData(), definition.GetSize());
  stream.Write(Blob.GetData(), Blob.GetSize());
}

void ZResourceLibrary::DetectResources() {
  ZXmlItem& resources = GetSubItem(ZStringT<60>(RootName));
  IteratorPrefix it;
  it.Reset(resources, ZStringT<60>(ItemName));
  while (++it) {
    ZXmlItem& child = *it;
    // The unique_ptr owns the item until the list takes it, so a throw on a missing attribute or a
    // bad range frees it.
    auto item = std::make_unique<Item>();
    item->ID = child.GetExistingAttribute(AttributeID).GetString();
    item->Definition = &child;
    if (child.HasAttribute(AttributeCompressed))
      item->Compressed = uint8(child.GetExistingAttribute(AttributeCompressed).GetInt32());
    const int32 offset = child.GetExistingAttribute("offset").GetInt32();
    const int32 size = child.GetExistingAttribute("size").GetInt32();
    // The definition is not trusted: a range outside the blob is refused
    // rather than read.
    if (offset < 0 || size < 0 || int64(offset) + size > Blob.GetSize())
      throw ZException("", ZStringFormatter("Resource ({0}) lies outside the library's data.").arg(item->ID),
                       ZException::CodeReadWrite);
    // Attached, not copied: the item's bytes stay in the blob, which must therefore live as long
    // as the items.
    item->MemoryStream.Attach(Blob.GetData() + offset, size);
    Items.Add(item.release());
  }
}

ZResourceLibrary::Item* ZResourceLibrary::Find(const ZStringT<60>& id) const {
  // A linear search, so with duplicate ids the earliest in the document wins.
  for (int i = 0; i < Items.GetCount(); ++i)
    if (Items[i]->ID.Compare(id) == 0) return Items[i];
  return nullptr;
}

ZResourceLibrary::Item& ZResourceLibrary::Get(const ZStringT<60>& id) {
  Item* item = Find(id);
  if (!item) throw ZException("", ZStringFormatter("Cannot find requested resource ({0}).").arg(id));
  // Only the memory stream is rewound here. A compressed item restarts its inflating stream
  // through GetStream.
  item->MemoryStream.Seek(0, ZStream::Begin);
  return *item;
}

bool ZResourceLibrary::Exists(const ZStringT<60>& id) const { return Find(id) != nullptr; }

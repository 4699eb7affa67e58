#pragma once
// ZResourceLibrary: named binary resources packed into one stream. The
// stream holds a 12-byte header (reserved 0, definition size D, blob size N;
// signed 32-bit little-endian), the definition document (D bytes, any form
// ZXmlItem::Load reads) and the data blob (N bytes). The library is itself
// the root item of its definition; every child of "resources" whose name
// begins with "resource" describes one resource by its "id", "offset" and
// "size" in the blob, and "compressed" when its bytes are a zlib stream.
//
// A library loaded in place from a memory stream refers to that memory (the
// module's embedded library); it must outlive the library. Loading,
// clearing and saving run on one thread; afterwards the library is only
// read, and each resource is read by one thread at a time (each item keeps
// its own stream state).
//
// Throws ZException: "Could not read the required data from stream." (a
// header, definition or blob shorter than announced), the document loader's
// errors, "Could not find required attribute ({0})." (a resource without
// id, offset or size), "Resource ({0}) lies outside the library's data." (a
// range that does not fit the blob), "Cannot find requested resource
// ({0})." (Get of an unknown id) and "Attempt to attach compressed resource
// using memory-stream.". A failing load leaves the library as far as it got.
#include "core/ZList.h"
#include "core/ZString.h"
#include "data/ZBuffer.h"
#include "data/ZMemoryStream.h"
#include "data/ZXmlItem.h"
#include "data/ZZLibStream.h"

class ZResourceLibrary : public ZXmlItem {
public:
  static constexpr char RootName[] = "resources";
  static constexpr char ItemName[] = "resource";
  static constexpr char AttributeID[] = "id";
  static constexpr char AttributeCompressed[] = "compressed";
  // The id under which style libraries are stored.
  static constexpr char StyleFileExt[] = "zstyle";
  // The extension of a library file beside the module.
  static constexpr char FileExt[] = "zrf";

  class Item {
  public:
    ZStringT<60> ID;
    // Attached to the resource's bytes inside the blob, never owning them.
    ZMemoryStream MemoryStream;
    // Reads a compressed resource.
    ZZLibStream ZLibStream;
    uint8 Compressed = 0;
    // The resource's item in the definition document.
    ZXmlItem* Definition = nullptr;

    // The resource's content from its first byte (inflated when stored
    // compressed); each call restarts it.
    ZStream& GetStream();
    // The stored bytes, rewound; throws for a compressed resource.
    ZMemoryStream& GetMemoryStream();
  };

  ZResourceLibrary() : ZXmlItem(ZStringT<60>(RootName)) {}
  ZResourceLibrary(const ZResourceLibrary&) = delete;
  ZResourceLibrary& operator=(const ZResourceLibrary&) = delete;
  ~ZResourceLibrary();

  // Reads from the stream's position, copying definition and blob.
  void Load(ZStream& stream);
  // Reads in place: neither definition nor blob is copied.
  void Load(ZMemoryStream& stream);
  // Opens the file for reading and loads it.
  void Load(const ZStringT<60>& path);
  // Writes the header, the definition as compressed ZBX and the blob.
  // Offsets and sizes are written as they stand.
  void Save(ZStream& stream) const;
  // Deletes the items, clears the definition (the name stays) and frees the
  // blob (an attached one is only forgotten).
  void Clear();
  // Builds the items from the definition and the blob.
  void DetectResources();

  // The item with that id (case and diacritics ignored; the first match),
  // its memory stream rewound.
  Item& Get(const ZStringT<60>& id);
  bool Exists(const ZStringT<60>& id) const;

  int GetItemCount() const { return Items.GetCount(); }
  Item& GetItem(int index) { return *Items[index]; }
  const ZBuffer& GetBlob() const { return Blob; }
  // The blob's bytes, for those who fill a library before saving it.
  ZBuffer& GetBlob() { return Blob; }

private:
  Item* Find(const ZStringT<60>& id) const;
  void ReadHeader(ZStream& stream, int32& definitionSize, int32& blobSize);

  ZListT<Item, ZItemType::Owned, 0, 0> Items;
  ZBuffer Blob;
};

// The module's embedded library block, set at load.
extern const void* ZModuleResourceBuffer;
extern int32 ZModuleResourceBufferSize;

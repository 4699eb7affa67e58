#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <string>

#include "data/ZMemoryStream.h"
#include "data/ZResourceLibrary.h"
#include "support/ZStreamTest.h"
#include "support/ZTempFolder.h"
#include "support/ZXmlDocumentTest.h"

// Own namespace: the file shares a unity batch with other tests.
namespace ZResourceLibraryTests {

namespace {

std::string Int32Bytes(int32_t v) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[size_t(i)] = char(uint32_t(v) >> (8 * i));
  return out;
}

std::string Library(const std::string& definition, const std::string& blob) {
  return Int32Bytes(0) + Int32Bytes(int32_t(definition.size())) + Int32Bytes(int32_t(blob.size())) + definition +
         blob;
}

std::string ZlibCompress(const std::string& plain) {
  uLongf length = compressBound(uLong(plain.size()));
  std::string out(length, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(plain.data()),
                      uLong(plain.size()), 9),
            Z_OK);
  out.resize(length);
  return out;
}

void AddResource(ZXmlItem& resources, const char* name, const char* id, int offset, int size, int compressed = -1) {
  ZXmlItem& item = *new ZXmlItem(ZStringT<60>(name));
  resources.AddChild(&item);
  item.SetAttribute("id", ZStringT<60>(id));
  item.SetAttribute("offset", offset);
  item.SetAttribute("size", size);
  if (compressed >= 0) item.SetAttribute("compressed", compressed);
}

std::string ReadAll(ZStream& stream) {
  std::string out;
  char piece[7];  // small pieces: the zlib stream is read in several calls
  for (int64 got; (got = stream.Read(piece, sizeof piece)) > 0;) out.append(piece, size_t(got));
  return out;
}

// A library of three resources in a text XML definition: "plain" (bytes 0-4
// of the blob), "Packed" (compressed) and "zero" (compressed = 0).
struct SampleLibrary {
  std::string Plain = "hello";
  std::string Content = std::string(300, 'x') + "tail";
  std::string Bytes;

  SampleLibrary() {
    const std::string packed = ZlibCompress(Content);
    const std::string blob = Plain + packed + "ZZ";
    ZXmlItem root("lib");
    ZXmlItem& resources = root.GetSubItem("resources");
    AddResource(resources, "resource", "plain", 0, 5);
    AddResource(resources, "resourcePacked", "Packed", 5, int(packed.size()), 1);
    AddResource(resources, "Resources", "zero", int(5 + packed.size()), 2, 0);
    AddResource(resources, "myresource", "ignored", 0, 1);
    AddResource(root, "resource", "below-root", 0, 1);
    Bytes = Library(Save(root, ZDocForm::XML), blob);
  }
};

TEST(ZResourceLibrary, ItemsByPrefixInDefinitionOrder) {
  SampleLibrary sample;
  ZResourceLibrary library;
  ZMemoryStream stream;
  Fill(stream, sample.Bytes);
  library.Load(static_cast<ZStream&>(stream));
  ASSERT_EQ(library.GetItemCount(), 3);
  EXPECT_EQ(Narrow(library.GetItem(0).ID), "plain");
  EXPECT_EQ(Narrow(library.GetItem(1).ID), "Packed");
  EXPECT_EQ(Narrow(library.GetItem(2).ID), "zero");
  EXPECT_FALSE(library.Exists("ignored"));
  EXPECT_FALSE(library.Exists("below-root"));
  EXPECT_FALSE(library.Exists("unknown"));
  EXPECT_EQ(CatchZ([&] { library.Get("unknown"); }), (ZCaught{"Cannot find requested resource (unknown).", 0}));

  // Another letter case finds the resource; its stream starts at its first byte.
  ZResourceLibrary::Item& plain = library.Get("PLAIN");
  EXPECT_EQ(ReadAll(plain.GetStream()), "hello");
  EXPECT_EQ(ReadAll(library.Get("plain").GetMemoryStream()), "hello");
  EXPECT_EQ(ReadAll(library.Get("zero").GetStream()), "ZZ");
  EXPECT_EQ(&library.Get("zero").GetStream(), &library.Get("zero").MemoryStream);
}

TEST(ZResourceLibrary, CompressedResourceRestartsOnEachStream) {
  SampleLibrary sample;
  ZResourceLibrary library;
  ZMemoryStream stream;
  Fill(stream, sample.Bytes);
  library.Load(stream);
  ZResourceLibrary::Item& packed = library.Get("packed");
  EXPECT_EQ(ReadAll(packed.GetStream()), sample.Content);
  EXPECT_EQ(ReadAll(packed.GetStream()), sample.Content);
  EXPECT_EQ(CatchZ([&] { packed.GetMemoryStream(); }),
            (ZCaught{"Attempt to attach compressed resource using memory-stream.", 0}));
}

TEST(ZResourceLibrary, InPlaceLoadCopiesNothing) {
  SampleLibrary sample;
  ZMemoryStream stream;
  Fill(stream, sample.Bytes);
  ZResourceLibrary library;
  library.Load(stream);
  EXPECT_TRUE(library.GetBlob().IsAttached());
  const size_t blobStart = sample.Bytes.size() - library.GetBlob().GetSize();
  EXPECT_EQ(library.GetBlob().GetData(), stream.GetData() + blobStart);
  EXPECT_EQ(library.Get("plain").GetMemoryStream().GetData(), stream.GetData() + blobStart);
  // Clearing forgets the attached blob and keeps the root's name.
  library.Clear();
  EXPECT_EQ(library.GetItemCount(), 0);
  EXPECT_EQ(library.GetBlob().GetSize(), 0);
  EXPECT_EQ(Narrow(library.Name), "lib");
  EXPECT_FALSE(library.HasSubItem("resources"));
}

TEST(ZResourceLibrary, SaveWritesCompressedZBXAndReadsBack) {
  SampleLibrary sample;
  ZMemoryStream in;
  Fill(in, sample.Bytes);
  ZResourceLibrary library;
  library.Load(static_cast<ZStream&>(in));
  EXPECT_FALSE(library.GetBlob().IsAttached());

  ZMemoryStream saved;
  library.Save(saved);
  const std::string bytes = Contents(saved);
  ASSERT_GT(bytes.size(), 14u);
  EXPECT_EQ(bytes.substr(0, 4), std::string(4, '\0'));
  EXPECT_EQ(static_cast<unsigned char>(bytes[12]), 0x78);  // a zlib stream
  EXPECT_EQ(static_cast<unsigned char>(bytes[13]), 0xDA);

  saved.Seek(0, ZStream::Begin);
  ZResourceLibrary again;
  again.Load(static_cast<ZStream&>(saved));
  ASSERT_EQ(again.GetItemCount(), library.GetItemCount());
  for (int i = 0; i < again.GetItemCount(); ++i) {
    EXPECT_EQ(Narrow(again.GetItem(i).ID), Narrow(library.GetItem(i).ID));
    EXPECT_EQ(again.GetItem(i).Definition->GetExistingAttribute("offset").GetInt32(),
              library.GetItem(i).Definition->GetExistingAttribute("offset").GetInt32());
  }
  ASSERT_EQ(again.GetBlob().GetSize(), library.GetBlob().GetSize());
  EXPECT_EQ(std::memcmp(again.GetBlob().GetData(), library.GetBlob().GetData(), size_t(again.GetBlob().GetSize())),
            0);
  EXPECT_EQ(ReadAll(again.Get("packed").GetStream()), sample.Content);
}

TEST(ZResourceLibrary, DefinitionWithoutResourcesGainsAnEmptyList) {
  ZXmlItem root("lib");
  root.GetSubItem("other");
  const std::string bytes = Library(Save(root, ZDocForm::ZBX), "abc");
  ZMemoryStream stream;
  Fill(stream, bytes);
  ZResourceLibrary library;
  library.Load(stream);
  EXPECT_EQ(library.GetItemCount(), 0);
  EXPECT_TRUE(library.HasSubItem("resources"));
}

TEST(ZResourceLibrary, FileLoad) {
  SampleLibrary sample;
  ZTempFolder folder;
  ZTempFolder::Put(folder / "lib.zrf", sample.Bytes);
  ZResourceLibrary library;
  library.Load(ZStringT<60>((folder / "lib.zrf").c_str()));
  EXPECT_EQ(ReadAll(library.Get("plain").GetStream()), "hello");
  EXPECT_EQ(CatchZ([&] { library.Load(ZStringT<60>((folder / "missing.zrf").c_str())); }).Code, 257);
}

// Damaged libraries: every one is refused with a ZException, never read
// outside the data, whether copied from a stream or loaded in place.
TEST(ZResourceLibrary, DamagedLibrariesAreRefused) {
  auto definitionOf = [](int offset, int size, bool withId = true) {
    ZXmlItem root("lib");
    ZXmlItem& resources = root.GetSubItem("resources");
    AddResource(resources, "resource", "r", offset, size);
    if (!withId) resources.GetChildren().GetFirst()->DeleteAttribute("id");
    return Save(root, ZDocForm::ZBX);
  };
  const std::string definition = definitionOf(0, 4);
  const std::string good = Library(definition, "abcd");
  const std::string outside = "Resource (r) lies outside the library's data.";
  const std::string shortRead = "Could not read the required data from stream.";
  struct Case {
    const char* Name;
    std::string Bytes;
    std::string Message;
  };
  const Case cases[] = {
      {"header cut", good.substr(0, 10), shortRead},
      {"definition cut", good.substr(0, 20), shortRead},
      {"blob cut", good.substr(0, good.size() - 1), shortRead},
      {"huge blob size", Int32Bytes(0) + Int32Bytes(int32_t(definition.size())) + Int32Bytes(0x7FFFFFFF) + definition + "abcd", shortRead},
      {"negative size field", Int32Bytes(0) + Int32Bytes(-1) + Int32Bytes(0), shortRead},
      {"size past blob", Library(definitionOf(0, 5), "abcd"), outside},
      {"offset past blob", Library(definitionOf(5, 0), "abcd"), outside},
      {"negative offset", Library(definitionOf(-1, 2), "abcd"), outside},
      {"negative size", Library(definitionOf(0, -1), "abcd"), outside},
      {"range overflows", Library(definitionOf(2, 0x7FFFFFFF), "abcd"), outside},
      {"missing id", Library(definitionOf(0, 4, false), "abcd"), "Could not find required attribute (id)."},
  };
  for (const Case& c : cases) {
    for (bool inPlace : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (inPlace ? " in place" : " copied"));
      ZMemoryStream stream;
      Fill(stream, c.Bytes);
      ZResourceLibrary library;
      const ZCaught caught =
          CatchZ([&] { inPlace ? library.Load(stream) : library.Load(static_cast<ZStream&>(stream)); });
      EXPECT_EQ(caught.Message, c.Message);
    }
  }
  ZMemoryStream stream;
  Fill(stream, good);
  ZResourceLibrary library;
  library.Load(stream);
  EXPECT_EQ(ReadAll(library.Get("r").GetStream()), "abcd");
}

// The module's own library: one uncompressed "zstyle" resource over the
// whole blob, itself a style library whose definition is rooted at
// "zstyle" and which holds the default skin's 34 images.
TEST(ZResourceLibrary, EmbeddedModuleLibrary) {
  ASSERT_NE(ZModuleResourceBuffer, nullptr);
  ASSERT_GT(ZModuleResourceBufferSize, 84);
  const auto* bytes = static_cast<const uint8*>(ZModuleResourceBuffer);
  int32_t definitionSize = 0;
  std::memcpy(&definitionSize, bytes + 4, 4);
  EXPECT_EQ(definitionSize, 72);

  ZMemoryStream block;
  block.Attach(const_cast<void*>(ZModuleResourceBuffer), ZModuleResourceBufferSize);
  ZResourceLibrary library;
  library.Load(block);
  ASSERT_EQ(library.GetItemCount(), 1);
  ZResourceLibrary::Item& style = library.Get(ZResourceLibrary::StyleFileExt);
  EXPECT_EQ(style.Compressed, 0);
  EXPECT_EQ(style.MemoryStream.GetData(), bytes + 12 + 72);
  EXPECT_EQ(style.MemoryStream.GetSize(), ZModuleResourceBufferSize - 84);
  EXPECT_EQ(library.GetBlob().GetSize(), ZModuleResourceBufferSize - 84);

  ZResourceLibrary styleLibrary;
  styleLibrary.Load(style.GetMemoryStream());
  EXPECT_EQ(Narrow(styleLibrary.Name), "zstyle");
  EXPECT_EQ(styleLibrary.GetItemCount(), 36);
}

}  // namespace

}  // namespace ZResourceLibraryTests

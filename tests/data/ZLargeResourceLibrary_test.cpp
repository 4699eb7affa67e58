/*
 * Tests ZLargeResourceLibrary. Compile writes the content files named by a definition XML into a
 * stream, followed by a tail that holds the definition. Load reads the library back from a stream
 * or a path, and GetFile returns a loader whose window reads one file. The fixture puts content
 * files in a temporary folder and builds a definition of three top-level file items plus one
 * nested in a group, which is read through its source path. Compile writes the filestart and
 * filesize attributes into the definition it is given, so most tests compile a copy of Definition.
 * The tests cover round trips for every flag value, offsets, batching of content streams, bounds
 * checks and refusal of damaged tails, and a live export for an outside script.
 */
#include "data/ZLargeResourceLibrary.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "data/ZFileStream.h"
#include "support/ZStreamTest.h"
#include "support/ZTempFolder.h"

namespace {

using Library = ZLargeResourceLibrary;

std::string ReadAll(ZStream& stream) {
  std::string out;
  char piece[4096];
  // Reads 4096-byte pieces until Read returns 0 or less, so short reads are handled.
  for (int64 n; (n = stream.Read(piece, sizeof piece)) > 0;) out.append(piece, size_t(n));
  return out;
}

ZXmlItem* AddFileItem(ZXmlItem& parent, const char* path, const char* sourcePath) {
  auto* item = new ZXmlItem(ZStringT<60>(Library::FileItemName));
  // The item is attached to the parent before its attributes are set, and the same pointer is
  // returned.
  parent.AddChild(item);
  item->SetAttribute(Library::AttributePath, ZVariant(ZStringT<60>(path)));
  // Without a source path only the path attribute is set, and the content is looked up by path.
  if (sourcePath) item->SetAttribute(Library::AttributeSourcePath, ZVariant(ZStringT<60>(sourcePath)));
  return item;
}

// Gives an empty string when the item has no path attribute.
std::string PathOf(const ZXmlItem& item) { return Narrow(item.GetAttribute(Library::AttributePath, "")); }

// Content files in a temporary folder and a definition naming them: three
// files at the top, one nested in a group item and read through "srcpath".
class ZLargeResourceLibraryTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The sub folder has to exist before Put can write sub/c.txt.
    ASSERT_EQ(::mkdir((Folder / "sub").c_str(), 0700), 0);
    for (const auto& [name, bytes] : Stored) ZTempFolder::Put(Folder / name, bytes);
    Definition.Name = "library";
    ZStringList paths;
    paths.Add(ZStringT<60>("a.txt"));
    paths.Add(ZStringT<60>("b.bin"));
    paths.Add(ZStringT<60>("empty"));
    // Adds file items for the three top-level paths; the group holding c.txt is added by hand
    // below.
    Library::CreateDefinitionFromPath(paths, Definition);
    auto* group = new ZXmlItem(ZStringT<60>("group"));
    Definition.AddChild(group);
    AddFileItem(*group, "c.txt", "sub/c.txt");
  }

  ZStringT<60> Base() const { return ZStringT<60>(Folder.Path.c_str()); }

  // The content expected behind each "path".
  std::string Expected(const std::string& path) const {
    // The nested item keeps the path c.txt, but its bytes are stored at sub/c.txt.
    return Stored.at(path == "c.txt" ? "sub/c.txt" : path);
  }

  // Every "file" item of the loaded definition, read through GetFile.
  std::map<std::string, std::string> ReadBack(Library& library) {
    std::map<std::string, std::string> files;
    ZXmlItem::IteratorRecursive walk;
    walk.Reset(library.GetDefinition());
    while (++walk) {
      // Items that are not file items, such as the group, are skipped.
      if (walk->Name.Compare(ZStringT<60>(Library::FileItemName)) != 0) continue;
      // The unique_ptr frees each loader after its window has been read.
      std::unique_ptr<Library::ZLoader> loader(library.GetFile(*walk, 0));
      files[PathOf(*walk)] = ReadAll(loader->GetWindow());
    }
    return files;
  }

  void ExpectAllFiles(Library& library) {
    const auto files = ReadBack(library);
    // Four files, the nested c.txt included.
    ASSERT_EQ(files.size(), 4u);
    // EXPECT_TRUE on == keeps a failure from printing the 70000-byte content.
    for (const auto& [path, bytes] : files) EXPECT_TRUE(bytes == Expected(path)) << path;
  }

  ZTempFolder Folder;
  const std::map<std::string, std::string> Stored = {
      {"a.txt", "hello"}, {"b.bin", TestBytes(70000)}, {"empty", ""}, {"sub/c.txt", TestBytes(5000, 3)}};
  ZXmlItem Definition;
  // The default resolver reads content from the base path.
  Library::ZItemResolver Resolver;
};

TEST_F(ZLargeResourceLibraryTest, EveryFlagCombinationRoundTrips) {
  // 32 values cover five flag bits. For each one the flags come back from GetFlags, and the loaded
  // definition, including the positions Compile wrote, equals the compiled one.
  for (int flags = 0; flags < 32; ++flags) {
    SCOPED_TRACE(flags);
    // The copy lets every round start from a definition without positions.
    ZXmlItem definition(Definition);
    ZMemoryStream archive;
    Library::Compile(Base(), definition, archive, Resolver, flags);
    // Compile leaves the stream at its end, so it is rewound before Load.
    archive.Seek(0, ZStream::Begin);
    Library library;
    library.Load(archive);
    EXPECT_EQ(library.GetFlags(), flags);
    EXPECT_EQ(library.GetDefinition().CompareTheEntireXML(definition), 0);
    ExpectAllFiles(library);
  }
}

TEST_F(ZLargeResourceLibraryTest, LoadsFromAFileByPath) {
  const ZStringT<60> path(std::string(Folder / "backup.lrl").c_str());
  {
    ZFileStream out(path, ZFileStream::ModeWrite | ZFileStream::ModeCreate);
    Library::Compile(Base(), Definition, out, Resolver, 3);
  }
  Library library;
  library.Load(path);
  ExpectAllFiles(library);
}

TEST_F(ZLargeResourceLibraryTest, LoadersOverAMappedFileReadIndependently) {
  const ZStringT<60> path(std::string(Folder / "mapped.lrl").c_str());
  for (int flags : {0, 1, 3}) {
    {
      ZFileStream out(path, ZFileStream::ModeWrite | ZFileStream::ModeCreate);
      Library::Compile(Base(), Definition, out, Resolver, flags);
    }
    Library library;
    library.Load(path);
    // Open every loader first, then read them in turns of a few bytes.
    std::vector<std::pair<std::string, std::unique_ptr<Library::ZLoader>>> loaders;
    ZXmlItem::IteratorRecursive walk;
    walk.Reset(library.GetDefinition());
    while (++walk)
      if (walk->Name.Compare(ZStringT<60>(Library::FileItemName)) == 0)
        loaders.emplace_back(PathOf(*walk), library.GetFile(*walk, 0));
    ASSERT_EQ(loaders.size(), 4u);
    std::map<std::string, std::string> read;
    // The loop ends after a full round in which no loader returned any bytes.
    for (bool more = true; more;) {
      more = false;
      for (auto& [name, loader] : loaders) {
        char chunk[7];
        const int64 got = loader->GetWindow().Read(chunk, sizeof chunk);
        if (got > 0) {
          read[name].append(chunk, size_t(got));
          more = true;
        }
      }
    }
    for (auto& [name, loader] : loaders) EXPECT_TRUE(read[name] == Expected(name)) << name << " flags " << flags;
  }
}

TEST_F(ZLargeResourceLibraryTest, UncompressedFilesLieAtTheirStartInWalkOrder) {
  for (int flags : {0, 9}) {
    SCOPED_TRACE(flags);
    ZXmlItem definition(Definition);
    ZMemoryStream archive;
    archive.Write("lead", 4);  // offsets count from where Compile began
    Library::Compile(Base(), definition, archive, Resolver, flags);
    // substr(4) drops the lead, so bytes is indexed by the offsets Compile recorded.
    const std::string bytes = Contents(archive).substr(4);
    // Starts must never decrease in walk order.
    int64 last = -1;
    ZXmlItem::IteratorRecursive walk;
    walk.Reset(definition);
    while (++walk) {
      if (!walk->HasAttribute(Library::AttributeFileStart)) continue;
      const int64 start = walk->GetExistingAttribute(Library::AttributeFileStart).GetInt64();
      const int64 size = walk->GetExistingAttribute(Library::AttributeFileSize).GetInt64();
      EXPECT_GE(start, last) << PathOf(*walk);
      last = start;
      // Even with flags 9, filesize records the original length of the content.
      EXPECT_EQ(size, int64(Expected(PathOf(*walk)).size()));
      // Only with flags 0 are the bytes stored raw, so only then are they compared in place.
      if (flags == 0) {
        EXPECT_TRUE(bytes.substr(size_t(start), size_t(size)) == Expected(PathOf(*walk)));
      }
    }
  }
}

TEST_F(ZLargeResourceLibraryTest, FoldersAndTheRootStoreNothing) {
  ZXmlItem definition(ZStringT<60>("library"));
  // Adding the folder itself gives a single "dir" item under the root.
  Library::AddToDefinition(ZStringT<60>(Folder.Path.c_str()), definition);
  ZXmlItem* dir = definition.GetChildren().GetFirst();
  ASSERT_NE(dir, nullptr);
  EXPECT_EQ(Narrow(dir->Name), "dir");
  // The resolver opens no stream for a folder item or for the root.
  EXPECT_EQ(Resolver.IsFile(Base(), *dir), nullptr);
  EXPECT_EQ(Resolver.IsFile(Base(), definition), nullptr);
  ZMemoryStream archive;
  Library::Compile(Base(), definition, archive, Resolver, 3);
  EXPECT_FALSE(dir->HasAttribute(Library::AttributeFileStart));
  archive.Seek(0, ZStream::Begin);
  Library library;
  library.Load(archive);
  EXPECT_EQ(library.GetDefinition().CompareTheEntireXML(definition), 0);
}

TEST_F(ZLargeResourceLibraryTest, SourcePathIsReadWhilePathIsKept) {
  ZXmlItem* c = Definition.GetChildren().GetLast()->GetChildren().GetFirst();
  std::unique_ptr<ZStream> content(Resolver.IsFile(Base(), *c));
  ASSERT_NE(content, nullptr);
  EXPECT_TRUE(ReadAll(*content) == Stored.at("sub/c.txt"));
  // The content came from sub/c.txt, but the path attribute still reads c.txt.
  EXPECT_EQ(PathOf(*c), "c.txt");
}

TEST_F(ZLargeResourceLibraryTest, MissingContentFileRaisesTheOpenError) {
  AddFileItem(Definition, "missing.txt", nullptr);
  for (int flags : {1, 9}) {
    ZXmlItem definition(Definition);
    ZMemoryStream archive;
    // Both flag values fail with code 257, the open error for the missing file.
    EXPECT_EQ(CatchZ([&] { Library::Compile(Base(), definition, archive, Resolver, flags); }).Code, 257) << flags;
  }
}

// A content stream whose reading fails, as a file on a failing disk does.
class ZFailingContent : public ZTestSource {
public:
  ZFailingContent() : ZTestSource("") {}
  int64 Read(void*, int64) override {
    // The code 256 expected in the test below is the code this ZException carries.
    throw ZException("", "Error reading from file \"b.bin\".", ZException::CodeReadWrite);
  }
};

class ZFailingResolver : public Library::ZItemResolver {
public:
  ZStream* IsFile(const ZStringT<60>& basePath, ZXmlItem& item) override {
    // The GetParent check leaves the root item to the default resolver.
    if (item.GetParent() && PathOf(item) == "b.bin") return new ZFailingContent;
    return ZItemResolver::IsFile(basePath, item);
  }
};

TEST_F(ZLargeResourceLibraryTest, AFailedFileFailsTheCompileWithoutATail) {
  ZFailingResolver resolver;
  for (int flags : {1, 3, 9}) {
    SCOPED_TRACE(flags);
    ZXmlItem definition(Definition);
    ZMemoryStream archive;
    const ZCaught caught = CatchZ([&] { Library::Compile(Base(), definition, archive, resolver, flags); });
    EXPECT_EQ(caught, (ZCaught{"Error reading from file \"b.bin\".", 256}));
    // Only stored files were written: far shorter than a definition and tail.
    EXPECT_LT(archive.GetSize(), 20000);
    archive.Seek(0, ZStream::Begin);
    Library library;
    // CatchZ gives code -1 when nothing was thrown, so any other code means Load refused the
    // partial archive.
    EXPECT_NE(CatchZ([&] { library.Load(archive); }).Code, -1);
  }
}

// Counts the content streams alive, to see how many tasks exist at a time.
std::atomic<int> LiveContents{0};

class ZCountedContent : public ZMemoryStream {
public:
  explicit ZCountedContent(const std::string& bytes) {
    // The counter rises before Fill and falls in the destructor, so it counts every stream that
    // exists at that moment.
    ++LiveContents;
    Fill(*this, bytes);
  }
  ~ZCountedContent() override { --LiveContents; }
};

class ZCountingResolver : public Library::ZItemResolver {
public:
  ZStream* IsFile(const ZStringT<60>&, ZXmlItem& item) override {
    // The root item has no parent and no content.
    if (!item.GetParent()) return nullptr;
    // Records how many streams were alive before this one is made.
    MaxLive = std::max(MaxLive, LiveContents.load());
    // The path attribute holds the item's index, so each file gets its own TestBytes content and
    // can be checked by index later.
    return new ZCountedContent(TestBytes(300, unsigned(item.GetExistingAttribute(Library::AttributePath).GetInt32())));
  }
  int MaxLive = 0;
};

TEST(ZLargeResourceLibrary, ManyFilesAreCompiledInBatches) {
  ZXmlItem definition(ZStringT<60>("library"));
  for (int i = 0; i < 200; ++i) {
    auto* item = new ZXmlItem(ZStringT<60>(Library::FileItemName));
    definition.AddChild(item);
    item->SetAttribute(Library::AttributePath, ZVariant(i));
  }
  ZCountingResolver resolver;
  ZMemoryStream archive;
  Library::Compile("", definition, archive, resolver, 1);
  // Even with 200 files, at most 65 content streams existed at once, and none is left after
  // Compile.
  EXPECT_LE(resolver.MaxLive, 65);
  EXPECT_EQ(LiveContents.load(), 0);
  archive.Seek(0, ZStream::Begin);
  Library library;
  library.Load(archive);
  int read = 0;
  // The loop increment also counts the items, so 200 confirms that every one was read.
  for (ZXmlItem* item = library.GetDefinition().GetChildren().GetFirst(); item; item = item->GetNext(), ++read) {
    std::unique_ptr<Library::ZLoader> loader(library.GetFile(*item, 0));
    const int index = item->GetExistingAttribute(Library::AttributePath).GetInt32();
    EXPECT_TRUE(ReadAll(loader->GetWindow()) == TestBytes(300, unsigned(index))) << index;
  }
  EXPECT_EQ(read, 200);
}

// --- Damaged libraries -------------------------------------------------------

std::string SmallLibrary(int flags) {
  ZXmlItem definition(ZStringT<60>("library"));
  AddFileItem(definition, "x", nullptr);
  ZMemoryStream archive;
  // Only the tail is written; the single file item has no filestart.
  Library::WriteTail(definition, archive, flags);
  return Contents(archive);
}

ZCaught LoadBytes(const std::string& bytes) {
  ZMemoryStream stream;
  Fill(stream, bytes);
  Library library;
  // A Code of -1 in the result means Load threw nothing.
  return CatchZ([&] { library.Load(stream); });
}

void SetLength(std::string& bytes, int64 length) {
  // Writes the length little-endian into the 8 bytes that start 12 bytes from the end. For
  // example, 258 gives 0x02, 0x01 and six zeros, and Load reads those bytes as the definition
  // size.
  for (int i = 0; i < 8; ++i) bytes[bytes.size() - 12 + i] = char(uint64(length) >> (8 * i));
}

TEST(ZLargeResourceLibrary, DamagedTailsAndDefinitionsAreRefused) {
  const ZCaught corrupt{"Resource library file is corrupt.", 0};
  const std::string good = SmallLibrary(0);
  ASSERT_EQ(LoadBytes(good).Code, -1);

  // 27 bytes are fewer than Load needs to read, which gives the stream error 256, as the empty
  // input does.
  EXPECT_EQ(LoadBytes(good.substr(good.size() - 27)),
            (ZCaught{"Could not read the required data from stream.", 256}));
  EXPECT_EQ(LoadBytes(""), (ZCaught{"Could not read the required data from stream.", 256}));

  const struct {
    int64 Length;
    ZCaught Expected;
  } lengths[] = {
      {2097153, {"Invalid large resource library format (incorrect definition size 2097153).", 0}},
      {-1, {"Invalid large resource library format (incorrect definition size -1).", 0}},
      {2097152, corrupt},  // accepted, but more than the archive holds
      {0, corrupt},
      {int64(good.size()) - 27, corrupt},
  };
  for (const auto& c : lengths) {
    std::string bytes = good;
    SetLength(bytes, c.Length);
    EXPECT_EQ(LoadBytes(bytes), c.Expected) << c.Length;
  }

  // Flipping bit 0x10 in every seventh byte before the last 28 must be caught as corrupt.
  for (size_t at = 0; at + 28 < good.size(); at += 7) {
    std::string bytes = good;
    bytes[at] = char(bytes[at] ^ 0x10);
    EXPECT_EQ(LoadBytes(bytes), corrupt) << at;
  }
  std::string digest = good;
  // Changing the byte just before the last 27 is refused as well.
  digest[good.size() - 28] ^= 1;
  EXPECT_EQ(LoadBytes(digest), corrupt);

  // A second compression fails in the decompressor or in the digest.
  const std::string twice = SmallLibrary(2);
  for (size_t at = 0; at + 28 < twice.size(); at += 5) {
    std::string bytes = twice;
    bytes[at] = char(bytes[at] ^ 0x10);
    // Any error is accepted here, whichever stage catches the damage.
    EXPECT_NE(LoadBytes(bytes).Code, -1) << at;
  }
}

TEST(ZLargeResourceLibrary, DefinitionTooLongToBeReadIsNotWritten) {
  ZXmlItem definition(ZStringT<60>("library"));
  // Random hexadecimal paths: about 6 MB that compress to half.
  uint32 x = 1;
  for (int i = 0; i < 3000; ++i) {
    std::string hex;
    for (int k = 0; k < 2000; ++k) {
      // A fixed linear congruential sequence, so the paths come out the same on every run; bits 24
      // to 27 pick each hex digit. 3000 paths of 2000 characters make 6,000,000 characters.
      x = x * 1103515245u + 12345u;
      hex += "0123456789ABCDEF"[(x >> 24) & 15];
    }
    AddFileItem(definition, hex.c_str(), nullptr);
  }
  ZMemoryStream archive;
  const ZCaught caught = CatchZ([&] { Library::WriteTail(definition, archive, 0); });
  // rfind with position 0 checks that the message starts with the prefix, whatever size it names.
  EXPECT_EQ(caught.Message.rfind("Invalid large resource library format (incorrect definition size ", 0), 0u) << caught;
  archive.Seek(0, ZStream::Begin);
  Library library;
  // The refused write leaves nothing that Load accepts.
  EXPECT_NE(CatchZ([&] { library.Load(archive); }).Code, -1);
}

TEST_F(ZLargeResourceLibraryTest, FilesOutsideTheArchiveAreRefused) {
  for (int flags : {0, 1}) {
    SCOPED_TRACE(flags);
    ZXmlItem definition(Definition);
    ZMemoryStream archive;
    Library::Compile(Base(), definition, archive, Resolver, flags);
    archive.Seek(0, ZStream::Begin);
    Library library;
    library.Load(archive);
    ZXmlItem& item = *library.GetDefinition().GetChildren().GetFirst();  // "a.txt"
    const int64 size = archive.GetSize();
    const struct {
      int64 Start, Size;
      bool Refused;
    } cases[] = {
        {-1, 5, true},
        {size + 1, 5, true},
        {0, -1, true},
        {size - 4, 5, flags == 0},        // stored bytes would run past the end
        {0, int64(1) << 40, flags == 0},  // a compressed size is not bounded by the file
    };
    for (const auto& c : cases) {
      // The long long casts select the 64-bit ZVariant constructor.
      item.SetAttribute(Library::AttributeFileStart, ZVariant((long long)c.Start));
      item.SetAttribute(Library::AttributeFileSize, ZVariant((long long)c.Size));
      // The loader is deleted at once; only whether GetFile throws matters.
      const ZCaught caught = CatchZ([&] { delete library.GetFile(item, 0); });
      // A negative start, a start past the end or a negative size is always refused. Running past
      // the end and a 2^40 size are refused only when files are stored raw, with flags 0.
      if (c.Refused)
        EXPECT_EQ(caught, (ZCaught{"Invalid large resource library format (file \"a.txt\" lies outside the library).",
                                   256}))
            << c.Start << " " << c.Size;
      else
        EXPECT_EQ(caught.Code, -1) << c.Start << " " << c.Size;
    }
    item.DeleteAttribute(Library::AttributeFileStart);
    // Without filestart the error names the missing attribute, with code 0.
    EXPECT_EQ(CatchZ([&] { delete library.GetFile(item, 0); }),
              (ZCaught{"Could not find required attribute (filestart).", 0}));
  }
}

TEST_F(ZLargeResourceLibraryTest, DamagedCompressedFileRaisesWhileReading) {
  ZMemoryStream archive;
  Library::Compile(Base(), Definition, archive, Resolver, 1);
  // The second child is b.bin; its start is read from Definition, where Compile wrote it.
  const int64 start = Definition.GetChildren().GetFirst()->GetNext()->GetExistingAttribute("filestart").GetInt64();
  // Byte 100 of b.bin's stored bytes lies well inside its 70000-byte content.
  archive.GetData()[start + 100] ^= 0x55;  // inside "b.bin"
  archive.Seek(0, ZStream::Begin);
  Library library;
  library.Load(archive);
  std::unique_ptr<Library::ZLoader> loader(library.GetFile(*library.GetDefinition().GetChildren().GetFirst()->GetNext(), 0));
  // The damage shows as a decompression error or, at the latest, as
  // different bytes.
  std::string bytes;
  const ZCaught caught = CatchZ([&] { bytes = ReadAll(loader->GetWindow()); });
  EXPECT_TRUE(caught.Code != -1 || bytes != Stored.at("b.bin"));
}

// Runs only under lrl_check.py, which names a folder: libraries are written
// there for every flag combination without scrambling, with a manifest:
//   library <file> <flags>
//   file <library file> <content file> <filestart> <filesize>
TEST_F(ZLargeResourceLibraryTest, Live) {
  const char* folder = std::getenv("VANDRELL_LRL_DIR");
  // Without the variable the test is skipped, so normal runs write nothing outside the temporary
  // folder.
  if (!folder) GTEST_SKIP() << "driven by tests/scripts/lrl_check.py";
  const std::string dir(folder);
  for (const auto& [name, bytes] : Stored) {
    // The nested file is written flat as content_c.txt, so the manifest's content_ plus path names
    // a file that exists.
    const std::string flat = "content_" + std::string(name == "sub/c.txt" ? "c.txt" : name);
    ZTempFolder::Put(dir + "/" + flat, bytes);
  }
  std::ofstream manifest(dir + "/manifest.txt");
  // Flag values 0 to 15 are exported here, against 0 to 31 in the round-trip test.
  for (int flags = 0; flags < 16; ++flags) {
    const std::string name = "lib" + std::to_string(flags) + ".lrl";
    ZXmlItem definition(Definition);
    {
      ZFileStream out(ZStringT<60>((dir + "/" + name).c_str()), ZFileStream::ModeWrite | ZFileStream::ModeCreate);
      Library::Compile(Base(), definition, out, Resolver, flags);
    }
    manifest << "library " << name << " " << flags << "\n";
    ZXmlItem::IteratorRecursive walk;
    walk.Reset(definition);
    while (++walk) {
      // Only items given a filestart by Compile are listed, which leaves out the root and the
      // group.
      if (!walk->HasAttribute(Library::AttributeFileStart)) continue;
      manifest << "file " << name << " content_" << PathOf(*walk) << " "
               << walk->GetExistingAttribute(Library::AttributeFileStart).GetInt64() << " "
               << walk->GetExistingAttribute(Library::AttributeFileSize).GetInt64() << "\n";
    }
  }
}

}  // namespace

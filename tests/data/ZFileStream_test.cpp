/*
 * Tests the streams that work on files: ZFileStream on system files, ZReplacingFileStream with its
 * commit, ZStdFileStream on the C library, and ZConsoleStream on standard input and output. Most
 * tests write through a stream, close it, and compare the bytes on disk using the helpers of the
 * fixture, which gives each test its own temporary folder. Failures are caught with CatchZ and
 * compared by message and code: 257 for a failed open, 256 for a failed read, write, seek or cut,
 * 258 for using a closed stream. Tests that change the current folder or a standard descriptor put
 * it back, since the whole process shares them.
 */
#include "data/ZFileStream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdio_ext.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "data/ZMemoryStream.h"
#include "data/ZPathFormat.h"
#include "data/ZXmlItemWalk.h"
#include "support/ZStreamTest.h"
#include "support/ZStringTest.h"
#include "support/ZTempFolder.h"

// Own namespace: the file shares a unity batch with other tests.
namespace ZFileStreamTests {

namespace {

using S = ZStringT<60>;
// The flags are combined: W | C creates a file or empties an old one, R | W and W alone change a
// file in place, and C alone creates a file that can only be read.
constexpr unsigned char R = ZFileStream::ModeRead, W = ZFileStream::ModeWrite, C = ZFileStream::ModeCreate;

// A fresh temporary folder per test.
class ZFileTest : public testing::Test {
protected:
  // The path of a file in the folder, as bytes and as a string.
  std::string File(const std::string& name) const { return Temp / name; }
  static S Z(const std::string& path) { return ZPrivate::ZDecodeSystemText(path.c_str()); }
  static void Put(const std::string& path, const std::string& bytes) { ZTempFolder::Put(path, bytes); }
  static std::string Get(const std::string& path) { return ZTempFolder::Get(path); }
  // stat follows links, so a link counts as existing only if its target does.
  static bool Exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
  }

  ZTempFolder Temp;
  // Another name for Temp.Path, not a copy, so Temp has to be declared before it.
  const std::string& Folder = Temp.Path;
};

// Makes a single Read call and cuts the string to what it delivered: a short read gives a short
// string, and the end of the file gives "".
std::string ReadAll(ZStream& stream, int64 count) {
  std::string out(size_t(count), '\0');
  out.resize(size_t(stream.Read(out.data(), count)));
  return out;
}

// Both texts begin with the quote that closes the path, so a test puts "File \"" and the path in
// front.
const std::string NotOpened = "\" could not be opened. Make sure that it exists.";
const std::string NotCreated = "\" could not be created. Make sure there is no write-protected file already existing.";

// --- ZFileStream ---------------------------------------------------------------

TEST_F(ZFileTest, FileStreamWritesAndReadsBack) {
  const std::string path = File("a.bin");
  {
    // The inner block closes the stream before the file is checked and opened again.
    ZFileStream out(Z(path), W | C);
    EXPECT_TRUE(out.IsOpen());
    out.Write("0123456789", 10);
    EXPECT_EQ(out.GetPosition(), 10);
    EXPECT_EQ(out.GetSize(), 10);
    // The size at open was 0.
    EXPECT_TRUE(out.Eof());
    out.Flush();
  }
  EXPECT_EQ(Get(path), "0123456789");

  ZFileStream in(Z(path), R);
  EXPECT_FALSE(in.Eof());
  EXPECT_EQ(ReadAll(in, 4), "0123");
  // Three before the end of 10 bytes is position 7, so only "789" is left for a request of 100.
  in.Seek(-3, ZStream::End);
  EXPECT_EQ(ReadAll(in, 100), "789");
  EXPECT_EQ(ReadAll(in, 100), "");
  EXPECT_TRUE(in.Eof());
  in.Seek(2, ZStream::Begin);
  // Counts from the current position: 2 + 3 = 5.
  in.Seek(3, ZStream::Current);
  EXPECT_EQ(in.GetPosition(), 5);
  in.Seek(1, ZStream::SeekOrigin(9));  // any other origin counts from the start
  EXPECT_EQ(in.GetPosition(), 1);
  // A position before the start is refused with an exception, not moved to 0.
  EXPECT_EQ(CatchZ([&] { in.Seek(-1, ZStream::Begin); }), (ZCaught{"Could not perform file seek.", 256}));
  // The stream was opened for reading only. A failed write has one message whatever the cause, so
  // the text speaks of the disk.
  EXPECT_EQ(CatchZ([&] { in.Write("x", 1); }),
            (ZCaught{"Error writing to file \"" + path + "\". Probably the disk is full.", 256}));
  // Closing is allowed twice; the second call does nothing and does not throw.
  in.Close();
  EXPECT_FALSE(in.IsOpen());
  in.Close();
}

TEST_F(ZFileTest, FileStreamReadsPastTheEndWithoutError) {
  const std::string path = File("20");
  Put(path, "abcdefghijklmnopqrst");
  ZFileStream in(Z(path), R);
  in.Seek(10, ZStream::Begin);
  char buffer[100];
  // 20 bytes less the 10 skipped leave 10, so a read of 100 is cut short without an error.
  EXPECT_EQ(in.Read(buffer, 100), 10);
  EXPECT_EQ(in.Read(buffer, 100), 0);
  // A count of 0 is a valid read, while a negative one is an error.
  EXPECT_EQ(in.Read(buffer, 0), 0);
  EXPECT_EQ(CatchZ([&] { in.Read(buffer, -1); }), (ZCaught{"Error reading from file \"" + path + "\".", 256}));
}

TEST_F(ZFileTest, FileStreamCreateReplacesAnExistingFile) {
  const std::string path = File("old");
  Put(path, "old contents");
  ZFileStream out(Z(path), W | C);
  // Opening alone has already emptied the file, before any write. ZReplacingFileStream exists for
  // callers who must not lose the old contents this way.
  EXPECT_EQ(out.GetSize(), 0);
  EXPECT_EQ(Get(path), "");
  out.Write("new", 3);
  out.Close();
  EXPECT_EQ(Get(path), "new");
}

TEST_F(ZFileTest, FileStreamOpenModes) {
  const std::string path = File("m");
  Put(path, "abcdef");
  {
    // Both flags: read and write in place.
    ZFileStream both(Z(path), R | W);
    EXPECT_EQ(ReadAll(both, 2), "ab");
    // Reading and writing share one position: after "ab" was read, "XY" goes over "cd", and the
    // next read delivers "ef".
    both.Write("XY", 2);
    EXPECT_EQ(ReadAll(both, 10), "ef");
  }
  EXPECT_EQ(Get(path), "abXYef");
  {
    // Write alone: reading is refused by the system.
    ZFileStream write(Z(path), W);
    // Without the create flag the file is not emptied: "12" goes over the first two bytes and the
    // rest stays.
    write.Write("12", 2);
    char c;
    EXPECT_EQ(CatchZ([&] { write.Read(&c, 1); }), (ZCaught{"Error reading from file \"" + path + "\".", 256}));
  }
  EXPECT_EQ(Get(path), "12XYef");
  // Create alone makes a new file opened for reading.
  ZFileStream created(Z(path), C);
  // The file held "12XYef" before, so creating without the write flag empties an existing file as
  // well.
  EXPECT_EQ(created.GetSize(), 0);
  EXPECT_EQ(CatchZ([&] { created.Write("x", 1); }).Code, 256);
}

TEST_F(ZFileTest, FileStreamTruncatesAtThePosition) {
  const std::string path = File("t");
  Put(path, "abcdefghijklmnopqrst");
  ZFileStream file(Z(path), R | W);
  EXPECT_EQ(ReadAll(file, 5), "abcde");
  // Cuts at the current position, 5, which the read before has set.
  file.Truncate();
  EXPECT_EQ(file.GetSize(), 5);
  file.Close();
  EXPECT_EQ(Get(path), "abcde");
  // A stream that may only read cannot cut the file, and says so.
  ZFileStream reader(Z(path), R);
  reader.Seek(2, ZStream::Begin);
  EXPECT_EQ(CatchZ([&] { reader.Truncate(); }).Code, 256);
  EXPECT_EQ(Get(path), "abcde");
}

TEST_F(ZFileTest, FileStreamOpenFailures) {
  const std::string missing = File("missing.txt");
  EXPECT_EQ(CatchZ([&] { ZFileStream(Z(missing), R); }), (ZCaught{"File \"" + missing + NotOpened, 257}));
  // Folders are not files.
  EXPECT_EQ(CatchZ([&] { ZFileStream(Z(Folder), R); }), (ZCaught{"File \"" + Folder + NotOpened, 257}));
  // Missing parent folders are not created on the way.
  const std::string nowhere = File("no/such/folder/x");
  EXPECT_EQ(CatchZ([&] { ZFileStream(Z(nowhere), W | C); }), (ZCaught{"File \"" + nowhere + NotCreated, 257}));
  EXPECT_EQ(CatchZ([&] { ZFileStream(Z(Folder), W | C); }), (ZCaught{"File \"" + Folder + NotCreated, 257}));

  // The message carries the corrected path; a failed Open leaves the stream
  // closed.
  ZFileStream stream;
  char cwd[4096];
  // The current folder belongs to the whole process, so it is remembered here and put back right
  // after the call, before any result is checked.
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(Folder.c_str()), 0);
  // The path is corrected before use: the backslash becomes a slash, the slash at the end goes,
  // and the current folder is put in front.
  const ZCaught relative = CatchZ([&] { stream.Open(S("sub\\missing/"), R); });
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(relative, (ZCaught{"File \"" + Folder + "/sub/missing" + NotOpened, 257}));
  EXPECT_FALSE(stream.IsOpen());
  // An empty path opens the stored one again.
  ASSERT_EQ(::mkdir((Folder + "/sub").c_str(), 0700), 0);
  Put(Folder + "/sub/missing", "now here");
  // The stored path is the corrected, full one, so this works although the current folder has
  // changed back since.
  stream.Open(S(), R);
  EXPECT_EQ(ReadAll(stream, 100), "now here");
}

TEST_F(ZFileTest, FileStreamPathsAreUTF8) {
  // The bytes are the UTF-8 forms of an accented e and the euro sign. The file on disk must carry
  // exactly these bytes in its name.
  const std::string path = File("caf\xC3\xA9 \xE2\x82\xAC.txt");
  {
    ZFileStream out(Z(path), W | C);
    out.Write("x", 1);
  }
  EXPECT_TRUE(Exists(path));
  ZFileStream in(Z(path), R);
  EXPECT_EQ(ReadAll(in, 10), "x");
  // Caught by hand so that the message can be compared as UTF-16, the accented letter included.
  try {
    ZFileStream(Z(File("\xC3\xA9missing")), R);
    ADD_FAILURE();
  } catch (const ZException& e) {
    EXPECT_EQ(U16(e.GetMessage()), U16(S("File \"")) + U16(Z(File("\xC3\xA9missing"))) + U16(S(NotOpened.c_str())));
  }
}

TEST_F(ZFileTest, ClosedFileStreamsRefuseEveryOperation) {
  ZFileStream never;
  ZStdFileStream neverStd;
  const ZCaught notInitialized{"File stream is not initialized.", 258};
  // Both classes go through the base pointer, so one list of calls covers them both.
  for (ZStream* stream : {static_cast<ZStream*>(&never), static_cast<ZStream*>(&neverStd)}) {
    char c;
    EXPECT_FALSE(stream->IsOpen());
    EXPECT_EQ(CatchZ([&] { stream->Read(&c, 1); }), notInitialized);
    EXPECT_EQ(CatchZ([&] { stream->Write("x", 1); }), notInitialized);
    EXPECT_EQ(CatchZ([&] { stream->Seek(0, ZStream::Begin); }), notInitialized);
    EXPECT_EQ(CatchZ([&] { stream->GetPosition(); }), notInitialized);
    EXPECT_EQ(CatchZ([&] { stream->GetSize(); }), notInitialized);
    EXPECT_EQ(CatchZ([&] { stream->Flush(); }), notInitialized);
    EXPECT_EQ(CatchZ([&] { stream->Eof(); }), notInitialized);
    EXPECT_EQ(CatchZ([&] { stream->Truncate(); }), notInitialized);
  }
  // Closing a stream that was never opened is the one call that does not throw.
  never.Close();
  neverStd.Close();
}

TEST_F(ZFileTest, FileStreamWorksWithTheTextHelpers) {
  const std::string path = File("lines.txt");
  {
    ZFileStream out(Z(path), W | C);
    // In a file a line ends with "\r\n", whereas WriteText adds nothing and stores the accented
    // letter as its two UTF-8 bytes.
    out.WriteLine(S("first"));
    out.WriteText(Z16(u"\u00E9"));
  }
  EXPECT_EQ(Get(path), "first\r\n\xC3\xA9");
  ZFileStream in(Z(path), R);
  S line;
  // The line comes back without its "\r\n".
  EXPECT_TRUE(in.ReadLine(line));
  EXPECT_EQ(U16(line), u"first");
}

// A memory stream read by the base stream's line reader, a byte a call.
struct ZBytewiseLineStream : ZMemoryStream {
  int ReadLineToBuffer(char* buffer, int64 capacity) override { return ZStream::ReadLineToBuffer(buffer, capacity); }
};

// The file stream reads lines in pieces: the same lines, results and
// positions as the base stream's byte-by-byte reading, at every buffer size,
// across piece boundaries, and Read carries on right after a line.
TEST_F(ZFileTest, FileStreamLinesAreTheBytewiseLines) {
  // Covers both line endings, an empty line and a "\r" that belongs to no "\r\n" pair.
  std::string bytes = "a\r\nbc\n\n\r\r\n";
  // 700 letters fill more than one 512-byte buffer, and the two "\r" in the middle are followed by
  // more text, not by "\n".
  bytes += std::string(700, 'x') + "\r\r" + std::string(300, 'y') + "\n";
  // A zero byte inside a line, and a last line that ends in "\r" with no "\n" after it.
  bytes += std::string("nul") + '\0' + "after\r";
  const std::string path = File("many.txt");
  Put(path, bytes);
  // Tiny buffers cut nearly every line, 511 to 513 lie on both sides of a likely piece size, and
  // 2000 holds the longest line whole.
  for (const int capacity : {2, 3, 16, 511, 512, 513, 2000}) {
    SCOPED_TRACE(capacity);
    ZFileStream file(Z(path), R);
    ZBytewiseLineStream memory;
    Fill(memory, bytes);
    std::vector<char> a(size_t(capacity) + 1, '#'), b(size_t(capacity) + 1, '#');
    // Keeps a reader that stops advancing from looping forever. The file has 1023 bytes, so 2000
    // calls are enough even at one byte a call.
    for (int guard = 0; guard < 2000; ++guard) {
      const int ra = file.ReadLineToBuffer(a.data(), capacity);
      const int rb = memory.ReadLineToBuffer(b.data(), capacity);
      ASSERT_EQ(ra, rb);
      ASSERT_STREQ(a.data(), b.data());
      // A reader that fetches a piece has usually read beyond the line. Comparing positions after
      // each call shows that the surplus was given back.
      ASSERT_EQ(file.GetPosition(), memory.GetPosition());
      if (ra == ZStream::LineNone) break;
    }
    EXPECT_EQ(file.GetPosition(), int64(bytes.size()));
  }
  ZFileStream file(Z(path), R);
  S line;
  ASSERT_TRUE(file.ReadLine(line));
  EXPECT_EQ(U16(line), u"a");
  char next[3] = {};
  // The line "a" used up 3 bytes with its "\r\n", so the raw read has to begin at "bc".
  EXPECT_EQ(file.Read(next, 2), 2);
  EXPECT_STREQ(next, "bc");
}

// --- ZReplacingFileStream -----------------------------------------------------

TEST_F(ZFileTest, ReplacingStreamReplacesTheFileOnlyOnCommit) {
  const std::string path = File("doc.bin");
  Put(path, "the old contents");
  ZReplacingFileStream out(Z(path));
  out.Write("new", 3);
  // Sends the bytes on to the temporary file, whose contents are read below.
  out.Flush();
  // Until the commit the old file is whole and the new bytes sit beside it.
  EXPECT_EQ(Get(path), "the old contents");
  const std::vector<std::string> names = Temp.Names();
  ASSERT_EQ(names.size(), 2u);
  // The temporary name is the target's name, a dot, the process id and a dash, followed by a part
  // that is not checked.
  EXPECT_EQ(names[1].rfind("doc.bin." + std::to_string(::getpid()) + "-", 0), 0u) << names[1];
  EXPECT_EQ(Get(File(names[1])), "new");
  out.Commit();
  EXPECT_FALSE(out.IsOpen());
  EXPECT_EQ(Get(path), "new");
  // The commit turned the temporary file into the target, so only one name remains.
  EXPECT_EQ(Temp.Names(), std::vector<std::string>{"doc.bin"});
  // Committed once; the stream is closed afterwards.
  EXPECT_EQ(CatchZ([&] { out.Commit(); }).Code, ZException::CodeNotInitialized);
}

TEST_F(ZFileTest, ReplacingStreamLeftWithoutCommitKeepsTheOldFile) {
  // The length 11 is needed because of the zero byte in the text, where the string would otherwise
  // end: 6 + 1 + 3 + 1 bytes.
  const std::string old = std::string("binary\0old\xff", 11) + std::string(70000, 'x');
  // Every way of leaving the stream without a commit. Each case sets up or removes the old file
  // itself, so none relies on the one before.
  const struct {
    const char* Name;
    bool HasOld, Close, Throw;
  } cases[] = {
      {"destroyed", true, false, false},
      {"closed", true, true, false},
      {"a writer's exception", true, false, true},
      {"no old file", false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = File("kept.wav");
    if (c.HasOld)
      Put(path, old);
    else
      ::unlink(path.c_str());
    try {
      // Lives inside the try block, so it is destroyed before the checks below, in the throwing
      // cases as well.
      ZReplacingFileStream out(Z(path));
      out.Write("RIFF", 4);
      if (c.Close) out.Close();
      if (c.Throw) throw ZException("", "refused");
    } catch (const ZException&) {
    }
    EXPECT_EQ(Exists(path), c.HasOld);
    if (c.HasOld) {
      EXPECT_EQ(Get(path), old);
    }
    // Counts the names in the folder: the old file alone or nothing, so no temporary file was
    // left.
    EXPECT_EQ(Temp.Names().size(), c.HasOld ? 1u : 0u);
  }
}

TEST_F(ZFileTest, ReplacingStreamFailuresNameTheTargetAndLeaveNothing) {
  const std::string missing = File("no/such.png");
  // The message names the path the caller asked for, not the temporary name that could not be
  // made.
  EXPECT_EQ(CatchZ([&] { ZReplacingFileStream out(Z(missing)); }), (ZCaught{"File \"" + missing + NotCreated, 257}));
  // A folder is never renamed over: refused before any temporary is made,
  // the folder stays.
  const std::string folder = File("folder");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  Put(folder + "/inside", "x");
  EXPECT_EQ(CatchZ([&] { ZReplacingFileStream out(Z(folder)); }), (ZCaught{"File \"" + folder + NotCreated, 257}));
  EXPECT_EQ(Temp.Names(), std::vector<std::string>{"folder"});
  EXPECT_EQ(Get(folder + "/inside"), "x");
}

// A save into a pipe (how a document save and zdoc --out write): a pipe
// nobody reads, and one whose reader quits part-way, each say so; the pipe
// stays a pipe.
TEST_F(ZFileTest, ASaveIntoAPipeSaysWhetherNobodyReadsItOrItsReaderClosedIt) {
  const std::string pipe = File("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  ZMemoryStream document;
  // Larger than a pipe normally buffers, so the save cannot finish before the reader has gone.
  const std::string big(1 << 20, 'x');
  document.Write(big.data(), int64(big.size()));
  // Comes back at once with an error; waiting for a reader could take forever.
  EXPECT_EQ(CatchZ([&] { ZPrivate::ZReplaceFile(Z(pipe), document); }),
            (ZCaught{"Nothing was written to the pipe \"" + pipe + "\": nobody reads it.", 257}));

  std::thread quitter([&] {
    const int fd = ::open(pipe.c_str(), O_RDONLY);
    char one;
    if (fd >= 0 && ::read(fd, &one, 1) == 1) ::close(fd);
  });
  ZCaught caught;
  // The reader opens its end when it runs.
  for (int tries = 0; tries < 2000; ++tries) {
    // Code 257 means that nobody reads yet, so the save is tried again. Any other outcome, success
    // included, ends the loop and is checked below.
    caught = CatchZ([&] { ZPrivate::ZReplaceFile(Z(pipe), document); });
    if (caught.Code != 257) break;
    ::usleep(1000);
  }
  quitter.join();
  EXPECT_EQ(caught, (ZCaught{"Error writing to the pipe \"" + pipe + "\": its reader closed it.", 256}));
  struct stat info;
  ASSERT_EQ(::stat(pipe.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// --- ZStdFileStream ------------------------------------------------------------

TEST_F(ZFileTest, StdFileStreamWritesReadsAndSwitchesDirection) {
  const std::string path = File("std.bin");
  ZStdFileStream file;
  file.Open(Z(path), W | C);
  EXPECT_TRUE(file.IsOpen());
  file.Write("hello world", 11);
  // Going back to the start also turns from writing to reading.
  file.Seek(0, ZStream::Begin);
  EXPECT_EQ(ReadAll(file, 5), "hello");
  // The C library wants a seek or flush between reading and writing on one file. The caller does
  // neither here, so the stream has to see to it, and again for the read that follows. "W"
  // replaces the space at position 5.
  file.Write("W", 1);  // right after reading
  EXPECT_EQ(ReadAll(file, 100), "world");
  EXPECT_EQ(file.GetSize(), 11);
  EXPECT_EQ(file.GetPosition(), 11);
  EXPECT_TRUE(file.Eof());
  // The C library buffers writes, so the file on disk is complete only after this.
  file.Flush();
  EXPECT_EQ(Get(path), "helloWworld");
  file.Close();
  EXPECT_FALSE(file.IsOpen());

  // Write alone updates in place; the path is kept over Close.
  file.Open(S(), W);
  // Six before the end of 11 bytes is position 5, where the "W" stands.
  file.Seek(-6, ZStream::End);
  file.Write("_", 1);
  file.Close();
  EXPECT_EQ(Get(path), "hello_world");
  file.Open(S(), R);
  EXPECT_FALSE(file.Eof());
  EXPECT_EQ(ReadAll(file, 100), "hello_world");
}

TEST_F(ZFileTest, StdFileStreamTruncateReopensForReading) {
  const std::string path = File("cut");
  Put(path, "abcdefghijklmnopqrst");
  ZStdFileStream file;
  file.Open(Z(path), R | W);
  EXPECT_EQ(ReadAll(file, 5), "abcde");
  // Cuts the file at position 5 and opens it again. The position is kept, but from here on the
  // stream can only read.
  file.Truncate();
  EXPECT_TRUE(file.IsOpen());
  EXPECT_EQ(file.GetPosition(), 5);
  EXPECT_EQ(file.GetSize(), 5);
  EXPECT_EQ(Get(path), "abcde");
  file.Seek(0, ZStream::Begin);
  EXPECT_EQ(ReadAll(file, 100), "abcde");
  // Open for reading only now.
  EXPECT_EQ(CatchZ([&] { file.Write("x", 1); }),
            (ZCaught{"Error writing to file \"" + path + "\", error \"Bad file descriptor\".", 256}));
}

TEST_F(ZFileTest, StdFileStreamFailures) {
  ZStdFileStream file;
  // Nothing was opened before, so there is no stored path that an empty one could stand for.
  EXPECT_EQ(CatchZ([&] { file.Open(S(), R); }),
            (ZCaught{"Empty filename cannot be created. This is an internal error.", 0}));
  const std::string path = File("x");
  Put(path, "x");
  // Neither reading nor writing was asked for, which is refused although the file exists.
  EXPECT_EQ(CatchZ([&] { file.Open(Z(path), 0); }),
            (ZCaught{"File \"" + path + NotOpened + "\nError: \"Invalid argument\".", 257}));
  // This stream adds the C library's reason to the message, which ZFileStream does not.
  EXPECT_EQ(CatchZ([&] { file.Open(Z(File("none")), R); }),
            (ZCaught{"File \"" + File("none") + NotOpened + "\nError: \"No such file or directory\".", 257}));
  EXPECT_EQ(CatchZ([&] { file.Open(Z(File("no/dir")), W | C); }),
            (ZCaught{"File \"" + File("no/dir") + NotCreated + "\nError: \"No such file or directory\".", 257}));
  // After the failed opens the stream is closed but still usable, as the next open shows.
  EXPECT_FALSE(file.IsOpen());
  file.Open(Z(path), R);
  // An unknown origin is an error here, whereas ZFileStream counts it from the start.
  EXPECT_EQ(CatchZ([&] { file.Seek(0, ZStream::SeekOrigin(7)); }),
            (ZCaught{"Error performing seek \"" + path + "\", error \"Invalid argument\".", 256}));
  EXPECT_EQ(CatchZ([&] { file.Seek(-10, ZStream::Begin); }).Code, 256);
  // Reading a folder fails in the C library.
  ZStdFileStream folder;
  // Opening a folder for reading succeeds here, unlike with ZFileStream; the error comes with the
  // first read.
  folder.Open(Z(Folder), R);
  char buffer[4];
  EXPECT_EQ(CatchZ([&] { folder.Read(buffer, 4); }),
            (ZCaught{"Error reading from file \"" + Folder + "\", error \"Is a directory\".", 256}));
}

TEST_F(ZFileTest, StdFileStreamPathsAreUTF8AndUncorrected) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // The name below is relative, so the file lands in whatever folder is current at the time of the
  // open.
  ASSERT_EQ(chdir(Folder.c_str()), 0);
  {
    // Closed at the end of the inner block, so the text is on disk before the file is checked.
    ZStdFileStream file;
    file.Open(Z("\xC3\xA9t\xC3\xA9.txt"), W | C);
    file.WriteText(Z16(u"\u00E9"));
  }
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(Get(File("\xC3\xA9t\xC3\xA9.txt")), "\xC3\xA9");
}

TEST(ZStdFileStreamTest, ErrnoMessage) {
  // Set by hand, so the message does not depend on an earlier failure.
  errno = ENOENT;
  EXPECT_EQ(U16(ZStdFileStream::GeterrnoMessage()), u"No such file or directory");
}

// --- ZConsoleStream -------------------------------------------------------------

// Points a standard descriptor (0 or 1) at a file for the life of the object.
class ZRedirect {
public:
  ZRedirect(int fd, const std::string& path, int flags) : Fd(fd) {
    // Output still buffered belongs to the old target and has to go out before the descriptor is
    // switched.
    Reset();
    Saved = ::dup(fd);  // -1 when the descriptor is closed (no console)
    const int file = ::open(path.c_str(), flags, 0600);
    // open takes the lowest free number. If descriptor 0 was closed, the file may get 0 itself;
    // then it is already in place, and closing it would undo the redirection.
    if (file != fd) {
      ::dup2(file, fd);
      ::close(file);
    }
  }
  ~ZRedirect() {
    // Runs while the descriptor still leads to the file, so that buffered output ends up there.
    Reset();
    // Without a saved descriptor there was none before, so it is closed again instead of restored.
    if (Saved >= 0) {
      ::dup2(Saved, Fd);
      ::close(Saved);
    } else {
      ::close(Fd);
    }
  }

private:
  // Nothing buffered for the old or the new target is carried over.
  void Reset() {
    std::fflush(stdout);
    // Input read ahead from the old source is thrown away, and the end-of-file mark is cleared, or
    // the next reader might see an end that is not its own.
    if (Fd == 0) {
      __fpurge(stdin);
      std::clearerr(stdin);
    }
  }

  int Fd;
  int Saved;
};

TEST_F(ZFileTest, ConsoleWritesToStandardOutput) {
  const std::string out = File("stdout");
  {
    ZRedirect redirect(1, out, O_WRONLY | O_CREAT | O_TRUNC);
    ZConsoleStream console;
    // The console is open from the start, with no call to Open.
    EXPECT_TRUE(console.IsOpen());
    // On the console a line ends with "\n" alone, not with the "\r\n" that a file gets.
    console.WriteLine(S("abc"));
    // The accented letter is expected as a plain "e" here, while the file streams keep it as
    // UTF-8.
    console.WriteText(Z16(u"caf\u00E9 "));
    console.Write("x\0y", 3);
    console.WriteLine(S(""));
  }
  // 4 + 5 + 3 + 1 = 13 bytes. The length is given because the text contains a zero byte.
  EXPECT_EQ(Get(out), std::string("abc\ncafe x\0y\n", 13));
}

TEST_F(ZFileTest, ConsoleReadsFromStandardInput) {
  const std::string in = File("stdin");
  // Three line ends in one input: "\r\n", "\n", and none before the end.
  Put(in, "ab\r\ncd\nlast");
  {
    ZRedirect redirect(0, in, O_RDONLY);
    ZConsoleStream console;
    char buffer[64];
    EXPECT_EQ(console.ReadLineToBuffer(buffer, 64), ZStream::LineEnded);
    EXPECT_STREQ(buffer, "ab");
    // A raw read carries on right behind the line and keeps the "\n" that line reading removes.
    EXPECT_EQ(ReadAll(console, 3), "cd\n");
    S line;
    // A last line without a line end still counts as a line.
    EXPECT_TRUE(console.ReadLine(line));
    EXPECT_EQ(U16(line), u"last");
    // Filled with a letter first, to show that a read at the end of the input still leaves an
    // empty string in the buffer.
    buffer[0] = 'x';
    EXPECT_EQ(console.ReadLineToBuffer(buffer, 64), ZStream::LineNone);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_FALSE(console.ReadLine(line));
    EXPECT_EQ(ReadAll(console, 3), "");
  }
}

TEST_F(ZFileTest, ConsoleLeavesTheStandardStreamsOpen) {
  // The runner may have no standard input at all.
  const bool inputOpen = ::fcntl(0, F_GETFD) != -1, outputOpen = ::fcntl(1, F_GETFD) != -1;
  {
    ZConsoleStream console;
    EXPECT_EQ(CatchZ([&] { console.Truncate(); }).Code, 1);
    // Closes only this object; the descriptors behind it have to stay open for the rest of the
    // process.
    console.Close();
    EXPECT_FALSE(console.IsOpen());
    char buffer[4];
    EXPECT_EQ(CatchZ([&] { console.ReadLineToBuffer(buffer, 4); }),
              (ZCaught{"File stream is not initialized.", 258}));
  }
  { ZConsoleStream another; }
  // fcntl gives -1 for a closed descriptor, so each one must be as open or as closed as it was
  // before.
  EXPECT_EQ(::fcntl(0, F_GETFD) != -1, inputOpen);
  EXPECT_EQ(::fcntl(1, F_GETFD) != -1, outputOpen);
  // The C library's output must still work as well, not just the descriptor below it.
  EXPECT_EQ(std::fflush(stdout), 0);
}

}  // namespace

}  // namespace ZFileStreamTests

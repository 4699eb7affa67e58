/*
 * Checks what a save does to whatever already stands at its path: a plain file, a read-only file,
 * looping links, a pipe, a socket or a device node. The first test gives a table of writers, each
 * a function taking a path, to ExpectSavesKeepTheFile, so that all of them are held to the same
 * rules. The others call ZFileReplacement directly, compare its Result, and then look at the
 * folder or the node's type to see that nothing was replaced or left behind.
 */
#include "data/ZFileReplacement.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include "data/ZFile.h"
#include "data/ZFileStream.h"
#include "data/ZPathFormat.h"
#include "data/ZXmlItem.h"
#include "graphics/ZBitmap.h"
#include "support/ZSaveCases.h"
#include "support/ZStreamTest.h"
#include "support/ZTempFolder.h"

namespace {

ZStringT<60> SystemName(const std::string& path) { return ZPrivate::ZDecodeSystemText(path.c_str()); }

// The smallest document that is worth saving; these tests look at how it is written, not at its
// contents.
ZXmlItem Document() {
  ZXmlItem item(ZStringT<60>("settings"));
  item.SetAttribute(ZStringAndHashT<24>(ZStringT<60>("value")), ZVariant(1));
  return item;
}

TEST(ZFileReplacementTest, EveryWriterKeepsWhatTheFileWas) {
  // The copy writer below holds this folder by reference, so it has to live as long as the table.
  ZTempFolder source;
  ZTempFolder::Put(source / "copied", "copied contents");
  const struct {
    const char* Name;
    std::function<bool(const std::string&)> Save;
  } writers[] = {
      {"the replacement itself", [](const std::string& path) {
         // Only this writer reports failure by its result. The others give nothing back to compare
         // and return true once their calls have come through without an exception.
         return ZFileReplacement::WriteWhole(path, "new", 3) == ZFileReplacement::Done;
       }},
      {"the replacing stream", [](const std::string& path) {
         ZReplacingFileStream out(SystemName(path));
         out.Write("new", 3);
         // Without the commit the old file would stay as it was.
         out.Commit();
         return true;
       }},
      {"a text document", [](const std::string& path) {
         Document().SaveXML(SystemName(path), 0);
         return true;
       }},
      {"a ZBX document", [](const std::string& path) {
         Document().SaveZBX(SystemName(path), 1);
         return true;
       }},
      {"a copy", [&](const std::string& path) {
         ZFile::CopyFile(SystemName(source / "copied"), SystemName(path));
         return true;
       }},
      {"a PNG picture", [](const std::string& path) {
         ZBitmap picture;
         picture.Create(ZVector2DT<int>(3, 2));
         picture.SavePNG(SystemName(path));
         return true;
       }},
  };
  for (const auto& writer : writers) {
    SCOPED_TRACE(writer.Name);
    ExpectSavesKeepTheFile(writer.Save);
  }
}

TEST(ZFileReplacementTest, RefusalsSayWhatWasRefused) {
  ZTempFolder folder;
  const std::string path = folder / "locked.xml";
  ZTempFolder::Put(path, "old");
  // Renaming over a file asks for rights on the folder, not on the file, so the write protection
  // has to be looked at separately.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  ZFileReplacement replacement;
  EXPECT_EQ(replacement.Begin(path), ZFileReplacement::ReadOnly);
  // Through a document save the same refusal arrives as an exception that names the path.
  EXPECT_EQ(CatchZ([&] { Document().SaveXML(SystemName(path), 0); }),
            (ZCaught{"File \"" + path +
                         "\" could not be created. Make sure there is no write-protected file already existing.",
                     ZException::CodeOpen}));
  // Links that loop are refused, not followed forever.
  ASSERT_EQ(::symlink("b", (folder / "a").c_str()), 0);
  // "a" leads to "b" and "b" back to "a", so there is no final target to write to.
  ASSERT_EQ(::symlink("a", (folder / "b").c_str()), 0);
  EXPECT_EQ(replacement.Begin(folder / "a"), ZFileReplacement::NotCreated);
  EXPECT_EQ(ZTempFolder::Get(path), "old");
}

TEST(ZFileReplacementTest, ANameNearTheLimitStillSaves) {
  ZTempFolder folder;
  // 250 letters and ".png" make 254 bytes, and file systems commonly stop at 255. A temporary name
  // made by simply adding to this one would be too long.
  const std::string path = folder / (std::string(250, 'n') + ".png");
  ZTempFolder::Put(path, "old");
  EXPECT_EQ(ZFileReplacement::WriteWhole(path, "new", 3), ZFileReplacement::Done);
  EXPECT_EQ(ZTempFolder::Get(path), "new");
  // Only the target is left, so the temporary file is gone as well.
  EXPECT_EQ(folder.Names().size(), 1u);
}

// Special files are written through or refused, never replaced by a plain
// file. The device node is a copy of the null device's made in a scratch
// folder (root only), never the system's own.
TEST(ZFileReplacementTest, SpecialFilesAreWrittenThroughOrRefused) {
  ZTempFolder folder;
  const std::string fifo = folder / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // No reader: refused at once rather than waited on.
  EXPECT_EQ(ZFileReplacement::WriteWhole(fifo, "new", 3), ZFileReplacement::NoReader);
  // Filled by the reader thread and looked at only after join, so it needs no lock.
  std::string read;
  std::thread reader([&] {
    // Opening a pipe for reading waits until a writer opens the other end.
    const int fd = ::open(fifo.c_str(), O_RDONLY);
    char buffer[64];
    // read gives 0 once the writer has closed its end, and that ends the loop.
    for (ssize_t got; fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0;) read.append(buffer, size_t(got));
    if (fd >= 0) ::close(fd);
  });
  ZFileReplacement::Result result = ZFileReplacement::NoReader;
  // The reader opens its end when it runs.
  for (int tries = 0; tries < 2000 && result == ZFileReplacement::NoReader; ++tries) {
    // Tried up to 2000 times with a pause of 1 ms after each refusal, which gives the reader about
    // two seconds to start.
    result = ZFileReplacement::WriteWhole(fifo, "through", 7);
    if (result == ZFileReplacement::NoReader) ::usleep(1000);
  }
  reader.join();
  EXPECT_EQ(result, ZFileReplacement::Done);
  EXPECT_EQ(read, "through");
  struct stat info;
  ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));

  // A reader that quits part-way: the write fails, and the process lives on
  // (SIGPIPE would have ended it).
  std::thread quitter([&] {
    const int fd = ::open(fifo.c_str(), O_RDONLY);
    char one;
    if (fd >= 0 && ::read(fd, &one, 1) == 1) ::close(fd);
  });
  // 1 << 20 is 1,048,576 bytes, more than a pipe normally buffers, so the writer still has bytes
  // left when the reader quits after the first one.
  const std::string big(1 << 20, 'x');
  result = ZFileReplacement::NoReader;
  for (int tries = 0; tries < 2000 && result == ZFileReplacement::NoReader; ++tries) {
    result = ZFileReplacement::WriteWhole(fifo, big.data(), big.size());
    if (result == ZFileReplacement::NoReader) ::usleep(1000);
  }
  quitter.join();
  EXPECT_EQ(result, ZFileReplacement::ReaderGone);

  // A socket is neither written to nor replaced.
  const std::string socketPath = folder / "socket";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Strictly smaller, so that at least one byte of the zeroed address stays behind the path as its
  // ending zero.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  // Binding creates the socket's node in the folder. Closing the listener later does not remove
  // it, so lstat can still check it.
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(ZFileReplacement::WriteWhole(socketPath, "new", 3), ZFileReplacement::NotRegular);
  EXPECT_THROW(Document().SaveXML(SystemName(socketPath), 0), ZException);
  ::close(listener);
  ASSERT_EQ(::lstat(socketPath.c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));

  // Making a device node needs root; other users skip this part.
  if (::geteuid() == 0) {
    const std::string device = folder / "null";
    ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    EXPECT_EQ(ZFileReplacement::WriteWhole(device, "new", 3), ZFileReplacement::Done);
    EXPECT_NO_THROW(Document().SaveXML(SystemName(device), 0));
    ASSERT_EQ(::stat(device.c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    // The same device number shows that the node still leads to the same device.
    EXPECT_EQ(info.st_rdev, makedev(1, 3));
  }
  // Nothing was left beside them.
  EXPECT_EQ(folder.Names().size(), ::geteuid() == 0 ? 3u : 2u);
}

}  // namespace

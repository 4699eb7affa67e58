// zdoc: converts a document between the forms the framework reads and writes.
//
//   zdoc [--to FORM] [--out FILE] [FILE]
//
// Reads FILE (standard input when absent or "-") in any form the automatic
// loader knows and writes it in FORM to the --out file or standard output:
//   xml      indented text XML (the default)
//   xml-min  minimal text XML
//   xml-z    compressed text XML
//   zbx      plain ZBX
//   zbx-z    compressed ZBX
//   line     the "$" and base-64 line
// On any failure the message goes to standard error, nothing is written and
// the exit status is 1.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "core/ZException.h"
#include "data/ZBuffer.h"
#include "data/ZFileStream.h"
#include "data/ZMemoryStream.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlItemWalk.h"

namespace {

[[noreturn]] void Fail(const char* message) { throw ZException("", message); }

ZStringT<60> Text(const std::string& bytes) {
  ZStringT<60> text;
  ZBuffer buffer;
  buffer.Attach(const_cast<char*>(bytes.data()), (long long)bytes.size());
  text.SetUTF8(buffer);
  return text;
}

// The whole input in memory: the loader seeks back between forms.
void ReadInput(const std::string& path, ZMemoryStream& input) {
  if (path.empty() || path == "-") {
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) input.Write(chunk, (int64)n);
    if (std::ferror(stdin)) Fail("Could not read standard input.");
  } else {
    ZFileStream file(Text(path), ZFileStream::ModeRead);
    file.CopyTo(input, INT64_MAX);
    file.Close();
  }
  input.Seek(0, ZStream::Begin);
}

void WriteDocument(const ZXmlItem& item, const std::string& form, ZMemoryStream& output) {
  if (form == "xml")
    item.SaveXML(output, 0, 0);
  else if (form == "xml-min")
    item.SaveXML(output, 0, 1);
  else if (form == "xml-z")
    item.SaveXML(output, 1, 0);
  else if (form == "zbx")
    item.SaveZBX(output, 0);
  else if (form == "zbx-z")
    item.SaveZBX(output, 1);
  else if (form == "line") {
    const ZBuffer line = item.SaveBASE64().GetUTF8(0);
    output.Write(line.GetData(), line.GetSize());
    output.Write("\n", 1);
  } else
    Fail("Unknown form: use xml, xml-min, xml-z, zbx, zbx-z or line.");
}

int Run(int argc, char** argv) {
  std::string form = "xml", out, in;
  bool haveInput = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--to" || arg == "--out") {
      if (i + 1 >= argc) Fail("Usage: zdoc [--to FORM] [--out FILE] [FILE]");
      (arg == "--to" ? form : out) = argv[++i];
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
      Fail("Usage: zdoc [--to FORM] [--out FILE] [FILE]");
    } else {
      if (haveInput) Fail("Usage: zdoc [--to FORM] [--out FILE] [FILE]");
      in = arg;
      haveInput = true;
    }
  }
  ZMemoryStream input;
  ReadInput(in, input);
  ZXmlItem item;
  item.Load(input);
  ZMemoryStream output;
  WriteDocument(item, form, output);
  if (!out.empty()) {
    ZPrivate::ZReplaceFile(Text(out), output);
  } else {
    const int64 size = output.GetSize();
    if (size > 0 && (std::fwrite(output.GetData(), 1, size_t(size), stdout) != size_t(size) || std::fflush(stdout) != 0))
      Fail("Could not write standard output.");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const ZException& e) {
    const ZBuffer message = e.GetMessage().GetUTF8(0);
    std::fwrite(message.GetData(), 1, size_t(message.GetSize()), stderr);
    std::fputc('\n', stderr);
  } catch (const std::bad_alloc&) {
    std::fputs("Out of memory.\n", stderr);
  }
  return 1;
}

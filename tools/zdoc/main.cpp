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
// The binary forms (xml-z, zbx, zbx-z) never go to a terminal. A bad
// command line is named in one line with status 2; on any other failure the
// message (naming the file) goes to standard error, nothing is written and
// the exit status is 1; so also for a text document that ends with elements
// still open, which the reader takes but which was cut short.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "core/ZException.h"
#include "data/ZBuffer.h"
#include "data/ZDocumentErrorText.h"
#include "data/ZFileStream.h"
#include "data/ZMemoryStream.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlItemWalk.h"

namespace {

const char* const Usage =
    "usage: zdoc [--to FORM] [--out FILE] [FILE]\n"
    "  Converts a document (saved state, preset, definition: any form the framework reads) read from FILE\n"
    "  (standard input when absent or \"-\") into FORM, written to the --out file or standard output:\n"
    "    xml      indented text XML (the default)\n"
    "    xml-min  minimal text XML\n"
    "    xml-z    compressed text XML (binary)\n"
    "    zbx      plain ZBX (binary)\n"
    "    zbx-z    compressed ZBX (binary)\n"
    "    line     the \"$\" and base-64 line\n"
    "  Binary forms go to a file or a pipe, never to a terminal.\n"
    "  --help     this text\n";


// A command-line fault: status 2.
struct BadCommandLine {
  std::string What;
};

ZStringT<60> Text(const std::string& bytes) {
  ZStringT<60> text;
  ZBuffer buffer;
  buffer.Attach(const_cast<char*>(bytes.data()), (long long)bytes.size());
  text.SetUTF8(buffer);
  return text;
}

[[noreturn]] void Fail(const std::string& message) { throw ZException(ZStringT<60>(), Text(message)); }

// The whole input in memory: the loader seeks back between forms.
void ReadInput(const std::string& path, ZMemoryStream& input) {
  if (path.empty() || path == "-") {
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) input.Write(chunk, (int64)n);
    if (std::ferror(stdin)) Fail("Could not read standard input.");
  } else {
    try {
      ZFileStream file(Text(path), ZFileStream::ModeRead);
      file.CopyTo(input, INT64_MAX);
      file.Close();
    } catch (const ZException& e) {
      const ZBuffer message = e.GetMessage().GetUTF8(0);
      Fail("cannot read " + path + ": " +
           std::string(reinterpret_cast<const char*>(message.GetData()), size_t(message.GetSize())));
    }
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
  }
}

bool KnownForm(const std::string& form) {
  for (const char* f : {"xml", "xml-min", "xml-z", "zbx", "zbx-z", "line"})
    if (form == f) return true;
  return false;
}

int Run(int argc, char** argv) {
  std::string form = "xml", out, in;
  bool haveInput = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(Usage, stdout);
      return 0;
    }
    if (arg == "--to" || arg == "--out") {
      if (i + 1 >= argc) throw BadCommandLine{arg + " needs a value"};
      (arg == "--to" ? form : out) = argv[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw BadCommandLine{"unknown option " + arg};
    } else {
      if (haveInput) throw BadCommandLine{"one FILE only (\"" + arg + "\" is a second)"};
      in = arg;
      haveInput = true;
    }
  }
  if (!KnownForm(form))
    throw BadCommandLine{"unknown form \"" + form + "\": use xml, xml-min, xml-z, zbx, zbx-z or line"};
  const bool binary = form == "xml-z" || form == "zbx" || form == "zbx-z";
  if (out.empty() && binary && isatty(STDOUT_FILENO))
    throw BadCommandLine{"not writing the binary form " + form + " to a terminal: give --out FILE or redirect"};
  const std::string source = in.empty() || in == "-" ? std::string("standard input") : in;
  ZMemoryStream input;
  ReadInput(in, input);
  ZXmlItem item;
  int open = 0;
  try {
    ZXmlLoadNotes notes;
    item.Load(input);
    open = notes.GetOpenElementsAtEnd();
  } catch (const ZException& e) {
    const ZBuffer message = e.GetMessage().GetUTF8(0);
    Fail(source + " is not a document zdoc can read: " +
         ZDocumentErrorInPlainWords(
             std::string(reinterpret_cast<const char*>(message.GetData()), size_t(message.GetSize()))));
  }
  // Converted, a cut document would pass for a whole one.
  if (open > 0) Fail(source + ": " + ZOpenElementsInPlainWords(open) + "; nothing written");
  ZMemoryStream output;
  WriteDocument(item, form, output);
  if (!out.empty()) {
    try {
      ZPrivate::ZReplaceFile(Text(out), output);
    } catch (const ZException& e) {
      const ZBuffer message = e.GetMessage().GetUTF8(0);
      Fail("cannot write " + out + ": " +
           std::string(reinterpret_cast<const char*>(message.GetData()), size_t(message.GetSize())));
    }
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
  } catch (const BadCommandLine& bad) {
    std::fprintf(stderr, "zdoc: %s (see zdoc --help)\n", bad.What.c_str());
    return 2;
  } catch (const ZException& e) {
    const ZBuffer message = e.GetMessage().GetUTF8(0);
    std::fputs("zdoc: ", stderr);
    std::fwrite(message.GetData(), 1, size_t(message.GetSize()), stderr);
    std::fputc('\n', stderr);
  } catch (const std::bad_alloc&) {
    std::fputs("Out of memory.\n", stderr);
  }
  return 1;
}

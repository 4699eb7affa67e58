// Writes the committed corpus of saved documents (tests/data/fixtures/
// documents): random trees of every value kind, each saved in every form,
// read back and saved again until the bytes no longer change. The document
// tests read each file and save it again in its form, expecting the same
// bytes, and save each ZBX document as indented text, expecting its ".xml"
// companion. Regenerated only by hand, by a build whose output is known to
// be right (another zlib may compress differently):
//   g++ -std=c++20 -Isrc -Iplatform tools/gen_document_corpus.cpp \
//       <build>/src/libzframework.a <its other libraries> -o gen && ./gen <folder>
#include <cstdio>
#include <random>
#include <string>

#include "data/ZMemoryStream.h"
#include "data/ZXmlItem.h"

namespace {

std::mt19937 Random(20261213);

int Pick(int n) { return int(Random() % unsigned(n)); }

ZStringT<60> Text(const std::u16string& text) { return ZStringT<60>(reinterpret_cast<const ZChar*>(text.data()), int(text.size())); }

const char16_t* const Names[] = {u"Preset", u"Parameter", u"Module", u"Gruppe\u00DF", u"\u4E2D", u"Lfo", u"Slot", u"a"};
const char16_t* const AttributeNames[] = {u"Name", u"Value", u"ID", u"Index", u"Flag", u"Unit", u"x\u00E9", u"Data"};
const char16_t* const Texts[] = {u"", u"Warm Pad", u"a&b<c>d'e\"f", u"caf\u00E9 \u20AC", u"  two  spaces ",
                                 u"line\nbreak", u"\U0001F3B5 note", u"0.125"};

ZVariant RandomValue(bool allowEmpty) {
  switch (Pick(11)) {
    case 0: return ZVariant(char(Pick(256) - 128));
    case 1: return ZVariant(short(Pick(65536) - 32768));
    case 2: return ZVariant(int(Random()));
    case 3: return ZVariant(int64(Random()) << 20);
    case 4: return ZVariant(float(Pick(100000)) / 64.0f);
    case 5: return ZVariant(double(Random()) / 3.0);
    case 6: {
      ZVariant value;
      std::string bytes(size_t(1 + Pick(80)), '\0');
      for (char& b : bytes) b = char(Random());
      value.SetBuffer(bytes.data(), int64(bytes.size()), char(Pick(2)));
      return value;
    }
    case 7: {
      std::u16string words;
      for (int i = Pick(30); i > 0; --i) words += i % 5 ? u"word " : u"longerword ";
      words += u"end";
      return ZVariant(Text(words));
    }
    default: {
      const int i = allowEmpty ? Pick(8) : 1 + Pick(7);
      return ZVariant(Text(Texts[i]));
    }
  }
}

void Build(ZXmlItem& item, int depth) {
  item.Name = Text(Names[Pick(8)]);
  for (int i = Pick(6); i > 0; --i) item.SetAttribute(Text(AttributeNames[Pick(8)]), RandomValue(true));
  if (Pick(3) == 0) item.Value = RandomValue(false);
  if (depth < 5)
    for (int i = Pick(depth == 0 ? 8 : 4); i > 0; --i) {
      auto* child = new ZXmlItem;
      item.AddChild(child);
      Build(*child, depth + 1);
    }
}

std::string Save(const ZXmlItem& item, int form) {
  ZMemoryStream stream;
  switch (form) {
    case 0: item.SaveZBX(stream, 0); break;
    case 1: item.SaveZBX(stream, 1); break;
    case 2: item.SaveXML(stream, 0, 0); break;
    case 3: item.SaveXML(stream, 0, 1); break;
    default: item.SaveXML(stream, 1, 0); break;
  }
  return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
}

std::string Resave(const std::string& bytes, int form) {
  ZMemoryStream stream;
  stream.Write(bytes.data(), int64(bytes.size()));
  stream.Seek(0, ZStream::Begin);
  ZXmlItem item;
  item.Load(stream);
  return Save(item, form);
}

void Put(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::perror(path.c_str());
  if (file) std::fclose(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const char* const extensions[] = {"zbx", "zbx-z", "xml", "xml-min", "xml-z"};
  for (int n = 0; n < 12; ++n) {
    ZXmlItem root;
    Build(root, 0);
    for (int form = 0; form < 5; ++form) {
      std::string bytes = Save(root, form);
      for (int round = 0; round < 4; ++round) {
        const std::string again = Resave(bytes, form);
        if (again == bytes) break;
        bytes = again;
      }
      if (Resave(bytes, form) != bytes) {
        std::fprintf(stderr, "document %d, form %s: no fixed point\n", n, extensions[form]);
        return 1;
      }
      const std::string name = folder + "/doc" + std::to_string(n) + "." + extensions[form];
      Put(name, bytes);
      if (form == 0) Put(name + ".xml", Resave(bytes, 2));
    }
  }
  return 0;
}

// The text XML writer: ZXmlItem's indented and minimal forms, plain or
// zlib-compressed, to a stream or a new file.
#include "data/ZStreamTextWriter.h"

#include "core/ZException.h"
#include "data/ZEscapeConvertor.h"
#include "data/ZMemoryStream.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlItemWalk.h"
#include "data/ZZLibStream.h"

namespace {

// Indentation stops growing here, which bounds the width of deep trees.
constexpr int MaxIndentation = 32;
// Values of the indented form are wrapped at the first space at or after
// this many characters of each line.
constexpr int WrapWidth = 60;

// n tab characters, n = 0 ... MaxIndentation + 1.
const ZStringT<60>& Tabs(int n) {
  static const struct Table {
    Table() {
      for (int i = 0; i <= MaxIndentation + 1; ++i) {
        ZChar units[MaxIndentation + 1];
        for (int j = 0; j < i; ++j) units[j] = u'\t';
        Texts[i] = ZStringT<60>(units, i);
      }
    }
    ZStringT<60> Texts[MaxIndentation + 2];
  } table;
  return table.Texts[n < 0 ? 0 : (n > MaxIndentation + 1 ? MaxIndentation + 1 : n)];
}

bool HasContent(const ZXmlItem& item) { return item.GetChildren().GetFirst() || !item.Value.IsEmpty(); }

// Whether an item with content writes its value: an empty buffer still has
// the text "$".
bool WritesValue(const ZXmlItem& item) {
  return !item.Value.IsEmpty() || item.Value.GetKind() == ZVariant::KindBuffer;
}

// "<name" and the attributes.
void WriteOpening(ZStreamTextWriter& writer, const ZEscapeConvertor& convertor, const ZXmlItem& item) {
  writer.WriteText("<");
  writer.WriteText(item.Name);
  for (const ZAttribute* a = item.GetAttributes().GetFirst(); a; a = a->GetNext()) {
    writer.WriteText(" ");
    writer.WriteText(a->Name.GetString());
    writer.WriteText("=\"");
    writer.WriteText(convertor.ConvertSpecialChars(a->Value.GetString()));
    writer.WriteText("\"");
  }
}

void WriteClosing(ZStreamTextWriter& writer, const ZXmlItem& item) {
  writer.WriteText("</");
  writer.WriteText(item.Name);
  writer.WriteText(">");
}

// The escaped value in lines of the indented form: every line but the last
// holds at least WrapWidth characters and ends before a space.
void WriteValueLines(ZStreamTextWriter& writer, const ZStringT<60>& value, const ZStringT<60>& tabs) {
  const int length = value.GetLength();
  int from = 0;
  while (from < length) {
    writer.WriteText(tabs);
    int end = length;
    if (length - from > WrapWidth) {
      end = from + WrapWidth;
      while (end < length && value[end] != u' ') ++end;
    }
    writer.WriteLine(value.GetSubString(from, end - from));
    from = end + 1;
  }
}

}  // namespace

void ZXmlItem::SaveXML_(ZStreamTextWriter& writer, ZEscapeConvertor& convertor, int indentation) const {
  auto indent = [indentation](int depth) {
    if (depth == 0) return indentation;
    const int n = indentation + depth;
    return n > MaxIndentation || n < indentation ? MaxIndentation : n;
  };
  ZPrivate::ZWalkXmlTree(
      *this,
      [&](const ZXmlItem& item, int depth) {
        ZPrivate::ZCheckXmlNames(item);
        const int n = indent(depth);
        writer.WriteText(Tabs(n));
        WriteOpening(writer, convertor, item);
        if (!HasContent(item)) {
          writer.WriteLine("/>");
          return;
        }
        writer.WriteLine(">");
        if (WritesValue(item))
          WriteValueLines(writer, convertor.ConvertSpecialChars(item.Value.GetString()), Tabs(n + 1));
      },
      [&](const ZXmlItem& item, int depth) {
        if (!HasContent(item)) return;
        writer.WriteText(Tabs(indent(depth)));
        WriteClosing(writer, item);
        writer.WriteLine("");
      });
}

void ZXmlItem::SaveXMLMinimalistic_(ZStreamTextWriter& writer, ZEscapeConvertor& convertor, int level) const {
  // Each direct child of the root ends its line.
  auto endsLine = [level](int depth) {
    const long long l = (long long)level + depth;
    return l == 0 || l == 1;
  };
  ZPrivate::ZWalkXmlTree(
      *this,
      [&](const ZXmlItem& item, int) {
        ZPrivate::ZCheckXmlNames(item);
        WriteOpening(writer, convertor, item);
        if (!HasContent(item)) {
          writer.WriteText("/>");
          return;
        }
        writer.WriteText(">");
        if (WritesValue(item)) writer.WriteText(convertor.ConvertSpecialChars(item.Value.GetString()));
      },
      [&](const ZXmlItem& item, int depth) {
        if (HasContent(item)) WriteClosing(writer, item);
        if (endsLine(depth)) writer.WriteLine("");
      });
}

void ZXmlItem::SaveXML(ZStream& stream, char compressed, char minimalistic) const {
  if (compressed) {
    // The compressed form is always minimal, its header inside the data.
    ZZLibStream deflater;
    deflater.Reset(&stream, true, 100);
    SaveXML(deflater, 0, 1);
    deflater.Finalize();
    deflater.Close();
    return;
  }
  ZEncoding::Codec* codec = ZEncoding::GetCodec("utf-8");
  codec->WriteHeader(stream);
  ZStreamTextWriter writer(stream, codec);
  writer.WriteLine("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
  ZEscapeConvertor convertor;
  convertor.InitializeEncoder();
  if (minimalistic)
    SaveXMLMinimalistic_(writer, convertor, 0);
  else
    SaveXML_(writer, convertor, 0);
  writer.Flush();
}

void ZXmlItem::SaveXML(const ZStringT<60>& path, char compressed) const {
  // The file is replaced only once the whole document exists.
  ZMemoryStream document;
  SaveXML(document, compressed, 0);
  ZPrivate::ZReplaceFile(path, document);
}

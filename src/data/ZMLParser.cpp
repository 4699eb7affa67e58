// The text XML reader: the XML handler of the mark-up tokenizer and the
// loading members of ZXmlItem.
#include "data/ZMLParser.h"

#include "core/ZEncoding.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlItemWalk.h"

namespace ZLibraryInternals {

// Builds an item tree from the tokenizer's reports: the first element is the
// root item itself (renamed, not created), later ones become children of the
// innermost open element. Closing the root stops the tokenizer.
class ZXMLParser : public ZMLParser<ZAttribute, ZXmlItem::AttributeList> {
public:
  explicit ZXMLParser(ZXmlItem* root) : Root(root) {}

  bool ProcessTag(ZStringT<60> name, ZXmlItem::AttributeList& attributes, char closing) override {
    if (closing) {
      // A closing tag with no element open is a syntax error too.
      if (!Current || name.Compare(Current->Name) != 0)
        throw ZException("", "Invalid file contents. Invalid closing element name.", ZException::CodeReadWrite);
      // The root may have a parent of its own (loading into a sub-item):
      // reading ends with the root, never above it.
      if (Current == Root) {
        Current = nullptr;
        return true;
      }
      Current = Current->GetParent();
      --Depth;
      return false;
    }
    if (!Current) {
      Current = Root;
      Root->Name = name;
    } else {
      if (Depth >= MaxDepth) throw ZException("", "Document is nested too deeply.", ZException::CodeReadWrite);
      auto* item = new ZXmlItem(name);
      Current->AddChild(item);
      Current = item;
      ++Depth;
    }
    Budget.SpendItem(*Current);
    ZXmlItem::AttributeList& target = Current->GetAttributes();
    while (ZAttribute* attribute = attributes.GetFirst()) {
      attributes.Delete(*attribute, 1);
      target.AddLast(attribute);
    }
    return false;
  }

  bool ProcessText(ZStringT<60> text) override {
    text.CutOffFromBeginningT(ZStringT<60>::CutOffClassificators::Whitespace());
    text.CutOffFromEndT(ZStringT<60>::CutOffClassificators::Whitespace());
    if (text.IsEmpty()) return false;
    if (!Current)
      throw ZException("", ZStringFormatter("Text outside of any element. '{0}'").arg(text.GetSubString(0, 32)).GetString());
    Budget.Spend(2 * (int64(text.GetLength()) + 1));
    if (!Current->Value.IsEmpty()) Current->Value.AppendString(" ");
    Current->Value.AppendString(text);
    return false;
  }

protected:
  void AttributeMade(const ZAttribute& attribute) override { Budget.SpendAttribute(attribute); }

private:
  // Deeper documents are refused: nothing the program writes comes near.
  static constexpr int MaxDepth = 256;

  ZXmlItem* Root;
  ZXmlItem* Current = nullptr;
  int Depth = 0;
  ZPrivate::ZLoadBudget Budget;
};

}  // namespace ZLibraryInternals

void ZXmlItem::LoadXML(ZStream& stream) {
  Clear();
  ZEncoding::Codec* codec = ZEncoding::GetCodec("utf-8");
  codec->ReadHeader(stream);
  ZStreamTextReader source(stream, codec);
  ZWordParser parser;
  parser.SetSource(&source);
  ZLibraryInternals::ZXMLParser handler(this);
  if (!handler.Process(parser)) throw ZException("", "Error parsing a XML file.");
  if (Name.IsEmpty()) throw ZException("", "The XML does not contain any elements.");
}

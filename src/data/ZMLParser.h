#pragma once
// ZMLParser: the mark-up tokenizer under the XML reader and the styled-text
// mark-up. Process reads tags, attributes and text from a word parser and
// reports them to the two handlers of a derived class; it builds nothing
// itself.
//
// The language is a lenient subset of XML: elements with attributes (quoted
// or one bare word), empty-element tags, text with the six entity references
// of ZEscapeConvertor, comments, CDATA sections, declarations and processing
// instructions (only an "encoding" attribute is used: it switches the
// codec of the word parser's source from the next line on), and other
// constructs opened by "<!" (skipped).
//
// Syntax errors throw ZException with code 256 and a message starting
// "Invalid file contents. "; the end of input inside a quoted value, a
// comment, a CDATA section or a skipped construct throws the word parser's
// "Invalid file contents. No ending delimiter found." (256). Exceptions of
// the handlers, the codec lookup (an unknown encoding) and the stream pass
// through. Attributes handed to ProcessTag are owned by the list; a handler
// may move them out, whatever stays is destroyed after the call (also when
// an exception leaves). One thread at a time; may allocate.
#include "core/ZException.h"
#include "core/ZString.h"
#include "core/ZStringFormatter.h"
#include "data/ZEscapeConvertor.h"
#include "data/ZWordParser.h"

// A is the attribute type (public Name and Value, made with new), L its
// owning chain (AddLast, Clear, GetFirst).
template <class A, class L>
class ZMLParser {
public:
  virtual ~ZMLParser() = default;

  // An opening (closing 0) or closing (closing 1) tag; an empty-element tag
  // gives both in turn. True stops the tokenizer.
  virtual bool ProcessTag(ZStringT<60> name, L& attributes, char closing) = 0;
  // Text between tags, whitespace runs collapsed to single spaces and
  // entity references decoded (CDATA bodies trimmed and not decoded). True
  // stops the tokenizer.
  virtual bool ProcessText(ZStringT<60> text) = 0;

  // Runs until a handler stops it or the input ends. True when ProcessTag
  // stopped it, or when at least one construct opened by "<" was completed
  // before the end (or before ProcessText stopped it).
  bool Process(ZWordParser& parser);

protected:
  // Each attribute once it is made, before its tag is reported (a handler
  // may refuse it by throwing).
  virtual void AttributeMade(const A&) {}

private:
  // One element tag after "<"; true when ProcessTag asked to stop.
  bool ProcessElement(ZWordParser& parser, const ZEscapeConvertor& convertor);
  // Skips the construct after "<!".
  void ProcessExclamation(ZWordParser& parser);
  [[noreturn]] static void ThrowSyntax(const char* pattern, const ZStringT<60>& argument);
  static ZStringT<60> CharacterOrSpace(ZChar c) { return c ? ZStringT<60>(&c, 1) : ZStringT<60>(" "); }
};

template <class A, class L>
void ZMLParser<A, L>::ThrowSyntax(const char* pattern, const ZStringT<60>& argument) {
  ZStringT<60> message("Invalid file contents. ");
  message << ZStringFormatter(ZStringT<60>(pattern)).arg(argument).GetString();
  throw ZException("", message, ZException::CodeReadWrite);
}

template <class A, class L>
bool ZMLParser<A, L>::Process(ZWordParser& parser) {
  uint8* table = parser.GetClassTable();
  for (int c = 0; c < 256; ++c) table[c] = c <= 32 ? ZWordParser::ClassSeparator : ZWordParser::ClassWord;
  for (char c : {'!', '"', '/', '<', '=', '>'}) table[uint8(c)] = ZWordParser::ClassSpecial;

  const ZEscapeConvertor convertor;
  int completed = 0;
  for (;;) {
    const ZStringT<60> text = convertor.ConvertEscapeSequencies(parser.ReadToCharacterNoException(u'<'));
    if (!text.IsEmpty() && ProcessText(text)) break;
    if (parser.IsEnd()) break;
    const ZChar c = parser.ReadSpecChar();
    if (c == u'/') {
      const ZStringT<60> name = parser.Read();
      if (parser.ReadSpecChar() != u'>') ThrowSyntax("Invalid closing element syntax. '{0}'", name);
      L none;
      if (ProcessTag(name, none, 1)) return true;
    } else if (c == u'!') {
      ProcessExclamation(parser);
    } else if (c == 0) {
      if (ProcessElement(parser, convertor)) return true;
    }
    // Any other special character after "<" drops the construct.
    ++completed;
  }
  return completed > 0;
}

template <class A, class L>
void ZMLParser<A, L>::ProcessExclamation(ZWordParser& parser) {
  if (!parser.SkipWhitespace()) {
    parser.ReadToCharacter(u'>', 1);
    return;
  }
  const ZChar d = parser.PeekChar();
  parser.SkipChar();
  if (d == u'-') {
    parser.ReadToSequence("-->");
  } else if (d == u'[') {
    const ZStringT<60> head = parser.ReadToCharacterNoException(u'[');
    ZStringT<60> body = parser.ReadToSequence("]]>");
    if (head.Compare(ZStringT<60>("CDATA")) == 0) {
      body.CutOffFromBeginningT(ZStringT<60>::CutOffClassificators::Whitespace());
      body.CutOffFromEndT(ZStringT<60>::CutOffClassificators::Whitespace());
      if (!body.IsEmpty()) ProcessText(body);
    }
  } else {
    // A document type declaration or the like; a ">" inside ends it early.
    parser.ReadToCharacter(u'>', 1);
  }
}

template <class A, class L>
bool ZMLParser<A, L>::ProcessElement(ZWordParser& parser, const ZEscapeConvertor& convertor) {
  const ZStringT<60> name = parser.Read();
  if (name.IsEmpty()) ThrowSyntax("No element name found. '{0}'", " ");
  L attributes;
  ZChar closer = 0;
  char closing = 0;
  bool question = false;
  for (;;) {
    if (parser.SkipSeparators()) {
      const ZChar c = parser.PeekChar();
      if (parser.GetClass(c) == ZWordParser::ClassSpecial) {
        parser.SkipChar();
        closer = c;
        break;
      }
    }
    const ZStringT<60> word = parser.Read();
    if (word.GetLength() == 1 && word[0] == u'?') {
      const ZChar g = parser.ReadSpecChar();
      if (g != u'>') ThrowSyntax("Invalid special element sequence. '{0}'", CharacterOrSpace(g));
      closing = 1;
      question = true;
      break;
    }
    ZChar equals = 0;
    if (parser.SkipSeparators()) {
      const ZChar c = parser.PeekChar();
      if (parser.GetClass(c) == ZWordParser::ClassSpecial) equals = c;
    }
    if (equals != u'=')
      ThrowSyntax("Invalid character found where attribute was expected. '{0}'", CharacterOrSpace(equals));
    parser.SkipChar();
    ZStringT<60> value;
    if (parser.SkipSeparators()) {
      const ZChar c = parser.PeekChar();
      if (c == u'"') {
        parser.SkipChar();
        value = parser.ReadToCharacter(u'"', 0);
      } else {
        if (parser.GetClass(c) == ZWordParser::ClassSpecial) parser.SkipChar();
        value = parser.Read();
      }
    }
    A* attribute = new A();
    attributes.AddLast(attribute);
    attribute->Name.SetString(word);
    attribute->Value = convertor.ConvertEscapeSequencies(value);
    AttributeMade(*attribute);
  }
  if (!question) {
    if (closer == u'/') {
      const ZChar g = parser.ReadSpecChar();
      if (g != u'>') ThrowSyntax("Invalid element finishing sequence. '{0}'", CharacterOrSpace(g));
      if (ProcessTag(name, attributes, 0)) return true;
      closing = 1;
    } else if (closer != u'>') {
      ThrowSyntax("Special character found where attribute was expected. '{0}'", CharacterOrSpace(closer));
    }
  }
  if (name[0] == u'?') {
    if (ZStreamTextReader* source = parser.GetSource()) {
      for (A* a = attributes.GetFirst(); a; a = a->GetNext()) {
        if (a->Name.GetString().Compare(ZStringT<60>("encoding")) == 0) {
          source->SetCodec(ZEncoding::GetCodec(a->Value.GetString()));
          break;
        }
      }
    }
    return false;
  }
  return ProcessTag(name, attributes, closing);
}

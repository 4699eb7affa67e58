// The text XML reader: the XML handler of the mark-up tokenizer and the
// loading members of ZXmlItem.
#include "data/ZMLParser.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <atomic>
#include <bit>
#include <cstring>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/ZEncoding.h"
#include "data/ZMemoryStream.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlItemWalk.h"

namespace ZLibraryInternals {

// Builds an item tree from reported tags and texts: the first element is
// the root item itself (renamed, not created), later ones become children of
// the innermost open element. Both text readers report to it, so their trees,
// budgets and messages agree.
class ZXmlTreeBuilder {
public:
  // Deeper documents are refused: nothing the program writes comes near.
  static constexpr int MaxDepth = 256;

  explicit ZXmlTreeBuilder(ZXmlItem* root) : Root(root) {}

  ZXmlItem* GetCurrent() const { return Current; }
  int GetDepth() const { return Depth; }

  // An opening tag; its attributes move into the item.
  template <int M>
  void Open(const ZStringT<M>& name, ZXmlItem::AttributeList& attributes) {
    if (!Current) {
      Current = Root;
      Root->Name = name;
    } else {
      if (Depth >= MaxDepth) throw ZException("", "Document is nested too deeply.", ZException::CodeReadWrite);
      auto* item = ZPrivate::ZNewLoaded<ZXmlItem>(name);
      Current->AddChild(item);
      Current = item;
      ++Depth;
    }
    Budget.SpendItem(*Current);
    Current->GetAttributes().TakeAll(attributes);
  }

  // A closing tag; true when it closes the root.
  bool Close(const ZStringT<60>& name) {
    // A closing tag with no element open is a syntax error too.
    if (!Current || name.Compare<12>(Current->Name) != 0)
      throw ZException("", "Invalid file contents. Invalid closing element name.", ZException::CodeReadWrite);
    return CloseCurrent();
  }

  // Closes the innermost open element, known to be there and to match.
  bool CloseCurrent() {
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

  void Text(ZStringT<60>& text) {
    // Most texts have nothing to trim: they are not copied to find out.
    if (text.IsEmpty()) return;
    if (text[0] <= 32) text.CutOffFromBeginningT(ZStringT<60>::CutOffClassificators::Whitespace());
    if (!text.IsEmpty() && text[text.GetLength() - 1] <= 32)
      text.CutOffFromEndT(ZStringT<60>::CutOffClassificators::Whitespace());
    if (text.IsEmpty()) return;
    if (!Current)
      throw ZException("", ZStringFormatter("Text outside of any element. '{0}'").arg(text.GetSubString(0, 32)).GetString());
    Budget.Spend(2 * (int64(text.GetLength()) + 1));
    if (Current->Value.IsEmpty()) {
      Current->Value.AppendTaken(std::move(text));
      return;
    }
    Current->Value.AppendString(" ");
    Current->Value.AppendString(text);
  }

  void AttributeMade(const ZAttribute& attribute) { Budget.SpendAttribute(attribute); }
  void AttributeMade(const ZAttribute& attribute, int64 held) { Budget.SpendAttribute(attribute, held); }

private:
  ZXmlItem* Root;
  ZXmlItem* Current = nullptr;
  int Depth = 0;
  ZPrivate::ZLoadBudget Budget;
};

// The handler of the mark-up tokenizer for the line reader.
class ZXMLParser : public ZMLParser<ZAttribute, ZXmlItem::AttributeList> {
public:
  explicit ZXMLParser(ZXmlItem* root) : Builder(root) {}

  bool ProcessTag(ZStringT<60> name, ZXmlItem::AttributeList& attributes, char closing) override {
    if (closing) return Builder.Close(name);
    Builder.Open(name, attributes);
    return false;
  }

  bool ProcessText(ZStringT<60> text) override {
    Builder.Text(text);
    return false;
  }

  // The elements still open (the root and those inside it).
  int GetOpenElements() const { return Builder.GetCurrent() ? Builder.GetDepth() + 1 : 0; }

protected:
  void AttributeMade(const ZAttribute& attribute) override { Builder.AttributeMade(attribute); }

private:
  ZXmlTreeBuilder Builder;
};

// Each byte's class in a tag: part of a word, a separator (control
// characters and space), or one of the special characters ! " / < = >.
struct ZXmlByteClassTable {
  enum : uint8 { Word = 0, Separator = 1, Special = 2 };
  uint8 Of[256];
  constexpr ZXmlByteClassTable() : Of() {
    for (int b = 0; b < 256; ++b)
      Of[b] = b <= 32 ? Separator
              : (b == '!' || b == '"' || b == '/' || b == '<' || b == '=' || b == '>') ? Special
                                                                                         : Word;
  }
};
constexpr ZXmlByteClassTable ZXmlByteClasses{};

// The quick road for documents held in memory: UTF-8 bytes are tokenised
// where they lie and each name and value is built once. It takes only
// documents that the line reader reads the same way (see Read); on anything
// else it gives up, and the line reader runs from the start and decides the
// result and every message.
class ZXmlInPlaceReader {
public:
  ZXmlInPlaceReader(ZXmlItem* root, const uint8* bytes, int64 size)
      : Builder(root), Begin(bytes), End(bytes + size), P(bytes) {}

  // True with the tree built, consumed set to the bytes the line reader
  // would have taken from its stream. False when the line reader must read
  // the document (the root may then hold part of a tree). Throws only the
  // budget's "The document is too large." and std::bad_alloc.
  bool Read(int64& consumed) {
    if (!IsPlainUTF8()) return false;
    if (End - P >= 3 && P[0] == 0xEF && P[1] == 0xBB && P[2] == 0xBF) P += 3;
    for (;;) {
      const uint8* open = FindOpen(P);
      if (!open) return false;
      if (!TakeText(open)) return false;
      P = open + 1;
      if (P == End) return false;
      const uint8 c = *P;
      if (c == '/') {
        ++P;
        if (P == End || Class(*P) != ClassWord) return false;
        const uint8* name = P;
        SkipWord();
        const uint8* nameEnd = P;
        if (!SkipSeparators() || *P != '>') return false;
        ++P;
        bool matches = false;
        if (!CloseMatches(name, nameEnd, matches) || !matches) return false;
        if (Builder.CloseCurrent()) break;
        OpenNames.pop_back();
      } else if (Class(c) == ClassWord) {
        int outcome = TakeElement();
        if (outcome < 0) return false;
        if (outcome > 0) break;
      } else {
        // Comments, CDATA, declarations and dropped constructs.
        return false;
      }
    }
    // The line reader takes its stream in blocks, line by line: it has read
    // the block that holds the end of the root's last line.
    const uint8* lineEnd = static_cast<const uint8*>(std::memchr(P, '\n', size_t(End - P)));
    const int64 taken = lineEnd ? lineEnd + 1 - Begin : End - Begin;
    const int64 blocks = (taken + ZStreamTextReader::BufferSize - 1) / ZStreamTextReader::BufferSize;
    consumed = lineEnd ? std::min<int64>(blocks * ZStreamTextReader::BufferSize, End - Begin) : End - Begin;
    return true;
  }

private:
  enum : uint8 { ClassWord = ZXmlByteClassTable::Word, ClassSeparator = ZXmlByteClassTable::Separator, ClassSpecial = ZXmlByteClassTable::Special };

  static uint8 Class(uint8 b) { return ZXmlByteClasses.Of[b]; }

  // The next '<' from p on, or null. Between tags there is mostly a line
  // end and an indentation: a few bytes looked at one by one first.
  const uint8* FindOpen(const uint8* p) const {
    for (const uint8* near = End - p > 8 ? p + 8 : End; p < near; ++p)
      if (*p == '<') return p;
    return static_cast<const uint8*>(std::memchr(p, '<', size_t(End - p)));
  }

  // The quote that ends an attribute value starting at p, or null when a
  // line end or the end of the bytes comes first; ampersand tells whether an
  // "&" stands before it.
  const uint8* FindValueEnd(const uint8* p, bool& ampersand) const {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"'), newline = _mm_set1_epi8('\n'), amp = _mm_set1_epi8('&');
    for (; End - p >= 16; p += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const unsigned stops = unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, newline))));
      const unsigned amps = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, amp)));
      if (stops) {
        const unsigned at = unsigned(__builtin_ctz(stops));
        if (amps & ((1u << at) - 1)) ampersand = true;
        return p[at] == '"' ? p + at : nullptr;
      }
      if (amps) ampersand = true;
    }
#endif
    for (; p < End; ++p) {
      if (*p == '"') return p;
      if (*p == '\n') return nullptr;
      if (*p == '&') ampersand = true;
    }
    return nullptr;
  }

  // Whole bytes the line reader decodes exactly as one UTF-8 decoding of
  // them: no NUL (it ends a line), no CR (dropped inside lines), shortest
  // forms only, no encoded surrogates, no byte-order mark but at the start.
  bool IsPlainUTF8() const {
    const uint8* p = Begin;
    if (End - p >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) p += 3;
    while (p < End) {
      // Blocks of plain bytes, found without a branch per byte.
#if defined(__SSE2__)
      // min(b, b ^ 13) - 1 is below 0x7F exactly for a plain byte: 0 and 13
      // give 0xFF, bytes from 0x80 on stay at 0x7F or above. A block's
      // largest then tells with one add whether all of it is plain.
      const __m128i carriage = _mm_set1_epi8(13), one = _mm_set1_epi8(1);
      const auto odd = [&](const uint8* q) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        return _mm_sub_epi8(_mm_min_epu8(v, _mm_xor_si128(v, carriage)), one);
      };
      while (End - p >= 64) {
        const __m128i worst = _mm_max_epu8(_mm_max_epu8(odd(p), odd(p + 16)), _mm_max_epu8(odd(p + 32), odd(p + 48)));
        if (_mm_movemask_epi8(_mm_adds_epu8(worst, one))) break;
        p += 64;
      }
      while (End - p >= 16 && !_mm_movemask_epi8(_mm_adds_epu8(odd(p), one))) p += 16;
#else
      while (End - p >= 32) {
        uint8 odd = 0;
        for (int k = 0; k < 32; ++k) odd |= uint8((p[k] & 0x80) | (p[k] == 0) | (p[k] == 13));
        if (odd) break;
        p += 32;
      }
#endif
      if (p == End) break;
      const uint8 b = *p;
      if (b < 0x80) {
        if (b == 0 || b == 13) return false;
        ++p;
        continue;
      }
      int length;
      uint8 low = 0x80, high = 0xBF;
      if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
      } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        if (b == 0xE0) low = 0xA0;
        if (b == 0xED) high = 0x9F;
      } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        if (b == 0xF0) low = 0x90;
        if (b == 0xF4) high = 0x8F;
      } else {
        return false;
      }
      if (End - p < length || p[1] < low || p[1] > high) return false;
      for (int k = 2; k < length; ++k)
        if (p[k] < 0x80 || p[k] > 0xBF) return false;
      if (b == 0xEF && p[1] == 0xBB && p[2] == 0xBF) return false;
      p += length;
    }
    return true;
  }

  void SkipWord() { P = WordEnd(P); }

  // The first byte from p on that is no part of a word, or End. Byte by
  // byte: names are short, and a branch the processor predicts lets it read
  // on past one, where an end found in a vector held every later address
  // back until it was known.
  const uint8* WordEnd(const uint8* p) const {
    while (p < End && Class(*p) == ClassWord) ++p;
    return p;
  }
  // False at the end of the bytes.
  bool SkipSeparators() {
    P = SeparatorsEnd(P);
    return P < End;
  }
  // The first byte from p on that is no separator, or End. Walked in a
  // local: a store to P could alias the bytes read.
  const uint8* SeparatorsEnd(const uint8* p) const {
    while (p < End && *p <= 32) ++p;
    return p;
  }

  static ZStringT<60> MakeText(const uint8* bytes, const uint8* end) {
    const int64 n = end - bytes;
    ZStringT<60> text;
    text.PrepareToModifyAndResize(int(n));
    text.SetModifiedLength(int(ZPrivate::ZDecodeUTF8(bytes, n, text.GetWritableUnits())));
    return text;
  }

  // Names are short: a loop beats a library call.
  static bool SameBytes(const uint8* a, const uint8* b, int64 n) { return ZPrivate::ZSameNameBytes(a, b, n); }

  // A name made once per load for each spelling: attribute and element
  // names repeat throughout a document.
  template <class Name>
  struct NameCache {
    // A slot a power of two in size: found with a shift, not a multiply.
    // Next is the attribute name that followed this name last: an element's
    // first, an attribute's next (a guess, checked against the bytes).
    struct alignas(std::bit_ceil(sizeof(const uint8*) + sizeof(int64) + sizeof(void*) + sizeof(Name))) Slot {
      const uint8* Bytes = nullptr;
      int64 Length = -1;
      void* Next = nullptr;
      Name Value;
    };
    Slot Slots[64];

    Slot& Get(const uint8* bytes, const uint8* end) {
      const int64 n = end - bytes;
      Slot& slot = Slots[(uint32(n) * 7 + bytes[0] * 3 + end[-1]) & 63];
      if (slot.Length != n || !SameBytes(slot.Bytes, bytes, n)) {
        slot.Value = Name(MakeText(bytes, end));
        slot.Bytes = bytes;
        slot.Length = n;
      }
      return slot;
    }
  };
  using AttributeSlot = NameCache<ZStringAndHashT<12>>::Slot;
  using ElementSlot = NameCache<ZStringT<12>>::Slot;

  // Whether the word at p is the guessed slot's name: its bytes, then a byte
  // that is no part of a word. The same end as WordEnd without walking the
  // word byte by byte, and the name without looking it up.
  template <class Slot>
  static bool Spells(const Slot* guess, const uint8* p, const uint8* end) {
    if (!guess) return false;
    const int64 n = guess->Length;
    return n > 0 && end - p > n && SameBytes(guess->Bytes, p, n) && Class(p[n]) != ClassWord;
  }

  // What one look at a text's bytes tells: an "&" in them, whitespace
  // other than single spaces, a byte from 0x80 on.
  struct TextTraits {
    bool Ampersand = false;
    bool Collapse = false;
    bool High = false;
    // The whitespace bytes that follow whitespace: what collapsing drops.
    int64 Removed = 0;
  };

#if defined(__SSE2__)
  // Which of the sixteen bytes at p are whitespace.
  static __m128i White(const uint8* p) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return _mm_cmpeq_epi8(_mm_min_epu8(a, _mm_set1_epi8(32)), a);
  }
  // Which of the sixteen bytes at p are whitespace followed by whitespace
  // (p[16] is read).
  static __m128i WhitePairVector(const uint8* p) { return _mm_and_si128(White(p), White(p + 1)); }
  static unsigned WhitePairs(const uint8* p) { return unsigned(_mm_movemask_epi8(WhitePairVector(p))); }
  // Which of the sixteen bytes at p are a control character or a space
  // followed by whitespace: where collapsing changes something (p[16] is
  // read).
  static unsigned OddWhitespace(const uint8* p) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned control = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(a, _mm_set1_epi8(31)), a)));
    return control | WhitePairs(p);
  }
#endif

  // The traits of [p, end), whose first and last bytes are no whitespace.
  static TextTraits ScanText(const uint8* p, const uint8* end) {
    TextTraits traits;
#if defined(__SSE2__)
    const __m128i amp = _mm_set1_epi8('&');
    __m128i ampersands = _mm_setzero_si128(), high = _mm_setzero_si128();
    // The pairs are counted in two 64-bit sums (no population count on the
    // baseline target).
    __m128i removed = _mm_setzero_si128();
    unsigned odd = 0;
    for (; end - p >= 17; p += 16) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      odd |= OddWhitespace(p);
      removed = _mm_add_epi64(removed, _mm_sad_epu8(_mm_and_si128(WhitePairVector(p), _mm_set1_epi8(1)), _mm_setzero_si128()));
      ampersands = _mm_or_si128(ampersands, _mm_cmpeq_epi8(a, amp));
      high = _mm_or_si128(high, a);
    }
    traits.Removed = _mm_cvtsi128_si64(removed) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(removed, removed));
    traits.Ampersand = _mm_movemask_epi8(ampersands) != 0;
    traits.Collapse = odd != 0;
    traits.High = _mm_movemask_epi8(high) != 0;
#endif
    for (; p < end; ++p) {
      const uint8 b = *p;
      if (b == '&') traits.Ampersand = true;
      if (b >= 0x80) traits.High = true;
      const bool pair = b <= 32 && p + 1 < end && p[1] <= 32;
      if (b < 32 || pair) traits.Collapse = true;
      traits.Removed += pair;
    }
    return traits;
  }

  // The units that plain UTF-8 bytes decode to: one a sequence, two for a
  // four-byte one.
  static int64 CountUnits(const uint8* bytes, int64 n) {
    int64 units = 0;
    for (int64 i = 0; i < n; ++i) units += int64(int8(bytes[i]) >= -64) + int64(bytes[i] >= 0xF0);
    return units;
  }

  // The first byte from p on that is no whitespace, or end.
  static const uint8* WhitespaceEnd(const uint8* p, const uint8* end) {
#if defined(__SSE2__)
    for (; end - p >= 16; p += 16)
      if (const unsigned solid = ~unsigned(_mm_movemask_epi8(White(p))) & 0xFFFFu) return p + std::countr_zero(solid);
#endif
    while (p < end && *p <= 32) ++p;
    return p;
  }

  // Sixteen bytes from p to out as they are (bytes) or widened (units).
  template <class T>
  static void CopyBlock(T* out, const uint8* p) {
#if defined(__SSE2__)
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if constexpr (sizeof(T) == 1) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), a);
    } else {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(a, _mm_setzero_si128()));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(a, _mm_setzero_si128()));
    }
#else
    for (int k = 0; k < 16; ++k) out[k] = T(p[k]);
#endif
  }

  // [p, end) with each whitespace run made one space, to out as bytes or
  // as the units of ASCII bytes, never past room; where it ends. Whole
  // blocks of sixteen go while at least sixteen places are left. Written texts break
  // their lines every few dozen characters: the blocks between the breaks
  // are copied whole.
  template <class T>
  static T* CollapseText(const uint8* p, const uint8* end, T* out, const T* room) {
    while (p < end && out < room) {
#if defined(__SSE2__)
      while (end - p >= 17 && room - out >= 16) {
        CopyBlock(out, p);
        if (const unsigned odd = OddWhitespace(p)) {
          const int at = std::countr_zero(odd);
          out += at;
          p += at;
          break;
        }
        out += 16;
        p += 16;
      }
      if (p == end) break;
#endif
      if (*p <= 32) {
        *out++ = T(' ');
        p = WhitespaceEnd(p + 1, end);
      } else {
        *out++ = T(*p++);
      }
    }
    return out;
  }

  // The text before the next "<" at open: whitespace runs collapsed to one
  // space, entity references decoded, reported unless it is all whitespace.
  // Whitespace at either end is left out (the builder trims it after the
  // references anyway, and none of them reads a space), so a text whose only
  // whitespace is single spaces decodes straight from where it lies, into a
  // string of its exact length.
  // Between tags there is mostly whitespace alone: that is skipped here,
  // in the reading loop, and only a text goes on to TakeWords.
  [[gnu::always_inline]] bool TakeText(const uint8* open) {
    const uint8* p = P;
    while (p < open && *p <= 32) ++p;
    if (p == open) return true;
    return TakeWords(p, open);
  }

  // The text from p, which is no whitespace, to open.
  [[gnu::noinline]] bool TakeWords(const uint8* p, const uint8* open) {
    if (!Builder.GetCurrent()) return false;
    const uint8* end = open;
    while (end[-1] <= 32) --end;
    const TextTraits traits = ScanText(p, end);
    ZStringT<60> text;
    if (traits.Collapse && !traits.High) {
      // ASCII: collapsed straight into the units.
      const int64 units = (end - p) - traits.Removed;
      text.PrepareToModifyAndResize(int(units));
      ZChar* const out = text.GetWritableUnits();
      text.SetModifiedLength(int(CollapseText(p, end, out, out + units) - out));
    } else {
      const uint8* bytes = p;
      int64 n = end - p;
      if (traits.Collapse) {
        // Sixteen bytes of room past the end for a block copied whole.
        const size_t room = size_t(n) + 16;
        if (Scratch.size() < room) Scratch.resize(std::max(room, 2 * Scratch.size()));
        bytes = Scratch.data();
        n = CollapseText(p, end, Scratch.data(), Scratch.data() + Scratch.size()) - Scratch.data();
      }
      const int64 units = traits.High ? CountUnits(bytes, n) : n;
      text.PrepareToModifyAndResize(int(units));
      text.SetModifiedLength(int(ZPrivate::ZDecodeUTF8(bytes, n, text.GetWritableUnits())));
    }
    if (traits.Ampersand) text = Convertor.ConvertEscapeSequencies(std::move(text));
    Builder.Text(text);
    return true;
  }

  // Whether the closing name in [name, end) closes the innermost element.
  bool CloseMatches(const uint8* name, const uint8* end, bool& matches) {
    if (OpenNames.empty()) return false;
    const auto& [bytes, length] = OpenNames.back();
    matches = (length == end - name && SameBytes(bytes, name, length)) ||
              MakeText(name, end).Compare<12>(Builder.GetCurrent()->Name) == 0;
    return true;
  }

  // One element tag from its name on: -1 to give up, 1 when it closed the
  // root, else 0.
  int TakeElement() {
    // The attributes are walked in a local, written back after them.
    const uint8* const end = End;
    const uint8* name = P;
    // Elements and their attributes mostly come as the ones before them
    // did: the element named as the last one, each attribute named as the
    // one that followed the name before it last time.
    ElementSlot* const element = Spells(LastElement, name, end) ? LastElement : nullptr;
    const uint8* p = element ? name + element->Length : WordEnd(name);
    const uint8* nameEnd = p;
    const bool question = *name == '?';
    ZXmlItem::AttributeList attributes;
    bool utf8 = true;
    uint8 closer = 0;
    AttributeSlot* guess = element ? static_cast<AttributeSlot*>(element->Next) : nullptr;
    AttributeSlot* first = nullptr;
    AttributeSlot* previous = nullptr;
    for (;;) {
      p = SeparatorsEnd(p);
      if (p == end) return -1;
      if (Class(*p) == ClassSpecial) {
        closer = *p++;
        break;
      }
      const uint8* word = p;
      AttributeSlot* slot;
      if (Spells(guess, p, end)) [[likely]] {
        slot = guess;
        p += slot->Length;
      } else {
        p = WordEnd(p);
        if (p - word == 1 && *word == '?') {
          // Only a declaration ends with "?>".
          p = SeparatorsEnd(p);
          if (!question || p == end || *p != '>') return -1;
          ++p;
          closer = '?';
          break;
        }
        slot = &AttributeNames.Get(word, p);
      }
      if (previous)
        previous->Next = slot;
      else
        first = slot;
      previous = slot;
      guess = static_cast<AttributeSlot*>(slot->Next);
      // Written documents put "=\"" right after the name.
      if (end - p >= 2 && p[0] == '=' && p[1] == '"') {
        p += 2;
      } else {
        p = SeparatorsEnd(p);
        if (p == end || *p != '=') return -1;
        p = SeparatorsEnd(p + 1);
        if (p == end || *p != '"') return -1;
        ++p;
      }
      const uint8* value = p;
      bool ampersand = false;
      const uint8* quote = FindValueEnd(value, ampersand);
      if (!quote) return -1;
      p = quote + 1;
      // The value is decoded where it lies, into a value made unfilled;
      // only references go through a string of their own.
      ZAttribute* attribute;
      if (ampersand) {
        attribute = ZPrivate::ZNewLoaded<ZAttribute>(slot->Value);
        attributes.AddLast(attribute);
        attribute->Value = Convertor.ConvertEscapeSequencies(MakeText(value, quote));
        Builder.AttributeMade(*attribute);
      } else {
        attribute = ZPrivate::ZNewLoaded<ZAttribute>(slot->Value, ZPrivate::ZValueToLoad());
        attributes.AddLast(attribute);
        Builder.AttributeMade(*attribute, attribute->Value.LoadTextUTF8(value, quote - value, end - value));
      }
      if (question && utf8 && attribute->Name.GetString().Compare(ZStringT<60>("encoding")) == 0)
        utf8 = NamesUTF8(attribute->Value.GetString());
    }
    P = p;
    if (question) return closer == '?' && utf8 ? 0 : -1;
    if (closer == '/') {
      if (!SkipSeparators() || *P != '>') return -1;
      ++P;
    } else if (closer != '>') {
      return -1;
    }
    if (Builder.GetCurrent() && Builder.GetDepth() >= ZXmlTreeBuilder::MaxDepth) return -1;
    ElementSlot& named = element ? *element : ElementNames.Get(name, nameEnd);
    named.Next = first;
    LastElement = &named;
    Builder.Open(named.Value, attributes);
    if (closer == '/') return Builder.CloseCurrent() ? 1 : 0;
    OpenNames.emplace_back(name, nameEnd - name);
    return 0;
  }

  // Whether an encoding attribute keeps the UTF-8 codec.
  static bool NamesUTF8(const ZStringT<60>& encoding) {
    try {
      return ZEncoding::GetCodec(encoding) == ZEncoding::GetCodec("utf-8");
    } catch (const ZException&) {
      return false;
    }
  }

  ZXmlTreeBuilder Builder;
  const uint8* Begin;
  const uint8* End;
  const uint8* P;
  const ZEscapeConvertor Convertor;
  NameCache<ZStringAndHashT<12>> AttributeNames;
  NameCache<ZStringT<12>> ElementNames;
  ElementSlot* LastElement = nullptr;
  // The open elements' names as written.
  std::vector<std::pair<const uint8*, int64>> OpenNames;
  // Texts whose whitespace is collapsed before decoding.
  std::vector<uint8> Scratch;
};

}  // namespace ZLibraryInternals

namespace {

std::atomic<bool> InPlaceXmlReading{true};

constinit thread_local ZXmlLoadNotes* CurrentLoadNotes = nullptr;

}  // namespace

ZXmlLoadNotes::ZXmlLoadNotes() noexcept : Outer(CurrentLoadNotes) { CurrentLoadNotes = this; }

ZXmlLoadNotes::~ZXmlLoadNotes() { CurrentLoadNotes = Outer; }

void ZXmlLoadNotes::NoteOpenElementsAtEnd(int count) noexcept {
  if (CurrentLoadNotes) CurrentLoadNotes->OpenElementsAtEnd = count;
}

bool ZPrivate::SetInPlaceXmlReadingForTesting(bool enabled) { return InPlaceXmlReading.exchange(enabled); }

bool ZPrivate::IsInPlaceXmlReading() { return InPlaceXmlReading.load(std::memory_order_relaxed); }

void ZXmlItem::LoadXML(ZStream& stream) {
  const ZPrivate::ZLoadInput input(stream);
  const ZPrivate::ZXmlPoolBatch batch;
  ZXmlLoadNotes::NoteOpenElementsAtEnd(0);
  Clear();
  // Memory is read in place where the line reader would read it alike; a
  // line may not be longer than the line reader allows.
  if (typeid(stream) == typeid(ZMemoryStream) && InPlaceXmlReading.load(std::memory_order_relaxed)) {
    auto& memory = static_cast<ZMemoryStream&>(stream);
    const int64 at = memory.GetPosition();
    const int64 size = memory.GetSize() - at;
    if (size > 0 && size <= ZStreamTextReader::MaxLineBytes) {
      const ZStringT<60> name = Name;
      int64 consumed = 0;
      if (ZLibraryInternals::ZXmlInPlaceReader(this, memory.GetData() + at, size).Read(consumed)) {
        memory.Seek(at + consumed, ZStream::Begin);
        return;
      }
      Clear();
      Name = name;
    }
  }
  ZEncoding::Codec* codec = ZEncoding::GetCodec("utf-8");
  codec->ReadHeader(stream);
  ZStreamTextReader source(stream, codec);
  ZWordParser parser;
  parser.SetSource(&source);
  ZLibraryInternals::ZXMLParser handler(this);
  if (!handler.Process(parser)) throw ZException("", "Error parsing a XML file.");
  if (Name.IsEmpty()) throw ZException("", "The XML does not contain any elements.");
  ZXmlLoadNotes::NoteOpenElementsAtEnd(handler.GetOpenElements());
}

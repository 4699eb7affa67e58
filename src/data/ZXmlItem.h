#pragma once
// ZXmlItem: the document node, the common form of every document the program
// reads or writes (settings, presets, preset libraries, configuration files,
// definition and style documents). An item has a name, one value (ZVariant),
// an ordered chain of named attributes (ZAttribute) and an ordered chain of
// child items, the sub-items.
//
// Names: item names compare ignoring the case of A..Z and diacritics;
// attribute names compare by their hash first (ZStringAndHashT). Where
// several items or attributes share a name, only the first counts.
//
// Caches: HasAttribute and HasSubItem remember what they found (or null),
// and GetAttribute() / GetSubItem() read that without searching again. They
// are meant to follow a successful Has... call directly; a cache is valid
// until its item or attribute is deleted or the item is cleared.
//
// Ownership: a parent owns its children, an item its attributes. Items and
// attributes made with new are carved in order from the calling thread's
// current memory block (no lock), so a loaded document lies in blocks of
// its own; a block goes back to the heap (or to a few spare blocks kept for
// the next loads) when the last object in it is destroyed, on any thread and
// in whatever tree it ended. Moving items or
// attributes between trees is therefore always safe. Destroying, copying,
// comparing and walking work without recursion, so documents of any depth
// are safe. Child access from a const item is shallow: children stay
// modifiable.
//
// One thread at a time per tree; the plug-in's own locks guard its
// documents. Failures throw ZException (code 0) with the messages given
// below; nothing is changed by a failing call. Building may throw
// std::bad_alloc.
#include <concepts>
#include <cstddef>
#include <type_traits>

#include "core/ZChainList.h"
#include "core/ZKeywordResolver.h"
#include "core/ZString.h"
#include "core/ZStringAndHash.h"
#include "core/ZStringScanner.h"
#include "core/ZTypes.h"
#include "data/ZVariant.h"

class ZBuffer;
class ZKeywordFilter;
class ZStream;
class ZStreamWriter;
class ZStreamTextWriter;
class ZEscapeConvertor;

// An item's attributes form a chain walked forwards only: a large document
// holds a million of them, and one link each keeps them eight bytes smaller.
class ZAttribute : public ZForwardChainElementT<ZAttribute> {
public:
  // User-provided, so that new ZAttribute() does not zero-fill the object
  // before its members are initialised.
  ZAttribute() {}
  // The name is taken with its hash recomputed from the text.
  ZAttribute(const ZStringAndHashT<24>& name, const ZVariant& value) : Value(value) {
    Name.SetString(name.GetString());
  }
  // The name shares the key's text and hash; the value is the empty text.
  explicit ZAttribute(const ZStringAndHashT<12>& name) : Name(name) {}
  // For the document readers: the links are left for the chain it joins at
  // once, the value for the reader to fill before the attribute is linked
  // anywhere else or destroyed.
  ZAttribute(const ZStringAndHashT<12>& name, ZPrivate::ZValueToLoad unfilled) noexcept
      : ZForwardChainElementT(ZUnlinkedElement()), Name(name), Value(unfilled) {}
  // The same with the name copied as whole words (ZStringT's word copy).
  ZAttribute(const ZStringAndHashT<12>& name, ZPrivate::ZValueToLoad unfilled, ZPrivate::ZWordCopy copy) noexcept
      : ZForwardChainElementT(ZUnlinkedElement()), Name(name, copy), Value(unfilled) {}
  // An unlinked copy: the name shares its text and hash, the value is copied
  // (deeply for buffers).
  ZAttribute(const ZAttribute& other) = default;
  ZAttribute& operator=(const ZAttribute&) = delete;

  static void* operator new(std::size_t size);
  static void operator delete(void* object, std::size_t size);

  ZStringAndHashT<12> Name;
  ZVariant Value;
};

class ZXmlItem : public ZTreeChainedT<ZXmlItem, (char)0> {
public:
  using AttributeList = ZChainListT<ZAttribute, (char)0>;
  using ItemList = ZChainListT<ZXmlItem, (char)0>;

  // While set, every ZBX save writes text XML instead (a user-interface
  // setting, read without a lock).
  static inline char DisableZBX = 0;

  // No links, the empty text value, no attributes, no children. User-provided,
  // so that new ZXmlItem() does not zero-fill the object first.
  ZXmlItem() {}
  explicit ZXmlItem(const ZStringT<60>& name) : Name(name) {}
  // A name of another capacity is shared, not converted.
  template <int M>
    requires(M != 60)
  explicit ZXmlItem(const ZStringT<M>& name) : Name(name) {}
  // For the document readers: links and parent are left for AddChild,
  // which must follow at once.
  ZXmlItem(const ZStringT<12>& name, ZUnlinkedElement unlinked)
      : ZTreeChainedT(unlinked), Name(name, ZPrivate::ZWordCopy()) {}
  // A deep copy (name, value, attributes, subtree) as a new root.
  ZXmlItem(const ZXmlItem& other);
  ~ZXmlItem();

  static void* operator new(std::size_t size);
  static void operator delete(void* object, std::size_t size);

  ZStringT<12> Name;
  ZVariant Value;

  // Bit 0 marks a preset document (set on its root). New and cleared items
  // have the two low bits clear.
  uint8 GetFlags() const { return mFlags; }
  void SetFlags(uint8 flags) { mFlags = flags; }

  // --- Whole items ---------------------------------------------------------

  // Clears the value, destroys all attributes and children, empties both
  // caches and the two low flag bits. Name and parent link stay.
  void Clear();
  // Clear, then a deep copy of the other's name, value, attributes and
  // subtree; this item keeps its place and parent. The other item may lie
  // inside this tree or contain it.
  ZXmlItem& operator=(const ZXmlItem& other);
  // SetAttribute of each of the other's attributes, in order, then deep
  // copies of its children appended after this item's children.
  ZXmlItem& operator+=(const ZXmlItem& other);
  // Sets this item's parent link, then appends deep copies of source's
  // children (name, value, attributes, subtree) after this item's children.
  void DuplicateHierarchy(const ZXmlItem& source, ZXmlItem* parent);
  // Unlinks the item from its parent and destroys it with its subtree. An
  // item without parent (a root) is left alone.
  void Delete();

  // 0 when the trees are equal: same attribute and child counts, names
  // (ignoring case), values, attributes by name (in any order) and children
  // in order. Otherwise non-zero (1 for a count or attribute mismatch, else
  // the first non-zero comparison). Sets the other items' attribute caches.
  int CompareTheEntireXML(const ZXmlItem& other) const;

  // Mixes the other item into this one at random (the global generator,
  // ZRandT<ZRandBase, unsigned int>::Global): values, matched children
  // (kept, replaced, dropped, duplicated or merged again when recursive),
  // unmatched children without their subtrees, and attributes. The other
  // item is consumed: matched children are removed from it.
  void RandomMerge(ZXmlItem& other, char recursive);

  // --- Attributes --------------------------------------------------------------

  AttributeList& GetAttributes() { return mAttributes; }
  const AttributeList& GetAttributes() const { return mAttributes; }

  // Assigns the value of the attribute of that name, or appends a new one.
  // The attribute cache is not touched.
  void SetAttribute(const ZStringAndHashT<24>& name, const ZVariant& value);
  // Searches from the first attribute; caches the hit or null.
  bool HasAttribute(const ZStringAndHashT<24>& name) const;
  // The cached attribute's value; throws "There is no attribute in the
  // cache. Previous call to HasAttribute probably did not succeed." when the
  // cache is empty.
  const ZVariant& GetAttribute() const;
  // The attribute's value as text, or defaultText. No caching.
  ZStringT<60> GetAttribute(const ZStringAndHashT<24>& name, const ZStringT<60>& defaultText) const;
  // The attribute's value; throws "Could not find required attribute
  // (<name>)." when there is none. No caching.
  const ZVariant& GetExistingAttribute(const ZStringAndHashT<24>& name) const;
  // Deletes the first attribute of that name, if any.
  void DeleteAttribute(const ZStringAndHashT<24>& name);

  // An enumeration stored by keyword. E is a struct with an Enum type and a
  // Names table of its keywords in enumerator order, declared with its size
  // and ending with a null entry. With the attribute: the enumerator of its
  // text, or the first enumerator for a text that is no keyword; without it,
  // defaultValue. An E with its own ParseString reads the text through it
  // (and so gets E's fallback enumerator).
  template <class E>
  typename E::Enum GetAttributeEnum(const ZStringAndHashT<24>& name, typename E::Enum defaultValue) const;

  // A value parsed from the attribute's text, or defaultValue without the
  // attribute. T is ZColor (ParseString) or ZVector2DT<int> ("x,y" scanned
  // from 0,0).
  template <class T>
  T GetAttributeAsString(const ZStringAndHashT<24>& name, const T& defaultValue) const;

  // --- Values ------------------------------------------------------------------

  // The value becomes a buffer of the bytes (zlib-compressed with compress);
  // a size of 0 or less makes it the empty text.
  void SetValue(const void* data, long long size, char compress);
  // Nothing for an empty value; otherwise writes its bytes (ZVariant::
  // GetBuffer with hexadecimal text allowed) and rewinds output (ignoring a
  // failed seek). A number value throws "Not a buffer variant."; inflating
  // more than 256 MiB throws "The value is too large.".
  void GetValue(ZStream& output, char decompress) const;
  // Copies at most size bytes of the value to destination and returns their
  // count. An empty value copies nothing (zero-filling for mode != 0). When
  // fewer than size bytes come: mode 0 throws "Value doesn't have correct
  // format.", mode 1 leaves the rest, other modes zero-fill it.
  int GetValue(void* destination, int size, char decompress, int mode) const;

  // --- Sub-items ---------------------------------------------------------------

  // Searches the direct children; caches the hit or null.
  bool HasSubItem(const ZStringT<60>& name) const;
  // Depth first (a child, then its subtree, before the next child); caches
  // the hit or null here and in the children searched on the way.
  bool HasSubItemRecursive(const ZStringT<60>& name) const;
  // The cached sub-item; throws "There is no subitem in the cache. Previous
  // call to HasSubItem probably did not succeed." when the cache is empty.
  ZXmlItem& GetSubItem() const;
  // The first child of that name, appended new when there is none.
  ZXmlItem& GetSubItem(const ZStringT<60>& name);
  // The first child of that name, or null.
  ZXmlItem* GetExistingSubItem(const ZStringT<60>& name) const;
  // The first child of that name; throws "Could not find required subitem
  // (<name>)." when there is none.
  ZXmlItem& GetExistingSubItemOrException(const ZStringT<60>& name) const;
  // The first child of that name whose attribute compares equal to value
  // (ZVariant::Compare, so across kinds by text); appended new with the
  // attribute when there is none.
  ZXmlItem& GetSubItem(const ZStringT<60>& name, const ZStringT<60>& attributeName, const ZVariant& value);
  ZXmlItem* GetExistingSubItem(const ZStringT<60>& name, const ZStringT<60>& attributeName,
                               const ZVariant& value) const;
  // The first child of that name whose value compares equal to the text
  // (case kept), or null.
  ZXmlItem* GetExistingSubItemWithValue(const ZStringT<60>& name, const ZStringT<60>& text) const;
  void DeleteAllSubItems();
  // Destroys every child of that name.
  void DeleteSubItems(const ZStringT<60>& name);
  // Items of that name in the whole subtree below this item.
  int GetSubItemCountRecursive(const ZStringT<60>& name) const;
  // The same, counting only items whose search text (the first attribute's
  // text, a space, the second attribute's text) passes the filter.
  int GetSubItemCountRecursiveSearch(const ZStringT<60>& name, const ZStringT<60>& firstAttribute,
                                     const ZStringT<60>& secondAttribute, ZKeywordFilter& filter) const;
  // Stable ascending sort of the children by the text of the attribute
  // (ignoring case; children without it count as the empty text).
  void SortByAttribute(const ZStringT<60>& attributeName);

  // --- Iterators ---------------------------------------------------------------
  // Each walks a live tree, which must not change between steps.

  // The children of an item whose names equal a name.
  class IteratorName {
  public:
    void Reset(ZXmlItem& item, const ZStringT<60>& name);
    // Advances to the next match; false at the end.
    bool operator++();
    ZXmlItem* GetItem() const { return mCurrent; }
    ZXmlItem* operator->() const { return mCurrent; }
    ZXmlItem& operator*() const { return *mCurrent; }

  protected:
    virtual bool Matches(const ZXmlItem& child) const;

    ZXmlItem* mParent = nullptr;
    ZXmlItem* mCurrent = nullptr;
    ZStringT<60> mName;
  };

  // The children whose names begin with a prefix (ignoring case).
  class IteratorPrefix : public IteratorName {
  protected:
    bool Matches(const ZXmlItem& child) const override;
  };

  // Pre-order walk: the start item first, then each item before its
  // children's subtrees, then the next sibling.
  class IteratorRecursive {
  public:
    void Reset(ZXmlItem& item);
    bool operator++();
    ZXmlItem* GetItem() const { return mCurrent; }
    ZXmlItem* operator->() const { return mCurrent; }
    ZXmlItem& operator*() const { return *mCurrent; }

  private:
    ZXmlItem* mStart = nullptr;
    ZXmlItem* mCurrent = nullptr;
    bool mStarted = false;
    // One position per level below the start item (heap elements).
    ZChainListT<ItemList::Iterator, (char)1> mLevels;
  };

  // --- Document forms (defined with the ZBX documents and text XML) -----------

  void Load(const ZStringT<60>& path);
  void Load(ZStream& stream);
  void LoadZBX(ZStream& stream);
  void LoadZBXCompressed(ZStream& stream);
  void LoadZBX_(ZBuffer& document, long long position);
  void SaveZBX(ZStream& stream, char compress) const;
  void SaveZBX(const ZStringT<60>& path, char compress) const;
  void SaveZBX_(ZStreamWriter& writer, int depth) const;
  ZStringT<60> SaveBASE64() const;
  void LoadXML(ZStream& stream);
  void LoadXMLCompressed(ZStream& stream);
  void SaveXML(ZStream& stream, char compressed, char minimalistic) const;
  void SaveXML(const ZStringT<60>& path, char compressed) const;
  void SaveXML_(ZStreamTextWriter& writer, ZEscapeConvertor& convertor, int indentation) const;
  void SaveXMLMinimalistic_(ZStreamTextWriter& writer, ZEscapeConvertor& convertor, int level) const;

private:
  ZAttribute* FindAttribute(const ZStringAndHashT<24>& name) const;
  ZXmlItem* FindSubItem(const ZStringT<60>& name) const;
  // Destroys one child, forgetting a cached item inside it.
  void DeleteSubItem(ZXmlItem& child);
  // Name, value and attributes of source, not its children.
  void CopyNode(const ZXmlItem& source);
  // Ends the subtree below and, when asked, the attributes, leaving their
  // chains empty; the objects go back to their blocks in runs.
  void EndContents(bool attributes);

  // The flags take the room after the chain's count.
  [[no_unique_address]] AttributeList mAttributes;
  uint8 mFlags = 0;
  mutable ZAttribute* mAttributeCache = nullptr;
  mutable ZXmlItem* mSubItemCache = nullptr;
};

// What a load took without complaint that its caller may still want to
// tell a user: a text document that ended with elements still open (the
// reader keeps what it read of them). While one lives, every document load
// on its thread writes here, the last one counting; a holder made inside
// another's lifetime hides the outer one until it ends. Its own thread
// only; never allocates or throws.
class ZXmlLoadNotes {
public:
  ZXmlLoadNotes() noexcept;
  ~ZXmlLoadNotes();
  ZXmlLoadNotes(const ZXmlLoadNotes&) = delete;
  ZXmlLoadNotes& operator=(const ZXmlLoadNotes&) = delete;

  // The elements open when the last document loaded ended (0: it closed
  // its root, or was no text document).
  int GetOpenElementsAtEnd() const { return OpenElementsAtEnd; }

  // For the readers: what the load of the calling thread met.
  static void NoteOpenElementsAtEnd(int count) noexcept;

private:
  int OpenElementsAtEnd = 0;
  ZXmlLoadNotes* Outer;
};

// Orders items by the text of one attribute, ignoring case.
class ZXmlItemComparatorByAttribute {
public:
  explicit ZXmlItemComparatorByAttribute(const ZStringT<60>& name) : mName(name) {}
  int Compare(const ZXmlItem& a, const ZXmlItem& b) const {
    return a.GetAttribute(mName, "").Compare(b.GetAttribute(mName, ""));
  }

private:
  ZStringAndHashT<24> mName;
};

// --- Templates ---------------------------------------------------------------------

template <class E>
typename E::Enum ZXmlItem::GetAttributeEnum(const ZStringAndHashT<24>& name, typename E::Enum defaultValue) const {
  if constexpr (requires(const ZStringT<60>& text) {
                  { E::ParseString(text) } -> std::same_as<typename E::Enum>;
                }) {
    // The enumeration's own reading, with its fallback.
    const ZAttribute* attribute = FindAttribute(name);
    return attribute ? E::ParseString(attribute->Value.GetString()) : defaultValue;
  } else {
    // Tables with a Count hold that many names (a null entry after them, if
    // any, is not read); others must end with a null entry.
    constexpr std::size_t TableSize = std::extent_v<decltype(E::Names)>;
    constexpr int NameCount = [] {
      if constexpr (requires { E::Count; })
        return int(E::Count);
      else
        return int(TableSize) - 1;
    }();
    static_assert(NameCount > 0 && std::size_t(NameCount) <= TableSize,
                  "Names must be declared with its size: Count names, or names ending with a null entry");
    const ZAttribute* attribute = FindAttribute(name);
    if (!attribute) return defaultValue;
    static ZKeywordResolver<NameCount, 2, int> resolver(E::Names);
    const int index = resolver.Get(attribute->Value.GetString());
    return typename E::Enum(index < 0 ? 0 : index);
  }
}

template <class T>
T ZXmlItem::GetAttributeAsString(const ZStringAndHashT<24>& name, const T& defaultValue) const {
  const ZAttribute* attribute = FindAttribute(name);
  if (!attribute) return defaultValue;
  const ZStringT<60> text = attribute->Value.GetString();
  T value{};
  if constexpr (requires(T& v) { v.ParseString(text); }) {
    value.ParseString(text);
  } else {
    // Pairs are written "x,y" or "x;y".
    ZStringScanner scanner("{0},{1}", text);
    scanner.arg(value.x).arg(value.y);
    if (scanner.GetFieldCount() < 2) {
      ZStringScanner second("{0};{1}", text);
      second.arg(value.x).arg(value.y);
    }
  }
  return value;
}

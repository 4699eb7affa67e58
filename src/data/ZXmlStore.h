#pragma once
// ZXmlStore: the two-way store handed to every Store(ZXmlStore&) method. The
// same Store code saves and loads; the store says which direction is current
// and which item (the current item) is written or read.
//
// Conventions of Store methods: a scalar setting is one attribute of the
// current item, written only when it differs from its default (doubles by
// 1e-10 or more) and taking its default when absent on loading; flags are
// int8 0 or 1, doubles doubles, integers int32, texts texts. A nested object
// is a child item, stored through a store over that child made with the
// child constructor below (it copies the direction and the parameter-ID
// bits).
//
// A store lives for one pass and is used by one thread, which holds the
// owner's locks. Loading throws what the item model throws for damaged
// documents (a missing required attribute) and what element Store methods
// throw; building may throw std::bad_alloc.
#include <memory>
#include <type_traits>
#include <utility>

#include "core/ZString.h"
#include "core/ZStringAndHash.h"
#include "core/ZTypes.h"
#include "data/ZXmlItem.h"

class ZXmlStore {
public:
  enum : uint8 {
    Saving = 1,          // clear: loading
    NewParameterIDs = 2  // the document uses the new parameter identifiers
  };

  ZXmlStore(ZXmlItem& item, uint8 flags) : mFlags(flags), mCurrent(&item) {}
  // A store over a child item with the parent's two low bits.
  ZXmlStore(const ZXmlStore& parent, ZXmlItem& child) : mFlags(uint8(parent.mFlags & 3)), mCurrent(&child) {}

  bool IsSaving() const { return (mFlags & Saving) != 0; }
  bool IsLoading() const { return (mFlags & Saving) == 0; }
  bool HasNewParameterIDs() const { return (mFlags & NewParameterIDs) != 0; }
  uint8 GetFlags() const { return mFlags; }
  ZXmlItem& GetItem() const { return *mCurrent; }

  // Saving: the attribute "#" becomes the int8 1. Loading: the parameter-ID
  // bit becomes bit 0 of "#" read as int32, or 0 without "#".
  void StoreNewParameterIDs();

  // Lists of owned elements (default-constructible, with Store(ZXmlStore&)),
  // one child item of the given name per element. Saving appends the
  // children in list order. Loading first deletes the elements and frees the
  // storage when clear is set, then appends one new element per child of
  // that name, in document order.
  template <class L>
  void StoreList(L& list, const ZStringT<60>& name, char clear);
  // Saving as StoreList (returns the element count). Loading keeps the
  // elements and loads element i from the i-th child of that name while
  // both last; returns the number loaded.
  template <class L>
  int StoreListConstantCount(L& list, const ZStringT<60>& name);
  // StoreList for elements constructed with an argument and stored with an
  // extra one: new T(constructorArgument), Store(ZXmlStore&, storeArgument).
  template <class L, class C, class P>
  void StoreListWithParamForConstructor(L& list, const ZStringT<60>& name, char clear, C& constructorArgument,
                                        P& storeArgument);
  // Element i in the child item named name followed by first + i in
  // decimal. Saving creates missing children (only for defined elements,
  // when the element type tells with IsDefined); loading stores only
  // elements whose child exists and leaves the others, or undefines them
  // when the element type has SetUndefined.
  template <class L>
  void StoreArrayIfDefined(L& list, const ZStringT<60>& name, int first);

  // Elements of type int, char or double as the attributes named name
  // followed by first + i in decimal. Saving writes only elements that
  // differ from defaultValue (int32, int8 by truth value, doubles by 1e-10).
  // Loading reads the "value" attribute of a child item of that name (the
  // older form; throws when that attribute is missing), else the attribute,
  // else takes defaultValue. count is cut to the array's size.
  template <class A, class T>
  void StoreArrayOfTypesWithCount(A& array, int count, const ZStringT<60>& name, int first, const T& defaultValue);
  // The whole array with a default.
  template <class A>
  void StoreArrayOfTypes(A& array, const ZStringT<60>& name, int first,
                         const std::remove_cvref_t<decltype(std::declval<A&>()[0])>& defaultValue) {
    StoreArrayOfTypesWithCount(array, array.GetCount(), name, first, defaultValue);
  }
  // The whole array without a default: saving writes every element, so a
  // stored array always holds all its entries; loading reads as above and
  // a missing element becomes 0.
  template <class A>
  void StoreArrayOfTypes(A& array, const ZStringT<60>& name, int first);

private:
  // The list members: make() gives a new element for loading,
  // storeElement(element, store) stores one.
  template <class L, class Make, class StoreElement>
  void StoreListOf(L& list, const ZStringT<60>& name, char clear, Make make, StoreElement storeElement);
  // name followed by the decimal number.
  static ZStringT<60> NumberedName(const ZStringT<60>& name, int number);
  // The element behind a list entry (owned pointer or object).
  template <class E>
  static auto& Element(E& entry) {
    if constexpr (std::is_pointer_v<E>)
      return *entry;
    else
      return entry;
  }
  static void SaveElement(ZXmlItem& item, const ZStringAndHashT<24>& name, int value, int defaultValue);
  static void SaveElement(ZXmlItem& item, const ZStringAndHashT<24>& name, char value, char defaultValue);
  static void SaveElement(ZXmlItem& item, const ZStringAndHashT<24>& name, double value, double defaultValue);
  // The element's text in the current item, or false without one.
  static bool FindElementText(const ZXmlItem& item, const ZStringAndHashT<24>& name, ZStringT<60>& text);
  static void Parse(const ZStringT<60>& text, int& value) { value = text.GetInt32(10); }
  static void Parse(const ZStringT<60>& text, char& value) { value = char(text.GetInt32(10)); }
  static void Parse(const ZStringT<60>& text, double& value) { value = text.GetDouble(); }

  uint8 mFlags;
  ZXmlItem* mCurrent;
};

// A saving store that owns its item: a new item of the given name, current.
class ZXmlStoreSave : public ZXmlStore {
public:
  explicit ZXmlStoreSave(const ZStringT<60>& name) : ZXmlStore(mItem, Saving), mItem(name) {}
  ZXmlStoreSave(const ZXmlStoreSave&) = delete;
  ZXmlStoreSave& operator=(const ZXmlStoreSave&) = delete;

private:
  ZXmlItem mItem;
};

// --- Templates ---------------------------------------------------------------------

template <class L, class Make, class StoreElement>
void ZXmlStore::StoreListOf(L& list, const ZStringT<60>& name, char clear, Make make, StoreElement storeElement) {
  if (IsSaving()) {
    for (auto& entry : list) {
      ZXmlItem* child = new ZXmlItem(name);
      mCurrent->AddChild(child);
      ZXmlStore store(*this, *child);
      storeElement(Element(entry), store);
    }
    return;
  }
  if (clear) list.Clear(0, 1);
  ZXmlItem::IteratorName children;
  children.Reset(*mCurrent, name);
  while (++children) {
    std::unique_ptr<std::remove_pointer_t<typename L::Element>> element(make());
    ZXmlStore store(*this, *children);
    storeElement(*element, store);
    list.Add(element.get());
    element.release();
  }
}

template <class L>
void ZXmlStore::StoreList(L& list, const ZStringT<60>& name, char clear) {
  using T = std::remove_pointer_t<typename L::Element>;
  StoreListOf(
      list, name, clear, [] { return new T(); }, [](T& element, ZXmlStore& store) { element.Store(store); });
}

template <class L>
int ZXmlStore::StoreListConstantCount(L& list, const ZStringT<60>& name) {
  if (IsSaving()) {
    StoreList(list, name, 0);
    return list.GetCount();
  }
  ZXmlItem::IteratorName children;
  children.Reset(*mCurrent, name);
  int loaded = 0;
  while (loaded < list.GetCount() && ++children) {
    ZXmlStore store(*this, *children);
    Element(list[loaded]).Store(store);
    ++loaded;
  }
  return loaded;
}

template <class L, class C, class P>
void ZXmlStore::StoreListWithParamForConstructor(L& list, const ZStringT<60>& name, char clear,
                                                 C& constructorArgument, P& storeArgument) {
  using T = std::remove_pointer_t<typename L::Element>;
  StoreListOf(
      list, name, clear, [&constructorArgument] { return new T(constructorArgument); },
      [&storeArgument](T& element, ZXmlStore& store) { element.Store(store, storeArgument); });
}

template <class L>
void ZXmlStore::StoreArrayIfDefined(L& list, const ZStringT<60>& name, int first) {
  for (int i = 0; i < list.GetCount(); ++i) {
    auto& entry = list[i];
    if constexpr (std::is_pointer_v<std::remove_reference_t<decltype(entry)>>) {
      if (!entry) continue;
    }
    auto& element = Element(entry);
    if constexpr (requires { element.IsDefined(); }) {
      if (IsSaving() && !element.IsDefined()) continue;
    }
    const ZStringT<60> childName = NumberedName(name, first + i);
    ZXmlItem* child = IsSaving() ? &mCurrent->GetSubItem(childName) : mCurrent->GetExistingSubItem(childName);
    if (!child) {
      if constexpr (requires { element.SetUndefined(); }) element.SetUndefined();
      continue;
    }
    ZXmlStore store(*this, *child);
    element.Store(store);
  }
}

template <class A>
void ZXmlStore::StoreArrayOfTypes(A& array, const ZStringT<60>& name, int first) {
  using E = std::remove_cvref_t<decltype(array[0])>;
  static_assert(std::is_same_v<E, int> || std::is_same_v<E, char> || std::is_same_v<E, double>,
                "stored arrays hold int, char or double");
  if (IsLoading()) {
    StoreArrayOfTypesWithCount(array, array.GetCount(), name, first, E());
    return;
  }
  for (int i = 0; i < int(array.GetCount()); ++i)
    mCurrent->SetAttribute(ZStringAndHashT<24>(NumberedName(name, first + i)), ZVariant(array[i]));
}

template <class A, class T>
void ZXmlStore::StoreArrayOfTypesWithCount(A& array, int count, const ZStringT<60>& name, int first,
                                           const T& defaultValue) {
  using E = std::remove_cvref_t<decltype(array[0])>;
  static_assert(std::is_same_v<E, int> || std::is_same_v<E, char> || std::is_same_v<E, double>,
                "stored arrays hold int, char or double");
  const E fallback = E(defaultValue);
  if (count > int(array.GetCount())) count = int(array.GetCount());
  for (int i = 0; i < count; ++i) {
    const ZStringAndHashT<24> key(NumberedName(name, first + i));
    if (IsSaving()) {
      SaveElement(*mCurrent, key, array[i], fallback);
      continue;
    }
    ZStringT<60> text;
    if (FindElementText(*mCurrent, key, text))
      Parse(text, array[i]);
    else
      array[i] = fallback;
  }
}

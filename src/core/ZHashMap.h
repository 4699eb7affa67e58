#pragma once
// Hash maps: a power-of-two array of small buckets, each a list of up to 4
// inline items kept sorted by key and searched by binary search. Buckets are
// created on first use (32 of them) and never rehashed on their own;
// Initialize chooses another count.
//
// Adding a key that is already present stores a second item. A missing key
// is no error: Get gives null, Delete does nothing. Adding may allocate;
// nothing locks (owners guard shared maps).
#include "core/ZList.h"
#include "core/ZString.h"
#include "core/ZStringAndHash.h"
#include "core/ZTypes.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

// A constant 8-bit text with its hash, made by whoever makes the key; keys
// compare by exact bytes.
struct ZConstString {
  const char* Text = "";
  uint32 Hash = 0;
  ZConstString() = default;
  ZConstString(const char* text, uint32 hash) : Text(text), Hash(hash) {}
  explicit ZConstString(const char* text)
      : Text(text), Hash(ZStringAndHashT<24>::ComputeHash(text, int(std::strlen(text)))) {}
};

// Hash and order of a key type. Specialise for further key types.
template <class K>
struct ZHashKeyTraits;

template <class K>
  requires(std::is_integral_v<K> || std::is_enum_v<K>)
struct ZHashKeyTraits<K> {
  // A character key hashes to its code unit; other numbers alike.
  static uint32 Hash(K key) { return uint32(key); }
  static int Compare(K a, K b) { return a < b ? -1 : (b < a ? 1 : 0); }
};

template <class T>
struct ZHashKeyTraits<ZExtendedType<T>> {
  static uint32 Hash(const ZExtendedType<T>& key) { return ZHashKeyTraits<T>::Hash(key.Value); }
  static int Compare(const ZExtendedType<T>& a, const ZExtendedType<T>& b) { return a.Compare(b); }
};

template <class T>
struct ZHashKeyTraits<T*> {
  static uint32 Hash(const T* key) {
    const uint32 a = uint32(reinterpret_cast<std::uintptr_t>(key));
    return a ^ (a >> 7);
  }
  static int Compare(const T* a, const T* b) {
    const auto x = reinterpret_cast<std::uintptr_t>(a), y = reinterpret_cast<std::uintptr_t>(b);
    return x < y ? -1 : (y < x ? 1 : 0);
  }
};

template <>
struct ZHashKeyTraits<ZConstString> {
  static uint32 Hash(const ZConstString& key) { return key.Hash; }
  static int Compare(const ZConstString& a, const ZConstString& b) { return std::strcmp(a.Text, b.Text); }
};

// String keys: the case-folding hash of the hashed names, ordered by the
// comparison that ignores case and diacritics.
template <int M>
struct ZHashKeyTraits<ZStringT<M>> {
  static uint32 Hash(const ZStringT<M>& key) { return ZStringAndHashT<24>::ComputeHash(key); }
  static int Compare(const ZStringT<M>& a, const ZStringT<M>& b) { return a.template Compare<M>(b); }
};

// How a map item holds its key or value, with the list kinds' meanings.
// Items move (never copy) between buckets.
namespace ZPrivate {
// A value or object held in the item (Stored = T), or a borrowed pointer
// (Stored = T*).
template <class T, class Stored_, ZItemType::Enum kind>
struct MapHeldItem {
  static constexpr ZItemType::Enum Kind = kind;
  static constexpr bool IsPointer = std::is_pointer_v<Stored_>;
  using Type = T;
  using Stored = Stored_;
  using Argument = std::conditional_t<IsPointer, Stored_, const Stored_&>;
  Stored Value{};
  MapHeldItem() = default;
  explicit MapHeldItem(Argument value) : Value(value) {}
  T* Get() const {
    if constexpr (IsPointer)
      return Value;
    else
      return const_cast<T*>(&Value);
  }
  void Forget() {}
};
}  // namespace ZPrivate

template <class T>
struct ZStaticListItem : ZPrivate::MapHeldItem<T, T, ZItemType::Value> {
  using ZPrivate::MapHeldItem<T, T, ZItemType::Value>::MapHeldItem;
};

template <class T>
struct ZStaticListItemC : ZPrivate::MapHeldItem<T, T, ZItemType::Object> {
  using ZPrivate::MapHeldItem<T, T, ZItemType::Object>::MapHeldItem;
};

// Owns the object: deleted with the item unless forgotten first.
template <class T>
struct ZListItem {
  static constexpr ZItemType::Enum Kind = ZItemType::Owned;
  using Type = T;
  using Stored = T*;
  using Argument = T*;
  T* Value = nullptr;
  ZListItem() = default;
  explicit ZListItem(T* value) : Value(value) {}
  ZListItem(ZListItem&& other) noexcept : Value(std::exchange(other.Value, nullptr)) {}
  ZListItem& operator=(ZListItem&& other) noexcept {
    if (this != &other) {
      delete Value;
      Value = std::exchange(other.Value, nullptr);
    }
    return *this;
  }
  ~ZListItem() { delete Value; }
  T* Get() const { return Value; }
  void Forget() { Value = nullptr; }
};

template <class T>
struct ZPointerListItem : ZPrivate::MapHeldItem<T, T*, ZItemType::Borrowed> {
  using ZPrivate::MapHeldItem<T, T*, ZItemType::Borrowed>::MapHeldItem;
};

namespace ZPrivate {
template <ZItemType::Enum kind, class T>
struct MapItemOf;
template <class T>
struct MapItemOf<ZItemType::Value, T> {
  using Type = ZStaticListItem<T>;
};
template <class T>
struct MapItemOf<ZItemType::Object, T> {
  using Type = ZStaticListItemC<T>;
};
template <class T>
struct MapItemOf<ZItemType::Owned, T> {
  using Type = ZListItem<T>;
};
template <class T>
struct MapItemOf<ZItemType::Borrowed, T> {
  using Type = ZPointerListItem<T>;
};
}  // namespace ZPrivate

// The key followed by the value; destroying it destroys both by their kinds.
template <class KeyItem, class ValueItem, int>
struct ZHashMapItemT {
  using KeyType = typename KeyItem::Stored;
  using ValueType = typename ValueItem::Type;
  KeyItem Key;
  ValueItem Value;
};

template <class Item>
class ZHashMapBaseT {
public:
  using KeyType = typename Item::KeyType;
  using ValueType = typename Item::ValueType;
  using ValueArgument = typename decltype(Item::Value)::Argument;
  using Bucket = ZStaticListC<Item, 4>;
  using Keys = ZHashKeyTraits<KeyType>;

  ZHashMapBaseT() : mMask(0), mCount(0) {}
  ~ZHashMapBaseT() {
    mMask = 0;
    mBuckets.Clear(0, 1);
  }
  ZHashMapBaseT(const ZHashMapBaseT&) = delete;
  ZHashMapBaseT& operator=(const ZHashMapBaseT&) = delete;

  // Destroys every item (owned values deleted) and frees the buckets.
  void Clear() {
    mMask = 0;
    mCount = 0;
    mBuckets.Clear(0, 1);
  }

  // Bucket count becomes fit(buckets): a power of two above 2. Items already
  // in the map are redistributed over the new buckets.
  void Initialize(int buckets) {
    const int count = ZPrivate::ListFit(buckets < 1 ? 1 : buckets, 0);
    if (count == mBuckets.GetCount()) return;
    if (mCount == 0) {
      SetBucketCount(count);
      return;
    }
    BucketArray old(std::move(mBuckets));
    SetBucketCount(count);
    for (Bucket& bucket : old)
      for (Item& item : bucket) InsertItem(std::move(item));
  }

  // Inserts a new item in key order within its bucket; an owned value is
  // taken over. The key is not looked for first.
  void Add(const KeyType& key, ValueArgument value) {
    if (mBuckets.GetCount() == 0) SetBucketCount(32);
    Item item;
    item.Key = decltype(item.Key)(key);
    item.Value = decltype(item.Value)(value);
    InsertItem(std::move(item));
    ++mCount;
  }

  // The value stored for key (the object pointer for pointer values), or
  // null. Never creates buckets.
  ValueType* Get(const KeyType& key) const {
    int index;
    const Bucket* bucket = Find(key, index);
    return bucket ? (*bucket)[index].Value.Get() : nullptr;
  }
  bool Exists(const KeyType& key) const {
    int index;
    return Find(key, index) != nullptr;
  }

  // Removes the item of key when present; its owned value is deleted
  // unless keep is set (the caller takes it back).
  void Delete(const KeyType& key, char keep) {
    if (mBuckets.GetCount() == 0) SetBucketCount(32);
    int index;
    Bucket* bucket = const_cast<Bucket*>(Find(key, index));
    if (!bucket) return;
    if (keep) (*bucket)[index].Value.Forget();
    bucket->Delete(index, 0, 1);
    --mCount;
  }

  int GetCount() const { return mCount; }
  int GetBucketCount() const { return mBuckets.GetCount(); }

protected:
  using BucketArray = ZListT<Bucket, ZItemType::Object, 0, 0>;

  uint32 BucketOf(const KeyType& key) const { return Keys::Hash(key) & mMask; }

  void SetBucketCount(int count) {
    if (count > mBuckets.GetCount()) {
      mBuckets.AllocateUp(count);
      while (mBuckets.GetCount() < count) mBuckets.Add(Bucket());
    } else {
      mBuckets.DeleteAllFrom(count, 0);
      mBuckets.AllocateUpOrDown();
    }
    mMask = uint32(count - 1);
  }

  void InsertItem(Item&& item) {
    auto byKey = [](const Item& a, const Item& b) { return Keys::Compare(a.Key.Value, b.Key.Value); };
    mBuckets[int(BucketOf(item.Key.Value))].InsertSorted(std::move(item), byKey);
  }

  const Bucket* Find(const KeyType& key, int& index) const {
    if (mBuckets.GetCount() == 0) return nullptr;
    const Bucket& bucket = mBuckets[int(BucketOf(key))];
    auto compare = [&bucket](int i, const KeyType& k) { return Keys::Compare(bucket[i].Key.Value, k); };
    index = ZAlgorithms::BinarySearch<1>(0, bucket.GetCount() - 1, compare, key, 0);
    return index >= 0 ? &bucket : nullptr;
  }

  BucketArray mBuckets;
  uint32 mMask;
  int32 mCount;
};

// The general map: K held as keyKind, V as valueKind.
template <class K, ZItemType::Enum keyKind, class V, ZItemType::Enum valueKind>
class ZHashMapT
    : public ZHashMapBaseT<ZHashMapItemT<typename ZPrivate::MapItemOf<keyKind, K>::Type,
                                         typename ZPrivate::MapItemOf<valueKind, V>::Type, 0>> {};

// From ZStringT<60> (case and diacritics ignored) to V held as kind.
template <class V, ZItemType::Enum kind>
class ZHashMapStringT : public ZHashMapT<ZStringT<60>, ZItemType::Object, V, kind> {};

#pragma once
// Builds user interfaces from XML definitions: every element names a
// layout, a control or (by its "type") a value, and the loader finds the
// creator registered under that name. The globals create the one loader on
// first need and delete it when they are destroyed; the widget toolkit
// registers the standard creators the first time it asks for the loader
// (ZGetControlXmlLoader), so the framework never links the toolkit.
//
// Names compare with only A..Z folded to a..z (an accented capital is not
// its small letter); buckets keep that order and are binary-searched.
// Filled once, then only read; user-interface thread, no lock.
#include "core/ZList.h"
#include "core/ZString.h"
#include "core/ZStringAndHash.h"

class ZControl;
class ZValue;
class ZXmlItem;
class ZControlXmlLoader;

// Places a control a creator made (see ZControlXmlLoader::Control).
void ZControlXmlLoaderPlaceCreated(ZControl& parent, ZControl& control, ZXmlItem& element, char add);
// The toolkit's standard creators (the loader's first use registers them).
void ZRegisterXmlLayoutCreators(ZControlXmlLoader& loader);
void ZRegisterXmlControlCreators(ZControlXmlLoader& loader);

class ZControlXmlLoader {
public:
  static constexpr int CreatorBuckets = 32;
  static constexpr int ValueCreatorBuckets = 8;

  // Builds the layout or control an element describes under parent.
  class Creator {
  public:
    explicit Creator(const ZStringT<60>& name) : Name(name) {}
    virtual ~Creator() = default;
    virtual void Create(ZControl& parent, ZXmlItem& element, char insideLayout) = 0;
    ZStringT<60> Name;
  };
  // Builds a value from an element; the caller owns the result.
  class ValueCreator {
  public:
    explicit ValueCreator(const ZStringT<60>& name) : Name(name) {}
    virtual ~ValueCreator() = default;
    virtual ZValue* Create(ZXmlItem& element) = 0;
    ZStringT<60> Name;
  };

  ZControlXmlLoader() = default;
  ZControlXmlLoader(const ZControlXmlLoader&) = delete;
  ZControlXmlLoader& operator=(const ZControlXmlLoader&) = delete;
  // Deletes the value creators, then the creators, bucket by bucket.
  virtual ~ZControlXmlLoader() {
    for (auto& bucket : mValueCreators) DeleteAll(bucket);
    for (auto& bucket : mCreators) DeleteAll(bucket);
  }

  // The one-at-a-time hash of a name with A..Z folded.
  static uint32 Hash(const ZStringT<60>& name) { return ZStringAndHashT<24>::ComputeHash(name); }
  // Orders names unit by unit with only A..Z folded; a prefix comes first.
  static int CompareNames(const ZStringT<60>& a, const ZStringT<60>& b) {
    const int n = a.GetLength() < b.GetLength() ? a.GetLength() : b.GetLength();
    for (int i = 0; i < n; ++i) {
      const int x = ZCharacter::ToLower(a[i]), y = ZCharacter::ToLower(b[i]);
      if (x != y) return x < y ? -1 : 1;
    }
    return a.GetLength() == b.GetLength() ? 0 : (a.GetLength() < b.GetLength() ? -1 : 1);
  }

  // Registers a creator under its name; the loader takes it over.
  void Register(Creator* creator) { Insert(mCreators[Hash(creator->Name) % CreatorBuckets], creator); }
  void Register(ValueCreator* creator) {
    Insert(mValueCreators[Hash(creator->Name) % ValueCreatorBuckets], creator);
  }

  // The creator of the element's name, or null (the caller skips it).
  Creator* GetCreator(const ZXmlItem& element) const;
  Creator* GetCreator(const ZStringT<60>& name) const { return Find(mCreators, name); }
  // The value of the element's "type", or null for an unknown type. Throws
  // "Could not find required attribute (type)." without one; whatever the
  // creator throws passes on.
  ZValue* CreateValue(ZXmlItem& element) const;

  // The creator of a control class T (T(parent, id)): builds it under the
  // parent, runs its LoadDefinition and, with the add flag, places it in the
  // parent's last layout unless it became the client-layout control.
  template <class T>
  class Control : public Creator {
  public:
    using Creator::Creator;
    void Create(ZControl& parent, ZXmlItem& element, char add) override {
      T* control = new T(parent, ZStringT<60>());
      Prepare(*control);
      control->LoadDefinition(element);
      ZControlXmlLoaderPlaceCreated(parent, *control, element, add);
    }
    // Settings a class needs before its definition is read.
    static void Prepare(T&) {}
  };

  // Set once the toolkit registered its creators.
  bool StandardCreatorsRegistered = false;

private:
  template <class C>
  static void Insert(ZPointerList<C, 0>& bucket, C* creator) {
    int at = 0;
    while (at < bucket.GetCount() && CompareNames(bucket[at]->Name, creator->Name) <= 0) ++at;
    bucket.Insert(at, creator);
  }
  // Binary search with the middle at lo + ceil((hi - lo + 1) / 2) - 1.
  template <class C, int N>
  static C* Find(const ZPointerList<C, 0> (&buckets)[N], const ZStringT<60>& name) {
    const ZPointerList<C, 0>& bucket = buckets[Hash(name) % N];
    int lo = 0, hi = bucket.GetCount() - 1;
    while (lo <= hi) {
      const int middle = lo + (hi - lo + 2) / 2 - 1;
      const int order = CompareNames(bucket[middle]->Name, name);
      if (order == 0) return bucket[middle];
      if (order < 0)
        lo = middle + 1;
      else
        hi = middle - 1;
    }
    return nullptr;
  }
  template <class C>
  static void DeleteAll(ZPointerList<C, 0>& bucket) {
    for (int i = 0; i < bucket.GetCount(); ++i) delete bucket[i];
    bucket.Clear(0, 1);
  }

  ZPointerList<Creator, 0> mCreators[CreatorBuckets];
  ZPointerList<ValueCreator, 0> mValueCreators[ValueCreatorBuckets];
};

// The module's loader with the toolkit's creators registered (made on
// first use). User-interface thread.
ZControlXmlLoader& ZGetControlXmlLoader();

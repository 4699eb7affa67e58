#pragma once
// Builds user interfaces from XML definitions: every element names a
// layout, a control or (by its "type") a value, and the loader finds the
// creator registered under that name. The globals own the one loader: they
// make it on first need through the factory this layer installs at start-up
// (ZGlobals::MakeControlXmlLoader), so the framework never links the
// toolkit, and delete it when they are destroyed.
//
// Names compare with only A..Z folded to a..z (an accented capital is not
// its small letter); buckets keep that order and are binary-searched.
// Filled by the constructor, then only read; user-interface thread, no lock.
//
// Errors: the creators catch nothing, but a ZException that leaves a
// creator (or CreateValue) carries the path of elements it came through in
// its title, outermost first ("panel 'Main' > knob 'Gain' > value"); the
// message and code stay the thrower's.
#include <memory>

#include "core/ZException.h"
#include "core/ZList.h"
#include "core/ZString.h"
#include "core/ZStringAndHash.h"
#include "data/ZXmlItem.h"

class ZControl;
class ZValue;
template <class E>
class ZValueEnumT;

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

  // How a creator constructs its object before the definition is read: a
  // control as T(parent, empty id), a layout as L(owner), a value with its
  // default constructor. Specialised (in the loader's source) where a class
  // needs other arguments or settings.
  template <class T>
  struct Construct {
    static T* Control(ZControl& parent) { return new T(parent, ZStringT<60>()); }
    static T* Layout(ZControl& owner) { return new T(owner); }
    static T* Value() { return new T; }
  };

  // Builds a layout on the parent, lets it read the element, then builds the
  // element's children into the parent (inside-layout flag 1): a layout
  // element adds no level to the control tree.
  template <class L>
  class Layout : public Creator {
  public:
    using Creator::Creator;
    void Create(ZControl& parent, ZXmlItem& element, char) override {
      try {
        Construct<L>::Layout(parent)->LoadDefinition(element);
        CreateChildren(parent, element, 1);
      } catch (ZException& e) {
        AddToPath(e, element);
        throw;
      }
    }
  };

  // Builds a control under the parent, lets it read its element and, inside
  // a layout element, puts it in the parent's last layout unless it became
  // the client-layout control. The control belongs to the parent from its
  // construction on, also when its definition throws.
  template <class T>
  class Control : public Creator {
  public:
    using Creator::Creator;
    void Create(ZControl& parent, ZXmlItem& element, char insideLayout) override {
      try {
        T* control = Construct<T>::Control(parent);
        control->LoadDefinition(element);
        if (insideLayout) Place(parent, *control, element);
      } catch (ZException& e) {
        AddToPath(e, element);
        throw;
      }
    }
  };

  // Builds a value in its start state and lets it read the item; never
  // null. A value whose definition throws is deleted.
  template <class V>
  class Value : public ValueCreator {
  public:
    using ValueCreator::ValueCreator;
    ZValue* Create(ZXmlItem& item) override {
      std::unique_ptr<V> value(Construct<V>::Value());
      value->LoadDefinition(item);
      return value.release();
    }
  };

  // Registers the standard layouts, controls and value types.
  ZControlXmlLoader();
  ZControlXmlLoader(const ZControlXmlLoader&) = delete;
  ZControlXmlLoader& operator=(const ZControlXmlLoader&) = delete;
  // Deletes the value creators, then the creators, bucket by bucket.
  virtual ~ZControlXmlLoader();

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

  // One line per element or value type: the creator of class T under name.
  template <class L>
  void RegisterLayout(const ZStringT<60>& name) { Register(new Layout<L>(name)); }
  template <class T>
  void RegisterControl(const ZStringT<60>& name) { Register(new Control<T>(name)); }
  template <class V>
  void RegisterValue(const ZStringT<60>& name) { Register(new Value<V>(name)); }
  // Registers a creator under its name; the loader takes it over.
  void Register(Creator* creator) {
    Insert(mCreators[Hash(creator->Name) % CreatorBuckets], creator);
    ++mCreatorCount;
  }
  void Register(ValueCreator* creator) {
    Insert(mValueCreators[Hash(creator->Name) % ValueCreatorBuckets], creator);
    ++mValueCreatorCount;
  }
  int GetCreatorCount() const { return mCreatorCount; }
  // The element creators of one bucket, in name order (walking the table).
  const ZPointerList<Creator, 0>& GetCreatorBucket(int bucket) const { return mCreators[bucket]; }
  int GetValueCreatorCount() const { return mValueCreatorCount; }

  // The creator of the element's name, or null (the caller skips it).
  // Allocates nothing.
  Creator* GetCreator(const ZXmlItem& element) const { return Find(mCreators, element.Name); }
  Creator* GetCreator(const ZStringT<60>& name) const { return Find(mCreators, name); }
  // The value of the element's "type", or null for an unknown type. Throws
  // "Could not find required attribute (type)." without one; whatever the
  // creator throws passes on (both with the element in the title's path).
  ZValue* CreateValue(ZXmlItem& element) const;

  // Builds every child of element that has a creator under parent, in
  // document order, with the inside-layout flag; others are skipped.
  static void CreateChildren(ZControl& parent, ZXmlItem& element, char insideLayout);
  // Puts a control a creator made inside a layout element into the parent's
  // last layout (with its placement keys) unless it is the parent's
  // client-layout control or the parent has no layout.
  static void Place(ZControl& parent, ZControl& control, ZXmlItem& element);
  // Puts the element ("name" or "name 'id'") in front of the exception's
  // path: the title, which throwers leave empty.
  static void AddToPath(ZException& e, const ZXmlItem& element);

  // Installs the factory with which the globals make and delete the loader;
  // runs at start-up wherever the loader is linked.
  static bool InstallFactory();

  // Creators of layers above the toolkit (the shape editors): each layer
  // adds its registration at start-up; every loader runs them after the
  // standard ones, in the order added, and one already made runs it at
  // once. Up to MaxRegistrations; more throws. User-interface thread or
  // static initialisation.
  static constexpr int MaxRegistrations = 8;
  static bool AddRegistration(void (*registerCreators)(ZControlXmlLoader& loader));

private:
  static inline void (*Registrations[MaxRegistrations])(ZControlXmlLoader&) = {};
  static inline int RegistrationCount = 0;

  template <class C>
  static void Insert(ZPointerList<C, 0>& bucket, C* creator) {
    int at = 0;
    while (at < bucket.GetCount() && CompareNames(bucket[at]->Name, creator->Name) < 0) ++at;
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
  int mCreatorCount = 0;
  ZPointerList<ValueCreator, 0> mValueCreators[ValueCreatorBuckets];
  int mValueCreatorCount = 0;
};

// The constructions that differ from the plain ones (defined with the
// registry), declared here so that no other user builds these classes the
// plain way.
class ZLayoutGrid;
class ZPanel;
class ZDisplayContainer;
class ZEditorContainer;
class ZStatic;
class ZLabel;
class ZStaticMultiLine;
class ZTabSet;
class ZSplitter;
class ZDirectoryTreeControl;
class ZFileListBox;
class ZFileSelector;
class ZColorEditor;
class ZColorSelectButton;
class ZVector2DEditor;
class ZValuePitch;
class ZValueFrequencyLinear;
template <class Base>
class ZValueScaleLogT;
template <>
ZLayoutGrid* ZControlXmlLoader::Construct<ZLayoutGrid>::Layout(ZControl& owner);
template <>
ZPanel* ZControlXmlLoader::Construct<ZPanel>::Control(ZControl& parent);
template <>
ZDisplayContainer* ZControlXmlLoader::Construct<ZDisplayContainer>::Control(ZControl& parent);
template <>
ZEditorContainer* ZControlXmlLoader::Construct<ZEditorContainer>::Control(ZControl& parent);
template <>
ZStatic* ZControlXmlLoader::Construct<ZStatic>::Control(ZControl& parent);
template <>
ZLabel* ZControlXmlLoader::Construct<ZLabel>::Control(ZControl& parent);
template <>
ZStaticMultiLine* ZControlXmlLoader::Construct<ZStaticMultiLine>::Control(ZControl& parent);
template <>
ZTabSet* ZControlXmlLoader::Construct<ZTabSet>::Control(ZControl& parent);
template <>
ZSplitter* ZControlXmlLoader::Construct<ZSplitter>::Control(ZControl& parent);
template <>
ZDirectoryTreeControl* ZControlXmlLoader::Construct<ZDirectoryTreeControl>::Control(ZControl& parent);
template <>
ZFileListBox* ZControlXmlLoader::Construct<ZFileListBox>::Control(ZControl& parent);
template <>
ZFileSelector* ZControlXmlLoader::Construct<ZFileSelector>::Control(ZControl& parent);
template <>
ZColorEditor* ZControlXmlLoader::Construct<ZColorEditor>::Control(ZControl& parent);
template <>
ZColorSelectButton* ZControlXmlLoader::Construct<ZColorSelectButton>::Control(ZControl& parent);
template <>
ZVector2DEditor* ZControlXmlLoader::Construct<ZVector2DEditor>::Control(ZControl& parent);
template <>
ZValueScaleLogT<ZValueFrequencyLinear>* ZControlXmlLoader::Construct<ZValueScaleLogT<ZValueFrequencyLinear>>::Value();
template <>
ZValuePitch* ZControlXmlLoader::Construct<ZValuePitch>::Value();
// Enumerations start at their first enumerator with their fallback as the
// default (English for languages, window for control types ...).
template <class E>
struct ZControlXmlLoader::Construct<ZValueEnumT<E>> {
  static ZValueEnumT<E>* Value() {
    auto* value = new ZValueEnumT<E>;
    value->Default = int(E::Fallback);
    return value;
  }
};

// The process's loader, made on first use. User-interface thread.
ZControlXmlLoader& ZGetControlXmlLoader();

#include "appkit/ZClassRegistry.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "appkit/NSApplication.h"

struct objc_class {
  std::string Name;
  Class Superclass = nullptr;
  bool Registered = false;
  ZClassMaker Maker = nullptr;
};

namespace {
struct ZClassTable {
  std::mutex Lock;
  std::map<std::string, std::unique_ptr<objc_class>, std::less<>> Classes;
};
// Never destroyed: classes outlive every static destructor that may ask.
ZClassTable& ClassTable() {
  static ZClassTable* table = new ZClassTable;
  return *table;
}
}  // namespace

Class objc_lookUpClass(const char* name) {
  if (!name) return nullptr;
  ZClassTable& t = ClassTable();
  std::lock_guard<std::mutex> guard(t.Lock);
  auto it = t.Classes.find(std::string_view(name));
  return it != t.Classes.end() && it->second->Registered ? it->second.get() : nullptr;
}

Class objc_getRootClass(const char* name) {
  ZClassTable& t = ClassTable();
  std::lock_guard<std::mutex> guard(t.Lock);
  auto& slot = t.Classes[name];
  if (!slot) slot.reset(new objc_class{name, nullptr, true});
  return slot.get();
}

Class objc_allocateClassPair(Class superclass, const char* name, std::size_t) {
  if (!name) return nullptr;
  ZClassTable& t = ClassTable();
  std::lock_guard<std::mutex> guard(t.Lock);
  auto [it, added] = t.Classes.try_emplace(name);
  if (!added) return nullptr;
  it->second.reset(new objc_class{name, superclass, false});
  return it->second.get();
}

void objc_registerClassPair(Class cls) {
  if (!cls) return;
  std::lock_guard<std::mutex> guard(ClassTable().Lock);
  cls->Registered = true;
}

const char* class_getName(Class cls) { return cls ? cls->Name.c_str() : "nil"; }

Class class_getSuperclass(Class cls) { return cls ? cls->Superclass : nullptr; }

bool class_isKindOf(Class cls, Class base) {
  for (; cls; cls = cls->Superclass)
    if (cls == base) return true;
  return false;
}

void class_setMaker(Class cls, ZClassMaker maker) {
  if (!cls) return;
  std::lock_guard<std::mutex> guard(ClassTable().Lock);
  cls->Maker = maker;
}

NSObject* class_createInstance(Class cls, std::size_t) {
  ZClassMaker maker = nullptr;
  {
    std::lock_guard<std::mutex> guard(ClassTable().Lock);
    for (Class c = cls; c && !maker; c = c->Superclass) maker = c->Maker;
  }
  if (!maker) return nullptr;
  NSObject* object = maker();
  if (object) object->isa = cls;
  return object;
}

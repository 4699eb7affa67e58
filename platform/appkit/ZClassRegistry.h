#pragma once
// The platform's class runtime, as far as views and panels use it: a
// process-wide registry of class names, each with its superclass. A class
// pair is allocated under a fresh name and becomes visible to look-ups once
// registered. Any thread (the registry has its own lock); classes live
// until the process ends.
#include <cstddef>

struct objc_class;
using Class = objc_class*;
class NSObject;

// The class of that name, or null when none is registered.
Class objc_lookUpClass(const char* name);
// Defines the class on first use under name with no superclass (the
// module's own classes, registered at start-up on the platform); returns the
// class already known under that name otherwise.
Class objc_getRootClass(const char* name);
// A new class deriving from superclass; null when the name is taken (also
// by a pair allocated but not yet registered). Extra bytes are ignored.
Class objc_allocateClassPair(Class superclass, const char* name, std::size_t extraBytes);
// Makes an allocated pair visible to objc_lookUpClass.
void objc_registerClassPair(Class cls);
const char* class_getName(Class cls);
Class class_getSuperclass(Class cls);
// True when cls is base or derives from it.
bool class_isKindOf(Class cls, Class base);

// Instances: a class gets its maker when its module registers it (a class
// without one makes through its nearest superclass that has one).
using ZClassMaker = NSObject* (*)();
void class_setMaker(Class cls, ZClassMaker maker);
// A new object of cls (isa set, one reference for the caller), or null when
// no maker is known. Extra bytes are ignored.
NSObject* class_createInstance(Class cls, std::size_t extraBytes);

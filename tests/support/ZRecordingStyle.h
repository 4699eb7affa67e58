#pragma once
// A plain style for tests of the style registry and the module's style
// roads: counts the living instances, records what it was given, shares
// itself with settings of the same "Name", and fails on request.
#include <string>

#include "core/ZException.h"
#include "data/ZResourceLibrary.h"
#include "gui/style/ZPlainStyle.h"
#include "support/ZStreamTest.h"

class ZRecordingStyle : public ZPlainStyle {
public:
  ZRecordingStyle() { ++Living; }
  ~ZRecordingStyle() override { --Living; }

  void SetResourceLibrary(ZResourceLibrary& library) override {
    ++LibrariesTaken;
    if (FailLibrary) {
      delete &library;
      throw ZException("", "Broken style library.", 0);
    }
    DocumentColor = Narrow(library.GetAttribute(ZStringAndHashT<24>("MainColor0"), ZStringT<60>()));
    ZPlainStyle::SetResourceLibrary(library);
  }
  void LoadConfiguration(ZXmlItem& settings) override {
    ++ConfigurationsLoaded;
    ConfiguredName = Narrow(settings.GetAttribute(ZStringAndHashT<24>("Name"), ZStringT<60>()));
    ZPlainStyle::LoadConfiguration(settings);
  }
  bool IsSameConfiguration(ZXmlItem& settings) override {
    return ConfiguredName == Narrow(settings.GetAttribute(ZStringAndHashT<24>("Name"), ZStringT<60>()));
  }
  ZStyle* Duplicate() override { return new ZRecordingStyle; }
  // Sizes follow the configuration's "Resize".
  void Initialize(ZWindowsModule& module) override {
    if (FailInitialize) throw ZException("", "No fonts.", 0);
    ZPlainStyle::Initialize(module);
    const ZStringAndHashT<24> resize("Resize");
    ResizeFactor = Configuration.HasAttribute(resize) ? Configuration.GetAttribute().GetDouble() : 1.0;
  }

  static ZStyle* Make() { return new ZRecordingStyle; }

  std::string ConfiguredName;
  std::string DocumentColor;
  int ConfigurationsLoaded = 0;
  int LibrariesTaken = 0;
  static inline int Living = 0;
  // Every new style fails in these steps while set.
  static inline bool FailLibrary = false;
  static inline bool FailInitialize = false;
};

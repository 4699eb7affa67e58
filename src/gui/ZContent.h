#pragma once
// ZContent: what a control shows (a text, an image, styled text), through
// its content data. Until the widget toolkit completes it, the content holds
// only styled text. User-interface thread.
#include <memory>

#include "gui/ZSTML.h"

class ZContentData {
public:
  // Makes the document the content; takes it over.
  void SetSTML(ZSTML* stml) { mSTML.reset(stml); }
  ZSTML* GetSTML() const { return mSTML.get(); }

private:
  std::unique_ptr<ZSTML> mSTML;
};

class ZContent {
public:
  ZContentData& GetData() { return mData; }
  const ZContentData& GetData() const { return mData; }

private:
  ZContentData mData;
};

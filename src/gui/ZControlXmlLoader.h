#pragma once
// Builds user interfaces from XML definitions. The globals create the one
// loader on first need and delete it when they are destroyed.
class ZControlXmlLoader {
public:
  ZControlXmlLoader() = default;
  ZControlXmlLoader(const ZControlXmlLoader&) = delete;
  ZControlXmlLoader& operator=(const ZControlXmlLoader&) = delete;
  virtual ~ZControlXmlLoader() = default;
};

#pragma once
// Recorders for what cannot be returned: the texts of message boxes
// (ZShowMessageBox, ZShowFatalError) and of the fatal-exception sink
// (ZFATALEXCEPTION), each recorded for the scope of the recorder instead of
// being written out. One recorder of each kind at a time; texts are kept as
// UTF-8. Recording is thread-safe.
#include <mutex>
#include <string>
#include <vector>

#include "appkit/ZMessageBox.h"
#include "core/ZException.h"
#include "data/ZBuffer.h"

class ZTestTextLog {
public:
  void Add(std::string text) {
    std::lock_guard<std::mutex> guard(mMutex);
    mTexts.push_back(std::move(text));
  }
  std::vector<std::string> GetTexts() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return mTexts;
  }
  size_t GetCount() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return mTexts.size();
  }
  void Clear() {
    std::lock_guard<std::mutex> guard(mMutex);
    mTexts.clear();
  }

private:
  mutable std::mutex mMutex;
  std::vector<std::string> mTexts;
};

class ZMessageBoxRecorder : public ZTestTextLog {
public:
  ZMessageBoxRecorder() {
    Current() = this;
    ZSetMessageBoxSinkForTesting([](const char* utf8, std::size_t size) {
      if (ZMessageBoxRecorder* r = Current()) r->Add(size > 0 ? std::string(utf8, size) : std::string());
    });
  }
  ~ZMessageBoxRecorder() {
    ZSetMessageBoxSinkForTesting(nullptr);
    Current() = nullptr;
  }
  ZMessageBoxRecorder(const ZMessageBoxRecorder&) = delete;
  ZMessageBoxRecorder& operator=(const ZMessageBoxRecorder&) = delete;

private:
  static ZMessageBoxRecorder*& Current() {
    static ZMessageBoxRecorder* current = nullptr;
    return current;
  }
};

class ZFatalExceptionRecorder : public ZTestTextLog {
public:
  ZFatalExceptionRecorder() {
    Current() = this;
    ZSetFatalExceptionHookForTesting([](ZStringT<60> const& text) {
      if (ZFatalExceptionRecorder* r = Current()) {
        const ZBuffer utf8 = text.GetUTF8(0);
        r->Add(utf8.GetSize() > 0 ? std::string(reinterpret_cast<const char*>(utf8.GetData()), size_t(utf8.GetSize()))
                                  : std::string());
      }
    });
  }
  ~ZFatalExceptionRecorder() {
    ZSetFatalExceptionHookForTesting(nullptr);
    Current() = nullptr;
  }
  ZFatalExceptionRecorder(const ZFatalExceptionRecorder&) = delete;
  ZFatalExceptionRecorder& operator=(const ZFatalExceptionRecorder&) = delete;

private:
  static ZFatalExceptionRecorder*& Current() {
    static ZFatalExceptionRecorder* current = nullptr;
    return current;
  }
};

#pragma once
// ZContent: what a control shows (a text or styled text so far), as a cheap
// handle to a shared record, ZContentData. Copying a handle shares the
// record (the count is atomic, so handles may be copied and dropped on any
// thread); every change through a handle first makes its record exclusive
// (copy on write). Changing a record is for one thread at a time, normally
// the user-interface thread. Building records allocates (std::bad_alloc).
#include <atomic>
#include <utility>

#include "core/ZString.h"
#include "core/ZTypes.h"
#include "gui/ZSTML.h"

class ZContentData {
public:
  enum : uint16 { HasText = 1, HasImage = 2, HasCustom = 4, HasSTML = 8, OwnsCustom = 16 };
  // Text layout flags: 1 and 2 align lines, 4 bottom, 8 centred vertically,
  // 16 a single line.
  enum : uint8 { DefaultTextFlags = 8 };

  ZContentData() { SetDefaults(); }
  // Copies every field; the styled-text document is duplicated.
  ZContentData(const ZContentData& other)
      : Flags(other.Flags), Text(other.Text), TextFlags(other.TextFlags),
        STML(other.STML ? new ZSTML(*other.STML) : nullptr) {}
  ZContentData& operator=(const ZContentData&) = delete;
  ~ZContentData() { delete STML; }

  // Nothing to show: flags cleared, no text, default text flags, no
  // styled-text document.
  void SetDefaults() {
    Flags = 0;
    Text = ZStringT<60>();
    TextFlags = DefaultTextFlags;
    delete STML;
    STML = nullptr;
  }
  void Set(const ZStringT<60>& text) {
    Flags |= HasText;
    Text = text;
  }
  // Shows the document alone; takes it over.
  void SetSTML(ZSTML* stml) {
    SetDefaults();
    Flags |= HasSTML;
    STML = stml;
  }
  ZSTML* GetSTML() const { return STML; }

  uint16 Flags;
  ZStringT<60> Text;
  uint8 TextFlags;
  ZSTML* STML = nullptr;  // owned
};

class ZContent {
public:
  // A fresh empty record with one reference.
  ZContent() : mBlock(new Block()) {}
  ZContent(const ZStringT<60>& text, int textFlags = ZContentData::DefaultTextFlags) : ZContent() {
    mBlock->Data.Set(text);
    mBlock->Data.TextFlags = uint8(textFlags);
  }
  // Takes the document over.
  explicit ZContent(ZSTML* stml) : ZContent() { mBlock->Data.SetSTML(stml); }
  ZContent(const ZContent& other) noexcept : mBlock(other.mBlock) { mBlock->Count.fetch_add(1, std::memory_order_relaxed); }
  ZContent& operator=(const ZContent& other) noexcept {
    ZContent copy(other);
    std::swap(mBlock, copy.mBlock);
    return *this;
  }
  ~ZContent() { Release(mBlock); }

  // The stored text ("" when the content has none).
  const ZStringT<60>& GetText() const { return mBlock->Data.Text; }
  // Stores the text and marks the content as having one.
  void SetTextValue(const ZStringT<60>& text) { GetData().Set(text); }

  const ZContentData& GetData() const { return mBlock->Data; }
  // The record, made exclusive first.
  ZContentData& GetData() {
    if (mBlock->Count.load(std::memory_order_acquire) > 1) {
      Block* copy = new Block(mBlock->Data);
      Release(mBlock);
      mBlock = copy;
    }
    return mBlock->Data;
  }
  // Handles sharing this record (for tests).
  int GetReferenceCount() const { return mBlock->Count.load(std::memory_order_relaxed); }

private:
  struct Block {
    Block() = default;
    explicit Block(const ZContentData& data) : Data(data) {}
    std::atomic<int32> Count{1};
    ZContentData Data;
  };
  static void Release(Block* block) noexcept {
    if (block && block->Count.fetch_sub(1, std::memory_order_acq_rel) == 1) delete block;
  }

  Block* mBlock;
};

#include "core/ZString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/ZStringTest.h"

namespace {

using S = ZStringT<60>;

// A runtime 8-bit text of n characters 'a', 'b', ... (copied by strings).
std::string Letters(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += char('a' + i % 26);
  return s;
}

S HeapString(int n) {
  std::string text = Letters(n);
  return S(text.c_str());
}

TEST(ZString, DefaultIsTheEmptyLiteral) {
  S s;
  EXPECT_EQ(s.GetMode(), S::Literal);
  EXPECT_EQ(s.GetLength(), 0);
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(s[0], 0);
}

TEST(ZString, LiteralIsBorrowedUntilModified) {
  static const char text[] = "hello";
  S s(text);
  EXPECT_EQ(s.GetMode(), S::Literal);
  EXPECT_EQ(s.GetLiteral(), text);
  EXPECT_EQ(s.GetLength(), 5);

  S copy = s;
  EXPECT_EQ(copy.GetLiteral(), text);

  s << S(" world");
  EXPECT_EQ(s.GetMode(), S::Inline);
  EXPECT_EQ(U16(s), u"hello world");
  EXPECT_STREQ(text, "hello");
  EXPECT_EQ(copy.GetLiteral(), text);
}

TEST(ZString, AppendingEmptyKeepsLiteral) {
  S s("abc");
  const char* before = s.GetLiteral();
  s << S();
  s << S("");
  EXPECT_EQ(s.GetLiteral(), before);
}

TEST(ZString, RuntimeEightBitTextIsCopied) {
  char buffer[32];
  std::strcpy(buffer, "first");
  S fromArray(buffer);
  const char* pointer = buffer;
  S fromConstPointer(pointer);
  S fromPointer(static_cast<char*>(buffer));
  S assigned;
  assigned = buffer;

  std::strcpy(buffer, "XXXXXXXX");
  for (const S* s : {&fromArray, &fromConstPointer, &fromPointer, &assigned}) {
    EXPECT_NE(s->GetMode(), S::Literal);
    EXPECT_EQ(U16(*s), u"first");
  }
}

TEST(ZString, ConstantArrayWithoutTerminatorIsCopied) {
  static const char raw[3] = {'a', 'b', 'c'};
  S s(raw);
  EXPECT_EQ(s.GetMode(), S::Inline);
  EXPECT_EQ(U16(s), u"abc");
}

TEST(ZString, NullPointerGivesEmpty) {
  const char* none = nullptr;
  S s(none);
  EXPECT_TRUE(s.IsEmpty());
}

TEST(ZString, EightBitTextIsSignExtended) {
  S literal("A\xE9");
  char buffer[] = "\x80\xFF";
  S copied(buffer);
  EXPECT_EQ(literal[0], u'A');
  EXPECT_EQ(literal[1], 0xFFE9);
  EXPECT_EQ(copied[0], 0xFF80);
  EXPECT_EQ(copied[1], 0xFFFF);
  literal.PrepareToModify();
  EXPECT_EQ(literal.GetUnits()[1], 0xFFE9);
}

TEST(ZString, CopiedTextTakesInlineOrPowerOfTwoBlock) {
  struct Case {
    int length;
    S::Mode mode;
    int capacity;
  };
  const Case cases[] = {
      {0, S::Inline, 0},    {59, S::Inline, 0},    {60, S::Shared, 256},
      {123, S::Shared, 256}, {124, S::Shared, 512}, {1000, S::Shared, 2048},
  };
  for (const Case& c : cases) {
    S s = HeapString(c.length);
    SCOPED_TRACE(c.length);
    EXPECT_EQ(s.GetMode(), c.mode);
    EXPECT_EQ(s.GetLength(), c.length);
    EXPECT_EQ(s[c.length], 0);
    if (c.mode == S::Shared) {
      EXPECT_EQ(HeapCapacity(s), c.capacity);
      EXPECT_EQ(HeapCount(s), 1);
    }
  }
}

TEST(ZString, LongCopiesShareOneBlockUntilModified) {
  S a = HeapString(100);
  S b = a;
  EXPECT_EQ(a.GetUnits(), b.GetUnits());
  EXPECT_EQ(HeapCount(a), 2);

  b << S("!");
  EXPECT_NE(a.GetUnits(), b.GetUnits());
  EXPECT_EQ(HeapCount(a), 1);
  EXPECT_EQ(HeapCount(b), 1);
  EXPECT_EQ(a.GetLength(), 100);
  EXPECT_EQ(U16(b), U16(a) + u"!");
}

TEST(ZString, ShortTextInSharedBlockIsCopiedInline) {
  S a = HeapString(100);
  a.Delete(30, 70);
  EXPECT_EQ(a.GetMode(), S::Shared);  // a private block is shortened in place
  EXPECT_EQ(a.GetLength(), 30);
  S b = a;
  EXPECT_EQ(b.GetMode(), S::Inline);
  EXPECT_EQ(U16(b), U16(a));
}

TEST(ZString, CapacitiesConvert) {
  S inline30 = HeapString(30);
  ZStringT<24> compact = inline30;
  EXPECT_EQ(compact.GetMode(), ZStringT<24>::Shared);
  EXPECT_EQ(HeapCapacity(compact), 128);
  EXPECT_EQ(U16(compact), U16(inline30));

  S heap = HeapString(80);
  ZStringT<24> sharing = heap;
  ZStringT<4> tiny = heap;
  EXPECT_EQ(sharing.GetUnits(), heap.GetUnits());
  EXPECT_EQ(tiny.GetUnits(), heap.GetUnits());
  EXPECT_EQ(HeapCount(heap), 3);

  ZStringT<4> shortText = S(HeapString(3));
  EXPECT_EQ(shortText.GetMode(), ZStringT<4>::Inline);
  ZStringT<4> literal = "parameter";
  EXPECT_EQ(literal.GetMode(), ZStringT<4>::Literal);
}

TEST(ZString, PrepareToModifyAndResizeUnsharesIntoInlineOrBlock) {
  S a = HeapString(100);
  S b = a;
  b.PrepareToModifyAndResize(20);
  EXPECT_EQ(b.GetMode(), S::Inline);
  EXPECT_EQ(b.GetLength(), 20);
  EXPECT_EQ(HeapCount(a), 1);
  EXPECT_EQ(U16(b), U16(a).substr(0, 20));

  S c = a;
  c.PrepareToModifyAndResize(300);
  EXPECT_EQ(c.GetMode(), S::Shared);
  EXPECT_EQ(HeapCapacity(c), 1024);
  EXPECT_EQ(c.GetLength(), 100);
  EXPECT_EQ(U16(c), U16(a));

  // A private block grows in place and keeps its length.
  c.PrepareToModifyAndResize(700);
  EXPECT_EQ(HeapCapacity(c), 2048);
  EXPECT_EQ(c.GetLength(), 100);
}

TEST(ZString, WriteThroughPreparedStorage) {
  S s("ab");
  s.PrepareToModifyAndResize(4);
  ZChar* units = s.GetWritableUnits();
  units[2] = u'c';
  units[3] = u'd';
  s.SetModifiedLength(4);
  EXPECT_EQ(U16(s), u"abcd");
  EXPECT_EQ(s[4], 0);
}

TEST(ZString, AppendGrowsIntoHeap) {
  S s;
  std::u16string expected;
  for (int i = 0; i < 40; ++i) {
    s << S("xyz");
    expected += u"xyz";
  }
  EXPECT_EQ(s.GetMode(), S::Shared);
  EXPECT_EQ(U16(s), expected);
  EXPECT_EQ(HeapCapacity(s), 256);

  S other = HeapString(10);
  other << ZStringT<24>("12") << ZStringT<4>("3");
  EXPECT_EQ(U16(other), u"abcdefghij123");
}

TEST(ZString, SelfAppendAndSelfAssign) {
  S s = HeapString(70);
  const std::u16string text = U16(s);
  s << s;
  EXPECT_EQ(U16(s), text + text);
  S& alias = s;
  s = alias;
  EXPECT_EQ(U16(s), text + text);
  EXPECT_EQ(HeapCount(s), 1);
}

TEST(ZString, MoveLeavesSourceEmpty) {
  S a = HeapString(90);
  const ZChar* block = a.GetUnits();
  S b(std::move(a));
  EXPECT_EQ(b.GetUnits(), block);
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(HeapCount(b), 1);
  S c("x");
  c = std::move(b);
  EXPECT_EQ(c.GetUnits(), block);
}

TEST(ZString, FromUnits) {
  const ZChar text[] = {u'a', 0x00E9, 0xD83D, 0xDE00, 0};
  EXPECT_EQ(U16(S(text)), std::u16string(text));
  EXPECT_EQ(U16(S(text, 2)), u"a\u00E9");
  EXPECT_TRUE(S(static_cast<const ZChar*>(nullptr), 5).IsEmpty());
}

TEST(ZString, DeleteAndSubString) {
  struct DeleteCase {
    int index, count;
    const char16_t* result;
  };
  const DeleteCase deletes[] = {
      {2, 100, u"ab"}, {-1, 2, u"abcdef"}, {6, 1, u"abcdef"}, {0, 0, u"abcdef"},
      {1, 2, u"adef"}, {0, 6, u""},        {7, 1, u"abcdef"},
  };
  for (const auto& c : deletes) {
    for (S s : {S("abcdef"), Z16(u"abcdef")}) {
      SCOPED_TRACE(testing::Message() << c.index << "," << c.count << " mode " << s.GetMode());
      s.Delete(c.index, c.count);
      EXPECT_EQ(U16(s), c.result);
    }
  }

  struct SubCase {
    int start, count;
    const char16_t* result;
  };
  const SubCase subs[] = {
      {-3, 2, u"ab"}, {4, 10, u"ef"}, {6, 1, u""}, {0, 6, u"abcdef"}, {2, 0, u""}, {1, -4, u""}, {9, 2, u""},
  };
  for (const auto& c : subs) {
    for (const S& s : {S("abcdef"), Z16(u"abcdef")}) {
      SCOPED_TRACE(testing::Message() << c.start << "," << c.count << " mode " << s.GetMode());
      EXPECT_EQ(U16(s.GetSubString(c.start, c.count)), c.result);
    }
  }
}

TEST(ZString, WholeSubStringShares) {
  S literal("abcdef");
  EXPECT_EQ(literal.GetSubString(0, 6).GetLiteral(), literal.GetLiteral());
  S heap = HeapString(80);
  S whole = heap.GetSubString(0, 80);
  EXPECT_EQ(whole.GetUnits(), heap.GetUnits());
  S part = heap.GetSubString(1, 79);
  EXPECT_NE(part.GetUnits(), heap.GetUnits());
  EXPECT_EQ(part.GetMode(), S::Shared);
}

TEST(ZString, DeleteOnSharedTextLeavesOtherCopy) {
  S a = HeapString(100);
  S b = a;
  b.Delete(0, 50);
  EXPECT_EQ(a.GetLength(), 100);
  EXPECT_EQ(U16(b), U16(a).substr(50));
  EXPECT_EQ(HeapCount(a), 1);
}

TEST(ZString, CopiesAcrossThreads) {
  const S shared = HeapString(200);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&shared] {
      for (int i = 0; i < 2000; ++i) {
        S copy = shared;
        ZStringT<24> compact = copy;
        if (i % 3 == 0) copy << S("x");
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(HeapCount(shared), 1);
}

TEST(ZString, TheLastTwoOwnersMayLetGoOnDifferentThreads) {
  // Each text has one owner per thread; each thread reads its copy, then
  // drops it, so either may be the last and free the block the other read.
  std::vector<S> first, second;
  for (int i = 0; i < 2000; ++i) first.push_back(HeapString(100 + i % 50));
  second = first;
  EXPECT_EQ(HeapCount(first[0]), 2);
  const auto drop = [](std::vector<S>& texts, long long& sum) {
    for (S& text : texts) {
      for (int i = 0; i < text.GetLength(); ++i) sum += text[i];
      text = S();
    }
  };
  long long a = 0, b = 0;
  std::thread one([&] { drop(first, a); });
  std::thread two([&] { drop(second, b); });
  one.join();
  two.join();
  EXPECT_EQ(a, b);
  EXPECT_GT(a, 0);
}

}  // namespace

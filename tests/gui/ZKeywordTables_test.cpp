// The keyword tables of the enumerations that definitions and enumerated
// values name: every keyword reads back as its own enumerator, the
// fallbacks, and the hashed prefix each table's lookup settles on.
#include <gtest/gtest.h>

#include <string>

#include "core/ZKeywordResolver.h"
#include "core/ZLocale.h"
#include "core/ZThread.h"
#include "graphics/ZDrawer.h"
#include "gui/controls/ZCheckBoxState.h"
#include "gui/ZControl.h"
#include "gui/ZCursor.h"
#include "gui/ZObjectLayout.h"
#include "gui/ZStdIcon.h"
#include "gui/ZWindowSystem.h"
#include "gui/style/ZStyle.h"

namespace ZKeywordTablesTests {

struct TableReport {
  const char* table;
  int count;
  int fallback;
  int prefix;  // hashed prefix length a fresh lookup table chooses
  std::string failures;
};

template <class E>
TableReport Check(const char* table) {
  TableReport report{table, E::Count, int(E::ParseString(ZStringT<60>())), 0, {}};
  ZKeywordResolver<E::Count, 2, int> fresh(E::Names);
  fresh.Get("x");
  report.prefix = fresh.GetPrefixLength();
  for (int i = 0; i < E::Count; ++i) {
    const std::string keyword = E::Names[i];
    if (keyword.empty()) continue;
    ZStringT<60> upper(keyword.c_str());
    upper.UpperCase();
    const int plain = E::ParseString(ZStringT<60>(keyword.c_str()));
    const int capitals = E::ParseString(upper);
    const int longer = E::ParseString(ZStringT<60>((keyword + " ").c_str()));
    if (plain != i || capitals != i || longer != report.fallback)
      report.failures += keyword + " -> " + std::to_string(plain) + "/" + std::to_string(capitals) + "/" +
                         std::to_string(longer) + "; ";
  }
  return report;
}

TEST(ZKeywordTables, EveryKeywordNamesItsOwnEnumerator) {
  struct Want {
    TableReport got;
    int count, fallback, prefix;  // prefix 0: not checked
  } tables[] = {
      {Check<ZCheckBoxState>("ZCheckBoxState"), 3, 0, 1},
      {Check<ZHorizontalObjectLayout>("ZHorizontalObjectLayout"), 3, 1, 1},
      {Check<ZVerticalObjectLayout>("ZVerticalObjectLayout"), 3, 1, 2},
      {Check<ZCaptionType>("ZCaptionType"), 4, 0, 1},
      {Check<ZStdBitmap>("ZStdBitmap"), 5, 0, 2},
      {Check<ZStdColor>("ZStdColor"), 5, 1, 2},
      {Check<ZModalValueKeywords>("ZModalValue"), 5, 0, 2},
      {Check<ZThread::Priority>("ZThread::Priority"), 7, 3, 1},
      {Check<ZStdFont>("ZStdFont"), 8, 0, 6},
      {Check<ZAlignment>("ZAlignment"), 11, 0, 8},
      {Check<ZCornerType>("ZCornerType"), 11, 1, 8},
      {Check<ZStdCursor>("ZStdCursor"), 16, 0, 0},
      {Check<ZControlType>("ZControlType"), 25, 2, 6},
      {Check<ZStdIcon>("ZStdIcon"), 138, 0, 8},
      {Check<ZLocale::Language>("ZLocale::Language"), 142, 31, 9},
      {Check<ZLocale::Country>("ZLocale::Country"), 241, 0, 10},
  };
  for (const auto& t : tables) {
    EXPECT_EQ(t.got.count, t.count) << t.got.table;
    EXPECT_EQ(t.got.fallback, t.fallback) << t.got.table;
    if (t.prefix) {
      EXPECT_EQ(t.got.prefix, t.prefix) << t.got.table;
    }
    EXPECT_EQ(t.got.failures, "") << t.got.table;
  }
}

TEST(ZKeywordTables, TextsAndTheirEnumerators) {
  struct Case {
    const char* text;
    int got, want;
  } cases[] = {
      {"left,top", ZAlignment::ParseString("left,top"), 5},
      {"left, top", ZAlignment::ParseString("left, top"), 0},
      {"xxx", ZAlignment::ParseString("xxx"), 7},
      {"SAVE", ZStdIcon::ParseString("SAVE"), 36},
      {"rotate-left", ZStdIcon::ParseString("rotate-left"), 18},
      {"rotateleft", ZStdIcon::ParseString("rotateleft"), 0},
      {"Stepsequencer", ZStdIcon::ParseString("Stepsequencer"), 137},
      {"english", ZLocale::Language::ParseString("english"), 31},
      {"unitedkingdom", ZLocale::Country::ParseString("unitedkingdom"), 224},
      {"WiNdOw", ZControlType::ParseString("WiNdOw"), 2},
      {"windows", ZControlType::ParseString("windows"), 2},
      {"menubar", ZControlType::ParseString("menubar"), 24},
      {"critical", ZThread::Priority::ParseString("critical"), 6},
      {"round left & right line", ZCornerType::ParseString("round left & right line"), 5},
      {"Grayed", ZCheckBoxState::ParseString("Grayed"), 2},
      {"BOTTOM", ZVerticalObjectLayout::ParseString("BOTTOM"), 2},
      {"cancel", ZModalValueKeywords::ParseString("cancel"), ZModalCancel},
      {"hollow", ZStdCursor::ParseString("hollow"), 13},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.text;
}

TEST(ZKeywordTables, UnnamedCursorsAreNeverRead) {
  // The two drag cursors show an empty keyword, and no text reaches them.
  EXPECT_STREQ(ZStdCursor::Names[ZStdCursor::DropAllowed], "");
  EXPECT_STREQ(ZStdCursor::Names[ZStdCursor::DropRefused], "");
  ZKeywordResolver<ZStdCursor::Count, 2, int> cursors(ZStdCursor::Names);
  EXPECT_EQ(cursors.Get(""), -1);
  EXPECT_EQ(ZStdCursor::ParseString(""), ZStdCursor::Arrow);
}

}  // namespace ZKeywordTablesTests

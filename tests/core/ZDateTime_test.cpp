/*
 * Exercises the date-time value: text output, parsing of whole, partial and bad strings,
 * conversion from a second count, whole-day differences and ordering. It also checks the day
 * number, which counts 0001-01-01 as day 0. Make fills the fields directly with no checks, so
 * tests can build out-of-range months, and ExpectFields compares all seven fields at once. One
 * test walks every day of years 1 to 9999 to prove that day numbers and second counts agree with
 * the month tables.
 */
#include "core/ZDateTime.h"

#include <gtest/gtest.h>

#include "core/ZException.h"
#include "support/ZStringTest.h"

namespace {

using S = ZStringT<60>;

ZDateTime Make(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int microsecond = 0) {
  ZDateTime t;
  t.Date.Year = int16(year);
  t.Date.Month = int8(month);
  t.Date.Day = int8(day);
  t.Time.Hour = int8(hour);
  t.Time.Minute = int8(minute);
  t.Time.Second = int8(second);
  t.Time.Microsecond = microsecond;
  return t;
}

void ExpectFields(const ZDateTime& t, int year, int month, int day, int hour, int minute, int second,
                  int microsecond = 0) {
  EXPECT_EQ(t.Date.Year, year);
  EXPECT_EQ(t.Date.Month, month);
  EXPECT_EQ(t.Date.Day, day);
  EXPECT_EQ(t.Time.Hour, hour);
  EXPECT_EQ(t.Time.Minute, minute);
  EXPECT_EQ(t.Time.Second, second);
  EXPECT_EQ(t.Time.Microsecond, microsecond);
}

TEST(ZDateTime, Texts) {
  EXPECT_EQ(U16(Make(2024, 3, 7, 9, 5, 0).GetString()), u"2024-03-07 09:05:00");
  // Years are padded to four digits, and GetString leaves microseconds out; only Time.GetString
  // with a nonzero argument writes them.
  EXPECT_EQ(U16(Make(1, 1, 1, 23, 59, 59, 999999).GetString()), u"0001-01-01 23:59:59");
  EXPECT_EQ(U16(Make(2024, 3, 7, 12, 34, 56, 250).Time.GetString(1)), u"12:34:56.250");
  EXPECT_EQ(U16(Make(2024, 3, 7, 12, 34, 56, 5).Time.GetString(1)), u"12:34:56.5");
  EXPECT_EQ(U16(Make(2024, 3, 7, 12, 34, 56, 5).Time.GetString(0)), u"12:34:56");
  EXPECT_EQ(U16(Make(987, 12, 31).Date.GetString()), u"0987-12-31");
}

TEST(ZDateTime, ParseString) {
  // Surrounding spaces, tabs and line feeds are ignored.
  ExpectFields(ZDateTime::ParseString(" \t2024-03-07 09:05:00  \n"), 2024, 3, 7, 9, 5, 0);
  // The fraction is the integer that GetString writes.
  ExpectFields(ZDateTime::ParseString("2024-03-07 12:34:56.250"), 2024, 3, 7, 12, 34, 56, 250);
  // Each bad text throws a ZException with code 0 and the same message, whether the separator is
  // wrong, the text is blank or the time part is missing.
  for (const char* bad : {"2024-03-07T09:05:00", "", "   ", "2024-03-07"}) {
    try {
      ZDateTime::ParseString(bad);
      ADD_FAILURE() << bad << " did not throw";
    } catch (const ZException& e) {
      EXPECT_EQ(U16(e.GetMessage()), u"Invalid datetime format.");
      EXPECT_EQ(e.GetCode(), 0);
    }
  }
}

TEST(ZDateTime, TimeAndDateParsing) {
  const ZTime plain = ZTime::ParseString("12:34:56");
  EXPECT_EQ(plain.Hour, 12);
  EXPECT_EQ(plain.Minute, 34);
  EXPECT_EQ(plain.Second, 56);
  EXPECT_EQ(plain.Microsecond, 0);
  EXPECT_EQ(ZTime::ParseString("12:34:56.250").Microsecond, 250);
  // Time parsing stops at the first unreadable part and keeps what it has read: "7:x" gives hour 7
  // and minute 0.
  const ZTime partial = ZTime::ParseString("7:x");
  EXPECT_EQ(partial.Hour, 7);
  EXPECT_EQ(partial.Minute, 0);

  // An empty date text leaves the defaults 1980-01-01.
  const ZDate empty = ZDate::ParseString("");
  EXPECT_EQ(empty.Year, 1980);
  EXPECT_EQ(empty.Month, 1);
  EXPECT_EQ(empty.Day, 1);
  // An unreadable year reads as 0 and ends the reading.
  const ZDate broken = ZDate::ParseString("abcd-05-06");
  EXPECT_EQ(broken.Year, 0);
  EXPECT_EQ(broken.Month, 1);
  EXPECT_EQ(broken.Day, 1);
  const ZDate date = ZDate::ParseString("2000-02-29");
  EXPECT_EQ(date.Year, 2000);
  EXPECT_EQ(date.Month, 2);
  EXPECT_EQ(date.Day, 29);
}

TEST(ZDateTime, SecondsToDateTime) {
  ZDateTime t = Make(2024, 3, 7, 9, 5, 0, 77);
  t.SecondsToDateTime(0);
  ExpectFields(t, 1, 1, 1, 0, 0, 0);
  t.SecondsToDateTime(86400);
  ExpectFields(t, 1, 1, 2, 0, 0, 0);
  // 3661 = 3600 + 60 + 1 adds one hour, one minute and one second to the start of that day.
  t.SecondsToDateTime(719162LL * 86400 + 3661);  // the day number of 1970-01-01
  ExpectFields(t, 1970, 1, 1, 1, 1, 1);
  // Outside the year field's calendar the count is clamped.
  t.SecondsToDateTime(-5);
  ExpectFields(t, 1, 1, 1, 0, 0, 0);
  // The year field is int16, so 32767-12-31 23:59:59 is the last instant it can hold.
  t.SecondsToDateTime(9223372036854775807LL);
  ExpectFields(t, 32767, 12, 31, 23, 59, 59);
}

// Every day from 0001-01-01 to 9999-12-31, leap days included, comes back
// from its own count of seconds, and the day numbers run without gaps.
TEST(ZDateTime, EveryDayRoundTrips) {
  int64 expectedDay = 0;
  int failures = 0;
  // Stopping after five failures keeps a broken calendar from flooding the output with millions of
  // reports.
  for (int year = 1; year <= 9999 && failures < 5; ++year) {
    // The tables hold the day on which each month starts within the year. A month's length is
    // therefore the next start minus its own, and December uses the year length as its end.
    const int* table = ZDate::IsLeapYear(year) ? ZDate::MonthDaysLeap : ZDate::MonthDays;
    const int yearDays = ZDate::IsLeapYear(year) ? 366 : 365;
    for (int month = 1; month <= 12; ++month) {
      const int monthDays = (month < 12 ? table[month] : yearDays) - table[month - 1];
      for (int day = 1; day <= monthDays; ++day, ++expectedDay) {
        // Multiplying by 7919 moves the time of day from one day to the next: day 1 gives second
        // 7919, that is 02:11:59.
        const int second = int(expectedDay * 7919 % 86400);
        const ZDateTime original = Make(year, month, day, second / 3600, second / 60 % 60, second % 60, 123);
        if (original.Date.GetDayNumber() != expectedDay) {
          ADD_FAILURE() << "day number of " << year << "-" << month << "-" << day;
          ++failures;
        }
        ZDateTime back;
        // The count has one unit per microsecond (see CountsAndOrder), so dividing by 1000000
        // gives seconds and drops the 123 microseconds; that is why Microsecond must come back as
        // 0.
        back.SecondsToDateTime(original.DateTimeToNanoSeconds() / 1000000);
        if (back.Date.Year != year || back.Date.Month != month || back.Date.Day != day ||
            back.Time.Hour != original.Time.Hour || back.Time.Minute != original.Time.Minute ||
            back.Time.Second != original.Time.Second || back.Time.Microsecond != 0) {
          ADD_FAILURE() << "round trip of " << year << "-" << month << "-" << day;
          ++failures;
        }
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

TEST(ZDateTime, CountsAndOrder) {
  EXPECT_EQ(Make(1, 1, 2, 0, 0, 1).DateTimeToNanoSeconds(), (86400LL + 1) * 1000000);
  EXPECT_EQ(Make(1, 1, 1, 0, 0, 0, 5).DateTimeToNanoSeconds(), 5);

  const ZDateTime early = Make(2024, 3, 1, 0, 0, 0, 1), late = Make(2024, 3, 1, 0, 0, 0, 2);
  EXPECT_EQ(early.Compare(late), -1);
  EXPECT_EQ(late.Compare(early), 1);
  EXPECT_EQ(late.Compare(late), 0);
  EXPECT_EQ(late.GetDaysSince(early), 0);

  // Whole elapsed days are counted with the time of day included, truncating toward zero. From
  // 2024-02-28 12:00 to 2024-03-01 is 1.5 days (2024 has a February 29), so the result is 1, and
  // backwards it is -1.
  EXPECT_EQ(Make(2024, 3, 1).GetDaysSince(Make(2024, 2, 28, 12)), 1);
  EXPECT_EQ(Make(2024, 2, 28, 12).GetDaysSince(Make(2024, 3, 1)), -1);
  EXPECT_EQ(Make(2025, 1, 1).GetDaysSince(Make(2024, 1, 1)), 366);
  EXPECT_EQ(Make(2100, 3, 1).GetDaysSince(Make(2100, 2, 28)), 1);  // 2100 is no leap year
}

TEST(ZDateTime, MonthOutsideRangeCountsAsNearest) {
  // Month 0 counts as January and 13 as December; with 0001-01-01 as day 0, 1970-01-01 is day
  // 719162.
  EXPECT_EQ(Make(2023, 0, 5).Date.GetDayNumber(), Make(2023, 1, 5).Date.GetDayNumber());
  EXPECT_EQ(Make(2023, 13, 5).Date.GetDayNumber(), Make(2023, 12, 5).Date.GetDayNumber());
  EXPECT_EQ(Make(1970, 1, 1).Date.GetDayNumber(), 719162);
}

TEST(ZDateTime, CurrentTimeIsAValidInstant) {
  const ZDateTime now = ZDateTime::GetCurrentUTC();
  EXPECT_GE(now.Date.Year, 2024);
  EXPECT_GE(now.Date.Month, 1);
  EXPECT_LE(now.Date.Month, 12);
  // The current time carries whole seconds only, so the round trip through a second count compares
  // equal.
  EXPECT_EQ(now.Time.Microsecond, 0);
  ZDateTime back;
  back.SecondsToDateTime(now.DateTimeToNanoSeconds() / 1000000);
  EXPECT_EQ(back.Compare(now), 0);
}

}  // namespace

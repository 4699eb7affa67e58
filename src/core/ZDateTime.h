#pragma once
// ZTime, ZDate, ZDateTime: plain values for times of day and dates of the
// proleptic Gregorian calendar, without time zones. Text forms for
// documents ("2024-03-07 09:05:00"), conversion from a count of seconds and
// to a count of microseconds since 0001-01-01 00:00:00, ordering and whole
// days between two instants. Values only: any thread.
//
// Years of 0 and below count as common years. Day numbers count days since
// 0001-01-01 (day number 0).
#include "core/ZString.h"
#include "core/ZTypes.h"

struct ZTime {
  int8 Hour = 0;          // 0..23
  int8 Minute = 0;        // 0..59
  int8 Second = 0;        // 0..59
  int32 Microsecond = 0;  // 0..999999

  // "hh:mm:ss"; with fraction other than 0, "hh:mm:ss.u" where u is the
  // microsecond count as a plain integer (250 gives ".250", 5 gives ".5").
  ZStringT<60> GetString(int fraction = 0) const;
  // Reads "hh:mm:ss.u" (the fraction as the integer GetString writes);
  // whatever cannot be read stays 00:00:00.0. Never fails.
  static ZTime ParseString(const ZStringT<60>& text);
};

struct ZDate {
  int16 Year = 1;
  int8 Month = 1;  // 1..12
  int8 Day = 1;    // 1..31

  // Days before each month of a common and of a leap year.
  static const int MonthDays[12];
  static const int MonthDaysLeap[12];

  static bool IsLeapYear(int year) { return year > 0 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }
  // Days since 0001-01-01; a month outside 1..12 counts as the nearest of
  // them.
  int64 GetDayNumber() const;

  // "yyyy-mm-dd".
  ZStringT<60> GetString() const;
  // Reads "yyyy-mm-dd" starting from 1980-01-01: fields that cannot be read
  // keep that value, except that an unreadable year reads as 0 and ends the
  // reading. Never fails.
  static ZDate ParseString(const ZStringT<60>& text);
};

struct ZDateTime {
  ZTime Time;
  ZDate Date;

  // The date, one blank and the time without fraction.
  ZStringT<60> GetString() const;
  // Trims white space at both ends and splits at the first blank into date
  // and time. Throws ZException "Invalid datetime format." when the trimmed
  // text holds no blank.
  static ZDateTime ParseString(const ZStringT<60>& text);

  // The system clock in UTC, whole seconds.
  static ZDateTime GetCurrentUTC();
  // Sets every field from seconds since 0001-01-01 00:00:00, microsecond 0.
  // Counts outside the calendar of the year field (before year 1, after
  // 32767-12-31 23:59:59) are clamped to its ends.
  void SecondsToDateTime(long long seconds);
  // Microseconds (not nanoseconds) since 0001-01-01 00:00:00.
  int64 DateTimeToNanoSeconds() const;
  // -1, 0 or 1 by the instants, microseconds included.
  int Compare(const ZDateTime& other) const;
  // Whole days from other to this, microseconds ignored, truncated toward 0
  // (negative when this is earlier).
  int GetDaysSince(const ZDateTime& other) const;

private:
  int64 GetSeconds() const;
};

/*
 * Converts the date and time structs to and from text through the formatter and scanner, and
 * calendar fields to and from seconds through day numbers. DayNumber turns fields into days;
 * SecondsToDateTime reverses it by estimating the year and correcting it against DayNumber, so
 * both directions share one leap-year rule.
 */
#include "core/ZDateTime.h"

#include <ctime>

#include "core/ZException.h"
#include "core/ZStringFormatter.h"
#include "core/ZStringScanner.h"

namespace {

constexpr int64 SecondsPerDay = 86400;
// Day number of 1970-01-01.
constexpr int64 UnixEpochDay = 719162;
// Seconds of 32767-12-31 23:59:59, the last instant the year field holds:
// one before the day number of the year 32768.
constexpr int64 LastSecond = (365LL * 32767 + 32767 / 4 - 32767 / 100 + 32767 / 400) * SecondsPerDay - 1;

// Adds the days of all earlier years with their leap days, the days before the clamped month, then
// day - 1. For example, 2024-03-07 gives 738885 + 60 + 6 = 738951.
int64 DayNumber(int64 year, int month, int day) {
  const int64 y = year - 1;
  const int m = month < 1 ? 1 : (month > 12 ? 12 : month);
  const int* table = ZDate::IsLeapYear(int(year)) ? ZDate::MonthDaysLeap : ZDate::MonthDays;
  return 365 * y + y / 4 - y / 100 + y / 400 + table[m - 1] + day - 1;
}

}  // namespace

const int ZDate::MonthDays[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
const int ZDate::MonthDaysLeap[12] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};

// --- ZTime --------------------------------------------------------------------

ZStringT<60> ZTime::GetString(int fraction) const {
  if (fraction == 0) return ZStringFormatter("{0:02}:{1:02}:{2:02}").arg(Hour).arg(Minute).arg(Second);
  return ZStringFormatter("{0:02}:{1:02}:{2:02}.{3}").arg(Hour).arg(Minute).arg(Second).arg(Microsecond);
}

ZTime ZTime::ParseString(const ZStringT<60>& text) {
  char hour = 0, minute = 0, second = 0;
  int microsecond = 0;
  ZStringScanner("{0:02}:{1:02}:{2:02}.{3}", text).arg(hour).arg(minute).arg(second).arg(microsecond);
  ZTime time;
  time.Hour = int8(hour);
  time.Minute = int8(minute);
  time.Second = int8(second);
  time.Microsecond = microsecond;
  return time;
}

// --- ZDate --------------------------------------------------------------------

int64 ZDate::GetDayNumber() const { return DayNumber(Year, Month, Day); }

ZStringT<60> ZDate::GetString() const {
  return ZStringFormatter("{0:04}-{1:02}-{2:02}").arg(Year).arg(Month).arg(Day);
}

ZDate ZDate::ParseString(const ZStringT<60>& text) {
  short year = 1980;
  char month = 1, day = 1;
  ZStringScanner("{0:04}-{1:02}-{2:02}", text).arg(year).arg(month).arg(day);
  ZDate date;
  date.Year = int16(year);
  date.Month = int8(month);
  date.Day = int8(day);
  return date;
}

// --- ZDateTime ----------------------------------------------------------------

ZStringT<60> ZDateTime::GetString() const {
  ZStringT<60> text = Date.GetString();
  text << ZStringT<60>(" ") << Time.GetString(0);
  return text;
}

ZDateTime ZDateTime::ParseString(const ZStringT<60>& text) {
  ZStringT<60> trimmed = text;
  trimmed.CutOffFromBeginningT(ZStringT<60>::CutOffClassificators::Whitespace());
  trimmed.CutOffFromEndT(ZStringT<60>::CutOffClassificators::Whitespace());
  // The first blank after trimming splits date from time; any later blanks go to the time parser.
  const int blank = trimmed.SearchCST(" ", 0);
  if (blank < 0) throw ZException("", "Invalid datetime format.");
  ZDateTime result;
  result.Date = ZDate::ParseString(trimmed.GetSubString(0, blank));
  result.Time = ZTime::ParseString(trimmed.GetSubString(blank + 1, trimmed.GetLength()));
  return result;
}

ZDateTime ZDateTime::GetCurrentUTC() {
  ZDateTime now;
  // std::time counts seconds from 1970-01-01, so the epoch offset rebases them to 0001-01-01.
  now.SecondsToDateTime(static_cast<long long>(std::time(nullptr)) + UnixEpochDay * SecondsPerDay);
  return now;
}

void ZDateTime::SecondsToDateTime(long long seconds) {
  if (seconds < 0) seconds = 0;
  if (seconds > LastSecond) seconds = LastSecond;
  const int64 rest = seconds % SecondsPerDay;
  Time.Hour = int8(rest / 3600);
  Time.Minute = int8(rest / 60 % 60);
  Time.Second = int8(rest % 60);
  Time.Microsecond = 0;

  const int64 days = seconds / SecondsPerDay;
  // days / 365 overestimates the year count, so t removes the leap days of c - 1 years. For day
  // 738951, c = 2024 and t = 738461, so year = 2024. The loop then moves one year at a time until
  // d falls inside that year, here d = 66.
  const int64 c = days / 365;
  const int64 t = days - (c - 1) / 4 + (c - 1) / 100 - (c - 1) / 400;
  int64 year = t / 365 + 1;
  int64 d;
  for (;;) {
    d = days - DayNumber(year, 1, 1);
    if (d < 0)
      --year;
    else if (d >= (ZDate::IsLeapYear(int(year)) ? 366 : 365))
      ++year;
    else
      break;
  }
  const int* table = ZDate::IsLeapYear(int(year)) ? ZDate::MonthDaysLeap : ZDate::MonthDays;
  // No month is longer than 31 days, so d / 31 + 1 never passes the right month and the loop only
  // moves forward. For d = 66 this starts at 3, and the day is 66 - 60 + 1 = 7.
  int month = int(d / 31) + 1;
  while (month < 12 && table[month] <= d) ++month;
  Date.Year = int16(year);
  Date.Month = int8(month);
  Date.Day = int8(d - table[month - 1] + 1);
}

int64 ZDateTime::GetSeconds() const {
  return Date.GetDayNumber() * SecondsPerDay + Time.Hour * 3600 + Time.Minute * 60 + Time.Second;
}

int64 ZDateTime::DateTimeToNanoSeconds() const { return GetSeconds() * 1000000 + Time.Microsecond; }

int ZDateTime::Compare(const ZDateTime& other) const {
  const int64 a = DateTimeToNanoSeconds(), b = other.DateTimeToNanoSeconds();
  return a < b ? -1 : (a > b ? 1 : 0);
}

int ZDateTime::GetDaysSince(const ZDateTime& other) const {
  // For example, 1.75 days gives 1 and -1.75 gives -1.
  return int((GetSeconds() - other.GetSeconds()) / SecondsPerDay);
}

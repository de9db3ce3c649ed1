/*
 * Converts between local calendar times and HexTime seconds counted from 1980, treating every
 * fourth year as a leap year, and writes a value as a lower-case hexadecimal name.
 */
#include "common/hex_time.h"

#include <cstdint>

#include "common/text_util.h"

namespace {
constexpr std::int64_t kDay = 86400;
constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
}  // namespace

HexTime HexTimeOf(const LocalTime& time) {
  std::int64_t years = time.year - 1980;
  if (years < 0) return 0;
  // A month outside 1 to 12 is clamped so the table lookup stays in range; the day is not clamped.
  int month = time.month < 1 ? 1 : (time.month > 12 ? 12 : time.month);
  std::int64_t t = years * 365 * kDay;
  t += kDaysBeforeMonth[month - 1] * kDay;
  t += (time.day - 1) * kDay + time.hour * 3600 + time.minute * 60 + time.second;
  // For 1985, years=5 gives (5+3)/4=2 leap days (1980 and 1984); for 1984, years=4 gives 1, and
  // 1984's own 29 February is added on the next line from March on.
  t += ((years + 3) / 4) * kDay;  // leap days of the years before this one
  if (years % 4 == 0 && month >= 3) t += kDay;
  if (t < 0) return 0;
  if (t > 0xFFFFFFFFLL) return 0xFFFFFFFFu;
  return static_cast<HexTime>(t);
}

LocalTime LocalTimeOfHexTime(HexTime value) {
  LocalTime time;
  std::int64_t days = value / kDay;
  const std::int64_t seconds = value % kDay;
  time.hour = static_cast<int>(seconds / 3600);
  time.minute = static_cast<int>(seconds % 3600 / 60);
  time.second = static_cast<int>(seconds % 60);
  constexpr std::int64_t kFourYears = 4 * 365 + 1;  // from a leap year on
  // Whole four-year cycles, each starting with a leap year, are taken at once, so the loop below
  // steps through at most four years.
  int year = 1980 + static_cast<int>(days / kFourYears) * 4;
  days %= kFourYears;
  for (;;) {
    const std::int64_t inYear = year % 4 == 0 ? 366 : 365;
    if (days < inYear) break;
    days -= inYear;
    ++year;
  }
  const bool leap = year % 4 == 0;
  int month = 12;
  while (kDaysBeforeMonth[month - 1] + (leap && month >= 3 ? 1 : 0) > days) --month;
  time.year = year;
  time.month = month;
  time.day = static_cast<int>(days - kDaysBeforeMonth[month - 1] - (leap && month >= 3 ? 1 : 0)) + 1;
  return time;
}

std::string HexName(HexTime value) { return Format("%lx", static_cast<unsigned long>(value)); }

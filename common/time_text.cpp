/*
 * Turns a month number into its three-letter name and a LocalTime into the servers' date text.
 */
#include "common/time_text.h"

#include "common/text_util.h"

const char* MonthAbbreviation(int month) {
  static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return month >= 1 && month <= 12 ? kMonths[month - 1] : "???";
}

std::string DayMonthYearTime(const LocalTime& time) {
  return Format("%2d %s %d %02d:%02d", time.day, MonthAbbreviation(time.month), time.year,
                time.hour, time.minute);
}

// Dates as the servers write them in notes, logs and replies.
#pragma once

#include <string>

#include "platform/platform.h"

// "Jan" .. "Dec"; "???" for a month out of range.
const char* MonthAbbreviation(int month);

// " 5 Mar 1998 14:07": day right-aligned in two places, four-digit year.
std::string DayMonthYearTime(const LocalTime& time);

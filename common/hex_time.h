// The clock that names every message file: seconds since 1 January 1980,
// local wall-clock time, written in lower-case hexadecimal.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

using HexTime = std::uint32_t;

// The HexTime of a local date and time. Every year divisible by four counts
// as a leap year (exact from 1980 to 2099). The value is unsigned: names go
// on past 2048 (80000000.txt) instead of turning negative; a time before
// 1980 gives 0 and one past the last 32-bit value gives ffffffff.
HexTime HexTimeOf(const LocalTime& time);

// The local date and time a HexTime stands for (the inverse of HexTimeOf,
// with the same leap years): what a message file's name dates it to.
LocalTime LocalTimeOfHexTime(HexTime value);

// "22300b84" for 573574020.
std::string HexName(HexTime value);

// The clock that names every message file: seconds since 1 January 1980,
// local wall-clock time, written in lower-case hexadecimal.
#pragma once

#include <string>

#include "common/server_run.h"
#include "platform/platform.h"

// The HexTime of a local date and time. Every year divisible by four counts
// as a leap year (exact from 1980 to 2099). The value is unsigned: names go
// on past 2048 (80000000.txt) instead of turning negative; a time before
// 1980 gives 0 and one past the last 32-bit value gives ffffffff.
HexTime HexTimeOf(const LocalTime& time);

// The local date and time a HexTime stands for (the inverse of HexTimeOf,
// with the same leap years): what a message file's name dates it to.
LocalTime LocalTimeOfHexTime(HexTime value);

// HexTime of now; shows the "Get Hex Time" label.
HexTime GetHexTime(ServerRun& run);

// "22300b84" for 573574020.
std::string HexName(HexTime value);

enum class NameForm {
  SingleStep,    // now; +1 while the candidate equals lastUsedHexTime
  SixtyStep,     // now; +60 while the candidate equals lastUsedHexTime
  AfterLast,     // now, but never at or below lastUsedHexTime
  SixtyAfterLast // lastUsedHexTime + 60, +60 on; the clock is not read
};

enum class NameExtensions {
  Txt,        // test ".txt" alone
  SrvThenTxt  // test ".srv" and ".txt"; the value is taken only when both are free
};

struct FreeName {
  HexTime value = 0;
  std::string path;  // folder + hex name + the extension the caller creates
  // The search that found it: its folder, the names it tested, its first
  // candidate and its step (1 or 60). Every candidate from `first` up to
  // `value`, `step` apart, was taken.
  std::string folder;
  NameExtensions tested = NameExtensions::Txt;
  HexTime first = 0;
  HexTime step = 1;
};

// Finds a value whose names in the folder (a text ending with a separator)
// are free, storing every candidate into lastUsedHexTime. `create` is the
// extension of the file the caller then creates (".txt" or ".srv").
// Candidates that an earlier search of this run found taken, and the names
// this run created, are passed over without asking the disk again: the names
// chosen are the same, but a run that writes many messages does not walk
// past all of them again for each new one.
FreeName FindFreeName(ServerRun& run, const std::string& folder, NameForm form,
                      NameExtensions tested = NameExtensions::Txt,
                      const char* create = ".txt");

// Tells later searches of this run that the name found has been created.
void NoteNameTaken(ServerRun& run, const FreeName& name);

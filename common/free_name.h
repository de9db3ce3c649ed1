// The free-name search that names every new message file of a run after
// the clock (HexTime), in its four forms, and what the run remembers of the
// names it found taken.
#pragma once

#include <string>

#include "common/hex_time.h"
#include "common/server_run.h"

// HexTime of now; shows the "Get Hex Time" label.
HexTime GetHexTime(ServerRun& run);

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

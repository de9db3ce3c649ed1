// The index of a decode that waits in 7extract for missing lines: which
// file it is and which lines are still missing. Our engine keeps it in
// BASE.7IX; the Windows engine other stations use appends the same block to
// the metafile BASE.7MF instead, its offset in the last 4 bytes. Only a
// station check reads it; the runs leave it to the engine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

struct SevenPlusIndex {
  std::string name83;    // lower case
  std::string longName;  // the file's full name
  std::uint32_t linesPerPart = 0;
  std::uint32_t missingLines = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> missing;  // [first, end) of absolute lines
  std::uint32_t size = 0;

  int Parts() const;
  // The parts (from 1) in which lines are missing.
  std::vector<int> PartsMissingLines() const;
};

// The index in the file at `path`: the whole file (a .7IX), or the block
// appended to a metafile (a .7MF). None when it holds no sound index.
std::optional<SevenPlusIndex> ReadSevenPlusIndex(Platform& platform, const std::string& path,
                                                 bool appendedToMetafile);

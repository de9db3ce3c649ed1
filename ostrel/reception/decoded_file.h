// What decoding and correcting share: filing the finished file, the
// 7PLUS log, the time line, and reading the engine's success line.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/decoded_file.h"
#include "ostrel/state/run_context.h"

// Files the decoded file (lying in the extract folder) into 7decode, or
// leaves it in 7extract when 7decode has one of that name and overwriting
// is off. Tells the note where it went and logs the event. Returns the
// folder that holds the file afterwards.
std::string PlaceDecodedFile(RunContext& run, const std::string& name, TextFile& note);

// " 5 Mar 1998 14:07" of now (the day right-aligned in two places).
std::string TimeLine(RunContext& run);

// The name (upper case) in the first line of 7plus.out in the extract
// folder that holds `marker` ("Decoding successful!") with a name between
// "'" and "',"; none when there is no such line.
std::optional<std::string> FindSuccessLine(RunContext& run, const std::string& marker);

// The note for a finished file: its head, where it went, a ZIP archive's
// listing, the footer. Shared by decoding and correcting. False when the
// note could not be written completely (it is then removed, not counted).
bool WriteSuccessNote(RunContext& run, const std::string& decodedName);

// The language file: every text a remote user reads in Ostrel's replies,
// so that the operator can word or translate them. Also the problem
// replies and the answer to "/REQINFO".
#pragma once

#include <string>

#include "ostrel/state/run_context.h"

enum class ProblemCode {
  UnknownFile = 1,      // the name is neither in the catalogue nor in an htm* folder
  CatalogueMissing = 2, // dirc.txt is missing
  BadPart = 3,          // bad part number, or the encoder made no part
  FileMissing = 4,      // listed in the catalogue, but the file isn't there
  TooManyRequests = 6,  // more file requests than the limit
};

// Opens the language file named in Ostrel.ini for the run; when it is
// missing or can't be read, the built-in English texts stand in.
void OpenLanguageFile(RunContext& run);

// Writes the record header of a reply section (subject from the section)
// and its body lines. The caller advances the id.
void ReadLangFile(RunContext& run, const std::string& section, TextFile& out);

// Writes the body lines of a reply section whose subject was just read: as
// many as its "lines =" says, but never past the section's end.
void WriteLangBody(RunContext& run, const std::string& section, TextFile& out);

// Writes an operator note (an N record) named by `value` in the incoming
// folder: its head, `text` and the footer. A file of that name is never
// written over: the note takes the next free value instead.
void WriteOperatorNote(RunContext& run, HexTime value, const std::string& text);

// Reads the next value of the language file (the value after a section's
// body lines, or a text section's value); `fallback` when there is none.
std::string ReadLangValue(RunContext& run, const std::string& fallback);

// Seeks a text section and reads its value.
std::string ReadLangText(RunContext& run, const std::string& section, const std::string& fallback);

void DoError(RunContext& run, ProblemCode code, const std::string& request = std::string());
void DoSendHow(RunContext& run);

// The built-in English language file (the sample station's english.txt).
extern const char kBuiltInLanguageFile[];

// What both servers do with a file the 7PLUS engine put together: read its
// name from the engine's report, file it into 7decode, and log the event
// in the host's 7PLUS log. Each server words its note and log lines itself.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "common/server_run.h"
#include "platform/platform.h"
#include "platform/text_file.h"

// The name in the first line of the engine's report that holds `marker`
// ("Decoding successful!"), letter case kept: from after the line's first
// "'" to the "', " before the byte count. A line without them names nothing
// and is passed over.
[[nodiscard]] std::optional<std::string> FindSuccessName(Platform& platform, const std::string& reportPath,
                                           const std::string& marker);

struct FiledFile {
  enum class Outcome {
    Moved,          // moved (or copied) whole into 7decode, gone from the extract folder
    MovedCopyKept,  // copied whole into 7decode; the received copy couldn't be removed
    LeftAsExisting, // 7decode holds one of that name and overwriting is off
    NotOpened,      // the file or the target couldn't be opened: nothing copied
    NotCopied,      // the copy failed part way: 7decode is as it was
  };
  Outcome outcome = Outcome::NotOpened;
  std::string folder;  // where the file lies afterwards
  std::string target;  // hostRoot\7decode\name
};

// Files the decoded file `name` from the extract folder into 7decode, as a
// step of the run's record: moved whole (renamed, or where that can't be
// done copied whole and then removed), replacing a file of its name there
// only when `overwrite` says so. Done once in a run and its re-runs.
[[nodiscard]] FiledFile FileDecodedFile(ServerRun& run, const std::string& hostRoot, const std::string& extractFolder,
                          const std::string& name, bool overwrite, std::size_t block);

// How a server writes the note for a file the engine put together (after
// a decode or a correction).
struct SuccessNote {
  std::string recipient;  // the note's addressee
  std::string footer;     // what ends the note
  bool logsUnfiledName = false;  // the debug log says when the name is no plain file name
  // Files the decoded file, telling the note where it went; returns the
  // folder the archive checker finds it in.
  std::function<std::string(TextFile& note)> file;
  // Lists the ZIP archive lying in `folder` into the note, after its
  // "Zip Message" line.
  std::function<void(const std::string& folder, TextFile& note)> list;
};

// Writes the success note for `name` (as the engine named the file): its
// head, where the file went (a name that is no plain file name is not
// filed), a ZIP archive's listing, the footer. A note an earlier run of
// the message placed is not written again and needs no listing. False
// when the note could not be written completely (it is then removed and
// not counted).
[[nodiscard]] bool WriteSuccessNote(ServerRun& run, const std::string& name, const SuccessNote& how);

// The line that tells the operator (and the debug log) that the received
// copy of a file filed into 7decode is still in the extract folder too.
std::string CopyKeptLine(const std::string& extractFolder, const std::string& name);

// Appends one line to 7pluslog.txt in the host root, once in a run and its
// re-runs; a line that can't be added goes to the debug log.
void AppendSevenPlusLog(ServerRun& run, const std::string& line);

// True when a decode of `base` waits in the extract folder for a
// correction file: its metafile, or its single part, is there.
[[nodiscard]] bool DecodeWaits(Platform& platform, const std::string& extractFolder, const std::string& base);

// What an engine call in the extract folder came to, as far as a run acts
// on it.
struct EngineOutcome {
  // Failed: the system kept the engine from its work (a full or failing
  // disk), or the record could not say what it was about to do; nothing is
  // used up, and the run is unfinished: the next run of the message calls
  // the engine again.
  enum class Kind { Nothing, Succeeded, ReportWritten, NothingWaiting, Failed };
  Kind kind = Kind::Nothing;
  std::string name;  // the decoded or corrected file's name (as the success line gives it)
  bool leftByEarlierRun = false;  // taken from the success line of a call an earlier run made
};

// The engine call of a reception as a step of the run's record: `call`
// runs the engine and tells what came of it. A re-run of the message after
// a kill takes the outcome from the record (the engine has used up the
// parts by then); when the earlier run ended during the call, from the
// success line (holding `marker`) the engine left in the extract folder
// when the file it names is there, and then removes what the engine was
// removing when it ended (the files of `base` that a successful "-k" call
// removes); else it calls the engine again.
[[nodiscard]] EngineOutcome RunEngineOnce(ServerRun& run, const std::string& extractFolder, const std::string& base,
                            const std::string& marker, const std::function<EngineOutcome()>& call);

// Lists a ZIP archive's members in an operator note: the outside archive
// checker (arvet.exe in the host root) writes arvet.rep into the server
// folder, and DoZip turns that report into a table.
#pragma once

#include <functional>
#include <string>

#include "common/server_run.h"
#include "platform/text_file.h"

struct ArchiveCheck {
  std::string hostRoot;
  std::string serverFolder;
  std::string archiveFolder;  // the folder that holds the archive
  std::string archiveName;
  int waitBeforeStartMs = 0;  // a wait before the checker is started, for a server that takes one
  // Told the old report's path once it is deleted, and the checker's
  // command line before it starts; each server logs them in its own words.
  // Either may be empty.
  std::function<void(const std::string& report)> onDeleted;
  std::function<void(const std::string& commandLine)> onCalling;
  TextFile* debugLog = nullptr;  // DoZip's own trace; none when debug is off
};

// The check of the archive `name` that lies in `folder`, with the run's
// host root and server folder.
ArchiveCheck ArchiveCheckOf(const ServerRun& run, const std::string& folder, const std::string& name);

// Deletes the old report, starts the checker (never through a shell),
// waits a second, and runs DoZip; a checker that can't be started is
// logged and not waited for, and one still running once DoZip is done is
// ended, so that it never writes into a later listing.
void ListArchive(ServerRun& run, const ArchiveCheck& check, TextFile& note);

// Waits (bounded) for the report and writes the listing into the note.
void DoZip(ServerRun& run, const std::string& serverFolder, const std::string& archiveName,
           TextFile* debugLog, TextFile& note);

// One listing row from a report line: five comma-ended fields; missing
// fields are empty, nothing is cut.
std::string ArchiveRow(const std::string& reportLine);

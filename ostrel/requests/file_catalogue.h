// The file catalogue dirc.txt in the server folder: the operator's list of
// folders ("&" lines) and, under each, the files offered from it (lines
// that start with a name; lines that start with a blank are text). Files
// may also lie in the host's htm* folders without a catalogue line.
#pragma once

#include <optional>
#include <string>

#include "ostrel/state/run_context.h"

struct ListedFile {
  enum class Outcome {
    NoCatalogue,    // dirc.txt can't be opened
    Found,          // `path` is the file
    ListedMissing,  // a file line names it, but its folder doesn't hold it
    NotListed,      // no file line names it and no htm* folder holds it
  };
  Outcome outcome = Outcome::NotListed;
  std::string path;     // when found: folder, backslash, the requested name
  bool inHtmlFolder = false;
};

// A requested file: the first file line that names it (letter case not
// significant) and the folder of its group, else an htm* folder.
ListedFile FindListedFile(RunContext& run, const std::string& name);

struct FileFolder {
  bool noCatalogue = false;
  std::optional<std::string> folder;  // without a trailing backslash
};

// The folder that offers a file of that name: a catalogue folder whose group
// lists it and holds it, else an htm* folder that holds it. A file that lies
// in a catalogue folder without being listed there is not offered.
FileFolder FindFileFolder(RunContext& run, const std::string& name);

// The first folder "<host root>\htm*" (a plain folder) that holds the file.
std::optional<std::string> DoHtmlDirs(RunContext& run, const std::string& name);

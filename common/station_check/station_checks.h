// The checks of a station's set-up that both servers share: where the host
// is, the station's callsign, the folders the runs write, the archive
// checker, the 7PLUS engine's library and the station's lock file. Each
// reads the station as a run does and says in the report what it found.
#pragma once

#include <string>
#include <vector>

#include "common/host_environment.h"
#include "common/station_check/check_report.h"
#include "common/station_check/read_only_platform.h"

// Whether the path names a folder, by its entry in the folder above it.
bool IsFolderPath(Platform& platform, const std::string& path);

// The host root the check works on: the current folder (the host's own,
// where it starts the programs) cut after "kestrum", as a run cuts the path
// of its message. False, with the problem in the report, when there is none.
bool FindCheckedHostRoot(Platform& platform, CheckReport& report, std::string& hostRoot);

// The station's callsign from PERSONAL.TXT, read as a run reads it; empty,
// with the problem in the report, when there is none. `withoutCall` says
// what a run of this program does without one.
std::string CheckOwnCall(Platform& platform, CheckReport& report, const std::string& hostRoot,
                         const std::string& withoutCall);

struct WrittenFolder {
  enum class Missing {
    Problem,    // runs need it there
    MadeLater,  // the first run that needs it makes it: worth a word
    Normal,     // every run makes it: nothing to say
  };
  std::string path;       // a host path
  std::string withoutIt;  // what runs can't do when they can't write there
  Missing missing = Missing::Problem;
};

// What a server's runs can't do when they can't write in each of the
// folders runs write; a server whose runs never write in the archive has
// no text for it.
struct UnwritableEffects {
  std::string hostRoot;
  std::string serverFolder;
  std::string receiveFolder;
  std::string sendFolder;
  std::string extractFolder;
  std::string decodeFolder;
  std::string archiveFolder;  // archive\7plus, made when missing
};

// The folders a server's runs write (those with a text in `effects`), in
// the host's order: the host root, the server folder, the incoming and
// outgoing mail folders, 7extract, 7decode, archive\7plus; last the work
// folder servers\work, which every run needs.
std::vector<WrittenFolder> FoldersRunsWrite(const HostEnvironment& env, const UnwritableEffects& effects);

// The same folders but 7extract (what waits there is the receiving's
// business) and the work folder (what is left there the next run clears):
// where a half-written file stays until the operator removes it.
std::vector<std::string> WorkLeftoverFolders(const std::vector<WrittenFolder>& written,
                                             const HostEnvironment& env);

// Each folder is there, is a folder, and the programs may write into it.
void CheckWrittenFolders(Platform& platform, CheckReport& report, const std::string& hostRoot,
                         const std::vector<WrittenFolder>& folders);

// The archive checker arvet.exe in the host root: a problem when it is
// missing and one comes with the programs, a note otherwise.
void CheckArchiveChecker(Platform& platform, CheckReport& report, const std::string& hostRoot,
                         bool comesWithPrograms);

// The engine's library beside the program (7plusdll.dll on Windows): its
// host path, or empty where the engine is linked into the program.
void CheckEngineLibrary(Platform& platform, CheckReport& report, const std::string& libraryPath);

enum class LockState {
  Free,      // a run can take it
  Held,      // another program holds it now
  NotThere,  // the first run makes it
  Unusable,  // no run can ever take it
};

// The station's lock file servers.lck, taken and let go at once when it is
// free; never made.
LockState CheckStationLock(ReadOnlyPlatform& platform, CheckReport& report, const std::string& hostRoot);
